/*
 * Moves an open document from the file it was reading to the one just saved. Before the old file
 * goes, DetachAllFromFile or DetachSurvivors pulls stream data out of it. Once the new file is
 * written, AdoptSavedFile points the streams there, replaces or merges the object table, frees
 * garbage and resets what the save left behind. IsGarbage is the shared test for what dies, and it
 * relies on the dispositions that marking and writing left in the SaveContext.
 */
#include "cos/writing/adoption.h"

#include "cos/objects/body_access.h"
#include "cos/objects/object_services.h"
#include "cos/reading/collections.h"
#include "cos/reading/damage.h"
#include "cos/reading/document_file.h"
#include "cos/streams/stream_access.h"

namespace zolf {
namespace {

using State = InfoForObjInFile::State;

// These describe one file, and mean nothing in another.
bool IsFileStructure(const CosBody& body) {
  return body.type == kCosStream &&
         (body.Has(CosBody::kObjectStream) || body.Has(CosBody::kXrefStream));
}

// Loading brings the object itself into memory, which is enough for other types. A stream's data
// can still lie in the file, so that is privatised too.
void Detach(CosFileContext& source, CosObj obj) {
  const Stored object = FindLoaded(obj);
  if (object && object->type == kCosStream) CosStreamPrivatise(obj, source.File());
}

// Only what marking left unreached can be garbage. With the garbage flag a full save drops all of
// that; without it, just object and cross-reference streams that nobody has acquired. An update
// needs the flag too, and spares what is recorded as in the file, since earlier revisions still
// contain it.
bool IsGarbage(const SaveContext& context, const Stored& object) {
  if (context.DispositionOf(object.obj) != ObjectDisposition::kUnreached) return false;
  if (context.HasFlag(kCosSaveFullSave)) {
    return context.HasFlag(kCosSaveGarbageCollect) ||
           (IsFileStructure(*object.body) && !CosObjIsAcquired(object.obj));
  }
  // Marking may have declared objects of the file after it had passed their numbers.
  const InfoForObjInFile* record =
      context.source.FindRecord(context.source.NumberOf(object.obj).number);
  return context.HasFlag(kCosSaveGarbageCollect) && !(record && record->IsInFile());
}

void SaverFreeUnmarked(SaveContext& context) {
  ForEachIndirect(context.doc, [&](Stored object) {
    if (IsGarbage(context, object) && object->holds == 0) CosObjDestroy(object.obj);
  });
}

void ClearSaveMarks(const BodyStore& store) {
  for (uint32_t index = 1; index <= store.highest_index(); ++index) {
    store.At(index).Set(CosBody::kSaveMark, false);
  }
}

// The objects that were left out keep their numbers where those are still to be had.
void TakeWholeTable(SaveContext& context) {
  ObjectTable& objects = context.source.Objects();
  if (context.keeps_numbers()) {
    // If the save left out 7 and gave 8 to something else, 7 gets an omitted record with its old
    // generation, and 8 keeps its new record. This must precede the move below, which overwrites
    // the old table.
    objects.ForEach([&](uint32_t number, const InfoForObjInFile& record) {
      if (record.handle == kCosNullObj || context.objects.Find(number)) return;
      context.objects.At(number) = {.generation = record.generation, .state = State::kOmitted};
      context.objects.Bind(number, record.handle);
    });
  }
  objects = std::move(context.objects);
}

void TakeUpdatedRecords(SaveContext& context) {
  ObjectTable& objects = context.source.Objects();
  objects.At(0) = context.objects.At(0);
  context.objects.ForEach([&](uint32_t number, const InfoForObjInFile& record) {
    // An omitted object was not written, so the source's own record for it stands.
    if (record.state == State::kOmitted) return;
    objects.At(number) = record;
    if (record.handle != kCosNullObj) objects.Bind(number, record.handle);
  });
  objects.GrowHighest(context.objects.highest());
}

// The streams keep their dictionaries, so that handles to what is in those stay valid.
void MoveStreams(SaveContext& context, KSFile file) {
  for (const WrittenStream& written : context.streams) {
    const CosStream stream = written.stream;
    if (!stream) continue;
    written.filter_change.ApplyTo(stream.Attributes());
    const auto length = static_cast<int64_t>(written.length);
    // An indirect /Length gives way to a plain number even if its value is right; a direct one is
    // touched only if it differs.
    if (const CosValue stated = stream.Get(atoms::Length);
        stated.IsIndirect() || stated.AsInt64() != length) {
      stream.PutInt(atoms::Length, length);
    }
    // With a base offset of 100, data that starts at 900 in the output is read from 1000 in the
    // file.
    const uint64_t position = context.layout.base_offset + written.data_start;
    CosStreamMoveToFile(stream, {file, position, written.length, /*verified=*/true});
  }
}

}  // namespace

void DetachAllFromFile(CosFileContext& source) {
  source.DeclareAll();
  // A damaged object is left unread, so that the save still fails if it needs it.
  ForEachIndirect(source.doc(),
                  [&](Stored object) { TryDamaged([&] { Detach(source, object.obj); }); });
}

void DetachSurvivors(SaveContext& context) {
  // Without garbage collection even unreached objects live on, so the walk has to meet them all.
  if (!context.HasFlag(kCosSaveGarbageCollect)) context.source.DeclareAll();
  ForEachIndirect(context.doc, [&](Stored object) {
    if (context.DispositionOf(object.obj) == ObjectDisposition::kWritten) return;
    // A damaged one becomes null.
    TryDamaged([&] {
      if (!IsGarbage(context, object)) Detach(context.source, object.obj);
    });
  });
}

void AdoptSavedFile(SaveContext& context, KSFile file) {
  CosDoc doc = context.doc;
  CosFileContext& source = context.source;
  const bool is_full = context.HasFlag(kCosSaveFullSave);
  if (!is_full) CosDocReplaceFile(doc, file);
  MoveStreams(context, file);
  if (is_full) {
    SaverFreeUnmarked(context);
    TakeWholeTable(context);
  } else {
    // The records are merged before anything is freed, because for an update IsGarbage looks up
    // numbers in the source's table.
    TakeUpdatedRecords(context);
    SaverFreeUnmarked(context);
  }
  source.SetFile(file);
  CosDocTakeCollectionStreams(doc, context.collection_streams, is_full);
  source.crypt = context.crypt;
  source.layout = context.layout;
  // A full save has moved the context's table away by now, so the highest number comes from the
  // source's.
  source.layout.highest_number = source.Objects().highest();
  source.DropBuffers();

  ClearSaveMarks(doc->indirect);
  ClearSaveMarks(doc->direct);
  doc->auto_save.reset();
  doc->file_version = doc->version;
  doc->on_first_file = false;
  // Comes last, since MoveStreams has edited stream dictionaries on the way.
  CosDocMarkDirty(doc, false);
}

}  // namespace zolf

/*
 * Runs the passes that all savers share: roots are marked first, then what garbage collection must
 * keep, and then the derived class writes. Marking walks the object graph, raises dispositions in
 * the shared context and gives numbers to what the file will hold. Writing goes by those
 * dispositions, so it must come after the marking.
 */
#include "cos/writing/saver.h"

#include <algorithm>

#include "cos/objects/object_services.h"
#include "cos/reading/damage.h"
#include "cos/reading/object_walk.h"
#include "cos/writing/object_writer.h"
#include "runtime/error.h"
#include "values/progress.h"

namespace zolf {
namespace {

constexpr uint32_t kProgressSteps = 100;

}  // namespace

void SaverRec::Run() {
  if (KSProgressMonitorC* monitor = context_.request.monitor) {
    const uint32_t objects =
        std::max(context_.doc->indirect.live_count(), context_.source.Objects().CountInUse());
    const uint64_t units = uint64_t{objects} * WorkPerObject();
    // With 1000 objects at 2 units each, a step is 20 units and the duration 100. With 30 objects
    // the quotient is 0, so a step is one unit and the duration 60.
    units_per_step_ = static_cast<uint32_t>(std::max<uint64_t>(units / kProgressSteps, 1));
    monitor->SetDuration(static_cast<uint32_t>(units / units_per_step_));
    monitor->SetTextFromCode(kMsgCosSavingFile);
  }
  MarkRoots();
  if (context_.HasFlag(kCosSaveGarbageCollect)) MarkKept();
  WriteFile();
}

void SaverRec::SaverProgressTick() {
  if (++units_in_step_ < units_per_step_) return;
  units_in_step_ = 0;
  if (KSProgressMonitorC* monitor = context_.request.monitor) monitor->IncrementCurrValue();
}

bool SaverRec::Mark(CosObj obj, ObjectDisposition disposition) {
  const Stored record = FindRecord(obj);
  // False also stops the walk at this object. One met again already has the disposition, which is
  // how cycles end.
  if (!record || context_.DispositionOf(obj) >= disposition) return false;
  if (disposition >= ObjectDisposition::kReachable) {
    // `skipped_` is set just while MarkFromTrailerLeavingUnread runs; in other walks the object is
    // loaded below.
    if (skipped_ && record->type == CosBody::kUnread &&
        !context_.source.NeedsSaving(obj, record->change_stamp)) {
      context_.SetDisposition(obj, disposition);
      skipped_->push_back(obj);
      return false;
    }
    const Stored stored = FindLoaded(obj);
    // A missing or null object gets no number and stays unmarked, since a reference to nothing
    // reads as null.
    if (!stored || stored->type == kCosNull) return false;
    context_.NumberFor(obj);
    // One of an object's two default units of progress; the other is counted when it is written.
    SaverProgressTick();
  } else if (disposition == ObjectDisposition::kKept) {
    // Damage in what is not written must not stop the save.
    TryDamaged([&] { FindLoaded(obj); });
  }
  context_.SetDisposition(obj, disposition);
  DidMark(obj, disposition);
  return true;
}

void SaverRec::CosSaveMarkFrom(CosObj root, ObjectDisposition disposition) {
  WalkObjectGraph(root, [&](CosObj obj, bool weak) {
    return Mark(obj, weak ? ObjectDisposition::kKept : disposition);
  });
}

void SaverRec::MarkFromTrailerLeavingUnread(ObjectDisposition disposition,
                                            Vector<CosObj>& skipped) {
  // Put back on leaving, even when the walk raises.
  const ScopedValue skipping(skipped_, &skipped);
  MarkFromTrailer(disposition);
}

void SaverRec::MarkSkipped(const Vector<CosObj>& skipped, ObjectDisposition disposition) {
  Vector<CosObj> marked;
  for (CosObj obj : skipped) {
    // The skipped object already carries a disposition, and Mark would turn it away unless that is
    // taken back first.
    context_.SetDisposition(obj, ObjectDisposition::kUnreached);
    if (Mark(obj, disposition)) marked.push_back(obj);
  }
  // The walk starts inside these objects, because Mark would refuse them a second time and end it
  // there.
  WalkObjectGraphInside(marked, [&](CosObj obj, bool weak) {
    return Mark(obj, weak ? ObjectDisposition::kKept : disposition);
  });
}

void SaverRec::MarkFromTrailer(ObjectDisposition disposition) {
  CosDoc doc = context_.doc;
  const CosObj info = CosValue(doc->info).IsDict() ? doc->info : kCosNullObj;
  for (CosObj root : {doc->root, info, context_.crypt.encrypt_dict}) {
    CosSaveMarkFrom(root, disposition);
  }
}

void SaverRec::MarkKept() {
  CosDoc doc = context_.doc;
  Vector<CosObj> roots = {doc->next_crypt.encrypt_dict};
  for (const auto& entry : doc->acquired) roots.push_back(entry.first);
  // Makes the order of the walk independent of the order in which `acquired` holds its entries.
  std::sort(roots.begin(), roots.end(), CosObjLess());
  for (CosObj root : roots) CosSaveMarkFrom(root, ObjectDisposition::kKept);
}

void SaverRec::SaverWriteObjectDef(CosObj obj, SaveOutput& output) {
  // Lets callers ask for the same object repeatedly: once written it is passed over, as is one
  // whose record has gone since it was marked.
  if (context_.DispositionOf(obj) != ObjectDisposition::kToWrite || !FindRecord(obj)) return;
  const uint64_t start = output.Tell();
  ObjectWriter(context_, output).WriteDefinition(obj);
  context_.RecordWritten(context_.NumberFor(obj).number, start, output.Tell());
  context_.SetDisposition(obj, ObjectDisposition::kWritten);
  SaverProgressTick();
}

// ISO 32000-1, 7.5.7 lists what an object stream must not hold.
bool SaverRec::IsPackable(CosObj obj, bool ungrouped) {
  const Stored stored = FindRecord(obj);
  const CosCryptParams& crypt = context_.crypt;
  // Comes last because NumberFor gives a number to an object that has none, and those ruled out
  // above should not use one up.
  return stored &&
         (stored->collection != 0 || (ungrouped && stored->Has(CosBody::kCompressible))) &&
         stored->type != kCosStream && obj != crypt.encrypt_dict && !IsStillLocked(crypt) &&
         context_.NumberFor(obj).generation == 0;
}

uint64_t SaverCopyFile(KSFile file, SaveOutput& output) {
  FileCursor input(file, 0);
  while (input.Peek() != kEndOfInput) {
    const ByteSpan piece = input.Window();
    output.Write(piece);
    input.Advance(piece.size());
  }
  // Reading may end before the file's full size; a short copy must fail, since the offsets in the
  // appended part count on all the bytes.
  Require(input.Tell() == input.size(), kErrStreamTooShort);
  return input.size();
}

}  // namespace zolf

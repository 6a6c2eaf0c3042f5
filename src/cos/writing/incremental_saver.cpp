// The saver that appends an update to a file (ISO 32000-1, 7.5.6).
#include <algorithm>

#include "cos/objects/body_access.h"
#include "cos/objects/object_services.h"
#include "cos/reading/collections.h"
#include "cos/reading/object_walk.h"
#include "cos/writing/file_frame.h"
#include "cos/writing/object_stream_maker.h"
#include "cos/writing/saver.h"
#include "cos/writing/xref_writer.h"

namespace zolf {
namespace {

using State = InfoForObjInFile::State;

class IncrSaverRec : public SaverRec {
 public:
  using SaverRec::SaverRec;

 protected:
  void MarkRoots() override {
    const bool has_weak = CosDocHasWeakReferences(context_.doc);
    if (has_weak || context_.HasFlag(kCosSaveGarbageCollect) || CountUnnumbered() > 1) {
      MarkFromTrailer(ObjectDisposition::kReachable);
    } else {
      MarkLeavingUnread();
    }
    if (has_weak) MarkWeakHolders();
  }

  // An update cannot take objects out of the earlier revisions, so those are not garbage.
  void MarkKept() override {
    context_.source.Objects().ForEach([this](uint32_t, const InfoForObjInFile& record) {
      if (record.IsInFile()) CosSaveMarkFrom(record.handle, ObjectDisposition::kInFile);
    });
    SaverRec::MarkKept();
  }

  void WriteFile() override {
    ChooseObjects();
    if (EndsWithStream()) {
      EndWithStream();
    } else {
      EndWithTable();
    }
    CosWriteStartXref(context_);
  }

 private:
  bool EndsWithStream() const {
    return context_.layout.newest_is_stream || context_.request.update_with_streams;
  }
  uint32_t CountUnnumbered() const;
  bool LeavesChangeUnreached() const;
  void ReadWhatChangesReferTo();
  void MarkLeavingUnread();
  void MarkWeakHolders();
  void ChooseObjects();
  void WriteDirect();
  FileObjNumSet WriteObjectStreams();
  void EndWithStream();
  void EndWithTable();
  void ListFreedNumbers();

  // What the update's cross-reference section lists.
  FileObjNumSet listed_;
  Vector<CosObj> direct_;
  Map<uint32_t, Vector<CosObj>> packed_;  // by collection
};

// The objects in memory that have no number yet, which marking numbers as it meets them.
uint32_t IncrSaverRec::CountUnnumbered() const {
  uint32_t count = 0;
  ForEachIndirect(context_.doc, [&](Stored object) {
    if (object->type != CosBody::kUnread && context_.objects.NumberOf(object.obj) == 0 &&
        context_.source.Objects().NumberOf(object.obj) == 0) {
      ++count;
    }
  });
  return count;
}

// Whether an object that is in memory and needs saving has not been reached.
bool IncrSaverRec::LeavesChangeUnreached() const {
  bool found = false;
  ForEachIndirect(context_.doc, [&](Stored object) {
    found = found || (object->type != CosBody::kUnread && object->type != kCosNull &&
                      context_.DispositionOf(object.obj) < ObjectDisposition::kReachable &&
                      context_.source.NeedsSaving(object.obj, object->change_stamp));
  });
  return found;
}

// An object that is still as the file has it cannot have changed, nor lead to a new object except
// through objects in memory: the update need not read it. Only when a changed object is not met
// otherwise is the rest read, to learn whether it can be reached. This gives what marking all does,
// as long as at most one object is numbered on the way, so that the order of meeting cannot change
// the numbers.
void IncrSaverRec::MarkLeavingUnread() {
  Vector<CosObj> skipped;
  MarkFromTrailerLeavingUnread(ObjectDisposition::kReachable, skipped);
  if (LeavesChangeUnreached()) {
    MarkSkipped(skipped, ObjectDisposition::kReachable);
  } else {
    ReadWhatChangesReferTo();
  }
}

// The writer leaves out a reference to a null object, and knows an object to be null only once it
// has been read: so what the update writes refers to is read, and what is null is unmarked, as
// marking all would have found.
void IncrSaverRec::ReadWhatChangesReferTo() {
  Vector<CosObj> changed;
  ForEachIndirect(context_.doc, [&](Stored object) {
    if (object->type != CosBody::kUnread &&
        context_.DispositionOf(object.obj) >= ObjectDisposition::kReachable &&
        context_.source.NeedsSaving(object.obj, object->change_stamp)) {
      changed.push_back(object.obj);
    }
  });
  for (Vector<CosObj> containers = std::move(changed); !containers.empty();) {
    const CosObj container = containers.back();
    containers.pop_back();
    ForEachStoredMember(container, [&](CosObj member, bool /*weak*/) {
      if (!cos_handle::IsIndirect(member)) {
        containers.push_back(member);
        return;
      }
      const Stored record = FindRecord(member);
      if (!record || record->type != CosBody::kUnread) return;
      const Stored read = FindLoaded(member);
      if (!read || read->type == kCosNull) {
        context_.SetDisposition(member, ObjectDisposition::kUnreached);
      }
    });
  }
}

// An object is written again when it has a weak reference to one that this update does not keep,
// so that the reference goes.
void IncrSaverRec::MarkWeakHolders() {
  for (uint32_t index = 1; index <= context_.doc->indirect.highest_index(); ++index) {
    const CosObj holder = context_.doc->HandleAt(index, true);
    if (context_.DispositionOf(holder) != ObjectDisposition::kReachable) continue;
    for (Vector<CosObj> containers = {holder}; !containers.empty();) {
      const CosObj container = containers.back();
      containers.pop_back();
      ForEachStoredMember(container, [&](CosObj member, bool weak) {
        const bool is_indirect = cos_handle::IsIndirect(member);
        if (weak &&
            !(is_indirect && context_.DispositionOf(member) >= ObjectDisposition::kReachable)) {
          context_.SetDisposition(holder, ObjectDisposition::kToWrite);
        } else if (!is_indirect) {
          containers.push_back(member);
        }
      });
    }
  }
}

void IncrSaverRec::ChooseObjects() {
  const bool packing = EndsWithStream() || context_.layout.hybrid;
  context_.objects.ForEach([&](uint32_t number, const InfoForObjInFile& record) {
    const Stored object = FindRecord(record.handle);
    if (!object) return;
    const ObjectDisposition disposition = context_.DispositionOf(object.obj);
    if (disposition < ObjectDisposition::kReachable ||
        (disposition == ObjectDisposition::kReachable &&
         !context_.source.NeedsSaving(object.obj, object->change_stamp))) {
      return;
    }
    context_.SetDisposition(object.obj, ObjectDisposition::kToWrite);
    listed_.push_back(number);
    const bool packs = packing && IsPackable(object.obj, context_.request.update_with_streams);
    (packs ? packed_[object->collection] : direct_).push_back(object.obj);
  });
}

void IncrSaverRec::WriteDirect() {
  for (CosObj obj : direct_) SaverWriteObjectDef(obj);
}

// Returns the numbers of the streams and of their members.
FileObjNumSet IncrSaverRec::WriteObjectStreams() {
  FileObjNumSet numbers;
  // By their first members, which come in the order of their numbers: the tags of collections
  // follow the order in which objects happened to be read, which must not show in the file.
  Vector<std::pair<uint32_t, const Vector<CosObj>*>> groups;
  for (const auto& [collection, members] : packed_) groups.emplace_back(collection, &members);
  std::ranges::sort(groups, {}, [this](const auto& group) {
    return context_.NumberFor(group.second->front()).number;
  });
  for (const auto& [collection, members_of] : groups) {
    const Vector<CosObj>& members = *members_of;
    const uint32_t stream = numbers.emplace_back(context_.TakeNewNumber());
    ObjStmMaker maker(context_, stream);
    for (CosObj member : members) {
      maker.Add(member);
      numbers.push_back(context_.NumberFor(member).number);
      SaverProgressTick();
    }
    // The new stream extends the group's stream in the file, so that its members stay together.
    const uint32_t extends =
        collection == 0 ? 0 : FirstStreamOfCollection(context_.doc, collection - 1);
    if (collection != 0 && extends == 0)
      context_.collection_streams.emplace_back(collection - 1, stream);
    maker.Finish(context_.output, extends);
  }
  listed_.insert(listed_.end(), numbers.begin(), numbers.end());
  return numbers;
}

void IncrSaverRec::ListFreedNumbers() {
  const InfoForObjInFile* head = context_.source.FindRecord(0);
  context_.objects.At(0).link = head ? head->link : 0;
  context_.source.Objects().ForEach([&](uint32_t number, const InfoForObjInFile& record) {
    if (record.state != State::kDestroyed) return;
    FreeInUpdate(context_, {number, record.generation});
    listed_.insert(listed_.end(), {0, number});
  });
  // Every number below /Size must be listed somewhere, those that new objects took in vain too.
  const FileObjNumSet added =
      NumbersBetween(context_.layout.highest_number + 1, context_.objects.highest());
  listed_.insert(listed_.end(), added.begin(), added.end());
  Normalize(listed_);
}

void IncrSaverRec::EndWithStream() {
  WriteDirect();
  WriteObjectStreams();
  const uint32_t number = listed_.emplace_back(context_.TakeNewNumber());
  ListFreedNumbers();
  WriteXrefStream(context_, context_.output, number, listed_, XrefStreamRole::kTrailer);
}

void IncrSaverRec::EndWithTable() {
  std::optional<uint64_t> hybrid_stream;
  if (FileObjNumSet numbers = WriteObjectStreams(); !numbers.empty()) {
    const uint32_t number = numbers.emplace_back(context_.TakeNewNumber());
    Normalize(numbers);
    hybrid_stream =
        WriteXrefStream(context_, context_.output, number, numbers, XrefStreamRole::kHybrid);
  }
  WriteDirect();
  listed_.push_back(0);
  ListFreedNumbers();
  const WrittenTable table = WriteXrefTable(context_, listed_);
  CosWriteTrailer(context_, &table, TrailerKeys::kAll);
  if (hybrid_stream) WriteHybridSection(context_, *hybrid_stream);
}

}  // namespace

std::unique_ptr<SaverRec> NewIncrementalSaver(SaveContext& context) {
  return std::make_unique<IncrSaverRec>(context);
}

}  // namespace zolf

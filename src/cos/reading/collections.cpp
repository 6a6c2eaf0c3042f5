/*
 * Keeps for each document a list of object groups, and a map from object streams to the group of
 * their members. Membership is recorded on both sides: an object's body holds its group's index
 * plus one, while the group holds a count and a list of candidates that is pruned only when asked
 * for. The C functions at the end pack a document slot and an index into one 64-bit handle. Since
 * no group leaves the list, an index keeps naming the same group.
 */
#include "cos/reading/collections.h"

#include <algorithm>
#include <utility>

#include "cos/objects/body_access.h"
#include "cos/objects/object_services.h"
#include "cos/reading/damage.h"
#include "cos/reading/file_context.h"

namespace zolf {
namespace {

// A handle's low word is this marker with the document's slot, and its high word the index.
constexpr uint64_t kCollectionMarker = 0xC0110000;
constexpr uint64_t kSlotMask = 0xFFFF;

struct Collections : CosDocPart {
  static Collections& Of(CosDoc doc) {
    if (!doc->collections) doc->collections = std::make_unique<Collections>();
    return static_cast<Collections&>(*doc->collections);
  }

  CollectionRec& New() {
    // The index is the size before the append, so the first collection gets 0.
    return *all.emplace_back(std::make_unique<CollectionRec>(static_cast<uint32_t>(all.size())));
  }

  Vector<std::unique_ptr<CollectionRec>> all;
  CosObjMap<CollectionRec*> by_stream;
};

bool IsNullCollection(CosObjCollection handle) {
  return (handle & kCollectionMarker) != kCollectionMarker;
}

CosObjCollection HandleOf(CosDoc doc, uint32_t index) {
  // Index 2 in slot 5 gives 0x2C0110005. The slot has to fit into 16 bits, or it would run into
  // the marker.
  return uint64_t{index} << 32 | kCollectionMarker | doc->slot;
}

CollectionRec& Resolve(CosObjCollection handle) {
  CosDoc doc = CosGlobalsGetDoc(handle & kSlotMask);
  const uint64_t index = handle >> 32;
  Require(doc && index < CollectionsOf(doc).size(), kErrExpectedCompressed);
  return *CollectionsOf(doc)[index];
}

Stored ExpectCollected(CosObj obj) {
  // Loading comes first because an unread member of an object stream joins its collection only
  // when it is read.
  const Stored body = FindLoaded(obj);
  Require(body && cos_handle::IsIndirect(obj), kErrExpectedIndirect);
  Require(body->collection != 0, kErrExpectedCompressed);
  return body;
}

}  // namespace

bool CollectionRec::Contains(CosObj obj) const {
  const Stored body = FindRecord(obj);
  // Zero in a body means no collection, so index 0 is stored as 1.
  return body && body->collection == index_ + 1;
}

const Vector<CosObj>& CollectionRec::Members() {
  // Remove() leaves the handle in the list and a later Add() appends it again, so an object may be
  // listed twice. Sorting must precede unique, which drops only neighbouring duplicates.
  std::erase_if(candidates_, [this](CosObj obj) { return !Contains(obj); });
  std::sort(candidates_.begin(), candidates_.end(), CosObjLess());
  candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
  return candidates_;
}

void CollectionRec::Add(CosObj obj) {
  const Stored body = FindRecord(obj);
  // Overwriting the number here would leave the other collection's count one too high.
  if (body->collection != 0) return;
  candidates_.push_back(obj);
  body->collection = index_ + 1;
  ++size_;
}

// The object must be a member of this very collection, or the count goes wrong. LeaveCollection
// picks the right one from the body.
void CollectionRec::Remove(CosObj obj) {
  FindRecord(obj)->collection = 0;
  --size_;
}

const Vector<std::unique_ptr<CollectionRec>>& CollectionsOf(CosDoc doc) {
  return Collections::Of(doc).all;
}

bool CosDocHasCollectedObjects(CosDoc doc) {
  const auto& all = CollectionsOf(doc);
  if (std::any_of(all.begin(), all.end(), [](const auto& one) { return one->size() > 0; }))
    return true;
  // Reading a member of an object stream puts it into a collection, so whether it was read yet
  // must not change the answer. A member that could not be read never joins one.
  CosFileContext& context = CosFileContext::Of(doc);
  bool unread_member = false;
  context.Objects().ForEach([&](uint32_t, const InfoForObjInFile& record) {
    if (unread_member || record.state != InfoForObjInFile::State::kCompressed ||
        record.failure != kNoError)
      return;
    const InfoForObjInFile* stream = context.FindRecord(record.link);
    const Stored body = FindRecord(record.handle);
    // A member is unread if no handle was made for it or if its body is still kUnread. A stream
    // known to have failed rules it out; a stream without a record does not.
    unread_member = (!stream || stream->failure == kNoError) &&
                    (record.handle == kCosNullObj || (body && body->type == CosBody::kUnread));
  });
  return unread_member;
}

CollectionRec& CosObjStmGetCollection(CosStream stream) {
  Collections& collections = Collections::Of(stream.Doc());
  CosObjSet chain;
  CollectionRec* found = nullptr;
  // A link enters the chain once, so streams that extend one another in a circle end the walk.
  for (CosStream link = stream; link.IsIndirect() && chain.insert(link).second;) {
    if (const auto known = collections.by_stream.find(link); known != collections.by_stream.end()) {
      found = known->second;
      break;
    }
    // Clearing the link first means that a damaged Extends leaves it null, which ends the walk.
    const CosStream current = std::exchange(link, {});
    TryDamaged([&] { link = current.FindStream(atoms::Extends); });
  }
  if (!found) found = &collections.New();
  // If 7 extends 5 and 5 is known, 7 joins the collection of 5, and the entry for 5 stays as it
  // is.
  for (CosObj link : chain) collections.by_stream.emplace(link, found);
  return *found;
}

uint32_t FirstStreamOfCollection(CosDoc doc, uint32_t index) {
  // A stream that a cut revision held is no longer in the file.
  CosFileContext& context = CosFileContext::Of(doc);
  const auto in_file = [&](uint32_t number) {
    const InfoForObjInFile* record = number == 0 ? nullptr : context.FindRecord(number);
    return record && record->IsInFile();
  };
  // A recorded 0 differs from no record: it says that the file has none, so the map is not
  // searched.
  if (const auto& known = CollectionsOf(doc)[index]->stream_in_file)
    return in_file(*known) ? *known : 0;
  uint32_t first = 0;
  for (const auto& [stream, collection] : Collections::Of(doc).by_stream) {
    const uint32_t number = static_cast<uint32_t>(CosObjGetID(stream));
    if (collection->index() == index && in_file(number) && (first == 0 || number < first))
      first = number;
  }
  return first;
}

void CosDocTakeCollectionStreams(CosDoc doc, const Vector<std::pair<uint32_t, uint32_t>>& written,
                                 bool full) {
  const auto& all = CollectionsOf(doc);
  if (full) {
    for (const auto& collection : all) collection->stream_in_file = 0;
  }
  for (const auto& [index, number] : written) {
    // For the pairs (0, 20) and (0, 21) after a full save, 20 is stored and 21 then ignored. That
    // needs the context's records to describe the new file already, or 20 would not count as in
    // the file.
    if (FirstStreamOfCollection(doc, index) == 0) all[index]->stream_in_file = number;
  }
}

void LeaveCollection(CosObj obj) {
  const Stored body = FindRecord(obj);
  if (body && body->collection != 0) CollectionsOf(body.doc)[body->collection - 1]->Remove(obj);
}

bool CosObjMayBeCompressed(CosDoc doc, uint32_t number) {
  return CosObjGetCompressibility(CosFileContext::Of(doc).ObjectNumbered(number));
}

void CosDocExpandObjectStreams(CosDoc doc) {
  CosFileContext& context = CosFileContext::Of(doc);
  Collections& collections = Collections::Of(doc);
  for (const auto& collection : collections.all)
    Require(!collection->enumerating, kErrInvalidObject);

  // A damaged member keeps its stream, so that using it raises instead of reading as null.
  CosObjSet still_needed;
  context.Objects().ForEach([&](uint32_t number, const InfoForObjInFile& record) {
    if (record.state != InfoForObjInFile::State::kCompressed) return;
    const CosObj stream = context.ObjectFor({record.link, 0});
    if (still_needed.contains(stream)) return;
    // Memory and file errors pass through TryDamaged, so they stop the expansion before this
    // function has destroyed any stream.
    if (TryDamaged([&] { FindLoaded(context.ObjectNumbered(number)); }))
      still_needed.insert(stream);
  });

  ForEachIndirect(doc, [&](Stored object) {
    LeaveCollection(object.obj);
    if (object->type == kCosStream && object->Has(CosBody::kObjectStream) &&
        collections.by_stream.contains(object.obj) && !still_needed.contains(object.obj) &&
        !CosObjIsAcquired(object.obj)) {
      CosObjDestroy(object.obj);
    }
  });
  collections.by_stream.clear();
}

}  // namespace zolf

using namespace zolf;

CosObjCollection CosNewObjCollection(CosDoc doc) {
  return Guard([&] { return doc ? HandleOf(doc, Collections::Of(doc).New().index()) : 0; });
}

KSBool CosObjCollectionIsNull(CosObjCollection collection) { return IsNullCollection(collection); }

KSBool CosObjCollectionEqual(CosObjCollection a, CosObjCollection b) { return a == b; }

uint32_t CosObjCollectionSize(CosObjCollection collection) {
  return Guard([&] { return IsNullCollection(collection) ? 0 : Resolve(collection).size(); });
}

KSBool CosObjCollectionEnum(CosObjCollection collection, CosObjEnumProc proc, void* client_data) {
  return Guard([&] {
    if (IsNullCollection(collection)) return true;
    CollectionRec& record = Resolve(collection);
    Require(proc != nullptr, kErrExpectedProcedure);
    const ScopedValue enumerating(record.enumerating, true);
    // The callback may change the collection, so the walk runs over a copy: a member that has left
    // is passed over, and one that joins is not visited.
    const Vector<CosObj> members = record.Members();
    return std::all_of(members.begin(), members.end(), [&](CosObj member) {
      return !record.Contains(member) || proc(member, kCosNullObj, client_data);
    });
  });
}

KSBool CosObjAddToCollection(CosObjCollection collection, CosObj obj) {
  return Guard([&] {
    if (IsNullCollection(collection) || !cos_handle::IsIndirect(obj)) return false;
    const Stored body = FindLoaded(obj);
    Require(static_cast<bool>(body), kErrExpectedIndirect);
    if (body.doc->Backing().NumberOf(obj).generation != 0) return false;
    Require(body.doc->slot == (collection & kSlotMask), kErrInvalidObjectClass2);
    CollectionRec& record = Resolve(collection);
    if (body->Has(CosBody::kCompressible)) record.Add(obj);
    // An object that was a member before gives true, one that stays in another collection false.
    return record.Contains(obj);
  });
}

void CosObjRemoveFromCollection(CosObj obj) {
  return Guard([&] { LeaveCollection(ExpectCollected(obj).obj); });
}

CosObjCollection CosObjGetCollection(CosObj obj) {
  return Guard([&] {
    const Stored body = ExpectCollected(obj);
    return HandleOf(body.doc, body->collection - 1);
  });
}

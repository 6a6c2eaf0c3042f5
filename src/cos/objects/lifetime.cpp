/*
 * Makes, empties and frees the records behind stored handles, and keeps the links by which a
 * direct object has at most one container. Freeing works down those links: an emptied record gives
 * up its direct members, which are freed in turn unless held or acquired. Change stamps travel up
 * them, to the indirect object that encloses the change. CheckBindable belongs before SetContainer
 * wherever a value may already have a container or enclose the new one.
 */
#include "cos/objects/lifetime.h"

#include <cstring>

#include "cos/objects/contents.h"
#include "cos/objects/loading.h"
#include "cos/objects/names.h"
#include "runtime/error.h"

namespace zolf {
namespace {

using cos_handle::IsDirectStored;
using cos_handle::IsIndirect;

bool IsInUse(Stored object) {
  return object->holds > 0 || object.doc->acquired.contains(object.obj);
}

Stored Locate(CosDoc doc, CosObj obj) { return {obj, doc, doc->StoreOf(obj).Find(obj)}; }

// Empties one record. Its direct members are left without a container, and those that nobody uses
// are added to `orphans`.
void EmptyRecord(Stored object, Vector<CosObj>& orphans) {
  // Contents that are in the cache have to come back first, or their members could not be walked.
  if (object->Has(CosBody::kCached)) ReadBackContents(object);
  const size_t first = orphans.size();
  ForEachMember(*object.body, [&](CosObj member) {
    if (IsDirectStored(member)) orphans.push_back(member);
  });
  // The link is cut for survivors too, so an object still in use lives on by itself and can be put
  // in another container.
  const auto survives = [&](CosObj member) {
    const Stored child = Locate(object.doc, member);
    if (child) child->container = kCosNullObj;
    return !child || IsInUse(child);
  };
  orphans.erase(std::remove_if(orphans.begin() + first, orphans.end(), survives), orphans.end());

  if (object->Has(CosBody::kWatched)) ++object.doc->watched_changes;
  if (object->Has(CosBody::kHasWeak)) object.doc->weak_elements.erase(object.obj);
  FreeOwnMemory(object.doc, *object.body);
  object->size = object->capacity = 0;
  object->flags &= ~(CosBody::kHex | CosBody::kHasWeak | CosBody::kPinned | CosBody::kDataPending);
  // Set only now, since FreeOwnMemory goes by the type to tell a StreamBody from a block.
  object->type = kCosNull;
}

// A change of stamp tells an incremental save to write the owner again.
void StampOwner(Stored object, uint64_t stamp, bool dirty) {
  CosDoc doc = object.doc;
  CosObj outermost = kCosNullObj;
  // With array A inside dictionary D inside an indirect object, a change to A counts a watched
  // change for each of the three that is watched, then stamps only the indirect one.
  for (; object; object = Locate(doc, object->container)) {
    if (object->Has(CosBody::kWatched)) ++doc->watched_changes;
    outermost = object.obj;
    if (!IsIndirect(object.obj)) continue;
    object->change_stamp = stamp;
    if (dirty) doc->dirty_stamp = stamp;
    return;
  }
  // A direct Info dictionary lives in the trailer, which every update writes anew.
  if (dirty && outermost != kCosNullObj && outermost == doc->info) doc->dirty_stamp = stamp;
}

}  // namespace

Stored NewRecord(CosDoc doc, bool indirect, uint8_t type) {
  Checked(doc).globals.TrimIfOverLimit();
  BodyStore& store = indirect ? doc->indirect : doc->direct;
  const uint32_t index = store.Allocate(type);
  CosBody& body = store.At(index);
  body.Set(CosBody::kCompressible, indirect);
  return {cos_handle::MakeStored(doc->slot, index, body.tag, indirect), doc, &body};
}

Stored NewObject(CosDoc doc, bool indirect, CosType type, uint32_t capacity) {
  const Stored object = NewRecord(doc, indirect, static_cast<uint8_t>(type));
  // Without this a failed SetCapacity would leave a record that no caller has a handle to.
  ScopeExit undo([&] { doc->StoreOf(object.obj).Free(cos_handle::Index(object.obj)); });
  SetCapacity(doc, *object.body, capacity);
  undo.Dismiss();
  if (indirect) object->change_stamp = doc->NextStamp();
  return object;
}

Stored NewString(CosDoc doc, bool indirect, std::string_view bytes) {
  Require(bytes.size() <= INT32_MAX, kErrNumberOutOfRange);
  const auto size = static_cast<uint32_t>(bytes.size());
  const Stored string = NewObject(doc, indirect, kCosString, size);
  if (size > 0) std::memcpy(string->contents, bytes.data(), size);
  string->size = size;
  return string;
}

void FreeOwnMemory(CosDoc doc, CosBody& body) noexcept {
  if (body.type == kCosStream) {
    delete body.stream;
  } else if (body.HasContents() && !body.Has(CosBody::kCached)) {
    FreeBlock(doc, body);
  }
  body.integer = 0;
}

// Direct objects can nest without limit, so this keeps a list in place of recursing.
void ClearObject(Stored object) {
  Vector<CosObj> orphans;
  EmptyRecord(object, orphans);
  while (!orphans.empty()) {
    const Stored orphan = Locate(object.doc, orphans.back());
    // Popped before the call, because EmptyRecord appends this orphan's own members to the same
    // list.
    orphans.pop_back();
    EmptyRecord(orphan, orphans);
    object.doc->direct.Free(cos_handle::Index(orphan.obj));
  }
}

void FreeObject(Stored object) {
  Require(!IsInUse(object), kErrInvalidObject);
  CosDoc doc = object.doc;
  if (!IsIndirect(object.obj)) {
    if (object->container != kCosNullObj) StampOwner(object, doc->NextStamp(), false);
  } else if (doc->backing) {
    // Told after the check above and while the record still exists, so a refused free never
    // reaches the backing.
    doc->backing->WillFree(object.obj);
  }
  ClearObject(object);
  doc->StoreOf(object.obj).Free(cos_handle::Index(object.obj));
}

void CosStoreCollectOrphans(CosDoc doc) {
  for (uint32_t index = 1; index <= doc->direct.highest_index(); ++index) {
    CosBody& body = doc->direct.At(index);
    // Freeing one orphan also frees its direct members, so a later index may have become kFree by
    // the time the loop gets there.
    if (body.type == CosBody::kFree || body.container != kCosNullObj) continue;
    const Stored orphan = {doc->HandleAt(index, false), doc, &body};
    if (!IsInUse(orphan)) FreeObject(orphan);
  }
}

void MarkChanged(Stored changed) { StampOwner(changed, changed.doc->NextStamp(), true); }

void CheckBindable(CosObj value, Stored container) {
  CosDoc doc = container.doc;
  if (!cos_handle::IsStored(value)) return UseInlineValue(doc, value);
  Require(cos_handle::Slot(value) == doc->slot, kErrAlreadyContained);
  if (IsIndirect(value)) return;
  const Stored member = Locate(doc, value);
  if (!member) return;
  Require(member->container == kCosNullObj && value != container.obj, kErrAlreadyContained);
  if (member->size == 0) return;
  // Nor may it end up inside one of its own members.
  for (Stored outer = container; outer && !IsIndirect(outer.obj);) {
    // Say array A holds array B, and A is to go into B: the climb starts at B, finds A as its
    // container, and raises. It ends at an indirect object, for which no container is recorded.
    Require(outer->container != value, kErrAlreadyContained);
    outer = Locate(doc, outer->container);
  }
}

void SetContainer(CosDoc doc, CosObj value, CosObj container) noexcept {
  if (!IsDirectStored(value)) return;
  if (CosBody* body = doc->direct.Find(value)) body->container = container;
}

Stored ExpectForChange(CosObj obj, CosType type) {
  // Trimming after the look-up could send away the contents that ExpectResident has just made
  // ready.
  CosGetGlobals().TrimIfOverLimit();
  return ExpectResident(obj, type);
}

}  // namespace zolf

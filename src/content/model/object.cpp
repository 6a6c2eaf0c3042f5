/*
 * Supplies the default behaviour of page-content objects and the exported functions that reach it.
 * Each export runs its body inside Guard, and all but PDERelease pass the handle through
 * CheckedAny before using the object. The virtual defaults either give an empty answer or raise
 * through RaiseUnsupported, so a kind overrides just what it supports. Construction and
 * destruction keep one process-wide count, while tags sit in a list on each object and are
 * searched from the front.
 */
#include "content/model/object.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

using namespace zolf;

namespace {

// Kept with a plain load and store rather than a locked add, which each object made and freed
// would pay for: reading a page makes one for every string that it shows.
std::atomic<int64_t> live_objects{0};

void Count(int64_t change) {
  live_objects.store(live_objects.load(std::memory_order_relaxed) + change,
                     std::memory_order_relaxed);
}

}  // namespace

void _t_PDEObject::NoteMade() { Count(1); }

int64_t _t_PDEObject::LiveCount() { return live_objects.load(std::memory_order_relaxed); }

_t_PDEObject::~_t_PDEObject() {
  Count(-1);
  // ReleaseRef arrives here with a count of 0, and a count of 1 is accepted too. With 2 or more,
  // some other holder would be left with a dangling pointer.
  if (ref_count_ > 1) KSAssertFailed(__FILE__, __LINE__, "refCount <= 1");
}

void _t_PDEObject::Dump(int32_t, PDEObjectDumpProc proc, void* client_data) {
  char line[80];
  const int length =
      std::snprintf(line, sizeof line, "    Type: %s   Refcount: %d", GetTypeName(), ref_count_);
  // A line that does not fit comes out empty rather than cut.
  if (length < 0 || static_cast<size_t>(length) >= sizeof line) line[0] = '\0';
  proc(this, line, client_data);
}

void _t_PDEObject::GetCosObj(CosObj*) {}

CosObj _t_PDEObject::GetCosObjForDoc(CosDoc) { return kCosNullObj; }

void _t_PDEObject::SetCosObj(CosObj, bool) {}

// True means that the walk was not stopped, which also holds when there is nothing to visit.
bool _t_PDEObject::EnumResources(ResourceProc, void*) { return true; }

void _t_PDEObject::GetBBox(KSFixedRect*) { RaiseUnsupported(); }

void _t_PDEObject::SetMatrix(const double*) { RaiseUnsupported(); }

const double* _t_PDEObject::GetMatrix() { RaiseUnsupported(); }

void _t_PDEObject::AddTag(void* client_id, uint32_t key, void* value) {
  tags_.push_back({client_id, key, value});
}

void* _t_PDEObject::FindTag(void* client_id, uint32_t key) const {
  for (const PDETag& tag : tags_) {
    if (tag.client_id == client_id && tag.key == key) return tag.value;
  }
  return nullptr;
}

void _t_PDEObject::RemoveTag(void* client_id, uint32_t key) {
  const auto found = std::find_if(tags_.begin(), tags_.end(), [&](const PDETag& tag) {
    return tag.client_id == client_id && tag.key == key;
  });
  // Only the oldest match goes. After values A and B were added under one key, a removal takes A
  // and FindTag then answers B.
  if (found != tags_.end()) tags_.erase(found);
}

namespace zolf {

void RaiseUnsupported() { Raise(kErrBadParameter); }

bool IsElementType(int32_t type) {
  // Both range tests lean on the order of the PDEType values: a kind inserted between the ends of
  // a range becomes an element type without a change here.
  return (type >= kPDEText && type <= kPDEPS) || type == kPDEPlace || type == kPDEContainer ||
         (type >= kPDEShading && type <= kPDEEndGroup);
}

_t_PDEObject& CheckedAny(const void* obj) {
  auto* object = static_cast<_t_PDEObject*>(const_cast<void*>(obj));
  // GetType is called through the pointer, so this sorts out null and wrong kinds but needs a live
  // object.
  Require(object && IsValidType(object->GetType()), kErrPDEWrongType);
  return *object;
}

_t_PDEObject& CheckedType(const void* obj, PDEType type) {
  auto* object = static_cast<_t_PDEObject*>(const_cast<void*>(obj));
  Require(object && object->GetType() == type, kErrPDEWrongType);
  return *object;
}

_t_PDEObject& CheckedElementObject(const void* obj) {
  auto* object = static_cast<_t_PDEObject*>(const_cast<void*>(obj));
  Require(object && IsElementType(object->GetType()), kErrPDEWrongType);
  return *object;
}

void PDESizedCopy(void* target, size_t target_size, const void* source, size_t source_size) {
  const size_t copied = std::min(target_size, source_size);
  // The ranges may overlap, hence memmove. A target of 8 bytes and a source of 4 gives 4 copied
  // and 4 zeroed.
  if (copied) std::memmove(target, source, copied);
  if (target_size > copied)
    std::memset(static_cast<char*>(target) + copied, 0, target_size - copied);
}

}  // namespace zolf

void PDEAcquire(PDEObject obj) {
  Guard([&] { CheckedAny(obj).AddRef(); });
}

void PDERelease(PDEObject obj) {
  Guard([&] {
    // Null is accepted here, whereas PDEAcquire raises for it. The call may delete the object.
    if (obj) obj->ReleaseRef();
  });
}

PDEType PDEObjectGetType(PDEObject obj) {
  return Guard([&] { return CheckedAny(obj).GetType(); });
}

void PDEAddTag(PDEObject obj, void* client_id, uint32_t key, void* value) {
  Guard([&] {
    _t_PDEObject& object = CheckedAny(obj);
    // A null value removes the tag, because PDEGetTag answers null for a missing one.
    value ? object.AddTag(client_id, key, value) : object.RemoveTag(client_id, key);
  });
}

void* PDEGetTag(PDEObject obj, void* client_id, uint32_t key) {
  return Guard([&] { return CheckedAny(obj).FindTag(client_id, key); });
}

void PDERemoveTag(PDEObject obj, void* client_id, uint32_t key) {
  Guard([&] { CheckedAny(obj).RemoveTag(client_id, key); });
}

void PDEObjectDump(PDEObject obj, int32_t level, PDEObjectDumpProc proc, void* client_data) {
  Guard([&] {
    _t_PDEObject& object = CheckedAny(obj);
    // A null `proc` becomes one that does nothing, so overrides can call it without a test.
    object.Dump(
        level + 1, proc ? proc : [](PDEObject, const char*, void*) {}, client_data);
  });
}

void PDEFormGetBBox(PDEObject obj, KSFixedRect* bbox) {
  Guard([&] {
    // Any kind answers: a content, form, group or container measures what it holds.
    CheckedAny(obj).GetBBox(bbox);
  });
}

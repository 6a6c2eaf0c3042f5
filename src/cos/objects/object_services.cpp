// The identity and lifetime of objects.
#include "cos/objects/object_services.h"

#include "cos/objects/contents.h"
#include "cos/objects/lifetime.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// Flipped into the hash of an indirect handle, so that a direct and an indirect object with the
// same index do not collide: index 5 hashes to 5 when direct and to 0x100005 when indirect.
constexpr uint32_t kIndirectHashBit = 1 << 20;

template <typename T>
int32_t Compare(const T& a, const T& b) {
  return a < b ? -1 : b < a;
}

// Returns whether that was the last acquisition.
bool Release(CosObj obj) {
  // An object without a document, or one that was never acquired, gives false just as one with
  // acquisitions left does. The entry is erased when its count reaches zero, because
  // CosObjIsAcquired tests only whether an entry is there.
  CosDoc doc = CosValue(obj).Doc();
  if (doc == nullptr) return false;
  const auto count = doc->acquired.find(obj);
  if (count == doc->acquired.end() || --count->second > 0) return false;
  doc->acquired.erase(count);
  return true;
}

}  // namespace

KSBool CosObjHashEqual(const void* a, const void* b) {
  const CosObj first = *static_cast<const CosObj*>(a);
  const CosObj second = *static_cast<const CosObj*>(b);
  // CosObjEqual can hold for two names whose handles differ, such as a direct and an indirect one
  // with the same text. Testing the hashes as well keeps the rule of a hash table that equal keys
  // have equal hashes.
  return CosObjHash(first) == CosObjHash(second) && CosObjEqual(first, second);
}

uint16_t CosObjHashMod(const void* key, uint16_t size) {
  return size == 0 ? 0 : CosObjHash(*static_cast<const CosObj*>(key)) % size;
}

// Only gives up the acquisition. Unlike CosObjReleaseAndDestroy, it leaves the object in place
// even if this was the last one.
CosRef::~CosRef() { Release(value_); }

bool CosObjIsAcquired(CosObj obj) {
  CosDoc doc = CosValue(obj).Doc();
  return doc != nullptr && doc->acquired.contains(obj);
}

void CosObjReleaseAndDestroy(CosObj obj) {
  if (Release(obj)) CosObjDestroy(obj);
}

void CosObjDestroyAlt(CosObj obj) { CosObjDestroy(obj); }

void CosObjDestroyDeep(CosObj obj) {
  Vector<CosObj> pending = {obj};
  Vector<CosObj> referenced;
  // Direct members are walked into, while indirect ones are only noted, so the walk never leaves
  // this object's own contents. It has to finish before anything is destroyed, since the
  // references are read from the bodies.
  while (!pending.empty()) {
    const Stored found = FindResident(pending.back());
    pending.pop_back();
    if (!found) continue;
    ForEachMember(*found.body, [&](CosObj member) {
      if (cos_handle::IsDirectStored(member)) pending.push_back(member);
      if (cos_handle::IsIndirect(member)) referenced.push_back(member);
    });
  }
  CosObjDestroy(obj);
  for (const CosObj target : referenced) CosObjDestroy(target);
}

CosObj CosObjGetContainer(CosObj obj) {
  const Stored found = FindRecord(obj);
  return found && !cos_handle::IsIndirect(obj) ? found->container : kCosNullObj;
}

// Climbs from container to container until the handle is no longer a direct stored one. What is
// left is an indirect object, or something without a record, which gives null.
CosObj CosObjGetIndirectContainer(CosObj obj) {
  while (cos_handle::IsDirectStored(obj)) obj = CosObjGetContainer(obj);
  return FindRecord(obj) ? obj : kCosNullObj;
}

void CosObjWatch(CosObj obj) {
  if (const Stored found = FindRecord(obj)) found->Set(CosBody::kWatched, true);
}

}  // namespace zolf

using namespace zolf;

CosType CosObjGetType(CosObj obj) {
  return Guard([&] { return CosValue(obj).Type(); });
}

KSBool CosObjIsIndirect(CosObj obj) { return cos_handle::IsIndirect(obj); }

CosDoc CosObjGetDoc(CosObj obj) {
  return Guard([&] {
    Require(cos_handle::IsStored(obj), kErrInvalidObject);
    return CosValue(obj).Doc();
  });
}

KSBool CosObjEqual(CosObj a, CosObj b) { return CosObjCmp(a, b) == 0; }

int32_t CosObjCmp(CosObj a, CosObj b) {
  return Guard([&] {
    if (a == b) return 0;
    const CosValue first = a;
    const CosValue second = b;
    const CosType type = first.Type();
    if (type != second.Type()) return Compare(type, second.Type());
    // Null objects are equal even when their handles differ, as with a direct and an indirect
    // null.
    if (type == kCosNull) return 0;
    // Names are ordered by text, since an atom and an extended name have different words. Types
    // below this line go by handle, so two strings with the same bytes are still unequal here;
    // CosObjEqualValue compares their contents.
    if (type == kCosName) return Compare(first.AsCosName()->Text(), second.AsCosName()->Text());
    return CosObjLess()(a, b) ? -1 : 1;
  });
}

uint32_t CosObjHash(CosObj obj) {
  return cos_handle::Index(obj) ^ (cos_handle::IsIndirect(obj) ? kIndirectHashBit : 0);
}

void CosObjAcquire(CosObj obj) {
  return Guard([&] {
    if (CosDoc doc = CosValue(obj).Doc()) ++doc->acquired[obj];
  });
}

void CosObjRelease(CosObj obj) {
  return Guard([&] { Release(obj); });
}

void CosObjDestroy(CosObj obj) {
  return Guard([&] {
    if (const Stored found = FindRecord(obj)) FreeObject(found);
  });
}

// The base of every object of editable page content: its type, its count, its tags and its dump,
// and the checks that every export makes of the handles it is given.
#pragma once

#include <cstdint>

#include "cos/objects/handle.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/memory.h"
#include "zolf/content_objects.h"

namespace zolf {

// A client's value on an object. The library never frees `value`.
struct PDETag {
  void* client_id;
  uint32_t key;
  void* value;
};

}  // namespace zolf

// Counts are plain: an object belongs to the thread that made it. A new object's count is 0, and
// whoever makes one for a caller takes the first reference.
struct _t_PDEObject : zolf::KSAlloc {
  _t_PDEObject() { NoteMade(); }
  _t_PDEObject(const _t_PDEObject&) : KSAlloc() { NoteMade(); }
  _t_PDEObject& operator=(const _t_PDEObject&) = delete;
  virtual ~_t_PDEObject();

  void AddRef() { ++ref_count_; }
  void ReleaseRef() {
    if (--ref_count_ < 1) delete this;
  }
  int32_t ref_count() const { return ref_count_; }

  virtual PDEType GetType() const = 0;
  virtual const char* GetTypeName() const = 0;
  virtual void Dump(int32_t level, PDEObjectDumpProc proc, void* client_data);
  // The Cos object that the object stands for, in its own document; null for most kinds.
  virtual CosObj GetCosObjValue() { return zolf::kCosNullObj; }
  // Writes GetCosObjValue; raises kErrBadParameter for a null `out`. The base does nothing.
  virtual void GetCosObj(CosObj* out);
  // The Cos object that stands for this object in `doc`, copied there on first need.
  virtual CosObj GetCosObjForDoc(CosDoc doc);
  // Points the object at another Cos object. With `follow`, a move between documents also moves
  // the object's registration.
  virtual void SetCosObj(CosObj obj, bool follow);
  // Calls `proc` with each resource the object uses; false as soon as `proc` says false.
  using ResourceProc = bool (*)(_t_PDEObject* resource, _t_PDEObject* owner, void* client_data);
  virtual bool EnumResources(ResourceProc proc, void* client_data);
  virtual void GetBBox(KSFixedRect* box);
  virtual void SetMatrix(const double matrix[6]);
  virtual const double* GetMatrix();

  // Appends, so that the oldest of equal tags is found first.
  void AddTag(void* client_id, uint32_t key, void* value);
  void* FindTag(void* client_id, uint32_t key) const;
  void RemoveTag(void* client_id, uint32_t key);

  // How many objects of page content live in the process: what a leak of them makes grow. Exact
  // while one thread at a time makes and frees them; threads that do so at once may lose counts.
  static int64_t LiveCount();

 private:
  static void NoteMade();

  int32_t ref_count_ = 0;
  zolf::Vector<zolf::PDETag> tags_;
};

namespace zolf {

// An operation that this kind of object does not have raises kErrBadParameter; a raise of code 0
// would read to a host as no error at all.
[[noreturn]] void RaiseUnsupported();

inline bool IsValidType(int32_t type) { return type >= 0 && type < kPDELastType; }
bool IsElementType(int32_t type);

// The three checks of the exports; each raises kErrPDEWrongType.
_t_PDEObject& CheckedAny(const void* obj);
_t_PDEObject& CheckedType(const void* obj, PDEType type);
_t_PDEObject& CheckedElementObject(const void* obj);

// As CheckedType, cast to the class of that type.
template <class T>
T& CheckedAs(const void* obj) {
  return static_cast<T&>(CheckedType(obj, T::kType));
}

// Copies min(the two sizes) bytes and zeroes the rest of the destination.
void PDESizedCopy(void* target, size_t target_size, const void* source, size_t source_size);

// Gives a new object to a caller with its first reference.
template <class T>
T* GiveToCaller(Ref<T> object) {
  return object.Leak();
}

}  // namespace zolf

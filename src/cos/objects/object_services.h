// What can be asked of an object as a whole, beyond zolf/cos.h.
#pragma once

#include <cstdint>
#include <utility>

#include "cos/objects/views.h"
#include "syntax/parsed_object.h"
#include "zolf/cos.h"

namespace zolf {

// Orders handles by their low word, then by their high word.
struct CosObjLess {
  bool operator()(CosObj a, CosObj b) const { return std::rotl(a, 32) < std::rotl(b, 32); }
};

// The procedures of a KSHashTable whose keys are objects.
KSBool CosObjHashEqual(const void* a, const void* b);
uint16_t CosObjHashMod(const void* key, uint16_t size);

// Keeps an object acquired.
class CosRef {
 public:
  CosRef() = default;
  explicit CosRef(CosValue value) : value_(value) { CosObjAcquire(value_); }
  CosRef(const CosRef& other) : CosRef(other.value_) {}
  CosRef(CosRef&& other) noexcept : value_(std::exchange(other.value_, {})) {}
  CosRef& operator=(CosRef other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }
  ~CosRef();

  CosValue get() const { return value_; }

 private:
  CosValue value_;
};

bool CosObjIsAcquired(CosObj obj);
// As CosObjRelease, and destroys the object if that was its last acquisition.
void CosObjReleaseAndDestroy(CosObj obj);
void CosObjDestroyAlt(CosObj obj);
// Also destroys the indirect objects that it and its direct contents refer to, but not what those
// refer to.
void CosObjDestroyDeep(CosObj obj);

// The container that a direct object is in; null for any other object.
CosObj CosObjGetContainer(CosObj obj);
// The indirect object that it is, or is inside of; null if there is none.
CosObj CosObjGetIndirectContainer(CosObj obj);

// These three raise for a direct object. The first gives the index in the document's store, and
// the second the number in the file; each gives 0 if there is none.
uint32_t CosObjGetObjNum(CosObj obj);
uint32_t CosObjGetFileObjNum(CosObj obj);
// The number and generation that the object has in the file, as CosObjGetID and CosObjGetGeneration
// give them: one made in memory is given a number.
FileObjNumAndGen CosObjGetIDAndGeneration(CosObj obj);
// The generation that the object has in the file, or 65535 while it has no number. It gives none,
// so that asking leaves the numbering of new objects to the saves.
uint16_t CosObjGetKnownGeneration(CosObj obj);
// Whether an incremental save would write it.
KSBool CosObjMustBeSaved(CosObj obj);
// The same for any object; a direct one always counts as changed.
KSBool CosObjIsChanged(CosObj obj);
// Zeros and null for an object that is not in the file. Any output may be null.
void CosObjGetFilePosition(CosObj obj, uint64_t* offset, uint64_t* length, CosObj* object_stream);
// Drops the changes to an indirect object that the file has, and reads it again.
KSBool CosObjRevertToFile(CosObj obj);
// Sends a loaded dictionary, array or stream (one whose data lies in the file) back to the file,
// to be read again on its next use, when that gives back what it is now: unchanged since it was
// read, and neither it nor any direct object in it held, acquired, watched, weakly bound, marked
// for saving or in the cache file. Its direct objects' handles go stale. Returns whether it was
// released.
bool CosObjReleaseUnchanged(CosObj obj);
// Asks the next save to report where it puts the object. Returns `mark`.
KSBool CosObjSetSaveMark(CosObj obj, KSBool mark);
void CosObjRefreshAfterLinearizedSave(CosObj obj, CosDoc doc);

}  // namespace zolf

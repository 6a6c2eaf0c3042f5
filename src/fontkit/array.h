// Growable arrays of the font-program kit: storage from the client's memory procedure, grown in
// fixed steps, every new element zero-filled; and a binary search over sorted arrays.
//
// Nothing here raises: failures answer -1 and the caller decides.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fontkit/frame.h"

namespace zolf {

struct FkArrayContext {
  FkMemCallbacks memory;
};

using FkArrayInitProc = void (*)(void* client, int32_t count, void* first);

struct FkArray {
  FkArrayContext* context;
  // The storage; until the first allocation it holds the initial capacity as a number.
  void* elements;
  int32_t count;
  int32_t capacity;  // 0: nothing allocated yet
  int32_t increment;
  FkArrayInitProc init;
};

// Null when the version or a figure is not the kit's, or the context block cannot be had.
FkArrayContext* FkArrayContextNew(FkMemCallbacks* memory, int32_t version, FkFigures figures);
void FkArrayContextFree(FkArrayContext* context);

// With keep set, an array that already holds storage stays as it is.
void FkArrayInit(FkArrayContext* context, FkArray* array, int32_t initial, int32_t increment,
                 int keep);
// Makes index a valid element position: 0, or -1 with the array unchanged.
int FkArrayGrow(FkArray* array, size_t element_size, int64_t index);
// The index of a new element at the end, or -1.
int32_t FkArrayNext(FkArray* array, size_t element_size);
int FkArraySetCount(FkArray* array, size_t element_size, int32_t count);
// Room for count more elements at the end: the index of the first, or -1.
int32_t FkArrayExtend(FkArray* array, size_t element_size, int32_t count);
void FkArrayFree(FkArray* array);

using FkCompareProc = int (*)(const void* key, const void* element, void* context);
// 1 and the position of a matching element, or 0 and where the key would go.
int FkSortedLookup(const void* key, const void* base, int32_t count, size_t element_size,
                   FkCompareProc compare, int32_t* position, void* context);

// Typed access for the kit's own code.
template <typename T>
T* FkItems(const FkArray& array) {
  return array.capacity ? static_cast<T*>(array.elements) : nullptr;
}
template <typename T>
T& FkItem(const FkArray& array, int64_t index) {
  return static_cast<T*>(array.elements)[index];
}

}  // namespace zolf

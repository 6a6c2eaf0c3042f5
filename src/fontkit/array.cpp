/*
 * Grows untyped arrays through the client's memory procedure and searches sorted ones.
 * FkArrayNext, FkArraySetCount and FkArrayExtend all rely on FkArrayGrow for storage and change
 * the count only after it succeeds. The element size is passed on each call and not stored, so
 * callers must use the same size throughout an array's life. The context holds the memory
 * callbacks and must outlive the arrays set up with it.
 */
#include "fontkit/array.h"

#include <cstring>
#include <limits>
#include <new>

namespace zolf {

FkArrayContext* FkArrayContextNew(FkMemCallbacks* memory, int32_t version, FkFigures figures) {
  if (!memory || !memory->manage || !FkHandshakeOk(version, kFkArrayVersion, figures)) {
    return nullptr;
  }
  void* block = memory->manage(memory, nullptr, sizeof(FkArrayContext));
  if (!block) return nullptr;
  auto* context = new (block) FkArrayContext{*memory};
  return context;
}

void FkArrayContextFree(FkArrayContext* context) {
  if (context) context->memory.manage(&context->memory, context, 0);
}

void FkArrayInit(FkArrayContext* context, FkArray* array, int32_t initial, int32_t increment,
                 int keep) {
  if (keep && array->capacity != 0) return;
  array->context = context;
  // The wanted capacity travels in the pointer field until FkArrayGrow allocates, so elements must
  // not be followed while capacity is 0.
  array->elements = reinterpret_cast<void*>(static_cast<intptr_t>(initial));
  array->count = 0;
  array->capacity = 0;
  array->increment = increment;
  array->init = nullptr;
}

int FkArrayGrow(FkArray* array, size_t element_size, int64_t index) {
  if (index < array->capacity) return 0;
  if (index > std::numeric_limits<int32_t>::max() || array->increment <= 0) return -1;
  // In 64 bits, so that a capacity past INT32_MAX is refused rather than wrapped.
  const int64_t from = array->capacity
                           ? array->capacity
                           : static_cast<int64_t>(reinterpret_cast<intptr_t>(array->elements));
  // Growth adds whole increments until index fits. From 200 with increment 100, index 450 gives
  // 200 + 100 * (350 / 100) = 500, and index 200 gives 300.
  int64_t capacity = from;
  if (index >= from)
    capacity = from + array->increment * ((index - from + array->increment) / array->increment);
  if (capacity > std::numeric_limits<int32_t>::max() || capacity <= index) return -1;
  const uint64_t bytes = static_cast<uint64_t>(capacity) * element_size;
  // Dividing back detects a byte count that wrapped.
  if (element_size && bytes / element_size != static_cast<uint64_t>(capacity)) return -1;
  FkMemCallbacks* memory = &array->context->memory;
  // On the first allocation elements is a number, so it must not reach the memory procedure as a
  // block.
  void* old = array->capacity ? array->elements : nullptr;
  // Size 0 is the request to free, as in FkArrayFree, so an empty block asks for one byte.
  void* block = memory->manage(memory, old, bytes ? bytes : 1);
  if (!block) return -1;
  const int64_t old_capacity = array->capacity;
  auto* first = static_cast<char*>(block) + old_capacity * element_size;
  std::memset(first, 0, (capacity - old_capacity) * element_size);
  if (array->init) {
    array->init(memory->client, static_cast<int32_t>(capacity - old_capacity), first);
  }
  array->elements = block;
  array->capacity = static_cast<int32_t>(capacity);
  return 0;
}

int32_t FkArrayNext(FkArray* array, size_t element_size) {
  if (array->count == array->capacity && FkArrayGrow(array, element_size, array->count) != 0) {
    return -1;
  }
  return array->count++;
}

int FkArraySetCount(FkArray* array, size_t element_size, int32_t count) {
  if (count < 0) return -1;
  if (count > array->capacity && FkArrayGrow(array, element_size, int64_t{count} - 1) != 0) {
    return -1;
  }
  array->count = count;
  return 0;
}

int32_t FkArrayExtend(FkArray* array, size_t element_size, int32_t count) {
  if (count < 0) return -1;
  // Computed in 64 bits so the sum cannot wrap. With count 0 it is the index before the end, and
  // nothing grows.
  const int64_t last = int64_t{array->count} + count - 1;
  if (last > std::numeric_limits<int32_t>::max() - 1) return -1;
  if (last >= array->capacity && FkArrayGrow(array, element_size, last) != 0) return -1;
  const int32_t first = array->count;
  array->count += count;
  return first;
}

void FkArrayFree(FkArray* array) {
  // With capacity 0 there is no block to give back. After a free, FkArrayInit must run before the
  // array grows again, because growth would read the old address as a capacity.
  if (array->capacity == 0) return;
  array->context->memory.manage(&array->context->memory, array->elements, 0);
  array->capacity = 0;
}

int FkSortedLookup(const void* key, const void* base, int32_t count, size_t element_size,
                   FkCompareProc compare, int32_t* position, void* context) {
  int32_t lo = 0;
  int32_t hi = count - 1;
  const auto* bytes = static_cast<const char*>(base);
  // Elements before lo sort below the key and those after hi above it, so lo ends as the insertion
  // point. Key 25 in 10, 20, 30 moves lo to 2, then hi to 1, and answers position 2.
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int order = compare(key, bytes + static_cast<size_t>(mid) * element_size, context);
    if (order < 0) {
      hi = mid - 1;
    } else if (order > 0) {
      lo = mid + 1;
    } else {
      *position = mid;
      return 1;
    }
  }
  *position = lo;
  return 0;
}

}  // namespace zolf

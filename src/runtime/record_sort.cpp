/*
 * Sorts and searches arrays of fixed-size records held as raw bytes. Both sorting functions check
 * their arguments and build a RecordSort, differing in the exchange function they hand it. It
 * scans first for an array already in order, then partitions in place around a pivot kept in the
 * first record. The binary search stands apart but cuts the comparison's answer to 16 bits as the
 * sort does, so the two agree on the order.
 */
#include "runtime/record_sort.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace zolf {
namespace {

constexpr int16_t kPointerBytes = 8;

class RecordSort {
 public:
  using Exchange = void (*)(uint8_t*, uint8_t*, ptrdiff_t);

  RecordSort(ptrdiff_t size, KSRecordCompareProc compare, Exchange exchange)
      : size_(size), compare_(compare), exchange_(exchange) {}

  void Sort(uint8_t* base, int16_t count) {
    // A zero or negative count ends here too.
    if (count < 2 || IsInOrder(base, count)) return;
    // Two records out of order need no second look.
    if (count == 2) return Swap(base, base + size_);
    Quicksort(base, base + count * size_);
  }

 private:
  // The cut to 16 bits decides the sign: 0x10000 counts as equal and 0x8000 as below zero.
  int16_t Compare(const uint8_t* a, const uint8_t* b) const {
    return static_cast<int16_t>(compare_(a, b));
  }
  void Swap(uint8_t* a, uint8_t* b) const { exchange_(a, b, size_); }

  bool IsInOrder(const uint8_t* base, int16_t count) const {
    for (int16_t i = 1; i < count; ++i) {
      if (Compare(base + (i - 1) * size_, base + i * size_) > 0) return false;
    }
    return true;
  }

  // Puts the median of the first, middle and last records first, as the pivot.
  void ChoosePivot(uint8_t* lo, uint8_t* hi) const {
    // Dividing before multiplying keeps mid on a record boundary: five records of 12 bytes give 60
    // / 24 * 12 = 24, the third record.
    uint8_t* const mid = lo + (hi - lo) / (2 * size_) * size_;
    uint8_t* const last = hi - size_;
    if (Compare(lo, mid) <= 0) {
      if (Compare(mid, last) <= 0) {
        Swap(lo, mid);
      } else if (Compare(lo, last) <= 0) {
        Swap(lo, last);
      }
    } else if (Compare(lo, last) > 0) {
      Swap(lo, Compare(mid, last) > 0 ? mid : last);
    }
  }

  // Recursion takes the smaller side, so the depth stays logarithmic in the count.
  void Quicksort(uint8_t* lo, uint8_t* hi) const {
    while (hi - lo > size_) {
      if (hi - lo == 2 * size_) {
        if (Compare(lo, lo + size_) > 0) Swap(lo, lo + size_);
        return;
      }
      ChoosePivot(lo, hi);
      uint8_t* i = lo;
      uint8_t* j = hi;
      for (;;) {
        // Both scans test their bound before comparing, so the record at hi is never read. With
        // keys 2 3 1 and pivot 2, the 3 and the 1 trade places, the scans cross and j rests on the
        // 1.
        do i += size_;
        while (i < hi && Compare(i, lo) < 0);
        do j -= size_;
        while (j > lo && Compare(j, lo) > 0);
        if (i >= j) break;
        Swap(i, j);
      }
      // Everything after j is no smaller than the pivot and the record at j no larger, so this
      // puts the pivot in its final place. j may be lo itself.
      Swap(lo, j);
      if (j - lo < hi - size_ - j) {
        if (j > lo) Quicksort(lo, j);
        lo = j + size_;
      } else {
        if (hi > j + size_) Quicksort(j + size_, hi);
        hi = j;
      }
    }
  }

  const ptrdiff_t size_;
  const KSRecordCompareProc compare_;
  const Exchange exchange_;
};

// Two records never overlap unless they are the same one. Whole words go first, then the bytes
// left over.
void ExchangeBytes(uint8_t* a, uint8_t* b, ptrdiff_t size) {
  if (a == b) return;
  ptrdiff_t k = 0;
  // A 20-byte record moves as two words and four single bytes. Copying through memcpy lets records
  // lie at any alignment.
  for (uint64_t first, second; k + kPointerBytes <= size; k += kPointerBytes) {
    std::memcpy(&first, a + k, sizeof first);
    std::memcpy(&second, b + k, sizeof second);
    std::memcpy(a + k, &second, sizeof second);
    std::memcpy(b + k, &first, sizeof first);
  }
  for (; k < size; ++k) std::swap(a[k], b[k]);
}

void ExchangePointers(uint8_t* a, uint8_t* b, ptrdiff_t /*size*/) {
  uint64_t first, second;
  std::memcpy(&first, a, sizeof first);
  std::memcpy(&second, b, sizeof second);
  std::memcpy(a, &second, sizeof second);
  std::memcpy(b, &first, sizeof first);
}

}  // namespace

void KSSortRecords(void* base, int16_t count, int16_t record_size, KSRecordCompareProc compare) {
  // A record size of zero would make ChoosePivot divide by zero.
  if (!base || record_size < 1) return;
  RecordSort(record_size, compare, ExchangeBytes).Sort(static_cast<uint8_t*>(base), count);
}

// The comparison receives the addresses of two array elements, not the pointers stored in them.
// Any other record size leaves the array as it was.
void KSSortPointers(void* base, int16_t count, int16_t record_size, KSRecordCompareProc compare) {
  if (!base || record_size != kPointerBytes) return;
  RecordSort(record_size, compare, ExchangePointers).Sort(static_cast<uint8_t*>(base), count);
}

void* KSBinarySearchRecords(const void* key, const void* base, int16_t count, int16_t record_size,
                            KSRecordCompareProc compare) {
  if (!base || record_size < 1) return nullptr;
  const auto* const records = static_cast<const uint8_t*>(base);
  // A count of zero starts with hi at -1, so the loop is skipped and the answer is null.
  for (int32_t lo = 0, hi = count - 1; lo <= hi;) {
    const int32_t mid = (lo + hi) / 2;
    const uint8_t* const record = records + ptrdiff_t{mid} * record_size;
    const auto order = static_cast<int16_t>(compare(key, record));
    if (order == 0) return const_cast<uint8_t*>(record);
    if (order < 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return nullptr;
}

}  // namespace zolf

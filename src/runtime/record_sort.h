// Sorting arrays of fixed-size records in place under a caller's comparison, and finding a record
// in a sorted array: the word finder's lists and the font server's tables use them.
#pragma once

#include <cstdint>

namespace zolf {

// Answers below zero when the first record sorts before the second, zero when they are equal and
// above zero after; only the low 16 bits of the answer count.
using KSRecordCompareProc = int32_t (*)(const void* first, const void* second);

// A quicksort with a median-of-three pivot: an array already in order costs count - 1
// comparisons and no exchange. Not stable. A comparison must not start another sort.
void KSSortRecords(void* base, int16_t count, int16_t record_size, KSRecordCompareProc compare);
// The same for an array of pointers, exchanged as 8-byte values; `record_size` must be 8.
void KSSortPointers(void* base, int16_t count, int16_t record_size, KSRecordCompareProc compare);
// A record of the sorted array that compares equal to `key` (the key is the comparison's first
// argument), whichever the halving meets first; null when there is none.
void* KSBinarySearchRecords(const void* key, const void* base, int16_t count, int16_t record_size,
                            KSRecordCompareProc compare);

}  // namespace zolf

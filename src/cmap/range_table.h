// The table behind a parsed CMap: ranges of codes, of which a later one holds over an earlier one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "cmap/cmap.h"
#include "runtime/containers.h"

namespace zolf {

inline constexpr size_t kLongestCode = 4;

// The number that at most four bytes spell.
inline uint32_t ReadBigEndianCode(ByteSpan bytes) {
  uint32_t code = 0;
  for (uint8_t byte : bytes) code = code << 8 | byte;
  return code;
}

// The codes each of whose bytes lies between the bytes of `first` and `last` at the same place.
// They are numbered in ascending order.
struct CodeRange {
  // The number of the code within the range; none when it lies outside.
  std::optional<uint32_t> PositionOf(uint32_t code) const;
  // How many leading bytes of the text lie within the range.
  size_t MatchingBytes(ByteSpan text) const;
  uint64_t CodeCount() const;

  uint32_t first = 0;
  uint32_t last = 0;
  uint8_t length = 0;  // In bytes.
};

// What a range maps its first code to; the following codes count up from there.
struct RangeTarget {
  uint32_t value = 0;
  uint32_t string_offset = 0;  // For a string: where it lies in the CMap's string store.
  uint32_t size = 0;           // In bytes, of a character code or a string.
  CMapValueKind kind = CMapValueKind::kNotdef;
  uint8_t font = 0;
};

struct CMapRange {
  CodeRange codes;
  RangeTarget target;
};

class RangeTable {
 public:
  struct Match {
    const CMapRange* range;
    uint32_t code;
    uint32_t position;  // The number of the code within the range.
  };

  RangeTable() = default;
  // Raises kErrCorruptCMap when the ranges would need too much memory or time.
  explicit RangeTable(Vector<CMapRange> ranges);

  // The text must not be empty. A code that it cuts short does not match.
  std::optional<Match> Find(ByteSpan text) const;

  // In the order in which they were given.
  const Vector<CMapRange>& ranges() const { return ranges_; }

 private:
  // Consecutive codes of one range. Keys are codes moved to the top of 32 bits, so that codes of
  // different lengths are ordered byte by byte.
  struct Run {
    uint32_t first_key;
    uint32_t last_key;
    uint32_t range;
  };

  void AddRuns(uint32_t index);
  void ResolveOverlaps();
  void IndexByFirstByte();
  std::optional<Match> MatchRange(uint32_t index, uint32_t key, size_t available) const;

  Vector<CMapRange> ranges_;
  Vector<Run> runs_;  // Ascending and disjoint.
  // Ranges with too many rows to be split into runs, ascending.
  Vector<uint32_t> whole_ranges_;
  // For each first byte, the first run that does not end before it.
  std::array<uint32_t, 257> first_run_{};
};

}  // namespace zolf

/*
 * Finds the range that holds the first code of a text, among ranges that may overlap and may have
 * gaps between their rows. The constructor splits the ranges into runs of consecutive keys, cuts
 * the runs so that none overlap, and then indexes them by first byte; each step relies on the one
 * before. Ranges with too many rows stay whole. Find searches the runs, but first tries the whole
 * ranges that were given later than the run it found.
 */
#include "cmap/range_table.h"

#include <algorithm>

#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// A range with more rows than this is kept whole and tested on every look-up.
constexpr uint64_t kMostRowsToSplit = 256;

uint32_t KeyShift(size_t length) { return static_cast<uint32_t>(8 * (kLongestCode - length)); }

// Places count from the last byte of the code.
uint32_t ByteAt(uint32_t code, size_t place) { return code >> (8 * place) & 0xFF; }

// How many values the byte at this place takes.
uint32_t Extent(const CodeRange& range, size_t place) {
  const uint32_t low = ByteAt(range.first, place);
  const uint32_t high = ByteAt(range.last, place);
  // Zero for a reversed byte makes CodeCount zero, so AddRuns makes no run of such a range and
  // CodeAt does not divide by zero.
  return low <= high ? high - low + 1 : 0;
}

// The code with this number in the range.
uint32_t CodeAt(const CodeRange& range, uint64_t position) {
  // Counts with the last byte lowest, each byte in its own base. From 0x8140 to 0x827E the last
  // byte takes 63 values, so position 63 leaves 0 there and carries 1 to the first byte, which
  // gives 0x8240.
  uint32_t code = range.first;
  for (size_t place = 0; position != 0; ++place) {
    code += static_cast<uint32_t>(position % Extent(range, place)) << (8 * place);
    position /= Extent(range, place);
  }
  return code;
}

// How many codes of the range follow each other without a gap.
uint64_t RowLength(const CodeRange& range) {
  uint64_t length = 1;
  for (size_t place = 0; place < range.length; ++place) {
    length *= Extent(range, place);
    // A row goes on into the byte before only when this one takes all 256 values: 0x8000 to 0x81FF
    // is one row of 512 codes, 0x8140 to 0x827E two rows of 63.
    if (Extent(range, place) != 256) break;
  }
  return length;
}

}  // namespace

std::optional<uint32_t> CodeRange::PositionOf(uint32_t code) const {
  if (code == first && first == last) return 0;
  uint32_t position = 0;
  for (size_t place = length; place-- > 0;) {
    // Wraps for a byte below the range, so one comparison covers both ends: 0x10 - 0x20 is
    // 0xFFFFFFF0.
    const uint32_t offset = ByteAt(code, place) - ByteAt(first, place);
    if (offset >= Extent(*this, place)) return std::nullopt;
    position = position * Extent(*this, place) + offset;
  }
  return position;
}

size_t CodeRange::MatchingBytes(ByteSpan text) const {
  size_t count = 0;
  for (; count < length && count < text.size(); ++count) {
    const size_t place = length - 1 - count;
    if (text[count] - ByteAt(first, place) >= Extent(*this, place)) break;
  }
  return count;
}

uint64_t CodeRange::CodeCount() const {
  uint64_t count = 1;
  for (size_t place = 0; place < length; ++place) count *= Extent(*this, place);
  return count;
}

RangeTable::RangeTable(Vector<CMapRange> ranges) : ranges_(std::move(ranges)) {
  runs_.reserve(ranges_.size());
  for (uint32_t index = 0; index < ranges_.size(); ++index) AddRuns(index);
  ResolveOverlaps();
  IndexByFirstByte();
}

void RangeTable::AddRuns(uint32_t index) {
  const CodeRange& codes = ranges_[index].codes;
  const uint64_t count = codes.CodeCount();
  const uint64_t row_length = RowLength(codes);
  if (count > row_length * kMostRowsToSplit) {
    Require(whole_ranges_.size() < limits::kCMapWholeRanges, kErrCorruptCMap);
    whole_ranges_.push_back(index);
    return;
  }
  const uint32_t shift = KeyShift(codes.length);
  for (uint64_t position = 0; position < count; position += row_length) {
    Require(runs_.size() < limits::kCMapRanges, kErrCorruptCMap);
    const uint64_t first = CodeAt(codes, position);
    // The last key has ones in the bytes that the code does not use, so that a key with further
    // text behind the code still falls in the run: 0x8140 to 0x817E becomes 0x81400000 to
    // 0x817EFFFF.
    runs_.push_back({static_cast<uint32_t>(first << shift),
                     static_cast<uint32_t>(((first + row_length) << shift) - 1), index});
  }
}

void RangeTable::ResolveOverlaps() {
  const auto ascending = [&] {
    const auto touch = [](const Run& a, const Run& b) { return a.last_key >= b.first_key; };
    return std::adjacent_find(runs_.begin(), runs_.end(), touch) == runs_.end();
  };
  if (ascending()) return;
  std::sort(runs_.begin(), runs_.end(),
            [](const Run& a, const Run& b) { return a.first_key < b.first_key; });
  if (ascending()) return;

  // Sweep over the keys, with the runs that have begun in a heap that has the latest on top.
  const auto earlier = [](const Run& a, const Run& b) { return a.range < b.range; };
  Vector<Run> begun;
  Vector<Run> resolved;
  auto next = runs_.begin();
  // If range 0 has the keys 0x10 to 0x50 and range 1 has 0x20 to 0x30, the result is 0x10 to 0x1F
  // for 0, 0x20 to 0x30 for 1, and 0x31 to 0x50 for 0 again. The key has 64 bits because it must
  // get past a run that ends at 0xFFFFFFFF; wrapped to 0, it would start the sweep again.
  for (uint64_t key = 0; next != runs_.end() || !begun.empty();) {
    if (begun.empty()) key = next->first_key;
    for (; next != runs_.end() && next->first_key <= key; ++next) {
      begun.push_back(*next);
      std::push_heap(begun.begin(), begun.end(), earlier);
    }
    const Run latest = begun.front();
    if (latest.last_key < key) {
      std::pop_heap(begun.begin(), begun.end(), earlier);
      begun.pop_back();
      continue;
    }
    const uint32_t last =
        next == runs_.end() ? latest.last_key : std::min(latest.last_key, next->first_key - 1);
    resolved.push_back({static_cast<uint32_t>(key), last, latest.range});
    key = uint64_t{last} + 1;
  }
  runs_ = std::move(resolved);
}

void RangeTable::IndexByFirstByte() {
  // The last entry, for 256, becomes the number of runs, so that Find can look up text[0] + 1 even
  // for 0xFF.
  uint32_t run = 0;
  for (uint32_t byte = 0; byte < first_run_.size(); ++byte) {
    while (run < runs_.size() && runs_[run].last_key >> KeyShift(1) < byte) ++run;
    first_run_[byte] = run;
  }
}

std::optional<RangeTable::Match> RangeTable::MatchRange(uint32_t index, uint32_t key,
                                                        size_t available) const {
  const CMapRange& range = ranges_[index];
  // A short text's key is filled with zeros and may fall in a run of longer codes: 0x81 alone has
  // the same key as 0x8100.
  if (range.codes.length > available) return std::nullopt;
  const uint32_t code = key >> KeyShift(range.codes.length);
  const auto position = range.codes.PositionOf(code);
  if (!position) return std::nullopt;
  return Match{&range, code, *position};
}

std::optional<RangeTable::Match> RangeTable::Find(ByteSpan text) const {
  const size_t available = std::min(text.size(), kLongestCode);
  const uint32_t key = ReadBigEndianCode(text.first(available)) << KeyShift(available);
  const auto run = std::partition_point(
      runs_.begin() + first_run_[text[0]], runs_.begin() + first_run_[text[0] + 1],
      [&](const Run& candidate) { return candidate.last_key < key; });
  // The search may stop at its upper bound, which is still a candidate: a run that goes on into
  // the next first byte is the one that this bound names.
  const bool in_run = run != runs_.end() && run->first_key <= key;

  for (auto whole = whole_ranges_.rbegin(); whole != whole_ranges_.rend(); ++whole) {
    // The whole ranges come latest first, so from here on they are all earlier than the run, which
    // holds over them.
    if (in_run && *whole < run->range) break;
    if (const auto match = MatchRange(*whole, key, available)) return match;
  }
  return in_run ? MatchRange(run->range, key, available) : std::nullopt;
}

}  // namespace zolf

/*
 * Turns lists of lines, each with a prefix length and a range of integers, into canonical Huffman
 * tables and decodes values with them. The constructor checks the lengths and sorts the lines by
 * code, and the three factories only differ in where their lines come from. Decode then needs just
 * the counts per length and that order, as no code is ever stored.
 */
#include "codecs/jbig2/huffman_table.h"

#include <algorithm>

#include "runtime/error.h"

namespace zolf::jbig2 {
namespace {

constexpr uint8_t kMaxRangeBits = 32;
constexpr uint64_t kLineCost = 8 * sizeof(HuffmanLine);

}  // namespace

// Codes count upwards through the lines, shorter prefixes first (B.3).
HuffmanTable::HuffmanTable(std::span<const HuffmanLine> lines) {
  for (const HuffmanLine& line : lines) {
    Expect(line.prefix_bits <= kMaxPrefixBits, "a code has at most 27 bits");
    ++counts_[line.prefix_bits];
    longest_ = std::max<size_t>(longest_, line.prefix_bits);
  }
  std::array<size_t, kMaxPrefixBits + 1> next_place = {};
  size_t used = 0;
  uint64_t free_codes = 1;
  for (size_t length = 1; length <= kMaxPrefixBits; ++length) {
    free_codes *= 2;
    // Each further bit doubles the codes still free. Lengths 1, 2, 2 leave 1 and then 0; a third
    // line of length 1 would already exceed the 2 there are. Codes may be left over.
    Expect(counts_[length] <= free_codes, "the codes fit their lengths", Failure::Kind::kBadCode);
    free_codes -= counts_[length];
    next_place[length] = used;
    used += counts_[length];
  }
  lines_.resize(used);
  // Lines of one length must keep their given order, which fixes their codes: lengths 2, 1, 2 are
  // stored as second, first, third, with codes 0, 10, 11.
  for (const HuffmanLine& line : lines) {
    if (line.prefix_bits > 0) lines_[next_place[line.prefix_bits]++] = line;
  }
}

HuffmanTable HuffmanTable::Standard(int number) {
  return HuffmanTable(StandardHuffmanLines(number));
}

// Unused symbols of length 0 still count towards the index, so the others keep their numbers.
HuffmanTable HuffmanTable::FromLengths(ByteSpan lengths) {
  Vector<HuffmanLine> lines;
  lines.reserve(lengths.size());
  for (const uint8_t length : lengths)
    lines.push_back({length, 0, static_cast<int32_t>(lines.size())});
  return HuffmanTable(lines);
}

HuffmanTable HuffmanTable::Read(ByteReader reader, Budget& budget) {
  const uint8_t flags = reader.ReadByte();
  const bool has_out_of_band = BitField(flags, 0);
  const unsigned prefix_field_bits = BitField(flags, 1, 3) + 1;
  const unsigned range_field_bits = BitField(flags, 4, 3) + 1;
  const int64_t low = reader.ReadSigned32();
  const int32_t high = reader.ReadSigned32();
  const auto read_prefix_bits = [&] {
    return static_cast<uint8_t>(reader.ReadBits(prefix_field_bits));
  };

  Vector<HuffmanLine> lines;
  // The bound is 64 bits wide because a step can be as large as 2^32. Each line is paid for before
  // it is read, since narrow ranges can make very many.
  for (int64_t bound = low; bound < high; bound += int64_t{1} << lines.back().range_bits) {
    budget.Spend(kLineCost);
    const uint8_t prefix_bits = read_prefix_bits();
    const uint32_t range_bits = reader.ReadBits(range_field_bits);
    Expect(range_bits <= kMaxRangeBits, "a range has at most 32 bits");
    lines.push_back({prefix_bits, static_cast<uint8_t>(range_bits), static_cast<int32_t>(bound)});
  }
  lines.push_back(
      {read_prefix_bits(), kMaxRangeBits, static_cast<int32_t>(low - 1), HuffmanLine::kDownwards});
  lines.push_back({read_prefix_bits(), kMaxRangeBits, high});
  if (has_out_of_band) lines.push_back({read_prefix_bits(), 0, 0, HuffmanLine::kOutOfBand});
  return HuffmanTable(lines);
}

std::optional<int32_t> HuffmanTable::Decode(ByteReader& reader) const {
  // `rank` counts from the first code that the shorter prefixes leave free. Bits that match no
  // code are read on while they could still be a code of the longest length: leading zeros
  // never end the search by themselves, the end of the data or a value past the longest codes
  // does (B.4).
  const uint64_t code_space = uint64_t{1} << longest_;
  uint64_t code = 0;
  size_t first_line = 0;
  size_t rank = 0;
  for (size_t length = 1;; ++length) {
    const uint32_t bit = reader.ReadBit();
    code = code * 2 + bit;
    if (code >= code_space) {
      KSAssertFailed(__FILE__, __LINE__, "false");
      throw Failure{Failure::Kind::kBadCode, "a code is in its table"};
    }
    // `counts_` ends at the longest permitted length.
    if (length > kMaxPrefixBits) continue;
    rank = rank * 2 + bit;
    // With lengths 1, 2, 2, the bits 11 give rank 1, reduced to 0 behind the first line, then rank
    // 1 of 2, so index 2.
    if (rank < counts_[length]) break;
    rank -= counts_[length];
    first_line += counts_[length];
  }
  const HuffmanLine& line = lines_[first_line + rank];
  if (line.kind == HuffmanLine::kOutOfBand) return std::nullopt;
  const int64_t distance = reader.ReadBits(line.range_bits);
  return static_cast<int32_t>(line.kind == HuffmanLine::kUpwards ? line.bound + distance
                                                                 : line.bound - distance);
}

}  // namespace zolf::jbig2

// Huffman tables over ranges of integers (ITU-T T.88, annex B).
#pragma once

#include <array>
#include <optional>
#include <span>

#include "codecs/jbig2/byte_reader.h"
#include "runtime/limits.h"

namespace zolf::jbig2 {

struct HuffmanLine {
  enum Kind : uint8_t {
    kUpwards,    // the value is `bound` plus the range bits
    kDownwards,  // or minus them
    kOutOfBand,
  };

  uint8_t prefix_bits;  // 0 for a line that is not used
  uint8_t range_bits;
  int32_t bound;
  Kind kind = kUpwards;
};

class HuffmanTable {
 public:
  HuffmanTable() = default;
  explicit HuffmanTable(std::span<const HuffmanLine> lines);

  // Table B.`number`, from 1 to 15.
  static HuffmanTable Standard(int number);
  // A table that gives the index of the length whose code is read.
  static HuffmanTable FromLengths(ByteSpan lengths);
  // The data of a code table segment.
  static HuffmanTable Read(ByteReader reader, Budget& budget);

  // Gives nothing for the out-of-band code.
  std::optional<int32_t> Decode(ByteReader& reader) const;

 private:
  static constexpr size_t kMaxPrefixBits = limits::kJbig2HuffmanCodeBits;

  Vector<HuffmanLine> lines_;                             // in the order of their codes
  std::array<uint32_t, kMaxPrefixBits + 1> counts_ = {};  // by prefix length
  size_t longest_ = 0;                                    // the longest prefix, in bits
};

std::span<const HuffmanLine> StandardHuffmanLines(int number);

}  // namespace zolf::jbig2

// The encoder's Huffman tables: fixed ones, or ones fitted to counts of symbols.
#pragma once

#include "codecs/jpeg/tables.h"

namespace zolf::jpeg {

using SymbolCounts = std::array<uint32_t, 256>;

// ITU-T T.81, K.2. At least one symbol must have been counted.
HuffmanSpec OptimalSpec(const SymbolCounts& counts);

// Table 0 suits luminance, and the others chrominance. They have a code for every valid symbol.
HuffmanSpec FixedDcSpec(size_t table);
HuffmanSpec FixedAcSpec(size_t table);

// Each symbol's code (T.81, annex C).
struct HuffmanCodes {
  HuffmanCodes() = default;
  explicit HuffmanCodes(const HuffmanSpec& spec);

  std::array<uint16_t, 256> codes = {};
  std::array<uint8_t, 256> lengths = {};
};

// What a frame keeps for each table: the four for DC, then the four for AC.
inline constexpr size_t kFirstAcTable = 4;
template <class T>
using PerTable = std::array<T, 2 * kFirstAcTable>;

}  // namespace zolf::jpeg

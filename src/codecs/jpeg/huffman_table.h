// A Huffman table in the form that decodes a code and the value behind it in one step.
#pragma once

#include "codecs/jpeg/tables.h"

namespace zolf::jpeg {

struct HuffmanCode {
  uint8_t total_bits = 0;   // of the code and its value together; 0 when there is no such code
  uint8_t run = 0;          // the symbol's high four bits
  uint16_t value_mask = 0;  // as many ones as the value has bits
};

class HuffmanTable {
 public:
  enum class Kind { kDc, kAc };
  static constexpr int kMaxCodeBits = 16;
  static constexpr int kMaxValueBits = 11;

  // Throws for more codes than fit, and for symbols that 8-bit samples cannot have.
  HuffmanTable(const HuffmanSpec& spec, Kind kind);

  const HuffmanSpec& spec() const { return spec_; }

  // The code that `bits` starts with, most significant bit first.
  HuffmanCode Find(uint64_t bits) const {
    const HuffmanCode code = look_ahead_[bits >> (64 - kLookAheadBits)];
    if (code.total_bits != 0) [[likely]]
      return code;
    return FindLong(static_cast<uint32_t>(bits >> (64 - kMaxCodeBits)));
  }

 private:
  static constexpr int kLookAheadBits = 10;

  static HuffmanCode MakeCode(int length, uint8_t symbol) {
    const int value_bits = symbol & 0x0f;
    return {static_cast<uint8_t>(length + value_bits), static_cast<uint8_t>(symbol >> 4),
            static_cast<uint16_t>((1 << value_bits) - 1)};
  }

  HuffmanCode FindLong(uint32_t bits) const {
    for (int length = kLookAheadBits + 1; length <= kMaxCodeBits; ++length) {
      const Range& range = ranges_[static_cast<size_t>(length - 1)];
      const uint32_t index = (bits >> (kMaxCodeBits - length)) - range.first_code;
      if (index < range.count) return MakeCode(length, spec_.symbols[range.first_symbol + index]);
    }
    return {};
  }

  // The codes of one length.
  struct Range {
    uint32_t first_code;
    uint32_t first_symbol;
    uint32_t count;
  };

  std::array<HuffmanCode, 1 << kLookAheadBits> look_ahead_;
  std::array<Range, kMaxCodeBits> ranges_;
  HuffmanSpec spec_;
};

}  // namespace zolf::jpeg

// A Huffman table in the form that decodes a code and the value behind it in one step.
#pragma once

#include "codecs/jpeg/tables.h"

namespace zolf::jpeg {

struct HuffmanCode {
  uint8_t total_bits = 0;   // of the code and its value together; 0 when there is no such code
  uint8_t run = 0;          // the symbol's high four bits
  uint16_t value_mask = 0;  // as many ones as the value has bits
};

// A coefficient whose code and value together fit in a table's look-ahead bits, decoded whole.
struct WholeCoefficient {
  // The end of the band is a zero after a run that passes the end of any block.
  static constexpr uint8_t kEndOfBandRun = 64;

  int16_t value = 0;
  uint8_t run = 0;
  uint8_t total_bits = 0;  // 0 when the bits start with no such coefficient
};

class HuffmanTable {
 public:
  enum class Kind { kDc, kAc };
  static constexpr int kMaxCodeBits = 16;
  static constexpr int kMaxValueBits = 11;
  // The bits that one look-up reads. At eleven, most coefficients of a detailed photograph come
  // whole with their values; more would double the tables for next to no gain.
  static constexpr int kLookAheadBits = 11;

  // Throws for more codes than fit, and for symbols that 8-bit samples cannot have.
  HuffmanTable(const HuffmanSpec& spec, Kind kind);

  const HuffmanSpec& spec() const { return spec_; }

  // The AC coefficient that `bits` starts with, if its code and value are short.
  WholeCoefficient FindWhole(uint64_t bits) const { return whole_[bits >> (64 - kLookAheadBits)]; }
  // Its total_bits alone, from a table of bytes: the next look-up waits on them.
  uint8_t FindWholeBits(uint64_t bits) const { return whole_bits_[bits >> (64 - kLookAheadBits)]; }

  // The code that `bits` starts with, most significant bit first.
  HuffmanCode Find(uint64_t bits) const {
    const HuffmanCode code = look_ahead_[bits >> (64 - kLookAheadBits)];
    if (code.total_bits != 0) [[likely]]
      return code;
    return FindLong(static_cast<uint32_t>(bits >> (64 - kMaxCodeBits)));
  }

 private:
  static constexpr uint8_t kEndOfBand = 0x00;  // the AC symbol (ITU-T T.81, F.1.2.2.1)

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

  void AddWhole(uint32_t code, int length, uint8_t symbol);

  std::array<HuffmanCode, 1 << kLookAheadBits> look_ahead_;
  std::array<WholeCoefficient, 1 << kLookAheadBits> whole_ = {};
  std::array<uint8_t, 1 << kLookAheadBits> whole_bits_ = {};
  std::array<Range, kMaxCodeBits> ranges_;
  HuffmanSpec spec_;
};

}  // namespace zolf::jpeg

#include "codecs/jpeg/huffman_table.h"

#include <algorithm>

#include "codecs/jpeg/error.h"

namespace zolf::jpeg {

// Codes are assigned in order of length (ITU-T T.81, annex C).
HuffmanTable::HuffmanTable(const HuffmanSpec& spec, Kind kind) : spec_(spec) {
  uint32_t code = 0;
  uint32_t index = 0;
  for (int length = 1; length <= kMaxCodeBits; ++length, code *= 2) {
    const uint32_t count = spec.counts[static_cast<size_t>(length - 1)];
    Expect(code + count <= 1u << length && index + count <= spec.symbols.size(),
           eGXJPEGErrorBadHuffmanData);
    ranges_[static_cast<size_t>(length - 1)] = {code, index, count};
    for (uint32_t i = 0; i < count; ++i, ++code) {
      const uint8_t symbol = spec.symbols[index++];
      const int value_bits = kind == Kind::kDc ? symbol : symbol & 0x0f;
      Expect(value_bits <= kMaxValueBits, eGXJPEGErrorBadHuffmanCode);
      if (length > kLookAheadBits) continue;
      const int spare_bits = kLookAheadBits - length;
      std::fill_n(&look_ahead_[code << spare_bits], 1 << spare_bits, MakeCode(length, symbol));
    }
  }
}

}  // namespace zolf::jpeg

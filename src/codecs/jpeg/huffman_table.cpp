/*
 * Builds, once, the tables that turn the next bits of a scan into symbols and values. The
 * constructor walks the code lengths upwards and fills every look-up entry that starts with a code
 * short enough for the look-ahead bits. AC codes then go through AddWhole, which fills the entries
 * where the value's bits fit as well. Longer codes leave only their range, which FindLong
 * searches.
 */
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
    // Checked before the codes of this length are used, so that no index below passes the end of
    // the symbols or of a table.
    Expect(code + count <= 1u << length && index + count <= spec.symbols.size(),
           eGXJPEGErrorBadHuffmanData);
    ranges_[static_cast<size_t>(length - 1)] = {code, index, count};
    for (uint32_t i = 0; i < count; ++i, ++code) {
      const uint8_t symbol = spec.symbols[index++];
      const int value_bits = kind == Kind::kDc ? symbol : symbol & 0x0f;
      Expect(value_bits <= kMaxValueBits, eGXJPEGErrorBadHuffmanCode);
      if (length > kLookAheadBits) continue;
      const int spare_bits = kLookAheadBits - length;
      // Code 101 of length 3 has 8 spare bits, so it fills the 256 entries from 5 << 8 = 1280 on.
      std::fill_n(&look_ahead_[code << spare_bits], 1 << spare_bits, MakeCode(length, symbol));
      if (kind == Kind::kAc) AddWhole(code, length, symbol);
    }
  }
}

void HuffmanTable::AddWhole(uint32_t code, int length, uint8_t symbol) {
  const int value_bits = symbol & 0x0f;
  const int spare_bits = kLookAheadBits - length - value_bits;
  if (spare_bits < 0) return;
  const uint32_t first = code << value_bits << spare_bits;
  for (uint32_t value = 0; value < 1u << value_bits; ++value) {
    // Extended to a signed number as TakeValue does (ITU-T T.81, F.2.2.1).
    const int mask = (1 << value_bits) - 1;
    // With 2 value bits, 0, 1, 2 and 3 become -3, -2, 2 and 3. Testing value_bits first avoids a
    // shift by -1.
    const int extended = value_bits > 0 && value >> (value_bits - 1) == 0
                             ? static_cast<int>(value) - mask
                             : static_cast<int>(value);
    const uint8_t run =
        symbol == kEndOfBand ? WholeCoefficient::kEndOfBandRun : static_cast<uint8_t>(symbol >> 4);
    const WholeCoefficient whole = {static_cast<int16_t>(extended), run,
                                    static_cast<uint8_t>(length + value_bits)};
    std::fill_n(&whole_[first + (value << spare_bits)], 1 << spare_bits, whole);
    std::fill_n(&whole_bits_[first + (value << spare_bits)], 1 << spare_bits, whole.total_bits);
  }
}

}  // namespace zolf::jpeg

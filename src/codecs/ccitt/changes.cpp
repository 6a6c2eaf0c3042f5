/*
 * Converts between packed pixels and the list of columns where the colour changes. Reading finds
 * each change by comparing bytes with the current colour; writing starts from a white row and
 * blackens the span between each pair of changes.
 */
#include "codecs/ccitt/changes.h"

#include <algorithm>
#include <bit>

namespace zolf::fax {

void ChangeList::ReadPixels(ByteSpan row, bool black_is_1) {
  Clear();
  uint8_t run_byte = black_is_1 ? 0x00 : 0xFF;  // eight pixels of the current run's colour
  for (size_t index = 0; index < row.size(); ++index) {
    auto differing = static_cast<uint8_t>(row[index] ^ run_byte);
    while (differing != 0) {
      const int bit = std::countl_zero(differing);
      Add(static_cast<int32_t>(index * 8) + bit);
      run_byte = static_cast<uint8_t>(~run_byte);
      // Keeps the pixels from the change onwards, now compared with the new colour. With black as
      // 0, the byte 11000111 differs as 00111000, then as 00000111, and gives the changes 2 and 5.
      differing = static_cast<uint8_t>(~differing & 0xFF >> bit);
    }
  }
}

void ChangeList::WritePixels(MutableByteSpan row, bool black_is_1) const {
  const uint8_t black = black_is_1 ? 0xFF : 0x00;
  std::fill(row.begin(), row.end(), static_cast<uint8_t>(~black));
  for (size_t index = 0; index < size(); index += 2) {
    const int32_t first = changes_[index];
    // An odd number of changes leaves the last black run open, and the index past the end then
    // yields the row width.
    const int32_t last = (*this)[index + 1] - 1;
    const auto head = static_cast<uint8_t>(0xFF >> first % 8);
    const auto tail = static_cast<uint8_t>(0xFF << (7 - last % 8));
    if (first / 8 == last / 8) {
      row[first / 8] ^= head & tail;
    } else {
      row[first / 8] ^= head;
      std::fill(&row[first / 8 + 1], &row[last / 8], black);
      row[last / 8] ^= tail;
    }
  }
  // White may be 1, so the fill can have set the spare bits. Ten columns keep the top two bits of
  // the last byte.
  row.back() &= static_cast<uint8_t>(0xFF << (-columns_ & 7));
}

}  // namespace zolf::fax

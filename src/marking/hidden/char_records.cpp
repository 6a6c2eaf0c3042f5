/*
 * Copies a character's code and text into its record's fixed arrays, cutting both the same way.
 */
#include "marking/hidden/char_records.h"

#include <algorithm>

namespace zolf {

void InfoForEachChar::SetCode(std::span<const uint8_t> bytes) {
  code_length = static_cast<uint8_t>(std::min(bytes.size(), kMaxUnits));
  // Clears all 17 slots, so a shorter code leaves nothing of a longer earlier one and 20 bytes end
  // as 16 and a zero.
  code.fill(0);
  std::copy_n(bytes.begin(), code_length, code.begin());
}

void InfoForEachChar::SetText(std::span<const char16_t> units) {
  // Counts UTF-16 units, so the cut at 16 can split a surrogate pair.
  text_length = static_cast<uint8_t>(std::min(units.size(), kMaxUnits));
  text.fill(0);
  std::copy_n(units.begin(), text_length, text.begin());
}

}  // namespace zolf

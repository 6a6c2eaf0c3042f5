// Conversion of number tokens, as lenient as real files need.
#pragma once

#include <cstdint>
#include <string_view>

namespace zolf {

// `text` holds only signs and digits. Whatever follows the first run of digits is ignored. Raises
// beyond the range of 64 bits.
int64_t ConvertInteger(std::string_view text);

struct ConvertedReal {
  double value;
  uint8_t digits;  // from the first digit that is not zero to the last, at most 15
};

// `text` holds only signs, digits and periods. Raises when it is malformed.
ConvertedReal ConvertReal(std::string_view text);

}  // namespace zolf

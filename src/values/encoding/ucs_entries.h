// Function-table entries for UCS strings: zero-terminated UTF-16 whose units are big-endian.
// The library itself works on views of units in host byte order.
#pragma once

namespace zolf {

// The first occurrence of `needle`, or null.
const char16_t* EncUCSStrstr(const char16_t* haystack, const char16_t* needle);
char16_t EncUCSToUpper(char16_t unit);
// Works in place and gives its argument.
char16_t* EncUCSStrToUpper(char16_t* string);
// The decomposition of a unit, which lasts as long as the process, or null.
const char16_t* EncDecomposeBE(char16_t unit);

}  // namespace zolf

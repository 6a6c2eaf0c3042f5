// Choosing a host encoding that can represent a text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zolf/text.h"

namespace zolf {

// A set of code pages: from bit 0, 932, 936, 949, 950, 1250 to 1258, and 874.
using CodePageMask = uint16_t;
inline constexpr CodePageMask kEveryCodePage = 0xFFFF;

// None for a character beyond the BMP that no code page has.
std::optional<CodePageMask> BestEncodingMaskOf(char32_t c);
// The code pages that represent the text, or as long a start of it as any does.
CodePageMask BestEncodingScan(std::u16string_view text);
uint32_t BestEncodingCodePageOfMask(CodePageMask mask);

KSHostEncoding EncBestCharsetPreferring(std::u16string_view text, KSHostEncoding preferred);
// For `length` bytes of big-endian UTF-16, without a preference.
KSHostEncoding EncBestCharsetForUCS(const void* ucs, int32_t length);

}  // namespace zolf

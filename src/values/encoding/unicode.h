// Conversions between the Unicode encoding forms. UTF-16 is in host byte order unless named
// otherwise. What is not a valid character is skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/containers.h"

namespace zolf {

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsScalarValue(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }
constexpr char16_t SwapBytes(char16_t unit) { return static_cast<char16_t>(unit << 8 | unit >> 8); }

// Takes the first character off a text that is not empty; none for an invalid sequence.
std::optional<char32_t> TakeCharacter(std::u16string_view& utf16);
std::optional<char32_t> TakeCharacter(std::string_view& utf8);

// `c` is a scalar value.
void AppendUtf16(U16String& out, char32_t c);
void AppendUtf8(String& out, char32_t c);
void AppendUtf8(std::string& out, char32_t c);

// The characters of `utf16` up to its first zero, what is not valid skipped.
void AppendValidUtf16(U16String& out, std::u16string_view utf16);

U16String Utf8ToUtf16(std::string_view utf8);
String Utf16ToUtf8(std::u16string_view utf16);

// Unit by unit, valid or not. An odd last byte is ignored.
U16String FromBigEndian(std::string_view bytes);
String ToBigEndian(std::u16string_view units);

}  // namespace zolf

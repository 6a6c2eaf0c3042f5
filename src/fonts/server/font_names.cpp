/*
 * Brings font names into the forms used for matching and registering: without spaces, split from a
 * style suffix, tagged or escaped.
 */
#include "fonts/server/font_names.h"

#include "fonts/font.h"

namespace zolf {

String CleanFontName(std::string_view name) {
  String clean(name.substr(name.starts_with('@') ? 1 : 0));
  std::erase(clean, ' ');
  return clean;
}

std::string_view StyleSuffix(uint8_t style) {
  constexpr std::string_view kSuffixes[] = {"", ",Italic", ",Bold", ",BoldItalic"};
  return kSuffixes[style & (kStyleBold | kStyleItalic)];
}

StyledName SplitStyleSuffix(std::string_view name) {
  // Bold comes last because ",Bold" is also found at the start of ",BoldItalic".
  constexpr uint8_t kStyles[] = {kStyleItalic, kStyleBold | kStyleItalic, kStyleBold};
  for (uint8_t style : kStyles) {
    const size_t start = name.find(StyleSuffix(style));
    if (start != name.npos) return {name.substr(0, start), style};
  }
  return {name};
}

String SubsetTagOf(uint32_t number) {
  String tag;
  // The lowest base-26 digit comes first, so 27 gives "BBAAAA+".
  for (int i = 0; i < 6; ++i, number /= 26) tag += static_cast<char>('A' + number % 26);
  return tag + '+';
}

String EscapeFontName(std::string_view name, size_t room) {
  constexpr std::string_view kDelimiters = "#%()/<>[]{}";
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  constexpr size_t kWidestByte = 4;  // "#xx" and the terminator
  String escaped;
  for (char c : name) {
    // The first test keeps the subtraction from wrapping below zero. Stopping here leaves at most
    // room - 1 bytes and never splits an escape: '#' goes in whole as "#23" or not at all.
    if (room < kWidestByte || escaped.size() > room - kWidestByte) break;
    const auto byte = static_cast<uint8_t>(c);
    if (byte > ' ' && byte < 0x80 && kDelimiters.find(c) == kDelimiters.npos) {
      escaped += c;
    } else {
      escaped += {'#', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    }
  }
  return escaped;
}

}  // namespace zolf

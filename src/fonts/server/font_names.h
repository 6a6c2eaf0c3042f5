// The rules for the names that the font server looks for and gives out.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/containers.h"

namespace zolf {

// Drops one leading "@" and every space.
String CleanFontName(std::string_view name);

struct StyledName {
  std::string_view base;
  uint8_t style = 0;  // PDFontStyle bits; 0 when the name has no suffix.
};

// Cuts the name at ",Italic", ",BoldItalic" or ",Bold".
StyledName SplitStyleSuffix(std::string_view name);
// The suffix of a style; empty for none.
std::string_view StyleSuffix(uint8_t style);

// Six letters that spell the number, lowest digit first, and a plus sign: 1 gives "BAAAAA+".
String SubsetTagOf(uint32_t number);
inline constexpr uint32_t kSubsetTagCount = 26 * 26 * 26 * 26 * 26 * 26;

// Writes the bytes that a PostScript name cannot hold as "#xx". Within `room` bytes, which hold a
// terminator too, no byte is written once fewer than four are left.
String EscapeFontName(std::string_view name, size_t room = SIZE_MAX);

}  // namespace zolf

// Mappings of single UTF-16 units, in host byte order: case, decomposition and look-alikes.
#pragma once

#include <optional>
#include <string_view>

namespace zolf {

// A unit without a mapping stays as it is.
char16_t ToUpperCase(char16_t unit);
char16_t ToLowerCase(char16_t unit);

// The plain characters that a composed or compatibility character stands for; empty for the rest.
// A zero unit follows the view.
std::u16string_view EncDecompose(char16_t unit);

// The counterpart in right-to-left text, such as ")" for "(".
std::optional<char16_t> EncMirrorChar(char16_t unit);
// The Greek letter that a symbol such as the micro sign doubles as.
std::optional<char16_t> EncSymbolToGreek(char16_t unit);
// The Thai character of a private-use glyph variant, when it follows a Thai character.
std::optional<char16_t> EncThaiVariantToBase(char16_t previous, char16_t unit);

}  // namespace zolf

// How bytes are spelled in the XML form of Cos objects, so that any of them survive a parser.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/containers.h"

namespace zolf::cos_xml {

// Whether all are ASCII characters that XML allows.
bool AreSafe(std::string_view bytes);

// Safe bytes as text.
String EscapeText(std::string_view bytes);
// A name as an attribute's value, with percent escapes if it needs any.
String EscapeName(std::string_view bytes);
// A UTF-16 text string as character references; nothing if it is none, or XML forbids a character.
std::optional<String> EscapeUnicode(std::string_view bytes);
String ToHex(std::string_view bytes);

// Raises kErrBadParameter for an escape that is cut short.
String UnescapeName(std::string_view text);
// Takes each pair of upper-case digits, and skips all else.
String FromHex(std::string_view text);

}  // namespace zolf::cos_xml

// The entities that stand for XML's markup characters in character data and attribute values.
#pragma once

#include <string_view>

namespace zolf {

// The entity for `c`, or empty when `c` stands for itself.
constexpr std::string_view XmlEntityOf(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&apos;";
    default:
      return {};
  }
}

}  // namespace zolf

// One node of the XMP data model: a property, an array item, a struct field or a qualifier.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/containers.h"

namespace zolf::xmp {

struct Node {
  String uri;   // of the name; empty for array items
  String name;  // the local name; empty for array items
  String value;
  uint32_t options = 0;
  Vector<Node> children;    // array items or struct fields
  Vector<Node> qualifiers;  // xml:lang first when there is one

  bool IsSimple() const;
  bool IsArray() const;
  Node* FindChild(std::string_view child_uri, std::string_view child_name);
  const Node* FindChild(std::string_view child_uri, std::string_view child_name) const;
  Node* FindQualifier(std::string_view qualifier_uri, std::string_view qualifier_name);
  const Node* FindQualifier(std::string_view qualifier_uri, std::string_view qualifier_name) const;
  // The xml:lang qualifier's value, or empty.
  std::string_view Language() const;
  void SetLanguage(std::string_view language);
};

}  // namespace zolf::xmp

// A strict JSON reader (RFC 8259) for resource manifests: iterative, with a bounded depth, and
// numbers checked against the grammar but kept as their text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zolf::dynamic_view {

struct JsonMember;

struct JsonValue {
  enum class Type { kNull, kFalse, kTrue, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  std::string text;  // a string's UTF-8, or a number as written
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;

  // The first member of that name; null when there is none or this is no object.
  const JsonValue* Find(std::string_view name) const;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// The document, or nothing when the text is not one JSON value (with blanks around it), nests
// deeper than the limit, or holds a string that is not UTF-8.
std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace zolf::dynamic_view

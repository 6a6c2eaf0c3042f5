// Paths into an object's properties, and the aliases that stand for other properties.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/containers.h"

namespace zolf::xmp {

class XmpMeta;

struct PathStep {
  enum class Kind { kField, kIndex, kLast, kLanguage };
  Kind kind = Kind::kField;
  String uri;   // kField
  String name;  // kField; the language for kLanguage
  int32_t index = 0;
};

struct XmpPath {
  Vector<PathStep> steps;  // the first is the top-level property
  bool through_alias = false;
};

// Throws kXmpErrBadXPath for a malformed path or a prefix that is not the namespace's own.
XmpPath ParsePath(const XmpMeta& meta, std::string_view uri, std::string_view path);

struct AliasTarget {
  const char* uri;
  const char* name;
  enum class Form { kSimple, kFirstItem, kDefaultText } form;
};
// The base of a pdf-schema alias, or null.
const AliasTarget* FindAlias(std::string_view uri, std::string_view name);
// All seven, by alias name.
struct Alias {
  const char* name;
  AliasTarget target;
};
extern const Alias kAliases[7];

}  // namespace zolf::xmp

// Objects as text, for comparing what an operation made with what it should have.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>

#include "document/fixtures.h"

namespace zolf::test {

// Keys are sorted, references are followed, and a page is "@" and its /Tag.
inline std::string ShowObject(CosValue value) {
  std::ostringstream text;
  if (const auto tag = CosDict(value).FindString("Tag")) {
    text << '@' << *tag;
  } else if (value.IsDict()) {
    Strings entries;
    for (const CosEntry& entry : CosDict(value).Entries()) {
      entries.push_back(std::string(entry.key.Text()) + "=" + ShowObject(entry.value));
    }
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries) text << (text.tellp() ? ' ' : '{') << entry;
    text << (entries.empty() ? "{}" : "}");
  } else if (value.IsArray()) {
    for (const CosValue each : CosArray(value))
      text << (text.tellp() ? ' ' : '[') << ShowObject(each);
    text << (text.tellp() ? "]" : "[]");
  } else if (value.IsString()) {
    text << '(' << *value.AsString() << ')';
  } else if (value.IsName()) {
    text << value.AsCosName()->Text();
  } else if (value.IsNumber()) {
    text << *value.AsNumber();
  } else {
    text << (value.IsNull() ? "null" : value.AsBool() == true ? "true" : "false");
  }
  return text.str();
}

inline CosDict ObjectOf(PDDoc doc, uint32_t number) { return CosDocGetObjByID(doc->cos, number); }

}  // namespace zolf::test

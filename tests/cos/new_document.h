// A fixture with an empty document, and a way to see an object as text.
#pragma once

#include <string>

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "support/library.h"
#include "zolf/cos_doc.h"

namespace zolf::test {

// Stopping the library closes the documents.
class NewDocument : public ::testing::Test {
 protected:
  void SetUp() override { doc = CosDocCreate(kCosDocCreateInfoDict); }

  CosDict Dict(std::initializer_list<CosEntry> entries = {}) { return CosDict::New(doc, entries); }
  CosDict IndirectDict(std::initializer_list<CosEntry> entries = {}) {
    return CosDict::New(doc, entries, CosKind::kIndirect);
  }
  CosArray Array(std::initializer_list<CosValue> elements = {}) {
    return CosArray::New(doc, elements);
  }
  CosValue Str(std::string_view bytes) { return CosValue::NewString(doc, bytes); }
  static CosValue Int(int32_t value) { return CosValue::Int(value); }
  static CosValue Name(KSAtom name) { return CosValue::Name(name); }

  CosDoc doc = nullptr;
};

// Indirect objects are numbered as they are met: "#1=" where one first appears, and then "#1". So
// two graphs of the same shape give the same text.
inline std::string Describe(CosValue value, CosObjMap<size_t>& seen) {
  std::string text;
  if (value.IsIndirect() && value) {
    const auto [entry, first] = seen.emplace(value, seen.size() + 1);
    text = "#" + std::to_string(entry->second);
    if (!first) return text;
    text += "=";
  }
  switch (value.Type()) {
    case kCosNull:
      return "null";
    case kCosInteger:
      return text + std::to_string(*value.AsInt64());
    case kCosReal:
      return text + std::to_string(*value.AsNumber());
    case kCosBoolean:
      return text + (*value.AsBool() ? "true" : "false");
    case kCosName:
      return text + "/" + std::string(value.AsCosName()->Text());
    case kCosString:
      return text + "(" + std::string(*value.AsString()) + ")";
    case kCosArray:
      text += "[";
      for (const CosValue element : CosArray(value)) text += Describe(element, seen) + " ";
      if (text.back() == ' ') text.pop_back();
      return text + "]";
  }
  text += "<<";
  for (const CosEntry& entry : CosDict(value).Entries()) {
    if (value.IsStream() && entry.key == atoms::Length) continue;
    text += "/" + std::string(entry.key.Text()) + " " + Describe(entry.value, seen);
  }
  text += ">>";
  if (value.IsStream()) text += "{" + std::string(AsChars(CosStream(value).ReadAll())) + "}";
  return text;
}

inline std::string Describe(CosValue value) {
  CosObjMap<size_t> seen;
  return Describe(value, seen);
}

}  // namespace zolf::test

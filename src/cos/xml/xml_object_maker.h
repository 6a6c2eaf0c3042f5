// Turns the elements of the XML form into objects.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/containers.h"

namespace zolf::cos_xml {

// `depth` is an element's nesting. A client's handler may keep any start or end from arriving
// here, so it is by depth that the two are matched.
class ObjectMaker {
 public:
  void StartDocument(CosDoc doc);
  void StartFragment(CosValue container);

  void StartElement(size_t depth, std::string_view name, const char** attributes);
  void AddText(size_t depth, std::string_view text);
  void EndElement(size_t depth);

 private:
  struct Attributes {
    bool indirect() const { return define.has_value(); }

    std::optional<String> define, ref, key;
    String value, encoding, mode;
  };

  struct OpenContainer {
    CosValue container;
    size_t depth;
  };

  // A STRING or DATA element, whose object has to wait for its text.
  struct OpenText {
    bool is_data;
    size_t depth;
    Attributes attributes;
    String text;
  };

  enum class Role { kMember, kCatalog, kInfo };

  static Attributes Collect(const char** attributes);
  std::optional<CosValue> Make(std::string_view name, const Attributes& attributes);
  void Place(CosValue object, const Attributes& attributes);
  void FinishText(const OpenText& element);
  void CloseFrom(size_t depth);

  CosDoc doc_ = nullptr;
  uint32_t serial_ = 0;
  bool whole_document_ = false;
  Role next_role_ = Role::kMember;
  HashMap<String, CosValue> defined_;
  Vector<OpenContainer> open_;
  std::optional<OpenText> text_;
};

}  // namespace zolf::cos_xml

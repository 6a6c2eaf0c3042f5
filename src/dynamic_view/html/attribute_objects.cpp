#include "dynamic_view/html/attribute_objects.h"

#include <charconv>
#include <set>
#include <string>

#include "description/cos_wrappers.h"
#include "dynamic_view/html/converter.h"
#include "dynamic_view/html/cos_reading.h"
#include "dynamic_view/html/figures.h"
#include "dynamic_view/html/translate.h"
#include "runtime/error.h"
#include "zolf/structure.h"

namespace zolf::dynamic_view {
namespace {

// A value's text as the description layer gives it: a name's characters, a string as UTF-8, a
// number as PDF writes it.
std::string ValueText(CosObj value) {
  std::string text;
  return description::CCosObj(value).GetValueText(text);
}

// A span: a decimal integer with an optional sign, within 32 bits. Any other text raises, as a
// number conversion does: kErrNumberOutOfRange beyond 32 bits, else kErrBadParameter.
int32_t SpanOf(const std::string& text) {
  int32_t number = 0;
  const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
  // One sign only: from_chars would take a "-" after the "+" as a second one.
  Require(begin == text.data() || begin == text.data() + text.size() || *begin != '-',
          kErrBadParameter);
  const auto done = std::from_chars(begin, text.data() + text.size(), number);
  Require(done.ec != std::errc::result_out_of_range, kErrNumberOutOfRange);
  Require(done.ec == std::errc() && done.ptr == text.data() + text.size() && begin != done.ptr,
          kErrBadParameter);
  return number;
}

// Each string of the array that names an element of the tree adds that element's page id and a
// blank; the attribute is set also when none does.
void SetHeaders(Structure2HTML& converter, CosObj headers, dom::Node& out) {
  if (CosObjGetType(headers) != kCosArray || !converter.root()) return;
  std::string list;
  for (int32_t i = 0; i < CosArrayLength(headers); ++i) {
    // An id is a byte string, matched byte for byte.
    if (CosObjGetType(CosArrayGet(headers, i)) != kCosString) continue;
    const std::string id = StringBytes(CosArrayGet(headers, i));
    CosObj found = kCosNullObj;
    if (PDSTreeRootGetElementFromID(converter.root()->GetCosObj(), id.data(),
                                    static_cast<int32_t>(id.size()), &found)) {
      list += "VRNL_Obj_" + std::to_string(CosObjGetID(found)) + " ";
    }
  }
  out.SetAttribute("headers", list);
}

// Whether a document's key may stand as an attribute of the page with that value: an HTML name
// that runs no script, and no address with a script scheme.
bool IsSafeAttribute(const std::string& name, const std::string& value) {
  if (!IsIdentifier(name)) return false;
  std::string lowered;
  for (const char c : name) lowered += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lowered.starts_with("on") || lowered == "srcdoc") return false;
  static const std::set<std::string, std::less<>> kAddresses{
      "action", "background", "data", "formaction", "href", "poster", "src"};
  return !kAddresses.contains(lowered) || IsSafeHref(value);
}

// A page without head resources takes an attribute object as it stands: every entry but the
// owner becomes an attribute with the value's text. The index file is always there, so a CSS
// owner's entries go onto the element too.
void CopyAttributes(CosObj attributes, dom::Node& out) {
  for (const auto& [key, value] : CosDict(attributes)) {
    const std::string name(key.Text());
    if (name == "O") continue;
    std::string text;
    description::CCosObj(value.handle()).GetValueText(text);
    if (IsSafeAttribute(name, text)) out.SetAttribute(name, text);
  }
}

}  // namespace

void ApplyAttributes(Structure2HTML& converter, CosObj attributes, dom::Node& out) {
  if (CosObjGetType(attributes) != kCosDict) return;
  if (!converter.head_resources()) {
    CopyAttributes(attributes, out);
    return;
  }
  const std::string owner = NameText(Entry(attributes, "O"));
  if (owner.find("Layout") != std::string::npos) {
    const std::string mode = ValueText(Entry(attributes, "WritingMode"));
    if (mode == "LrTb") out.SetAttribute("dir", "ltr");
    if (mode == "RlTb") {
      out.SetAttribute("dir", "rtl");
      converter.set_right_to_left();
    }
  }
  if (owner.find("List") != std::string::npos && out.name() == "ul") {
    static const std::set<std::string, std::less<>> kOrdered{
        "Ordered", "Decimal", "UpperRoman", "LowerRoman", "UpperAlpha", "LowerAlpha"};
    if (kOrdered.contains(ValueText(Entry(attributes, "ListNumbering")))) out.SetName("ol");
    return;
  }
  if (owner.find("Table") == std::string::npos) return;
  if (out.name() != "td" && out.name() != "th") return;
  // In the dictionary's order: a span that is no integer raises, so what follows it is not
  // applied, and the element's translation logs the failure.
  for (const auto& [key, value] : CosDict(attributes)) {
    const std::string_view name = key.Text();
    if (name == "ColSpan" || name == "RowSpan") {
      const int32_t span = SpanOf(ValueText(value.handle()));
      out.SetAttribute(name == "ColSpan" ? "colspan" : "rowspan", std::to_string(span));
    } else if (name == "Headers") {
      SetHeaders(converter, value.handle(), out);
    }
  }
}

}  // namespace zolf::dynamic_view

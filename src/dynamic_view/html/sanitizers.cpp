/*
 * Turns a style value held in a PDF object into CSS text, letting through only what a fixed table
 * of properties admits. SanitizeStyleProperty finds the rule for a key in Rules, and the rule's
 * kind picks the check: a keyword list, a colour, a rotation or a number with a unit. Each check
 * answers with a Code and fills the text only when it accepts. The table is built once and only
 * read afterwards, so calls share no changing state.
 */
#include "dynamic_view/html/sanitizers.h"

#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "description/cos_wrappers.h"
#include "zolf/atom.h"
#include "zolf/geometry.h"

namespace zolf::dynamic_view {
namespace {

// Handed back as a plain int, with 0 for success. The codes overlap in places: kKeyword also
// answers a property that has no rule, and kNumber also answers a unit that is not a name.
enum Code {
  kAccepted = 0,
  kLength = 1,
  kNumber = 2,
  kKeyword = 3,
  kRange = 4,
  kUnit = 5,
  kKind = 6
};
enum class Kind { kKeyword, kRgba, kRotate, kValueUnit };

// What a property may hold. Only keyword and unit rules fill `allowed`; colours and rotations are
// checked by code alone.
struct Rule {
  Kind kind;
  std::set<std::string, std::less<>> allowed;  // keywords, or units
  bool non_negative = false;
  // Empty means that the key itself is written.
  std::string written;  // the property written, when another
};

// A number's text as PDF writes it: digits and a point, never an exponent.
std::string NumberText(CosObj value) {
  std::string text;
  return description::CCosObj(value).GetValueText(text);
}

bool IsNumber(CosObj value) {
  const CosType type = CosObjGetType(value);
  return type == kCosInteger || type == kCosReal;
}

const std::map<std::string, Rule, std::less<>>& Rules() {
  // Built on the first call and never freed, so references to its rules stay valid until the
  // process ends.
  static const auto* rules = [] {
    auto* made = new std::map<std::string, Rule, std::less<>>;
    auto keywords = [&](std::initializer_list<const char*> keys,
                        std::initializer_list<const char*> values) {
      for (const char* key : keys) {
        // The subscript creates the rule when the key is new. A key listed a second time would add
        // its values to the same set rather than replace them.
        Rule& rule = (*made)[key];
        rule.kind = Kind::kKeyword;
        rule.allowed.insert(values.begin(), values.end());
      }
    };
    auto units = [&](std::initializer_list<const char*> keys,
                     std::initializer_list<const char*> values, bool non_negative) {
      for (const char* key : keys) {
        Rule& rule = (*made)[key];
        rule.kind = Kind::kValueUnit;
        rule.allowed.insert(values.begin(), values.end());
        rule.non_negative = non_negative;
      }
    };
    keywords({"direction"}, {"ltr", "rtl"});
    keywords({"border-top-style", "border-right-style", "border-bottom-style", "border-left-style"},
             {"none", "hidden", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset",
              "outset"});
    keywords({"border-collapse"}, {"collapse", "separate"});
    keywords({"clear"}, {"none", "both", "left", "right"});
    keywords({"display"}, {"block", "inline", "inline-block"});
    keywords({"float"}, {"none", "left", "right"});
    keywords({"font-style"}, {"italic", "normal", "oblique"});
    keywords({"font-weight"}, {"bold", "normal", "lighter", "bolder", "100", "200", "300", "400",
                               "500", "600", "700", "800", "900"});
    keywords({"ruby-align"}, {"start", "center", "space-between", "space-around"});
    keywords({"text-align"}, {"start", "center", "end", "justify", "left", "right"});
    keywords({"text-decoration"}, {"none", "underline", "overline", "line-through"});
    keywords({"text-orientation"},
             {"mixed", "upright", "sideways-right", "sideways", "use-glyph-orientation"});
    keywords({"unicode-bidi"},
             {"normal", "embed", "isolate", "bidi-override", "isolate-override", "plaintext"});
    keywords({"vertical-align"}, {"top", "middle", "bottom", "sub", "super"});
    keywords({"word-wrap"}, {"normal", "break-word"});
    keywords({"writing-mode"}, {"horizontal-tb", "vertical-rl", "vertical-lr", "sideways-rl",
                                "sideways-lr", "lr", "lr-tb", "rl", "tb", "tb-rl"});
    for (const char* key :
         {"background-color", "border-top-color", "border-right-color", "border-bottom-color",
          "border-left-color", "color", "text-decoration-color"}) {
      (*made)[key].kind = Kind::kRgba;
    }
    // The final flag refuses negative numbers. Margins and text-indent below pass false, since CSS
    // allows them to be negative.
    units({"border-top-width", "border-right-width", "border-bottom-width", "border-left-width",
           "border-spacing", "height", "width"},
          {"pt", "px", "rem", "%", "in", "mm", "cm"}, true);
    units({"font-size"}, {"pt", "px", "rem", ""}, true);
    units({"line-height"}, {"pt", "px", "rem", "in", "mm", "cm"}, true);
    units({"margin-left", "margin-right", "margin-top", "margin-bottom", "text-indent"},
          {"pt", "px", "rem", "%", "in", "mm", "cm"}, false);
    units({"padding-left", "padding-right", "padding-top", "padding-bottom"},
          {"pt", "px", "rem", "%", "in", "mm", "cm"}, true);
    // CSS has no property of this name, so the rule writes its value under another: 45 comes out
    // as transform with rotate(45deg).
    Rule& rotate = (*made)["transform-rotate"];
    rotate.kind = Kind::kRotate;
    rotate.written = "transform";
    return made;
  }();
  return *rules;
}

// Takes three integers from 0 to 255, with an optional fourth number from 0 to 1 as opacity. [255
// 0 128] gives rgb(255,0,128). A component stored as a real is refused with kNumber even when its
// value is whole.
int CheckRgba(CosObj value, std::string& text) {
  if (CosObjGetType(value) != kCosArray) return kKind;
  const int32_t count = CosArrayLength(value);
  if (count != 3 && count != 4) return kLength;
  // Every element has its kind before any is measured.
  for (int32_t i = 0; i < 3; ++i) {
    if (CosObjGetType(CosArrayGet(value, i)) != kCosInteger) return kNumber;
  }
  // The null object only fills the place when there are three elements; that case returns before
  // alpha is measured.
  const CosObj alpha = count == 4 ? CosArrayGet(value, 3) : kCosNullObj;
  if (count == 4 && !IsNumber(alpha)) return kNumber;
  std::string parts;
  for (int32_t i = 0; i < 3; ++i) {
    const int64_t number = CosInteger64Value(CosArrayGet(value, i));
    // Compared at 64 bits, so a huge integer cannot wrap into the accepted range.
    if (number < 0 || number > 255) return kRange;
    parts += (i ? "," : "") + std::to_string(number);
  }
  if (count == 3) {
    text = "rgb(" + parts + ")";
    return kAccepted;
  }
  // A real alpha is measured as its 16.16 value, so that one a hair past 1 still counts as 1;
  // one past the range of 16.16 numbers is out of range anyway.
  if (!(std::abs(CosDoubleValue(alpha)) < 2.0)) return kRange;
  // The 16.16 step is 1/65536, so 1.000001 becomes exactly 1 and passes, while 1.5 stays above 1
  // and is refused below. This form serves the comparison alone: the text written comes from the
  // object itself.
  const float a = CosObjGetType(alpha) == kCosReal ? KSFixedToFloat(CosFixedValue(alpha))
                                                   : static_cast<float>(CosInteger64Value(alpha));
  if (!(a >= 0.0f && a <= 1.0f)) return kRange;
  text = "rgba(" + parts + "," + NumberText(alpha) + ")";
  return kAccepted;
}

// Accepts a bare number, [number] or [number unit]. For width, 50 gives 50% through the default
// unit and [12 /pt] gives 12pt.
int CheckValueUnit(const std::string& key, const Rule& rule, CosObj value, std::string& text) {
  CosObj number = value;
  std::string unit = DefaultUnit(key);
  const CosType type = CosObjGetType(value);
  if (type == kCosArray) {
    const int32_t count = CosArrayLength(value);
    if (count != 1 && count != 2) return kLength;
    number = CosArrayGet(value, 0);
    if (count == 2) {
      const CosObj name = CosArrayGet(value, 1);
      if (CosObjGetType(name) != kCosName) return kNumber;
      unit = KSAtomGetString(CosNameValue(name));
      // Only a unit named in the array is looked up, and its case must match. The default unit is
      // used without this lookup, so it need not be in the rule's set.
      if (!rule.allowed.contains(unit)) return kUnit;
    }
  } else if (type == kCosName) {
    const std::string_view name = KSAtomGetString(CosNameValue(value));
    // Only the side margins take this keyword; for other properties of this kind, every name is
    // refused with kKind.
    if (name == "auto" && (key == "margin-left" || key == "margin-right")) {
      text = "auto";
      return kAccepted;
    }
    return kKind;
  } else if (type == kCosString) {
    return kKind;
  }
  // Also catches what the type tests above let by, such as a boolean, and an array whose first
  // element is not a number.
  if (!IsNumber(number)) return kNumber;
  // There is no upper limit. For width -5 is refused, while for margin-left it gives -5%.
  if (rule.non_negative && CosDoubleValue(number) < 0) return kRange;
  text = NumberText(number) + unit;
  return kAccepted;
}

}  // namespace

// The unit for a number that comes without one. A property not listed gets an empty string, never
// null, so a new unit rule in Rules needs an entry here too unless its bare number is meant to
// stand alone.
const char* DefaultUnit(const std::string& key) {
  static const std::map<std::string, const char*, std::less<>> units{{"border-top-width", "rem"},
                                                                     {"border-right-width", "rem"},
                                                                     {"border-bottom-width", "rem"},
                                                                     {"border-left-width", "rem"},
                                                                     {"border-spacing", "rem"},
                                                                     {"font-size", "rem"},
                                                                     {"height", "rem"},
                                                                     {"line-height", ""},
                                                                     {"margin-left", "%"},
                                                                     {"margin-right", "%"},
                                                                     {"margin-top", "%"},
                                                                     {"margin-bottom", "%"},
                                                                     {"text-indent", "%"},
                                                                     {"padding-left", "%"},
                                                                     {"padding-right", "%"},
                                                                     {"padding-top", "%"},
                                                                     {"padding-bottom", "%"},
                                                                     {"width", "%"}};
  const auto found = units.find(key);
  return found == units.end() ? "" : found->second;
}

// An unknown key leaves both outputs untouched. For a known key `property` is set before the value
// is checked, so it is filled even on refusal: callers must go by the returned code.
int SanitizeStyleProperty(const std::string& key, CosObj value, std::string& property,
                          std::string& text) {
  const auto found = Rules().find(key);
  if (found == Rules().end()) return kKeyword;
  const Rule& rule = found->second;
  property = rule.written.empty() ? key : rule.written;
  switch (rule.kind) {
    case Kind::kKeyword: {
      if (CosObjGetType(value) != kCosName) return kKind;
      const std::string name = KSAtomGetString(CosNameValue(value));
      // The comparison is exact, so /Center is refused where /center passes.
      if (!rule.allowed.contains(name)) return kKeyword;
      text = name;
      return kAccepted;
    }
    case Kind::kRgba:
      return CheckRgba(value, text);
    case Kind::kRotate: {
      if (CosObjGetType(value) != kCosInteger) return kKind;
      const int64_t degrees = CosInteger64Value(value);
      // Both ends are accepted, and the angle is written as given, without reducing it to one
      // turn.
      if (degrees < -360 || degrees > 360) return kRange;
      text = "rotate(" + std::to_string(degrees) + "deg)";
      return kAccepted;
    }
    case Kind::kValueUnit:
      return CheckValueUnit(key, rule, value, text);
  }
  return kKind;
}

}  // namespace zolf::dynamic_view

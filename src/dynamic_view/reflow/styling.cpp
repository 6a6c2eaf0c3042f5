// Styling that producers leave on structure elements for the reflowed view, held per document
// until it is committed as standard structure attributes: shared "VRNL_FT-Style" classes in the
// ClassMap, "Table" and "List" attribute objects, and "Ref" links between notes and the elements
// that cite them. Identical styling is written once and shared through its class.

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "runtime/slots.h"
#include "values/bounded_print.h"
#include "values/numbers/number_text.h"
#include "zolf/atom.h"
#include "zolf/cos.h"
#include "zolf/dynamic_view.h"
#include "zolf/notifications.h"
#include "zolf/structure.h"

namespace zolf::dynamic_view::reflow {
namespace {

// Gathers styling in a _t_FTPDoc record and turns it into class map entries and attribute objects
// on RavloHintsCommit. RavloHintsCreate puts the record in the document's slots. Styling objects
// are either loose or keyed by element in `styled`, and attaching moves one from the first to the
// second. The setters fill the objects; Commit then walks `styled`, adds classes through TextClass
// and MapClass, empties the map and writes the matched note links. Note references must be added
// before RavloHintsMatchNote can pair them. During a save, OnWillSave and OnDidSave hold the Cos
// objects stored as attribute values.
constexpr const char* kStyleOwner = "VRNL_FT-Style";
constexpr size_t kTextAttributes = 6;
// Lies above the 16 bits of a note number, so NoteKey can combine the two without a clash.
constexpr uint32_t kEndnoteBit = 1u << 28;

// RavloHintsSetAttrNumber accepts numbers up to kRem, so a unit added after it needs that test and
// UnitName changed as well.
enum Unit : uint32_t { kNoUnit = 0, kPercent = 1, kPixels = 2, kPoints = 3, kRem = 4 };

// Lets Cos objects serve as map keys: handles that CosObjCmp finds equal lead to the same styling
// object.
struct CosLess {
  bool operator()(CosObj a, CosObj b) const { return CosObjCmp(a, b) < 0; }
};

// Gives empty text, not a null pointer, for an unset atom, so callers can compare and parse
// without a test.
std::string_view NameOf(KSAtom atom) {
  const char* text = atom == KSAtomNull ? nullptr : KSAtomGetString(atom);
  return text ? text : "";
}

// Whole thousandths make the comparison of measures exact: 1.5 is held as 1500, and 1.5001 becomes
// the same 1500.
int64_t Thousandths(double value) { return std::llround(value * 1000.0); }

// A free attribute's value: a Cos object, a name, or a number with its unit.
struct AttributeValue {
  enum Kind : uint32_t { kObject = 0, kName = 1, kMeasure = 2 };
  Kind kind = kObject;
  KSAtom atom = KSAtomNull;
  CosObj object = CosNewNull();
  int64_t number = 0;
  uint32_t unit = kNoUnit;

  // Compares just the fields that the kind uses. The unit is one of them, so 12 px and 12 pt
  // differ.
  bool operator==(const AttributeValue& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
      case kObject:
        return CosObjEqual(object, other.object);
      case kName:
        return atom == other.atom;
      case kMeasure:
        return number == other.number && unit == other.unit;
    }
    return false;
  }
};

struct ElemAttrMap {
  std::map<KSAtom, AttributeValue> values;
  // Set by MapClass. A later map with equal values takes its class from here.
  KSAtom class_name = KSAtomNull;
};

struct TextAttributes {
  // Font family, size, style, weight, colour and decoration; KSAtomNull when not set.
  std::array<KSAtom, kTextAttributes> atoms{KSAtomNull, KSAtomNull, KSAtomNull,
                                            KSAtomNull, KSAtomNull, KSAtomNull};
  CosObj font = CosNewNull();  // in place of the family
};

// Treats attributes that would write the same class as equal. With a family set the font object is
// ignored, because TextClass then writes the family alone. Without one, fonts are told apart by
// object number, and a font that is not indirect counts as 0.
struct TextAttrLess {
  bool operator()(const TextAttributes& a, const TextAttributes& b) const {
    if (a.atoms != b.atoms) return a.atoms < b.atoms;
    if (a.atoms[0] != KSAtomNull) return false;
    auto number = [](CosObj font) { return CosObjIsIndirect(font) ? CosObjGetID(font) : 0u; };
    return number(a.font) < number(b.font);
  }
};

// A span of 0 means not set, and Commit leaves it out.
struct TableAttributes {
  int32_t row_span = 0;
  int32_t column_span = 0;
};

}  // namespace
}  // namespace zolf::dynamic_view::reflow

// `element` is null while the object is loose, which is how RavloHintsAttachStylingObj tells that
// it may still be attached.
struct _t_FTPStylingObj : zolf::KSAlloc {
  virtual ~_t_FTPStylingObj() = default;

  _t_FTPDoc* owner = nullptr;
  CosObj element = CosNewNull();
  // Copies share their template's map.
  std::shared_ptr<zolf::dynamic_view::reflow::ElemAttrMap> attributes;
  std::unique_ptr<zolf::dynamic_view::reflow::TextAttributes> text;
  std::unique_ptr<zolf::dynamic_view::reflow::TableAttributes> table;
  KSAtom list_numbering = KSAtomNull;
};

// The save notifications carry the record's address, so it is not copied and is kept behind a
// unique_ptr, where its address stays the same.
struct _t_FTPDoc : zolf::KSAlloc {
  explicit _t_FTPDoc(PDDoc owner);
  virtual ~_t_FTPDoc();
  _t_FTPDoc(const _t_FTPDoc&) = delete;
  _t_FTPDoc& operator=(const _t_FTPDoc&) = delete;

  PDDoc doc;
  CosObj root = CosNewNull();
  // Owns the attached objects: a pointer given out for one ends when its entry is erased or when
  // Commit clears the map.
  std::map<CosObj, std::unique_ptr<_t_FTPStylingObj>, zolf::dynamic_view::reflow::CosLess> styled;
  // Unattached objects, which go with the record.
  std::vector<std::unique_ptr<_t_FTPStylingObj>> loose;
  // The counters and the class tables outlast a commit, so a second commit of the same record goes
  // on numbering and reuses the classes already made.
  uint32_t text_counter = 1;
  std::map<zolf::dynamic_view::reflow::TextAttributes, KSAtom,
           zolf::dynamic_view::reflow::TextAttrLess>
      text_classes;
  uint32_t style_counter = 0;
  // Committed maps grouped by their number of properties.
  std::map<size_t, std::vector<std::shared_ptr<zolf::dynamic_view::reflow::ElemAttrMap>>> groups;
  // References wait here under their NoteKey until a note with that key is matched. Those that
  // stay here are not written by Commit.
  std::multimap<uint32_t, CosObj> pending_notes;
  std::vector<std::pair<CosObj, std::vector<CosObj>>> matched_notes;
  int64_t base_font_size = 0;  // thousandths of a point; 0 for none
  bool will_save_client = false;
  bool did_save_client = false;
  // Every entry has been acquired once and is owed one release, by OnDidSave or by the destructor.
  std::vector<CosObj> held_for_save;
};

namespace zolf::dynamic_view::reflow {
namespace {

// Properties whose measures in points MeasureValue rewrites relative to the base font size.
const std::set<std::string_view, std::less<>>& RemProperties() {
  static const std::set<std::string_view, std::less<>> properties{
      "text-indent",  "margin-left",   "margin-right", "margin-top",     "margin-bottom",
      "padding-left", "padding-right", "padding-top",  "padding-bottom", "border-left",
      "border-right", "border-top",    "border-bottom"};
  return properties;
}

// For these properties MapClass sends a name value through ColourValue instead of writing the name
// as it stands.
bool IsColourProperty(std::string_view property) {
  static const std::set<std::string_view, std::less<>> properties{
      "background-color",  "border-top-color", "border-right-color",   "border-bottom-color",
      "border-left-color", "border-color",     "text-decoration-color"};
  return properties.contains(property);
}

// Records that go with their document, each leaving the save notifications first.
struct StylingRecords {
  static constexpr Layer kLayer = Layer::kDynamicView;
  std::vector<std::unique_ptr<_t_FTPDoc>> records;
};

void OnDidSave(PDDoc doc, KSErrorCode error, void* data);

void OnWillSave(PDDoc, void* data) {
  _t_FTPDoc& record = *static_cast<_t_FTPDoc*>(data);
  auto hold = [&](const AttributeValue& value) {
    if (value.kind == AttributeValue::kObject && CosObjGetType(value.object) != kCosNull) {
      CosObjAcquire(value.object);
      record.held_for_save.push_back(value.object);
    }
  };
  std::set<const ElemAttrMap*> seen;
  auto visit = [&](const _t_FTPStylingObj& object) {
    // Copies share one map, so the set keeps its objects from being acquired again for each
    // styling object that uses it.
    if (!object.attributes || !seen.insert(object.attributes.get()).second) return;
    for (const auto& [key, value] : object.attributes->values) hold(value);
  };
  for (const auto& [element, object] : record.styled) visit(*object);
  for (const auto& object : record.loose) visit(*object);
  // Swaps the will-save subscription for a did-save one. The two flags tell the destructor which
  // is still open.
  Unsubscribe(kPDDocWillSave, OnWillSave, data);
  record.will_save_client = false;
  Subscribe(kPDDocDidSave, OnDidSave, data);
  record.did_save_client = true;
}

void OnDidSave(PDDoc, KSErrorCode, void* data) {
  _t_FTPDoc& record = *static_cast<_t_FTPDoc*>(data);
  Unsubscribe(kPDDocDidSave, OnDidSave, data);
  record.did_save_client = false;
  for (const CosObj object : record.held_for_save) CosObjRelease(object);
  record.held_for_save.clear();
}

// --- Values ---

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // The -1 passes through `pair` and fails the range test in ColourValue. Lower-case letters end
  // here too.
  return -1;
}

// Components are written as integers from 0 to 255. Alpha becomes a fourth entry when it is below
// 1, so an opaque colour has three.
CosObj ColourArray(CosDoc doc, int32_t red, int32_t green, int32_t blue, double alpha) {
  const CosObj array = CosNewArray(doc, true, alpha < 1 ? 4 : 3);
  for (const int32_t value : {red, green, blue}) {
    CosArrayInsert(array, CosArrayLength(array), CosNewInteger(doc, false, value));
  }
  if (alpha < 1) {
    CosArrayInsert(array, CosArrayLength(array),
                   CosNewFloat(doc, false, static_cast<float>(alpha)));
  }
  return array;
}

// A field of "rgb(" text up to `separator`, or the rest of the text when it has none.
std::string_view Field(std::string_view& rest, char separator) {
  const size_t end = rest.find(separator);
  const std::string_view field = rest.substr(0, end);
  // Lets a caller take fields off one after another: from "255, 0, 0)" the first call returns
  // "255" and leaves " 0, 0)". Once the text runs out, further fields are empty and DecimalInteger
  // reads them as 0.
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return field;
}

// strtol needs a terminated string, which a string_view need not be, hence the copy. Leading
// spaces are skipped and reading stops at the first character that is no digit: " 128" gives 128,
// "11.5" gives 11, and text without digits gives 0.
int32_t DecimalInteger(std::string_view text) {
  const std::string copy(text);
  return static_cast<int32_t>(std::strtol(copy.c_str(), nullptr, 10));
}

// Tries "#RRGGBB", then "rgb(" and "rgba(", then a few colour names. Text that fits none of them,
// or has a component out of range, is written as a plain name. "#FF8000" gives 255, 128, 0, and
// "rgba(0, 0, 255, 0.5)" gives 0, 0, 255, 0.5.
CosObj ColourValue(CosDoc doc, KSAtom atom) {
  const std::string_view text = NameOf(atom);
  int32_t red = -1, green = -1, blue = -1;
  double alpha = 1;
  bool parsed = false;
  if (text.size() == 7 && text[0] == '#') {
    auto pair = [&](size_t at) {
      const int high = HexDigit(text[at]), low = HexDigit(text[at + 1]);
      return high < 0 || low < 0 ? -1 : high * 16 + low;
    };
    red = pair(1), green = pair(3), blue = pair(5);
    parsed = true;
  } else if (text.size() > 9 && text.starts_with("rgb")) {
    // The shortest complete form, "rgb(0,0,0)", has ten characters, which is what the length test
    // above lets through.
    const bool with_alpha = text.starts_with("rgba(");
    if (with_alpha || text.starts_with("rgb(")) {
      std::string_view rest = text.substr(with_alpha ? 5 : 4);
      red = DecimalInteger(Field(rest, ','));
      green = DecimalInteger(Field(rest, ','));
      if (with_alpha) {
        blue = DecimalInteger(Field(rest, ','));
        alpha = KSCheckedAtof(std::string(Field(rest, ')')).c_str());
      } else {
        blue = DecimalInteger(Field(rest, ')'));
      }
      parsed = true;
    }
  }
  auto in_range = [](int32_t v) { return v >= 0 && v <= 255; };
  if (parsed && in_range(red) && in_range(green) && in_range(blue) && alpha >= 0 && alpha <= 1) {
    return ColourArray(doc, red, green, blue, alpha);
  }
  static const std::map<std::string_view, std::array<int32_t, 3>, std::less<>> kNamed{
      {"black", {0, 0, 0}},   {"white", {255, 255, 255}}, {"blue", {0, 0, 255}},
      {"green", {0, 128, 0}}, {"orange", {255, 140, 0}},  {"purple", {128, 0, 128}},
      {"red", {255, 0, 0}},   {"yellow", {255, 255, 0}}};
  if (const auto named = kNamed.find(text); named != kNamed.end()) {
    return ColourArray(doc, named->second[0], named->second[1], named->second[2], 1);
  }
  return CosNewName(doc, false, atom);
}

const char* UnitName(uint32_t unit) {
  switch (unit) {
    case kPercent:
      return "%";
    case kPixels:
      return "px";
    case kPoints:
      return "pt";
    case kRem:
      return "rem";
    default:
      return nullptr;
  }
}

CosObj Pair(CosDoc doc, float number, const char* unit) {
  const CosObj array = CosNewArray(doc, false, 2);
  CosArrayInsert(array, 0, CosNewFloat(doc, false, number));
  CosArrayInsert(array, 1, unit ? CosNewNameFromString(doc, false, unit) : CosNewNull());
  return array;
}

CosObj MeasureValue(const _t_FTPDoc& record, KSAtom property, int64_t number, uint32_t unit) {
  const CosDoc doc = PDDocGetCosDoc(record.doc);
  // Number and base are both in thousandths, so the ratio needs no scaling: 6 pt with a base of 12
  // pt is 6000 / 12000 = 0.5 rem. Without a base the value stays in points.
  if (unit == kPoints && record.base_font_size != 0 && RemProperties().contains(NameOf(property))) {
    return Pair(doc, static_cast<float>(number) / static_cast<float>(record.base_font_size), "rem");
  }
  // A committed measure without a unit names it by the empty atom; only the value read back
  // from a styling object leaves the unit null.
  const CosObj pair = Pair(doc, static_cast<float>(number / 1000.0), UnitName(unit));
  if (unit == kNoUnit) CosArrayPut(pair, 1, CosNewNameFromString(doc, false, ""));
  return pair;
}

// Serves reading back, so it gives what was set: unlike MeasureValue it does not turn points into
// rem, and unlike MapClass it returns a colour as its name and an object as itself, not as a copy.
CosObj ValueToCos(const AttributeValue& value, CosDoc doc) {
  switch (value.kind) {
    case AttributeValue::kObject:
      return value.object;
    case AttributeValue::kName:
      return CosNewName(doc, false, value.atom);
    case AttributeValue::kMeasure:
      return Pair(doc, static_cast<float>(value.number / 1000.0), UnitName(value.unit));
  }
  return CosNewNull();
}

// --- Classes ---

[[gnu::format(printf, 1, 0)]] KSAtom ClassName(const char* format, uint32_t counter) {
  // The number has at least four hexadecimal digits: a counter of 26 gives "001a", and 65536 grows
  // to "10000".
  char name[64];
  Require(KSBoundedSprintf64(name, format, counter) >= 0, kErrInternal);
  return KSAtomFromString(name);
}

PDSClassMap ClassMapOf(_t_FTPDoc& record) {
  PDSClassMap map = CosNewNull();
  // An existing class map is extended, so classes already in it stay.
  if (!PDSTreeRootGetClassMap(record.root, &map)) PDSTreeRootCreateClassMap(record.root, &map);
  return map;
}

PDSAttrObj NewStyle(const _t_FTPDoc& record) {
  PDSAttrObj style = CosNewNull();
  PDSAttrObjCreate(record.doc, KSAtomFromString(kStyleOwner), false, &style);
  return style;
}

// Leaves ratios below 1 alone and flattens larger ones towards a limit of 3. Both forms give 1 at
// a ratio of 1, so there is no jump. A ratio of 2 gives 12 / 6 = 2, and 4 gives 48 / 18, about
// 2.67.
float CurvedSize(float ratio) {
  return ratio < 1 ? ratio : 3 * ratio * ratio / (ratio * ratio + 2);
}

// Attributes that TextAttrLess finds equal get the class made earlier, so a single class serves
// many elements. Otherwise a new name is taken and remembered, and a style is filled from the
// attributes that are set.
KSAtom TextClass(_t_FTPDoc& record, PDSClassMap map, const TextAttributes& attributes) {
  if (const auto found = record.text_classes.find(attributes); found != record.text_classes.end()) {
    return found->second;
  }
  const KSAtom name = ClassName("vrnl_text_%.4x", record.text_counter++);
  record.text_classes.emplace(attributes, name);
  const CosDoc doc = PDDocGetCosDoc(record.doc);
  const PDSAttrObj style = NewStyle(record);
  const auto& a = attributes.atoms;
  if (a[0] != KSAtomNull) {
    CosDictPutKeyString(style, "font-family", CosNewName(doc, false, a[0]));
  } else if (CosObjGetType(attributes.font) != kCosNull) {
    CosDictPutKeyString(style, "font-family", attributes.font);
  }
  if (a[1] != KSAtomNull) {
    // The size is read as a whole number. With a base of 12, "24" is a ratio of 2 and gives 2 rem,
    // while "36" is a ratio of 3 and gives 27 / 11, about 2.45 rem.
    const float size = static_cast<float>(DecimalInteger(NameOf(a[1])));
    if (record.base_font_size == 0) {
      CosDictPutKeyString(style, "font-size", Pair(doc, size, "pt"));
    } else {
      const float base = static_cast<float>(record.base_font_size) / 1000.0f;
      CosDictPutKeyString(style, "font-size", Pair(doc, CurvedSize(size / base), "rem"));
    }
  }
  if (a[2] != KSAtomNull) CosDictPutKeyString(style, "font-style", CosNewName(doc, false, a[2]));
  if (a[3] != KSAtomNull) CosDictPutKeyString(style, "font-weight", CosNewName(doc, false, a[3]));
  if (a[4] != KSAtomNull) CosDictPutKeyString(style, "color", ColourValue(doc, a[4]));
  if (a[5] != KSAtomNull) {
    CosDictPutKeyString(style, "text-decoration", CosNewName(doc, false, a[5]));
  }
  PDSClassMapAddAttrObj(map, name, style);
  return name;
}

// Does not notice extra entries in `known`. MapClass calls it for maps of the same size, where
// covering amounts to being equal.
bool Covers(const ElemAttrMap& known, const ElemAttrMap& wanted) {
  for (const auto& [key, value] : wanted.values) {
    const auto found = known.values.find(key);
    if (found == known.values.end() || !(found->second == value)) return false;
  }
  return true;
}

KSAtom MapClass(_t_FTPDoc& record, PDSClassMap map,
                const std::shared_ptr<ElemAttrMap>& attributes) {
  // Maps of different sizes cannot be equal, so searching the group of this size is enough.
  auto& group = record.groups[attributes->values.size()];
  for (const auto& known : group) {
    if (Covers(*known, *attributes)) return attributes->class_name = known->class_name;
  }
  const KSAtom name = ClassName("vrnl_style_%.4x", record.style_counter++);
  attributes->class_name = name;
  // A later change to a shared map must not change the class already written.
  group.push_back(std::make_shared<ElemAttrMap>(*attributes));
  const CosDoc doc = PDDocGetCosDoc(record.doc);
  const PDSAttrObj style = NewStyle(record);
  for (const auto& [key, value] : attributes->values) {
    CosObj written = CosNewNull();
    switch (value.kind) {
      case AttributeValue::kObject:
        // The class gets a copy of its own, so it does not share the object that the caller set.
        written = CosObjCopy(value.object, doc, false);
        break;
      case AttributeValue::kName:
        written = IsColourProperty(NameOf(key)) ? ColourValue(doc, value.atom)
                                                : CosNewName(doc, false, value.atom);
        break;
      case AttributeValue::kMeasure:
        written = MeasureValue(record, key, value.number, value.unit);
        break;
    }
    CosDictPut(style, key, written);
  }
  PDSClassMapAddAttrObj(map, name, style);
  return name;
}

// Appends links to an element's "Ref" array. An element may cite several notes and a note may be
// matched more than once, so the links it already holds stay, and are not added again.
void AddRefs(CosDoc doc, CosObj element, std::span<const CosObj> targets) {
  CosObj refs = CosDictGetKeyString(element, "Ref");
  if (CosObjGetType(refs) != kCosArray || CosObjIsIndirect(refs)) {
    refs = CosNewArray(doc, false, static_cast<int32_t>(targets.size()));
    CosDictPutKeyString(element, "Ref", refs);
  }
  const int32_t held = CosArrayLength(refs);
  for (const CosObj target : targets) {
    bool known = false;
    for (int32_t i = 0; i < held && !known; ++i) known = CosObjEqual(CosArrayGet(refs, i), target);
    if (!known) CosArrayInsert(refs, CosArrayLength(refs), target);
  }
}

// Links run both ways: the citing elements get the note, and the note gets the citing elements.
// The list is then emptied, so a later commit does not go over it again.
void WriteNotes(_t_FTPDoc& record) {
  const CosDoc doc = PDDocGetCosDoc(record.doc);
  for (const auto& [note, citing] : record.matched_notes) {
    for (const CosObj element : citing) AddRefs(doc, element, std::span(&note, 1));
    AddRefs(doc, note, citing);
  }
  record.matched_notes.clear();
}

// Looks the structure tree root up again, as it may have changed since the record was made. Text
// and free attributes become shared classes, while table and list attributes get an attribute
// object for each element. An element that is no longer a dictionary with an "S" entry is skipped,
// and its styling is dropped with the rest when `styled` is cleared.
void Commit(_t_FTPDoc& record) {
  if (!PDDocGetStructTreeRoot(record.doc, &record.root)) {
    PDDocCreateStructTreeRoot(record.doc, &record.root);
  }
  const PDSClassMap map = ClassMapOf(record);
  const CosDoc doc = PDDocGetCosDoc(record.doc);
  for (const auto& [element, object] : record.styled) {
    // RavloHintsDiscardStylingObj erases by the object's own element, so the map key and that
    // element have to stay the same.
    Require(CosObjEqual(element, object->element), kErrInternal);
    if (CosObjGetType(element) != kCosDict || !CosDictKnownKeyString(element, "S")) continue;
    if (object->text) PDSElementAddClass(element, TextClass(record, map, *object->text));
    if (object->table) {
      PDSAttrObj table = CosNewNull();
      PDSAttrObjCreate(record.doc, KSAtomFromString("Table"), false, &table);
      if (object->table->row_span != 0) {
        CosDictPutKeyString(table, "RowSpan", CosNewInteger(doc, false, object->table->row_span));
      }
      if (object->table->column_span != 0) {
        CosDictPutKeyString(table, "ColSpan",
                            CosNewInteger(doc, false, object->table->column_span));
      }
      PDSElementAddAttrObj(element, table);
    }
    if (object->list_numbering != KSAtomNull) {
      PDSAttrObj list = CosNewNull();
      PDSAttrObjCreate(record.doc, KSAtomFromString("List"), false, &list);
      CosDictPutKeyString(list, "ListNumbering", CosNewName(doc, false, object->list_numbering));
      PDSElementAddAttrObj(element, list);
    }
    if (object->attributes) {
      PDSElementAddClass(element, MapClass(record, map, object->attributes));
    }
  }
  // Destroys the attached objects, so pointers that callers still hold to them end here. Loose
  // objects stay.
  record.styled.clear();
  WriteNotes(record);
  // The hint goes to the root's child, and just when there is exactly one. A failure in this step
  // is dropped and does not fail the commit, whose styling and notes are already written.
  if (record.base_font_size != 0) {
    (void)Try([&] {
      if (PDSTreeRootGetNumKids(record.root) != 1) return;
      PDSElement kid = CosNewNull();
      PDSTreeRootGetKid(record.root, 0, &kid);
      DVSetElementHintFloat(kid, KSAtomFromString("BaseFontSize"),
                            static_cast<float>(record.base_font_size) / 1000.0f);
    });
  }
}

// "S" holds the structure type, which PDF requires of a structure element, so its presence tells
// one from other dictionaries.
bool IsStructElement(CosObj element) {
  return CosObjGetType(element) == kCosDict && CosDictKnownKeyString(element, "S");
}

_t_FTPStylingObj& Checked(FTPStylingObj object) {
  Require(object);
  return *object;
}

// Makes the map on first use. Setters test their arguments before calling this, because an object
// with an empty map would still be given a class at commit. Writing to a map that copies share
// changes it for them as well.
ElemAttrMap& AttributesOf(_t_FTPStylingObj& object) {
  if (!object.attributes) object.attributes = std::make_shared<ElemAttrMap>();
  return *object.attributes;
}

TextAttributes& TextOf(_t_FTPStylingObj& object) {
  if (!object.text) object.text = std::make_unique<TextAttributes>();
  return *object.text;
}

// `element` stays null, so the copy can be attached elsewhere. Text, table and list values are
// duplicated and can then be changed for one object alone, unlike the attribute map.
std::unique_ptr<_t_FTPStylingObj> CopyOf(const _t_FTPStylingObj& from) {
  auto copy = std::make_unique<_t_FTPStylingObj>();
  copy->owner = from.owner;
  copy->attributes = from.attributes;
  if (from.text) copy->text = std::make_unique<TextAttributes>(*from.text);
  if (from.table) copy->table = std::make_unique<TableAttributes>(*from.table);
  copy->list_numbering = from.list_numbering;
  return copy;
}

// Takes an unattached object out of the record's loose list, or makes one from it.
std::unique_ptr<_t_FTPStylingObj> TakeLoose(_t_FTPDoc& record, _t_FTPStylingObj* object) {
  for (auto it = record.loose.begin(); it != record.loose.end(); ++it) {
    if (it->get() == object) {
      // Moved out before the erase, which would otherwise destroy the object.
      std::unique_ptr<_t_FTPStylingObj> taken = std::move(*it);
      record.loose.erase(it);
      return taken;
    }
  }
  // An object that is not in the list gives an empty pointer, which RavloHintsAttachStylingObj
  // refuses.
  return {};
}

// Kinds 0 and 1 share a key and kind 2 has its own: number 3 gives 3 for the first two and
// 0x10000003 for the last.
uint32_t NoteKey(uint16_t number, uint32_t kind) { return number | (kind == 2 ? kEndnoteBit : 0); }

}  // namespace
}  // namespace zolf::dynamic_view::reflow

using namespace zolf;
using namespace zolf::dynamic_view::reflow;

_t_FTPDoc::_t_FTPDoc(PDDoc owner) : doc(owner) {
  if (!PDDocGetStructTreeRoot(doc, &root)) PDDocCreateStructTreeRoot(doc, &root);
}

_t_FTPDoc::~_t_FTPDoc() {
  // Subscriptions still open carry this address and have to go before the record does.
  if (will_save_client) Unsubscribe(kPDDocWillSave, OnWillSave, this);
  if (did_save_client) Unsubscribe(kPDDocDidSave, OnDidSave, this);
  for (const CosObj object : held_for_save) CosObjRelease(object);
}

// Every entry below that is given what it cannot take raises kErrBadParameter and changes
// nothing. The code is never 0: a C host's handler tells failure from success by the code alone.
FTPDoc RavloHintsCreate(PDDoc doc) {
  return Guard([&]() -> FTPDoc {
    Require(doc);
    // The document's slots own the record, so a caller uses the returned pointer but does not free
    // it. Each call adds a further record.
    auto& records = zolf::Checked(doc).slots.Get<StylingRecords>().records;
    records.push_back(std::make_unique<_t_FTPDoc>(doc));
    _t_FTPDoc* record = records.back().get();
    Subscribe(kPDDocWillSave, OnWillSave, record);
    record->will_save_client = true;
    return record;
  });
}

void RavloHintsCommit(FTPDoc record) {
  Guard([&] {
    Require(record);
    Commit(*record);
    if (record->will_save_client) Unsubscribe(kPDDocWillSave, OnWillSave, record);
    // Cleared along with the subscription, so the destructor does not undo it a second time.
    record->will_save_client = false;
  });
}

FTPStylingObj RavloHintsNewStylingObj(FTPDoc record) {
  return Guard([&]() -> FTPStylingObj {
    Require(record);
    auto object = std::make_unique<_t_FTPStylingObj>();
    object->owner = record;
    // The record keeps ownership, and the caller gets a plain pointer. The object lasts as long as
    // the record unless it is attached and then removed or committed.
    record->loose.push_back(std::move(object));
    return record->loose.back().get();
  });
}

FTPStylingObj RavloHintsCopyStylingObj(FTPStylingObj from) {
  return Guard([&]() -> FTPStylingObj {
    _t_FTPStylingObj& source = Checked(from);
    Require(source.owner);
    source.owner->loose.push_back(CopyOf(source));
    return source.owner->loose.back().get();
  });
}

void RavloHintsDiscardStylingObj(FTPStylingObj object) {
  Guard([&] {
    _t_FTPStylingObj& target = Checked(object);
    // A loose object has no entry in `styled`, so it is left alone and goes with its record.
    if (CosObjGetType(target.element) == kCosNull || !target.owner) return;
    // Destroys `target` itself, so nothing may use the object after this.
    target.owner->styled.erase(target.element);
  });
}

void RavloHintsSetDocHint(FTPDoc record, int32_t key, const char* text) {
  Guard([&] {
    Require(record);
    if (key != 1) return;
    Require(text);
    // "12" is held as 12000. A result of 0 means no base, which leaves sizes in points. The last
    // value set before the commit applies to the whole record.
    record->base_font_size = Thousandths(KSCheckedAtof(text));
  });
}

FTPStylingObj RavloHintsGetStylingObj(FTPDoc record, CosObj element) {
  return Guard([&]() -> FTPStylingObj {
    Require(record && IsStructElement(element));
    // Finds or makes the entry, so repeated calls for one element return the same object until it
    // is removed or committed.
    auto& slot = record->styled[element];
    if (!slot) {
      slot = std::make_unique<_t_FTPStylingObj>();
      slot->owner = record;
      slot->element = element;
    }
    return slot.get();
  });
}

KSBool RavloHintsRemoveStylingObj(FTPDoc record, CosObj element) {
  return Guard([&]() -> KSBool {
    Require(record);
    return record->styled.erase(element) > 0;
  });
}

void RavloHintsAttachStylingObj(FTPDoc record, FTPStylingObj object, CosObj element) {
  Guard([&] {
    Require(record && object && IsStructElement(element));
    // An element that already has styling is refused, not restyled. This and the next test come
    // before TakeLoose, so a refused call leaves the object in its list.
    Require(!record->styled.contains(element));
    Require(CosObjGetType(object->element) == kCosNull);
    // The object may belong to another record: it leaves the list of its old owner and is then
    // handed to this one.
    std::unique_ptr<_t_FTPStylingObj> owned = TakeLoose(*object->owner, object);
    Require(owned != nullptr);
    owned->owner = record;
    owned->element = element;
    record->styled.emplace(element, std::move(owned));
  });
}

// Leaves `from` where it is, so one template, loose or attached, can style many elements. The
// copies go on sharing its attribute map.
FTPStylingObj RavloHintsAttachCopy(FTPDoc record, FTPStylingObj from, CosObj element) {
  return Guard([&]() -> FTPStylingObj {
    Require(record && from && IsStructElement(element));
    Require(!record->styled.contains(element));
    std::unique_ptr<_t_FTPStylingObj> copy = CopyOf(*from);
    copy->owner = record;
    copy->element = element;
    _t_FTPStylingObj* made = copy.get();
    record->styled.emplace(element, std::move(copy));
    return made;
  });
}

void RavloHintsSetAttrObj(FTPStylingObj object, KSAtom property, CosObj value) {
  Guard([&] {
    AttributeValue& slot = AttributesOf(Checked(object)).values[property];
    // Reset first, so nothing of an earlier name or measure stays beside the object. The default
    // kind is kObject.
    slot = AttributeValue{};
    slot.object = value;
  });
}

void RavloHintsSetAttrName(FTPStylingObj object, KSAtom property, const char* text) {
  Guard([&] {
    _t_FTPStylingObj& target = Checked(object);
    Require(text);
    AttributeValue value;
    value.kind = AttributeValue::kName;
    value.atom = KSAtomFromString(text);
    AttributesOf(target).values[property] = value;
  });
}

void RavloHintsSetAttrNumber(FTPStylingObj object, KSAtom property, float number, uint32_t unit) {
  Guard([&] {
    _t_FTPStylingObj& target = Checked(object);
    Require(unit <= kRem);
    AttributeValue value;
    value.kind = AttributeValue::kMeasure;
    value.number = Thousandths(number);
    value.unit = unit;
    AttributesOf(target).values[property] = value;
  });
}

// An object without attributes and a property that is not set both give the null object, as does a
// null `object`, which is not refused here as it is in the setters.
CosObj RavloHintsGetAttr(FTPStylingObj object, KSAtom property) {
  return Guard([&]() -> CosObj {
    if (!object || !object->attributes || !object->owner) return CosNewNull();
    const auto found = object->attributes->values.find(property);
    if (found == object->attributes->values.end()) return CosNewNull();
    return ValueToCos(found->second, PDDocGetCosDoc(object->owner->doc));
  });
}

void RavloHintsSetFontObject(FTPStylingObj object, int32_t selector, CosObj font) {
  Guard([&] {
    _t_FTPStylingObj& target = Checked(object);
    Require(selector == 0 && CosObjIsIndirect(font));
    TextAttributes& text = TextOf(target);
    text.font = font;
    // TextClass prefers the family to the font object, so the family has to go for the font to
    // count.
    text.atoms[0] = KSAtomNull;
  });
}

void RavloHintsSetTextAttr(FTPStylingObj object, int32_t selector, const char* text) {
  Guard([&] {
    _t_FTPStylingObj& target = Checked(object);
    Require(selector >= 0 && selector < static_cast<int32_t>(kTextAttributes));
    // A null text unsets the entry. For selector 0 that lets a font object set earlier count
    // again, because it stays in `font`.
    TextOf(target).atoms[static_cast<size_t>(selector)] =
        text ? KSAtomFromString(text) : KSAtomNull;
  });
}

const char* RavloHintsGetTextAttr(FTPStylingObj object, int32_t selector) {
  return Guard([&]() -> const char* {
    if (!object || !object->text || selector < 0 ||
        selector >= static_cast<int32_t>(kTextAttributes)) {
      return nullptr;
    }
    const KSAtom atom = object->text->atoms[static_cast<size_t>(selector)];
    return atom == KSAtomNull ? nullptr : KSAtomGetString(atom);
  });
}

// Selector 0 sets the row span and 1 the column span. A value of 0 withdraws a span.
void RavloHintsSetTableAttr(FTPStylingObj object, int32_t selector, int32_t value) {
  Guard([&] {
    _t_FTPStylingObj& target = Checked(object);
    Require(selector == 0 || selector == 1);
    if (!target.table) target.table = std::make_unique<TableAttributes>();
    (selector == 0 ? target.table->row_span : target.table->column_span) = value;
  });
}

void RavloHintsSetListAttr(FTPStylingObj object, int32_t selector, const char* text) {
  Guard([&] {
    _t_FTPStylingObj& target = Checked(object);
    Require(selector == 0);
    target.list_numbering = text ? KSAtomFromString(text) : KSAtomNull;
  });
}

// Several elements may wait under one key, and they are all linked when a note is matched to it.
void RavloHintsAddNoteRef(FTPDoc record, CosObj element, uint16_t number, uint32_t kind) {
  Guard([&] {
    Require(record && CosObjGetType(element) != kCosNull && kind < 3);
    record->pending_notes.emplace(NoteKey(number, kind), element);
  });
}

KSBool RavloHintsMatchNote(FTPDoc record, CosObj note, uint16_t number, uint32_t kind) {
  return Guard([&]() -> KSBool {
    Require(record && CosObjGetType(note) != kCosNull && kind < 3);
    // Equal keys keep the order in which they were added, so the note's links follow the order of
    // the RavloHintsAddNoteRef calls.
    const auto [first, last] = record->pending_notes.equal_range(NoteKey(number, kind));
    if (first == last) return false;
    std::vector<CosObj> citing;
    for (auto it = first; it != last; ++it) citing.push_back(it->second);
    // Comes after the copying loop, as erasing ends the iterators. The key is then free, so a
    // number that starts again later in the document can be matched to another note.
    record->pending_notes.erase(first, last);
    record->matched_notes.emplace_back(note, std::move(citing));
    return true;
  });
}

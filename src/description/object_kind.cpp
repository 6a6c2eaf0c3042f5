/*
 * Assigns a COS object one kind number, judging by its basic type, the key it was found under and
 * its telltale entries. CosObjKind drives this: a known key decides at once, otherwise
 * dictionaries and streams go to DictKind and StreamKind, and other types keep their basic kind.
 * DictKind hands fonts and annotations to CosFontKind and CosAnnotKind, and widgets go on to
 * CosFieldKind, which looks up inherited entries through the Parent chain. KindName turns some of
 * the numbers into text.
 */
#include "description/object_kind.h"

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "zolf/cos_doc.h"

namespace zolf::description {

namespace {

struct NamedKind {
  std::string_view name;
  int32_t kind;
};

// The order is part of the numbering: CosAnnotKindOfName adds the index to kKindFirstAnnot, so
// "Link" is kKindFirstAnnot + 1 and "Widget" kKindFirstAnnot + 19. Change this list only together
// with the kind constants.
constexpr std::string_view kAnnotSubtypes[] = {
    "Text",    "Link",     "FreeText",   "Line",        "Square",         "Circle",
    "Polygon", "PolyLine", "Highlight",  "Underline",   "Squiggly",       "StrikeOut",
    "Stamp",   "Caret",    "Ink",        "Popup",       "FileAttachment", "Sound",
    "Movie",   "Widget",   "Screen",     "PrinterMark", "TrapNet",        "Watermark",
    "3D",      "Redact",   "Projection", "RichMedia"};

// Matched against the key an object was found under, before its contents are looked at.
constexpr NamedKind kByKey[] = {{"-stream-", kKindStreamData},
                                {"Encrypt", kKindEncrypt},
                                {"Contents", kKindContents},
                                {"Resources", kKindResources},
                                {"Annots", kKindAnnots},
                                {"Thumb", kKindThumbnail},
                                {"Metadata", kKindMetadata},
                                {"Collection", kKindCollection},
                                {"Outlines", kKindOutlines},
                                {"OCProperties", kKindOCProperties},
                                {format_names::kFormKey, kKindForm}};

// Matched against a dictionary's Type. Font and Annot are left out because they need a further
// look at Subtype; DictKind handles them after this table.
constexpr NamedKind kByType[] = {{"Catalog", kKindCatalog},
                                 {"Pages", kKindPages},
                                 {"Page", kKindPage},
                                 {"ExtGState", kKindGraphicState},
                                 {"Encrypt", kKindEncrypt},
                                 {"Contents", kKindContents},
                                 {"Resources", kKindResources},
                                 {"Annots", kKindAnnots},
                                 {"Thumb", kKindThumbnail},
                                 {"Metadata", kKindMetadata},
                                 {"Collection", kKindCollection},
                                 {"Outlines", kKindOutlines},
                                 {"OCProperties", kKindOCProperties},
                                 {format_names::kFormKey, kKindForm},
                                 {"StructTreeRoot", kKindStructureRoot}};

constexpr NamedKind kFontSubtypes[] = {{"Type0", kKindType0},
                                       {"Type1", kKindType1},
                                       {"MMType1", kKindMMType1},
                                       {"Type3", kKindType3},
                                       {"TrueType", kKindTrueType},
                                       {"CIDFontType0", kKindCIDFontType0},
                                       {"CIDFontType2", kKindCIDFontType2}};

// Subtypes of an embedded FontFile3 program, which is more exact than the font's own Subtype.
constexpr NamedKind kFontPrograms[] = {
    {"Type1C", kKindType1C}, {"CIDFontType0C", kKindCIDFontType0C}, {"OpenType", kKindOpenType}};

// Exact, case-sensitive match; the first entry wins. A miss is nullopt and not a kind, so that
// each caller picks its own fallback.
template <size_t N>
std::optional<int32_t> Lookup(const NamedKind (&table)[N], std::string_view name) {
  for (const NamedKind& entry : table) {
    if (entry.name == name) return entry.kind;
  }
  return std::nullopt;
}

// Anything but a name gives an empty view, so comparisons with literals simply fail.
std::string_view NameText(CosValue value) {
  const auto name = value.AsCosName();
  return name ? name->Text() : std::string_view();
}

bool IsInteger(CosValue value) { return value.Type() == kCosInteger; }

// A key is present whatever its value, even a reference that leads nowhere.
bool Present(CosDict dict, KSAtom key) { return dict.Get(key).handle() != kCosNullObj; }

// Tests run from the surest sign to the weakest, and their order decides when a dictionary carries
// several signs. `base` is returned when none applies.
int32_t DictKind(CosDict dict, int32_t base) {
  const CosValue type = dict.Get(atoms::Type);
  if (type.IsName()) {
    const std::string_view shape = NameText(type);
    // A Type name that is not recognised does not end the search; the tests below still run.
    if (const auto kind = Lookup(kByType, shape)) return *kind;
    if (shape == "Font") return CosFontKind(dict);
    if (shape == "Annot") return CosAnnotKind(dict);
  }
  // Type is optional in an annotation, so a known Subtype is enough. A widget without a field type
  // comes back as kKindNull and falls through.
  if (const int32_t annot = CosAnnotKind(dict); annot != kKindNull) return annot;
  if (const CosDoc doc = dict.Doc()) {
    // Recognised by identity, being the very object the document names as its information
    // dictionary, and not by its entries.
    if (CosObjEqual(dict, CosDocGetInfoDict(doc))) return kKindDocInfo;
  }
  if (IsInteger(dict.Get(atoms::ShadingType))) return kKindShading;
  int32_t kind = base;
  // Actions and structure elements both have S; K tells them apart. S with K is a structure
  // element, S alone an action. Fields and Linearized below override either result.
  if (Present(dict, atoms::S)) kind = Present(dict, atoms::K) ? kKindStructureElement : kKindAction;
  if (Present(dict, atoms::Fields)) return kKindForm;
  if (Present(dict, atoms::Linearized)) return kKindLinearization;
  // A Subtype name that nothing above accounted for gives kKindNull, even where S had suggested a
  // kind.
  if (dict.Get(atoms::Subtype).IsName()) return kKindNull;
  return kind;
}

int32_t StreamKind(CosStream stream, int32_t base) {
  const CosValue type = stream.Get(atoms::Type);
  if (!type.IsName()) {
    int32_t kind = base;
    if (IsInteger(stream.Get(atoms::ShadingType))) kind = kKindShading;
    // Comes second so that PatternType wins when both entries are integers.
    if (IsInteger(stream.Get(atoms::PatternType))) kind = kKindPattern;
    return kind;
  }
  const std::string_view shape = NameText(type);
  if (shape == "XObject") {
    const std::string_view subtype = NameText(stream.Get(atoms::Subtype));
    if (subtype == "Image") return kKindImage;
    if (subtype == "Form") return kKindFormXObject;
    return base;
  }
  // Types other than XObject and Pattern keep the basic stream kind, including those listed in
  // kByType, which serves dictionaries only.
  return shape == "Pattern" ? kKindPattern : base;
}

}  // namespace

int32_t CosObjKind(CosObj obj, std::string_view key) {
  const CosValue value(obj);
  int32_t base;
  const CosType type = value.Type();
  switch (type) {
    case kCosBoolean:
      base = kKindBoolean;
      break;
    case kCosInteger:
      base = kKindInteger;
      break;
    case kCosReal:
      base = kKindFixed;
      break;
    case kCosName:
      base = kKindName;
      break;
    case kCosString:
      base = kKindString;
      break;
    case kCosDict:
      base = kKindDict;
      break;
    case kCosArray:
      base = kKindArray;
      break;
    case kCosStream:
      base = kKindStream;
      break;
    default:
      base = kKindNull;
      break;
  }
  // Added to the basic kind only. An indirect array without a known key is kKindArray +
  // kKindIndirect, but under "Annots" it is plain kKindAnnots, so a recognised kind does not tell
  // whether the object was indirect.
  if (value.IsIndirect()) base += kKindIndirect;
  if (!key.empty()) {
    if (const auto kind = Lookup(kByKey, key)) return *kind;
  }
  if (type == kCosDict) return DictKind(CosDict(obj), base);
  if (type == kCosStream) return StreamKind(CosStream(obj), base);
  return base;
}

const char* KindName(int32_t kind) {
  switch (kind) {
    case kKindUnknown:
      return "Unknown";
    case kKindCatalog:
      return "Catalog";
    case kKindDocInfo:
      return "DocInfo";
    case kKindEncrypt:
      return "Encrypt";
    case kKindPages:
      return "Pages";
    case kKindPage:
      return "Page";
    case kKindColorSpace:
      return "Colorspace";
    case kKindGraphicState:
      return "GraphicState";
    case kKindPattern:
      return "Pattern";
    case kKindShading:
      return "Shading";
    case kKindImage:
      return "Image";
    case kKindFormXObject:
      return "Form_XObject";
    case kKindContents:
      return "Contents";
    case kKindResources:
      return "Resources";
    case kKindOutlines:
      return "Outlines";
    case kKindOCProperties:
      return "OCProperties";
    case kKindMetadata:
      return "Metadata";
    case kKindCollection:
      return "Collection";
    case kKindForm:
      return format_names::kFormKey;
    case kKindAnnots:
      return "Annots";
    case kKindLinearization:
      return "Linearization";
    case kKindAction:
      return "Action";
    case kKindStructureRoot:
      return "StructureRoot";
    case kKindStructureElement:
      return "StructureElement";
    default:
      // All font kinds share one name. The range test needs the constants from kKindType0 to
      // kKindOpenType to stay together with no other kind between them. Kinds without a name, such
      // as kKindInteger, give an empty string, not null.
      return kind == kKindFont || (kind >= kKindType0 && kind <= kKindOpenType) ? "Font" : "";
  }
}

int32_t CosAnnotKindOfName(CosObj name) {
  const std::string_view subtype = NameText(CosValue(name));
  for (size_t i = 0; i < std::size(kAnnotSubtypes); ++i) {
    if (kAnnotSubtypes[i] == subtype) return kKindFirstAnnot + static_cast<int32_t>(i);
  }
  return kKindNull;
}

// A widget is reported as the kind of its field, so kKindWidget itself is not returned; without a
// usable field type the result is kKindNull.
int32_t CosAnnotKind(CosObj dict) {
  const CosValue subtype = CosDict(dict).Get(atoms::Subtype);
  if (!subtype.IsName()) return kKindNull;
  const int32_t kind = CosAnnotKindOfName(subtype);
  return kind == kKindWidget ? CosFieldKind(dict) : kind;
}

int32_t CosFieldKind(CosObj obj) {
  if (CosValue(obj).Type() != kCosDict) return kKindNull;
  const CCosDict dict(obj);
  // Flags and type may stand on a parent field, as with the separate buttons of one radio group.
  // Flags that are missing or not an integer count as 0.
  const CCosObj flags_value = CosDictGetInherited(dict, CKSAtom(atoms::Ff));
  const int64_t flags = IsInteger(flags_value.GetCosObj()) ? flags_value.GetInt64() : 0;
  const CCosObj type = CosDictGetInherited(dict, CKSAtom(atoms::FT));
  if (!CosValue(type.GetCosObj()).IsName()) return kKindNull;
  const std::string_view shape = NameText(type.GetCosObj());
  if (shape == "Btn") {
    // The push button bit is tested first and wins over the radio bit. 0x2008000 gives
    // kKindRadiosInUnison, while 0x2000000 without 0x8000 is still a check box.
    if (flags & 0x10000) return kKindPushButton;
    if (flags & 0x8000) return flags & 0x2000000 ? kKindRadiosInUnison : kKindRadioButton;
    return kKindCheckBox;
  }
  if (shape == "Tx") return kKindTextField;
  if (shape == "Ch") return flags & 0x20000 ? kKindComboBox : kKindListBox;
  if (shape == "Sig") return kKindSignature;
  return kKindNull;
}

int32_t CosFontKind(CosObj obj) {
  const CosDict font(obj);
  if (font.Type() != kCosDict) return kKindNull;
  const CosValue subtype = font.Get(atoms::Subtype);
  if (!subtype.IsName()) return kKindFont;
  // An unknown Subtype falls back to the general font kind, but the embedded program below can
  // still refine it. A missing Subtype returns before that.
  int32_t kind = Lookup(kFontSubtypes, NameText(subtype)).value_or(kKindFont);
  const CosValue descriptor = font.Get(atoms::FontDescriptor);
  if (descriptor.Type() == kCosDict) {
    const CosValue program = CosDict(descriptor).Get(atoms::FontFile3);
    if (program.IsStream()) {
      const CosValue shape = CosDict(program).Get(atoms::Subtype);
      // Raises when an embedded program has no Subtype name, so callers of CosFontKind, and of
      // CosObjKind through it, must be ready for an error.
      Require(shape.IsName(), kErrExpectedName);
      // A Type1 font with a Type1C program becomes kKindType1C; an unlisted program leaves the
      // kind as it was.
      kind = Lookup(kFontPrograms, NameText(shape)).value_or(kind);
    }
  }
  return kind;
}

// The nearest value wins: the dictionary itself, then each Parent in turn. A null value counts as
// missing. If the chain ends without a value, the result is a null object.
CCosObj CosDictGetInherited(const CCosDict& dict, const CKSAtom& key) {
  CosDict current(dict.GetCosObj());
  CCosObj result = dict.GetByAtom(key);
  CosObjSet visited;
  while (result.IsNull()) {
    // Inserting a handle a second time means that the Parent links form a loop; raising here keeps
    // the walk from running forever.
    Require(visited.insert(current.handle()).second, kErrTooComplex);
    const CosValue parent = current.Get(atoms::Parent);
    if (parent.IsNull()) return CCosObj();
    current = CosDict(parent);
    result = CCosDict(parent).GetByAtom(key);
  }
  return result;
}

}  // namespace zolf::description

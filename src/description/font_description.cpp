/*
 * Reads a PDF font once into plain fields and writes them out as a dictionary. The constructors
 * turn a dictionary into a font of the font model and call Load, which fills the fields and has
 * ParseName derive family, weight and style from the name. For a Type 0 font the name, type and
 * CID system come from its descendant, while embedding, encoding and ToUnicode are asked of the
 * font itself. Describe works from the fields, except for the metrics, which are read when it
 * runs.
 */
#include "description/font_description.h"

#include <vector>

#include "content/fonts/element_font.h"
#include "content/fonts/element_font_properties.h"
#include "cos/objects/views.h"
#include "description/cos_values.h"
#include "fonts/font.h"
#include "fonts/font_name_parser.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/content_fonts.h"
#include "zolf/content_objects.h"

namespace zolf::description {

namespace {

// The whole name, however long: the font model gives its full length.
std::string NameOf(PDFont font) {
  char first[128];
  const int32_t length = PDFontGetName(font, first, sizeof first);
  // A length of 127 still fits with its terminator; 128 does not and takes the second call with a
  // buffer of 129. A negative length gives an empty name.
  if (length < static_cast<int32_t>(sizeof first)) return std::string(first, std::max(length, 0));
  std::vector<char> whole(static_cast<size_t>(length) + 1);
  PDFontGetName(font, whole.data(), static_cast<int32_t>(whole.size()));
  return std::string(whole.data(), static_cast<size_t>(length));
}

}  // namespace

CPDFFont::CPDFFont(CosObj font_dict) {
  // Without a dictionary Load does not run: font_ stays null and the fields keep their initial
  // values, such as weight 400.
  if (CosValue(font_dict).Type() != kCosDict) return;
  font_ = PDFontFromCosObj(font_dict);
  Load();
}

CosObj CPDFFont::DictOf(PDEFont font) {
  const CosObj original = font ? font->stands_for : kCosNullObj;
  // stands_for counts only when it holds a dictionary; otherwise the font's own is used.
  return CosValue(original).IsDict() ? original : PDEFontGetCosObj(font);
}

CPDFFont::CPDFFont(PDEFont font) {
  const CosObj dict = DictOf(font);
  if (CosValue(dict).Type() != kCosDict) return;
  font_ = PDFontFromCosObj(dict);
  Load();
}

std::string CPDFFont::GetOSFontFamily() const {
  if (!font_) return {};
  std::string family;
  // Any failure is heard by the raise observer and gives no family.
  Try([&] {
    const CosObj dict = font_->dict;
    const PDEFont element = PDEFontCreateFromCosObj(&dict);
    const ScopeExit release([&] { PDERelease(reinterpret_cast<PDEObject>(element)); });
    const OSFontProperties properties = PDEFontGetOSFontProperties(element);
    if (properties.family != KSAtomNull) family = AtomName(properties.family);
  });
  return family;
}

void CPDFFont::Load() {
  // Only a Type 0 font with a known CID system sets these two, so a second Load would otherwise
  // keep old values.
  cid_system_info_.clear();
  cid_supplement_ = 0;
  font_type_ = PDFontGetSubtype(font_);
  if (font_type_ == atoms::Type0) {
    const PDFont descendant = PDFontGetDescendant(font_, 0);
    // The descendant's subtype, such as CIDFontType2, replaces Type0 in the field that FontType
    // answers.
    font_type_ = PDFontGetSubtype(descendant);
    name_ = NameOf(descendant);
    const KSAtom system = PDFontGetCIDSystemInfo(descendant);
    if (system != KSAtomNull) {
      cid_system_info_ = AtomName(system);
      cid_supplement_ = PDFontGetCIDSystemSupplement(descendant);
    }
  } else {
    name_ = NameOf(font_);
  }
  // Parsing needs name_, and the subset test below needs name_ and font_type_, so both must be set
  // before.
  ParseName();
  // A Type 3 font has its glyphs as content streams in the font dictionary, so it counts as
  // embedded without a font file.
  embedded_ = PDFontIsEmbedded(font_) || font_type_ == atoms::Type3;
  subset_ = IsSubset();
  const char* encoding = PDFontGetEncodingName(font_);
  // A null name is shown as "Custom"; a std::string cannot be made from null.
  encoding_ = encoding ? encoding : "Custom";
  has_to_unicode_ = HasToUnicode(font_);
}

bool CPDFFont::IsSubset() const {
  size_t capitals = 0;
  while (capitals < name_.size() && name_[capitals] >= 'A' && name_[capitals] <= 'Z') ++capitals;
  // The number of capitals is not checked: "ABCDEF+Arial" and "AB+Arial" both count, "+Arial" and
  // "Abc+Arial" do not.
  if (capitals > 0 && capitals < name_.size() && name_[capitals] == '+') return true;
  return font_type_ == atoms::Type3;
}

void CPDFFont::ParseName() {
  const ParsedFontName parsed = ParseFontName(name_);
  family_name_ = parsed.family;
  alt_family_name_ = parsed.base_name;
  weight_ = parsed.weight;
  // The first match wins: a name marked both symbol and serif is "Symbol". Without any of the
  // three marks it is "Sans-Serif", with the same code 3 that the field starts with.
  if (parsed.style & kNameSymbol) {
    generic_family_ = "Symbol";
    generic_family_code_ = 0;
  } else if (parsed.style & kNameScript) {
    generic_family_ = "Cursive";
    generic_family_code_ = 1;
  } else if (parsed.style & kNameSerif) {
    generic_family_ = "Serif";
    generic_family_code_ = 2;
  } else {
    generic_family_ = "Sans-Serif";
    generic_family_code_ = 3;
  }
  monospaced_ = parsed.style & kNameMonospace;
  italic_ = parsed.style & kNameAnySlant;
  small_caps_ = parsed.style & kNameSmallCaps;
}

static PDFontMetricsRec PDFontMetricsOrZero(PDFont font) {
  PDFontMetricsRec metrics{};
  // A font without a descriptor that is no standard font (a Type 3 one) has no metrics: it is
  // described with zeros rather than not at all.
  Try([&] { PDFontGetMetrics(font, &metrics, sizeof metrics); });
  return metrics;
}

PDFontMetricsRec CPDFFont::GetMetrics() const { return PDFontMetricsOrZero(font_); }

CCosObj& CPDFFont::Describe(CCosObj& out) const {
  const CosObj dict = CosNewDict(CosObjGetDoc(PDFontGetCosObj(font_)), false, 10);
  CosDictPutString(dict, "name", name_);
  CosDictPutString(dict, "family_name", family_name_);
  CosDictPutString(dict, "alt_family_name", alt_family_name_);
  CosDictPutString(dict, "font_type", AtomName(font_type_));
  CosDictPutBoolean(dict, "embedded", embedded_);
  CosDictPutBoolean(dict, "subset", subset_);
  CosDictPutString(dict, "encoding", encoding_);
  CosDictPutBoolean(dict, "has_ToUnicode", has_to_unicode_);
  CosDictPutBoolean(dict, "monospaced", monospaced_);
  CosDictPutBoolean(dict, "italic", italic_);
  CosDictPutInteger(dict, "weight", weight_);
  // The two CID keys appear together or not at all.
  if (!cid_system_info_.empty()) {
    CosDictPutString(dict, "CID_system_info", cid_system_info_);
    CosDictPutInteger(dict, "CID_supplement", cid_supplement_);
  }
  const CosObj metrics = CosNewDict(CosObjGetDoc(dict), false, 10);
  DescribeMetrics(GetMetrics(), CCosDict(metrics));
  CosDict(dict).Put("metrics", metrics);
  out = CCosObj(dict);
  return out;
}

void CPDFFont::DescribeMetrics(const PDFontMetricsRec& metrics, const CCosDict& target) {
  const CosObj dict = target.GetCosObj();
  CosDict(dict).Put("BBox", CosNewRectArray(CosObjGetDoc(dict), false, metrics.fontBBox));
  // The keys follow the names of the record's fields, but baselineOffset is written as
  // baselineAdj.
  const std::pair<const char*, int16_t> values[] = {{"missingWidth", metrics.missingWidth},
                                                    {"stemV", metrics.stemV},
                                                    {"stemH", metrics.stemH},
                                                    {"capHeight", metrics.capHeight},
                                                    {"xHeight", metrics.xHeight},
                                                    {"ascent", metrics.ascent},
                                                    {"descent", metrics.descent},
                                                    {"leading", metrics.leading},
                                                    {"maxWidth", metrics.maxWidth},
                                                    {"avgWidth", metrics.avgWidth},
                                                    {"italicAngle", metrics.italicAngle},
                                                    {"baselineAdj", metrics.baselineOffset}};
  for (const auto& [key, value] : values) CosDictPutInteger(dict, key, value);
}

bool CPDFFont::HasToUnicode(PDFont font) {
  const CosValue dict(PDFontGetCosObj(font));
  // Any entry of a valid type counts; the map itself is not read.
  if (!CosObjIsValidType(dict)) return false;
  return CosObjIsValidType(CosDict(dict).Get(atoms::ToUnicode));
}

}  // namespace zolf::description

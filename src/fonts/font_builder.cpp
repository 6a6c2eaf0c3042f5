// Makes the record of a font dictionary.
#include <string>

#include "fonts/encoding_record.h"
#include "fonts/font.h"
#include "fonts/font_table.h"
#include "fonts/merging/font_match.h"
#include "fonts/metrics.h"
#include "fonts/problems.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

// A longer name fails the font with kErrBadFont.
constexpr size_t kLongestName = 133;
// Tested before the closing underscore is added, so an instance name that gets one ends up with at
// most 127 characters.
constexpr size_t kLongestInstanceName = 126;
// Unlike a font name, a longer collection name is cut to this length and raises nothing.
constexpr size_t kLongestCollectionName = 127;
constexpr KSFixedRect kDefaultBBox = {0, 3 * kKSFixedHalf, kKSFixedOne, -kKSFixedHalf};
constexpr KSFixedRect kUnknownType3BBox = {kKSFixedMax - 1, 0, 0, 0};

struct UnnamedType3Fonts {
  static constexpr Layer kLayer = Layer::kFonts;

  uint32_t count = 0;
};

String ReadBaseName(const _t_PDFont& font) {
  // The names run T3Font_0, T3Font_1 and so on. The counter moves at each call, so PDFontReload
  // gives such a font a new name.
  if (font.IsType3() && !font.dict.Has(atoms::Name)) {
    return String("T3Font_").append(std::to_string(ThreadSlot<UnnamedType3Fonts>().count++));
  }
  const auto name = NameOrStringText(font.dict.Get(font.IsType3() ? atoms::Name : atoms::BaseFont));
  Require(name && name->size() <= kLongestName, kErrBadFont);
  return String(*name);
}

// Needs `subtype` to be set already. An instance name "Foo_300_600" becomes "Foo_300_600_", while
// "Foo_300_600_" stays as it is.
void SetBaseName(_t_PDFont& font, String name) {
  // The name of an instance ends in an underscore after its last design value.
  if (font.subtype == atoms::MMType1 && !name.empty() && name.back() >= '0' && name.back() <= '9') {
    Require(name.size() <= kLongestInstanceName, kErrBadFont);
    name += '_';
  }
  font.name = std::move(name);
}

KSAtom ComputeCollection(const _t_PDFont& font) {
  // A Type 0 font with one descendant is judged by that descendant, which must therefore be built
  // first. With several descendants the font itself is examined, and as it is no CIDFont the
  // result is Unknown.
  const _t_PDFont& examined = font.descendants.size() == 1 ? *font.descendants[0] : font;
  if (!examined.IsCIDFont()) return atoms::Unknown;
  const CosDict info = examined.dict.FindDict(atoms::CIDSystemInfo);
  const auto registry = NameOrStringText(info.Get(atoms::Registry));
  const auto ordering = NameOrStringText(info.Get(atoms::Ordering));
  // Both parts are needed: "Adobe" and "Japan1" give "Adobe-Japan1". When either is absent the
  // problem is reported, but the font is still built.
  if (!registry || !ordering) {
    PDFontReportProblem(font.doc, kErrBadFont, font.name);
    return atoms::Unknown;
  }
  const String name = String(*registry).append("-").append(*ordering);
  return Intern(name.substr(0, kLongestCollectionName));
}

PDCharSet ComputeCharSet(const _t_PDFont& font) {
  if (!font.IsSimple()) return kPDUnknownCharSet;
  // The expert encoding decides before the descriptor is looked at, so `encoding_index` must be
  // set before this runs.
  if (font.encoding_index == kPDMacExpertEncoding) return kPDExpertCharSet;
  bool latin = false;
  if (const CosDict descriptor = font.dict.FindDict(atoms::FontDescriptor)) {
    const int32_t flags = descriptor.FindInt(atoms::Flags).value_or(0);
    // The nonsymbolic bit wins when both bits are set. With neither set the font counts as not
    // Latin and the flags are reported.
    latin = flags & kPDFontNonsymbolic;
    if (!latin && !(flags & kPDFontSymbolic))
      PDFontReportProblem(font.doc, kErrBadFontFlags, font.name);
  } else {
    const auto standard = FindStandardFont(font.name);
    // Without a descriptor a name that is not a standard font's is taken as Latin, unless the font
    // draws its glyphs from CharProcs.
    latin = (!standard || IsLatinStandardFont(*standard)) && !font.dict.Has(atoms::CharProcs);
  }
  return latin ? kPDStandardRomanCharSet : kPDUnknownCharSet;
}

uint8_t ComputeStyle(_t_PDFont& font) {
  // The search starts at the second character and minds case: "Arial-Bold" is bold, but "BoldFace"
  // is not.
  const auto mentions = [&](const char* word) { return font.name.find(word, 1) != String::npos; };
  const int32_t flags =
      PDFontGetLeaf(&font)->dict.FindDict(atoms::FontDescriptor).FindInt(atoms::Flags).value_or(0);
  const bool bold = mentions("Bold") || (flags & kPDFontForceBold);
  const bool italic = mentions("Italic") || mentions("Oblique") || (flags & kPDFontItalic);
  return (bold ? kStyleBold : 0) | (italic ? kStyleItalic : 0);
}

void ChooseEncoding(_t_PDFont& font) {
  const CosValue encoding = font.dict.Get(atoms::Encoding);
  // Only a composite (Type 0) font can be written vertically, as the standard has it: a simple font
  // named with a vertical CMap is drawn across, as every other reader draws it.
  font.writing_mode = font.IsType0() ? PDFontComputeWMode(encoding) : 0;
  // ComputeCharSet compares this index with the expert encoding, so it has to be stored first.
  font.encoding_index = BuiltInEncodingIndex(encoding);
  font.char_set = ComputeCharSet(font);
  PDFontComputeEncodingIndex(&font);
}

// Without a program of its own a font cannot draw control codes, which some producers leave in
// their strings.
uint32_t ComputeUnnamedCodes(_t_PDFont& font) {
  constexpr uint32_t kLineEndsAndSpace =
      kFontReturnUnnamed | kFontLineFeedUnnamed | kFontSpaceUnnamed;
  if (font.IsType3() || PDFontCheckEmbedded(&font)) return 0;
  const bool latin = font.char_set == kPDStandardRomanCharSet;
  // A predefined encoding needs no look at its glyph names: the flags are 0x7, or 0x67 for a Latin
  // font.
  if (font.encoding_index != kPDBuiltInEncoding && font.encoding_index < kPDFirstDocumentEncoding) {
    return kLineEndsAndSpace | (latin ? kFontTabUnnamed | kFontNulUnnamed : 0);
  }
  if (!latin) return 0;
  const GlyphNames& names = PDFontAcquireEncodingRec(&font)->names;
  const auto if_unnamed = [&](uint8_t code, uint32_t flag) { return names[code] ? 0 : flag; };
  const uint32_t line_ends =
      if_unnamed('\r', kFontReturnUnnamed) | if_unnamed('\n', kFontLineFeedUnnamed);
  // Tab and NUL are flagged only when the space is unnamed too. If just the line ends are unnamed
  // the result is 0x3; if all five codes are, it is 0x67.
  if (names[' ']) return line_ends;
  return line_ends | kFontSpaceUnnamed | if_unnamed('\t', kFontTabUnnamed) |
         if_unnamed('\0', kFontNulUnnamed);
}

void SetBBox(_t_PDFont& font) {
  // The defaults below are stored only when no box can be computed; for a Type 3 font that goes
  // unreported.
  if (PDFontComputeBBox(&font)) return;
  font.bbox = font.IsType3() ? kUnknownType3BBox : kDefaultBBox;
  if (!font.IsType3() && !font.name.empty()) PDFontReportProblem(&font, kErrBadFontBBox);
}

// Serves one call of PDFontCreateFromCosObj. Descendants come back through FindOrBuild on the same
// object, so they share the default name and the depth count.
class FontBuilder {
 public:
  FontBuilder(PDDoc doc, std::string_view default_name) : doc_(doc), default_name_(default_name) {}

  uint32_t FindOrBuild(CosDict dict) {
    if (dict.IsNull()) return FindOrBuildFromName();
    // Looking the dictionary up first keeps one record, and so one index, for each dictionary.
    const int32_t known = PDDocFindFontIndex(doc_, dict);
    if (known >= 0) return static_cast<uint32_t>(known);

    auto font = std::make_unique<_t_PDFont>(doc_, dict);
    const auto subtype = dict.FindName(atoms::Subtype);
    Require(subtype.has_value(), kErrBadFont);
    font->subtype = *subtype;
    SetBaseName(*font, ReadBaseName(*font));
    // The order of these steps matters. IsType0 looks at the descendants, so ChooseEncoding needs
    // them, as do ComputeCollection and ComputeStyle; ComputeUnnamedCodes reads the encoding and
    // character set chosen before it.
    if (font->subtype == atoms::Type0) BuildDescendants(*font);
    font->collection = ComputeCollection(*font);
    if (!font->IsCIDFont()) ChooseEncoding(*font);
    font->style = ComputeStyle(*font);
    SetBBox(*font);
    font->Set(ComputeUnnamedCodes(*font));
    PDMFMatchFontWidths(doc_, dict);
    // The record enters the table only when complete. If an earlier step raises, this font has no
    // entry, though descendants already built keep theirs.
    return PDDocAddFontRecord(doc_, std::move(font));
  }

 private:
  uint32_t FindOrBuildFromName() {
    auto font = std::make_unique<_t_PDFont>(doc_, CosDict());
    // One leading underscore is dropped before the name is judged: "_Helvetica" is a Type1 font
    // called "Helvetica", while an underscore further on, as in "Foo_300", makes an MMType1 font.
    const std::string_view name = default_name_.substr(default_name_.starts_with('_') ? 1 : 0);
    font->subtype = name.find('_') == name.npos ? atoms::Type1 : atoms::MMType1;
    SetBaseName(*font, String(name));
    for (const auto& known : font->resources.fonts) {
      // Only records without a dictionary are compared, so a document's own font of the same name
      // is not returned here. The comparison comes after SetBaseName because the stored names have
      // their closing underscore.
      if (known->dict.IsNull() && known->name == font->name) return known->index;
    }
    font->Set(kFontReturnUnnamed | kFontLineFeedUnnamed | kFontFromName);
    SetBBox(*font);
    return PDDocAddFontRecord(doc_, std::move(font));
  }

  void BuildDescendants(_t_PDFont& font) {
    const CosArray kids = font.dict.FindArray(atoms::DescendantFonts);
    Require(kids.size() <= INT16_MAX, kErrNumberOutOfRange);
    Require(!kids.empty() && kids.size() <= limits::kFontDescendants, kErrBadFont);
    // This also ends a loop of descendants.
    Require(++depth_ <= limits::kFontDescendantDepth, kErrBadFont);
    for (CosValue kid : kids) {
      // An entry that yields a null dictionary becomes the font of the default name.
      font.descendants.push_back(PDDocGetFontByIndex(doc_, FindOrBuild(kid)));
    }
    --depth_;
  }

  PDDoc doc_;
  std::string_view default_name_;
  // Levels of descendants now being built. A font in a loop is not yet in the table when it is met
  // again, so the lookup cannot stop it and this count has to.
  int depth_ = 0;
};

}  // namespace

uint16_t PDFontComputeWMode(CosValue encoding) {
  // "Identity-V" gives 1 and "Identity-H" gives 0.
  if (const auto name = encoding.AsCosName()) return name->Text().ends_with('V');
  return encoding.AsStream().FindInt(atoms::WMode).value_or(0) != 0;
}

uint32_t PDFontCreateFromCosObj(PDDoc doc, CosObj font_dict, std::string_view default_name) {
  return FontBuilder(doc, default_name).FindOrBuild(font_dict);
}

void PDFontReload(PDFont font) {
  PDFontValidate(font);
  const auto reload = [](_t_PDFont& record) {
    PDFontFreeMemory(&record);
    // A font made from a name has nothing to read again, so it only loses what was made on first
    // use.
    if (!record.dict) return;
    SetBaseName(record, ReadBaseName(record));
    if (!record.IsCIDFont()) PDFontComputeEncodingIndex(&record);
  };
  reload(*font);
  const CosArray kids = font->dict.FindArray(atoms::DescendantFonts);
  for (size_t i = 0; i < font->descendants.size(); ++i) {
    const CosDict kid = kids[i].AsDict();
    // A changed array may point at another dictionary, whose record is then found or built. An
    // entry that is not a dictionary, or is itself a Type 0 font, leaves the old descendant in
    // place.
    if (kid && !kid.HasName(atoms::Subtype, atoms::Type0)) {
      font->descendants[i] = PDDocGetFontByIndex(font->doc, PDFontCreateFromCosObj(font->doc, kid));
    }
    reload(*font->descendants[i]);
  }
}

}  // namespace zolf

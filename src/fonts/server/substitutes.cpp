/*
 * Makes up fonts for PDF fonts that have no font of their own to draw with. A simple Roman font
 * gets a faux font shaped by its metrics, style and widths. A Type 0 font gets a composite: an
 * installed CJK base font is found, a Latin font is made for the one-byte text where needed, and
 * both are joined from a component list. Separately, a multiple-master instance can be made from a
 * name that spells out its design. Failure is told by an empty choice or a null font, so callers
 * must check for one.
 */
#include "fonts/server/substitutes.h"

#include <cmath>

#include "cmap/collections.h"
#include "cmap/named_cmaps.h"
#include "fonts/encoding_record.h"
#include "fonts/font_name_parser.h"
#include "fonts/metrics.h"
#include "fonts/problems.h"
#include "fonts/server/cjk_components.h"
#include "fonts/server/font_encodings.h"
#include "fonts/server/font_names.h"
#include "fonts/server/matching.h"
#include "fonts/server/server.h"
#include "glyphs/composite_font.h"
#include "glyphs/faux_font.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

constexpr int kLightestBoldWeight = 600;
// Of the bounding box, how high above its bottom the glyphs of a TrueType base font sit.
constexpr float kTrueTypeShiftOfHeight = 0.88f;
// Where an instance name must have its first underscore.
constexpr size_t kInstanceNameUnderscoreBytes = 300;
// The limit itself counts as bold: a stem of 135 is bold, one of 134 is not, unless the style or
// the weight says so.
constexpr int kThinnestBoldStem = 135;

// With its digits and underscores the name would pass for a multiple-master instance.
String FauxFontName(std::string_view pdf_name) {
  String name(pdf_name.substr(0, limits::kRegisteredFontNameBytes - 1));
  // "MinionMM_367_400" becomes "MinionMM.DGH.EAA": underscores turn into periods and the digits 0
  // to 9 into A to J. A name without an underscore keeps its digits.
  if (name.find('_') != String::npos) {
    for (char& c : name) {
      if (c == '_') c = '.';
      if (c >= '0' && c <= '9') c = static_cast<char>(c - '0' + 'A');
    }
  }
  std::erase(name, ' ');
  return EscapeFontName(name, limits::kRegisteredFontNameBytes);
}

// A glyph has one width, the one of the first code that names it with a width; a code keeps its
// own width only when no code gives its glyph one.
void FitWidthsToGlyphNames(PDFont font, const GXEncoding& encoding, std::array<float, 256>& out) {
  const Ref<FontWidths> widths = PDFontGetFontWidths(font);
  const Ref<PDEncodingRec> record = PDFontAcquireEncodingRec(font);
  Map<std::string_view, float> by_name;
  // The counter is wider than a byte because it has to reach 256 to end the loop; a uint8_t would
  // wrap to 0 after 255.
  for (uint16_t code = 0; code < out.size(); ++code) {
    out[code] = widths->table().Width(code);
    const char* name = record->GlyphName(static_cast<uint8_t>(code));
    // The first width filed for a name stays. If codes 32 and 160 are both "space", with widths
    // 250 and 300, both end up with 250. Widths of 0 are not filed, so a later code can still
    // supply one.
    if (name && out[code] != 0) by_name.try_emplace(name, out[code]);
  }
  for (uint16_t code = 0; code < out.size(); ++code) {
    // Looks names up in the encoding of the faux font, while the first pass used the PDF font's
    // own record. The two may give a code different names, and the width has to follow the glyph
    // that is drawn.
    const char* name = encoding.NameOf(static_cast<uint8_t>(code));
    if (!name) continue;
    if (const auto found = by_name.find(name); found != by_name.end()) out[code] = found->second;
  }
}

FontChoice MakeFauxFont(PDFont font) {
  const PDFontMetricsRec metrics = PDFontGetDefaultMetrics(font);
  const ParsedFontName name = ParseFontName(font->name);
  // A weight in the font descriptor takes precedence; the one read from the font's name is used
  // when the descriptor has none.
  const int weight = PDFontGetDescriptor(font).FindInt(atoms::FontWeight).value_or(name.weight);
  FauxFontDescription description;
  description.fixed_pitch = metrics.flags & kPDFontFixedPitch;
  description.serif = metrics.flags & kPDFontSerif;
  // Any one of three signs makes the font bold: its style, its weight or the thickness of its
  // stems.
  description.bold = (font->style & kStyleBold) || weight >= kLightestBoldWeight ||
                     metrics.stemV >= kThinnestBoldStem;
  description.italic = (font->style & kStyleItalic) || (metrics.flags & kPDFontItalic);
  if (font->subtype == atoms::TrueType) description.technology = FontTechnology::kTrueType;
  const Ref<GXEncoding> encoding = GetFontEncoding(font, GlyphOrigin::kOtherFont);
  // Needs the finished encoding, because the widths are matched to the names that it gives the
  // codes.
  FitWidthsToGlyphNames(font, *encoding, description.widths);
  FontChoice choice;
  choice.font =
      NewFauxFont(description, encoding, FauxFontName(font->name), *GXFntSvrAcquireContext());
  choice.flags = kBindSynthesized;
  return choice;
}

// A TrueType font that lacks this character, 0xADC5 in Big5, is no font for traditional Chinese.
constexpr char32_t kTraditionalChineseProbe = U'\u5029';

Ref<GXFontDict> FindComponent(std::string_view name, int32_t script, bool must_embed) {
  // A CID-keyed font is preferred. One that is missing, has no face or may not be embedded when it
  // must be does not end the search: a TrueType font of the same name is tried next.
  for (FontTechnology kind : {FontTechnology::kCIDKeyed, FontTechnology::kTrueType}) {
    Ref<GXFontDict> found = GXFntSvrFindFontByName(name, kind);
    const Face* face = found ? found->face() : nullptr;
    if (!face) continue;
    if (kind == FontTechnology::kTrueType && script == kWritingScriptTraditionalChinese &&
        face->GlyphOfCode(CharMap::kUnicode, kTraditionalChineseProbe) == kNotdefGlyph) {
      continue;
    }
    if (!must_embed || face->info().embeddable) return found;
  }
  return nullptr;
}

// The installed font of the CIDFont's name, or else the one nearest to its classification.
// `by_name` tells whether the font bears the CIDFont's own name, with or without its style.
Ref<GXFontDict> FindCJKBaseFont(PDFont leaf, const CharacterCollection& collection, bool must_embed,
                                bool& by_name) {
  const String name = CleanFontName(leaf->name);
  // The first two places are reserved for the CIDFont's own name, with and without its style
  // suffix; the test for `by_name` below relies on this order.
  Vector<String> candidates = {name, String(SplitStyleSuffix(name).base)};
  const CJKFontClass font_class = CJKClassOf(PDFontGetDefaultMetrics(leaf));
  if (collection.script == kWritingScriptJapanese) {
    const bool proportional = font_class.proportion != CJKFontClass::kMonospaced;
    // For a proportional font named "X" this adds "X-83pv-RKSJ-H", "X-90pv-RKSJ-H" and
    // "X-90msp-RKSJ-H"; for a monospaced one the last is "X-90ms-RKSJ-H".
    for (const char* cmap : {"-83pv", "-90pv", proportional ? "-90msp" : "-90ms"}) {
      candidates.push_back(name + cmap + "-RKSJ-H");
    }
  }
  // The choice by classification comes last, so a font found by name wins. An empty name does no
  // harm here, as the lookup by name gives null for it.
  candidates.push_back(GXFntSvrChooseInstalledCJKFont(
                           *GXFntSvrAcquireContext(), font_class,
                           must_embed ? uint32_t{kCJKChoiceEmbeddable} : 0, collection.Name())
                           .name);
  // Iterates by reference, since the address of a candidate tells its place in the list. Only the
  // first two places set `by_name`; the Japanese variants and the classified choice leave it
  // false.
  for (const String& candidate : candidates) {
    if (auto found = FindComponent(candidate, collection.script, must_embed)) {
      // The name without its style suffix is still the CIDFont's name.
      by_name = &candidate < &candidates.front() + 2;
      return found;
    }
  }
  return nullptr;
}

// The byte-encoded CMaps, whose one-byte codes the CJK font draws itself.
constexpr std::string_view kByteEncodedCMaps[] = {
    "GB-EUC-H",    "GB-EUC-V",    "ETen-B5-H",  "ETen-B5-V",  "CNS-EUC-H",   "CNS-EUC-V",
    "90ms-RKSJ-H", "90ms-RKSJ-V", "Add-RKSJ-H", "Add-RKSJ-V", "Ext-RKSJ-H",  "Ext-RKSJ-V",
    "RKSJ-H",      "RKSJ-V",      "KSC-EUC-H",  "KSC-EUC-V",  "KSC-Johab-H", "KSC-Johab-V"};

// Eight sums of the name's bytes but spaces, modulo 256, as "#xx" each.
String HashedName(std::string_view name) {
  std::array<uint8_t, 8> sums{};
  size_t i = 0;
  for (const char c : name) {
    // The index moves on only for bytes that are not spaces, so "A B" and "AB" both give "#41#42"
    // followed by six "#00". A ninth byte is added to the first sum again: nine times "A" gives
    // "#82" and then seven "#41".
    if (c != ' ') sums[i++ % sums.size()] += static_cast<uint8_t>(c);
  }
  String hashed;
  for (const uint8_t sum : sums) {
    constexpr char kDigits[] = "0123456789abcdef";
    hashed += '#';
    hashed += kDigits[sum >> 4];
    hashed += kDigits[sum & 0xF];
  }
  return hashed;
}

// The font that draws the one-byte part of the text, with the PDF font's widths, when its CMap
// does not leave that part to the CJK font.
Ref<GXFontDict> MakeLatinFont(PDFont font, PDFont leaf, const CharacterCollection& collection) {
  const std::string_view cmap = AtomName(PDFontGetEncodingAtom(font));
  if (std::count(std::begin(kByteEncodedCMaps), std::end(kByteEncodedCMaps), cmap) != 0) {
    return nullptr;
  }
  Ref<GXEncoding> encoding = GXCJKFauLatinEncoding(collection.script);
  if (!encoding) return nullptr;
  const PDFontMetricsRec metrics = PDFontGetDefaultMetrics(leaf);
  FauxFontDescription description;
  description.fixed_pitch = metrics.flags & kPDFontFixedPitch;
  description.serif = metrics.flags & kPDFontSerif;
  const Ref<FontWidths> widths = PDFontGetFontWidths(font);
  // CIDs 1 to 95 hold the printable ASCII characters in these collections, so CID 1 goes to code
  // 32 and CID 95 to code 126. Other codes keep the description's default width.
  for (uint16_t cid = 1; cid <= 95; ++cid)
    description.widths[cid + 31] = widths->table().Width(cid);
  // The tag made from the PDF font's index keeps apart the Latin fonts of two PDF fonts whose
  // descendants have the same name.
  Ref<GXFontDict> latin =
      NewFauxFont(description, std::move(encoding),
                  SubsetTagOf(font->index) + HashedName(leaf->name), *GXFntSvrAcquireContext());
  if (latin) latin->SetWritingScript(collection.script);
  return latin;
}

FontChoice MakeCompositeFont(PDFont font, bool local_fonts) {
  const PDFont leaf = PDFontGetLeaf(font);
  const CharacterCollection* collection = FindCollection(AtomName(leaf->collection));
  if (!collection) return {};
  // The Type 0 font and its descendant must agree on the collection, because the codes are turned
  // into CIDs of the one and drawn as CIDs of the other.
  if (font->collection != leaf->collection) {
    PDFontReportProblem(font, kErrBadFontEncoding);
    return {};
  }
  GXFontSet& fonts = *GXFntSvrAcquireContext();
  const PDFontMetricsRec metrics = PDFontGetDefaultMetrics(leaf);
  const String substitute =
      GXFntSvrFindCJKSubstituteName(fonts, collection->Name(), !(metrics.flags & kPDFontSerif));
  if (substitute.empty()) {
    PDFontReportNamedProblem(font, kErrMissingSubstituteFont);
    return {};
  }
  bool by_name = false;
  // Without local fonts the base has to allow embedding. When none fits, the choice stays empty
  // and no problem is reported here.
  const Ref<GXFontDict> base = FindCJKBaseFont(leaf, *collection, !local_fonts, by_name);
  if (!base) return {};

  CJKFauxRequest request;
  request.script = collection->script;
  request.vertical = font->writing_mode != 0;
  request.substitute_name = substitute;
  request.technology = base->technology();
  request.cjk_name = base->names().postscript;
  // A base without a face leaves the supplement and the glyph count at their defaults.
  if (const Face* face = base->face()) {
    request.supplement = CJKFontSupplement(face->info(), collection->Name(), leaf->name);
    request.glyph_count = face->info().glyph_count;
  }
  // The glyphs of a TrueType font sit that high above the baseline.
  if (base->technology() == FontTechnology::kTrueType) {
    const KSFloatRect box = base->face() ? base->face()->info().bbox : KSFloatRect{};
    const float shift = by_name ? kTrueTypeShiftOfHeight * (box.top - box.bottom) + box.bottom
                                : -metrics.descent / 1000.0f;
    // Stored as 16.16 fixed point, so a shift of 0.74 becomes 48497.
    request.vertical_shift = static_cast<int32_t>(std::lround(shift * 65536));
  }
  const Ref<GXFontDict> latin = MakeLatinFont(font, leaf, *collection);
  if (latin) {
    request.separate_latin = true;
    request.latin_name = latin->names().postscript;
    // The Latin font is in the thread's shared set only while the components are made.
    fonts.AddFont(latin);
  }
  std::shared_ptr<CJKComponentList> list = GXCJKFauMakeComponents(font, request);
  // Comes before the check of the list, so the Latin font leaves the set on failure as well.
  if (latin) fonts.RemoveFont(*latin);
  if (!list) {
    PDFontReportNamedProblem(font, kErrMissingCMap);
    return {};
  }

  CompositeFontDescription description;
  for (size_t i = 0; i < list->font_names.size(); ++i) {
    const String& name = list->font_names[i];
    Ref<GXFontDict> component = list->fonts[i];
    // Fonts already at hand are tried before the set is searched. The Latin font needs its own
    // test, because it has been taken out of the set by now.
    if (!component && name == base->names().postscript) component = base;
    if (!component && latin && name == latin->names().postscript) component = latin;
    if (!component) component = fonts.FindFontSimple(name);
    // A file that went away since the fonts were listed opens as none.
    if (!component) return {};
    description.components.push_back(std::move(component));
    CompositeComponentLayout layout;
    if (i < list->matrices.size() && list->matrices[i]) layout.matrix = *list->matrices[i];
    // Layouts are either absent or as many as the components: once the list has matrices, a
    // component without one still gets a default layout, which keeps the indexes in step.
    if (!list->matrices.empty()) description.layouts.push_back(layout);
  }
  description.component_map = GXCJKFauFindCompositeCMap(list->cmap_name);
  description.encodings = list->encodings;
  description.collection = collection->Name();
  description.cid_to_unicode = PDCMapNewForOrdering(description.collection, true);
  if (!description.cid_to_unicode) {
    PDFontReportNamedProblem(font, kErrMissingCMap);
    return {};
  }
  description.names.postscript = SubsetTagOf(font->index) + EscapeFontName(leaf->name);
  description.names.full = substitute;
  description.vertical = font->writing_mode != 0;
  // The function holds its own reference to the widths, so they last as long as the composite
  // does. Advances thus follow the PDF font and not the component fonts.
  description.width_of = [widths = PDFontGetFontWidths(font)](uint16_t cid) {
    return widths->table().Width(cid);
  };

  FontChoice choice;
  choice.applied_style = SplitStyleSuffix(leaf->name).style;
  // Only the italic bit is passed on as requested, together with a slant. Bold is dealt with below
  // by replacing the components.
  choice.requested_style = choice.applied_style & kStyleItalic;
  if (choice.applied_style & kStyleItalic) choice.slant = SlantOf(leaf);
  if (choice.applied_style & kStyleBold) {
    // Has to happen before the description is moved into the composite. A component for which no
    // bold version can be made stays as it is.
    for (Ref<GXFontDict>& component : description.components) {
      auto bold = NewSyntheticBoldFont(component, component->names().postscript + ",Bold");
      if (bold) component = std::move(bold);
    }
  }
  choice.font = NewCompositeFont(std::move(description));
  choice.font->SetWritingScript(collection->script);
  choice.flags = kBindSynthesized | kBindComposite | (local_fonts ? kBindLocalComposite : 0u);
  choice.components = std::move(list);
  return choice;
}

}  // namespace

int32_t CJKFontSupplement(const FaceInfo& face, std::string_view collection,
                          std::string_view cid_font_name) {
  if (face.collection != collection) return 0;
  // Supplement 4 has 15444 CIDs.
  constexpr uint32_t kFirstGlyphPastSupplement4 = 15445;
  constexpr std::string_view kSupplement5Names[] = {"HiraKakuPro-W3", "HiraKakuPro-W6",
                                                    "HiraKakuStd-W8", "HiraMaruPro-W4",
                                                    "HiraMinPro-W3",  "HiraMinPro-W6"};
  // With 15444 glyphs a Japan1 font of supplement 4 stays at 4, and with 15445 it counts as 5. The
  // listed names count as 5 whatever their number of glyphs.
  if (face.supplement == 4 && collection == CollectionName("Japan1") &&
      (face.glyph_count >= kFirstGlyphPastSupplement4 ||
       std::ranges::find(kSupplement5Names, cid_font_name) != std::end(kSupplement5Names))) {
    return 5;
  }
  return face.supplement;
}

FontChoice MakeSubstituteFont(PDFont font, bool local_fonts) {
  if (font->IsType0()) return MakeCompositeFont(font, local_fonts);
  // A simple font outside the standard Roman character set and a Type 3 font get an empty choice,
  // since a faux font has no glyphs to stand for theirs.
  return font->char_set == kPDStandardRomanCharSet && !font->IsType3() ? MakeFauxFont(font)
                                                                       : FontChoice();
}

Ref<GXFontDict> GXFntSvrMakeMMInstance(GXFontSet& fonts, std::string_view name,
                                       std::span<float> design, size_t& count,
                                       FontTechnology kind) {
  count = 0;
  const size_t underscore = name.substr(0, kInstanceNameUnderscoreBytes).find('_');
  if (underscore == name.npos) return nullptr;
  // A font may bear such a name itself; it then is what it is, at the design it has.
  if (Ref<GXFontDict> whole = fonts.FindFontSimple(name, kind)) {
    const Face* face = whole->face();
    const Vector<float> values =
        face && face->info().design_axes > 0 ? face->Design() : Vector<float>();
    // Set before the check for room, so a caller whose span is too small learns the size it needs.
    // A font without design axes is returned with a count of 0.
    count = values.size();
    if (count > design.size()) return nullptr;
    std::copy(values.begin(), values.end(), design.begin());
    return whole;
  }
  const std::string_view base_name = name.substr(0, underscore);
  Ref<GXFontDict> base = fonts.FindFontSimple(base_name, kind);
  if (!base) return nullptr;
  // From here on the shadow font takes the place of the faux font, and its axes and its file are
  // the ones used.
  if (GXFontDict* shadow = base->shadow_font()) {
    // A faux font of that name passes for the master only when it is drawn with the master.
    const String& shadow_name = shadow->names().postscript;
    if (!shadow_name.empty() && shadow_name != base_name) return nullptr;
    base = Ref<GXFontDict>(shadow);
  }
  const Face* face = base->face();
  const size_t axes = face ? face->info().design_axes : 0;
  if (axes == 0) return nullptr;
  if (axes > design.size()) {
    count = axes;
    return nullptr;
  }
  // For "MinionMM_367_400_11_" the base is "MinionMM" and "_367_400_11_" is read here. The name
  // must give exactly one value for each axis, so these three fit only a master with three axes.
  const auto values =
      ReadInstanceDesign(name.substr(underscore), limits::kInstanceNameDesignValues);
  if (!values || values->size() != axes) return nullptr;
  // The instance is drawn at its design, where the file of the master can be opened at one.
  const FontFile* file = fonts.FindFile(base->names().postscript, kind);
  Ref<GXFontDict> instance = file ? NewDesignInstance(*file, *values) : nullptr;
  // Without a file, or when no instance can be made of it, the master itself is returned, though
  // `design` still receives the values from the name.
  if (!instance) instance = std::move(base);
  // `design` is written only once success is certain; every null result leaves it untouched.
  std::copy(values->begin(), values->end(), design.begin());
  count = axes;
  return instance;
}

}  // namespace zolf

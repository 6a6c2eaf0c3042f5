/*
 * Turns the character codes of one font into glyphs for the word finder. The constructor picks the
 * sources: a ToUnicode map, else for a composite font the map of its CID collection, and glyph
 * names for other fonts. Map then works out one code: TextOf tries those sources in order, and
 * AppendGlyphsOfText breaks the text into classified glyphs at the end of the shared list glyphs_.
 * A result is kept as a first index and a count, which hold while that list grows.
 */
#include "words/runs/font_mapping.h"

#include "cmap/collections.h"
#include "cmap/named_cmaps.h"
#include "fonts/metrics.h"
#include "fonts/problems.h"
#include "fonts/server/bound_font.h"
#include "glyphs/glyph_names.h"
#include "runtime/atoms.h"
#include "values/encoding/char_maps.h"
#include "values/encoding/unicode.h"

namespace zolf::words {
namespace {

constexpr size_t kMaxUnitsOfCode = 256;
constexpr char16_t kReplacementCharacter = 0xFFFD;
constexpr char16_t kFirstSpecialUnit = 0xFFF0;

bool IsPrivateUse(char16_t unit) { return unit >= 0xE000 && unit <= 0xF8FF; }

// The names of the codes for which a font says nothing.
GlyphNames FallbackNames(PDFont font, const PDWordFinderConfig& config, bool has_to_unicode) {
  const int32_t index = font->encoding_index;
  if (index >= kPDFirstDocumentEncoding && config.unknownAsStandardEncoding) {
    return EncodingGlyphNames(NamedEncoding::kStandard);
  }
  // An index below the document encodings is used directly as a NamedEncoding, so the two
  // numberings must agree; the built-in encoding goes on to the guess below.
  if (index != kPDBuiltInEncoding && index < kPDFirstDocumentEncoding) {
    return EncodingGlyphNames(static_cast<NamedEncoding>(index));
  }
  GlyphNames names{};
  // The defaults make a missing FirstChar or LastChar fail the test: both must be there and span
  // the codes 32 to 126.
  const bool covers_ascii = font->dict.FindInt(atoms::FirstChar).value_or(INT32_MAX) <= ' ' &&
                            font->dict.FindInt(atoms::LastChar).value_or(0) >= '~';
  if (covers_ascii && !config.noEncodingGuess && !has_to_unicode &&
      (font->IsType3() || PDFontCheckEmbedded(font))) {
    const GlyphNames& guess = EncodingGlyphNames(
        font->subtype == atoms::Type1 ? NamedEncoding::kMacRoman : NamedEncoding::kStandard);
    std::copy(&guess[' '], &guess['~'] + 1, &names[' ']);
  }
  return names;
}

}  // namespace

// From the encoding of an embedded Type 1 program (ISO 32000-1, 9.6.6.2); empty for other fonts.
// It is the last resort, since the program must be opened for it.
String GlyphNameInProgram(PDFont font, uint8_t code) {
  String name;
  if (font->subtype != atoms::Type1 || !PDFontCheckEmbedded(font)) return name;
  TryFontData([&] {
    const Ref<GXBoundFont> binding = PDFontGetBinding(font);
    const Face* face = binding->choice().program ? binding->font()->face() : nullptr;
    if (face) name = face->GlyphName(face->GlyphOfCode(CharMap::kBuiltIn, code));
  });
  return name;
}

bool IsExpertFont(std::string_view name) {
  const size_t at = name.find("Exp");
  return at != name.npos && !name.substr(at).starts_with("Expa");
}

U16String TranslateCode(const PDCMap& cmap, ByteSpan code) {
  const CMapCode found = cmap.Lookup(code);
  if (found.kind != CMapValueKind::kCharCode && found.kind != CMapValueKind::kString) return {};
  String bytes(found.ValueSize(), '\0');
  found.WriteValue(reinterpret_cast<uint8_t*>(bytes.data()));
  // A value of one byte is widened to a whole big-endian unit: 41 becomes 00 41 and reads as
  // U+0041.
  if (bytes.size() == 1) bytes.insert(0, 1, '\0');
  U16String text = FromBigEndian(bytes);
  if (text.size() == 1 && (text[0] >= kReplacementCharacter || text[0] == 0)) text.clear();
  return text;
}

FontMapping::FontMapping(PDFont font, const CharacterRules& rules, const OutputEncoding& output,
                         bool is_early)
    : rules_(rules), output_(output), is_early_(is_early) {
  if (PDFontHasToUnicode(font)) {
    // One that maps nothing says nothing, and the font is read as if it had none.
    TryFontData([&] {
      const Ref<PDEncodingRec>& record = PDFontAcquireUCSRec(font);
      if (!record->maps_nothing) to_unicode_ = record->cmap;
    });
  }
  if (font->IsType0()) {
    const std::string_view collection = AtomName(font->collection);
    // The collection's map is loaded only without a ToUnicode map, so at most one of the two is
    // set and MappedText never overwrites one text with another.
    if (!to_unicode_) cid_to_unicode_ = PDCMapNewForOrdering(collection, true);
    if (!to_unicode_ && !cid_to_unicode_ && FindCollection(collection)) {
      PDFontReportMissingCMap(font);
    }
  } else {
    TryFontData([&] { is_early ? ReadEarlyNames(font) : ReadNames(font); });
    is_known_by_names_ = !to_unicode_;
  }
  TryFontData([&] { ReadHeight(font); });
}

void FontMapping::ReadNames(PDFont font) {
  const PDEncodingRec* encoding = PDFontGetEncodingRec(font);
  const GlyphNames fallback = FallbackNames(font, rules_.config(), to_unicode_ != nullptr);
  const bool is_expert = IsExpertFont(font->name);
  const bool is_roman = font->char_set == kPDStandardRomanCharSet;
  // Each source fills only the names that those before it left null: the font's own encoding, the
  // expert set, the standard Roman set, then the fallback.
  for (size_t code = 0; code < names_.size(); ++code) {
    const char*& name = names_[code];
    if (encoding) name = encoding->GlyphName(static_cast<uint8_t>(code));
    if (!name && is_expert) name = EncodingGlyphNames(NamedEncoding::kMacExpert)[code];
    if (!name && is_roman) name = EncodingGlyphNames(NamedEncoding::kStandard)[code];
    if (!name) name = fallback[code];
  }
  // A Type 3 font may name a code in a way that yields no text; TextOf then tries the fallback
  // name of that code.
  if (font->IsType3()) fallback_names_ = fallback;
}

// A font's box is often far higher than its text, for the sake of a few glyphs.
void FontMapping::ReadHeight(PDFont font) {
  constexpr float kImplausibleHeight = 2.5f, kSuspectHeight = 1.5f;
  const KSFloatRect box = PDFontGetFloatBBox(font);
  const float height = box.top - box.bottom;
  // The negated test also turns away a height that is not a number. Returning here keeps the
  // default ascent and descent.
  if (!(height > 0) || (height > kImplausibleHeight && !font->IsType3())) return;
  ascent_ = box.top;
  descent_ = box.bottom;
  if (height <= kSuspectHeight || font->IsType3()) return;
  const PDFontMetricsRec& metrics = PDFontGetDefaultMetrics(font);
  const float above = static_cast<float>(std::abs(metrics.ascent)) / kGlyphUnitsPerEm;
  const float below = static_cast<float>(std::abs(metrics.descent)) / kGlyphUnitsPerEm;
  // With a box from -0.6 to 1.4 and metrics of 0.7 and -0.2, the height 2.0 exceeds 1.5 times 0.9,
  // or 1.35, so the metrics replace the box. Metrics that are both zero leave the box in force.
  if (above + below > 0 && height > kSuspectHeight * (above + below)) {
    ascent_ = above;
    descent_ = -below;
  }
}

U16String FontMapping::TextOfName(std::string_view name) const {
  std::array<char16_t, kMaxUnitsOfCode> units;
  const U16String text(units.data(), GlyphNameToUTF16(name, units));
  const bool is_known = !text.empty() && !IsPrivateUse(text[0]);
  if ((!is_known || output_.mode != OutputMode::kUnicode) && output_.IsLigatureName(name)) {
    return U16String(name.begin(), name.end());
  }
  const std::string_view plain = WithoutVariantSuffix(name);
  // An unknown name is tried again without its variant suffix, so Asmall reads as A. The recursion
  // ends because each cut leaves a shorter name.
  return is_known || plain.empty() ? text : TextOfName(plain);
}

U16String FontMapping::MappedText(PDFontChar character, ByteSpan code) const {
  U16String text;
  if (to_unicode_) text = TranslateCode(*to_unicode_, code);
  if (cid_to_unicode_) {
    // The collection's map is keyed by the CID in two bytes, high byte first, and not by the code:
    // CID 0x0122 is looked up as 01 22.
    const uint8_t cid[] = {static_cast<uint8_t>(character.cid >> 8),
                           static_cast<uint8_t>(character.cid)};
    text = TranslateCode(*cid_to_unicode_, cid);
  }
  return text;
}

U16String FontMapping::TextOf(PDFont font, PDFontChar character, ByteSpan code) const {
  U16String mapped = MappedText(character, code);
  // A simple font's one unit from the specials block says less than the code's glyph name, which
  // wins; the unit is kept for a code that no name covers. Several units always win.
  const bool names_first =
      !font->IsType0() && code.size() == 1 && mapped.size() == 1 && mapped[0] >= kFirstSpecialUnit;
  U16String text = names_first ? U16String() : mapped;
  for (const char* name : {names_[code[0]], fallback_names_[code[0]]}) {
    if (text.empty() && name) text = TextOfName(name);
  }
  if (text.empty() && names_first) return mapped;
  // The program is opened only for a code with no name at all, and not when guessing is turned
  // off.
  if (text.empty() && !names_[code[0]] && !rules_.config().noEncodingGuess) {
    text = TextOfName(GlyphNameInProgram(font, code[0]));
  }
  return text;
}

void AppendGlyphsOfText(const CharacterRules& rules, U16String text, Vector<Glyph>& glyphs) {
  for (char16_t& unit : text) unit = EncSymbolToGreek(unit).value_or(unit);
  if (text.size() == 1 && rules.TypeOf(text) & kCharPresentationForm) {
    const std::u16string_view plain = EncDecompose(text[0]);
    if (!plain.empty()) text = plain;
  }
  const size_t first = glyphs.size();
  for (std::u16string_view rest = text; !rest.empty();) {
    for (auto parts = rules.Decompose(TakeUnits(rest)); !parts.empty();) {
      const std::u16string_view character = TakeUnits(parts);
      const uint32_t type = rules.TypeOf(character);
      for (const char16_t unit : character) glyphs.push_back({.unit = unit, .type = type});
    }
  }
  glyphs.resize(std::min(glyphs.size(), first + kMaxUnitsOfCode));
  // GlyphsOf takes a count of zero for a code not yet worked out, so even an empty text must leave
  // one glyph.
  if (glyphs.size() == first) glyphs.push_back({.unit = u' ', .type = rules.TypeOf(u' ')});
  if (glyphs.size() == first + 1) return;
  for (Glyph& glyph : std::span(glyphs).subspan(first)) glyph.type |= kCharCompatibilityForm;
}

void FontMapping::AddGlyphs(U16String text) {
  AppendGlyphsOfText(rules_, std::move(text), glyphs_);
}

FontMapping::Entry FontMapping::Map(PDFont font, PDFontChar character, ByteSpan code) {
  const auto first = static_cast<uint32_t>(glyphs_.size());
  if (U16String text = TextOf(font, character, code); !text.empty()) {
    AddGlyphs(std::move(text));
  } else {
    // A unit is classed as the character that it reads as; two count as the letters of one
    // character, as a ligature's do.
    const uint32_t type = code.size() <= sizeof(char16_t)
                              ? rules_.TypeOf(static_cast<char16_t>(character.code))
                              : kCharUnclassified | kCharCompatibilityForm;
    AddCodeUnits(character, type);
  }
  const auto count = static_cast<uint32_t>(glyphs_.size()) - first;
  // This reference is taken after the last append, since growth of the list would leave an earlier
  // one dangling. Only the first glyph is given the code's length here.
  Glyph& glyph = glyphs_[first];
  glyph.code_bytes = character.length;
  if (output_.mode != OutputMode::kUnicode && count == 1 && !to_unicode_ && names_[code[0]]) {
    // The output encoding may well have a glyph that Unicode lacks.
    glyph.output_code = output_.CodeOf(names_[code[0]], code[0]);
    // SpellSlowly looks at kUnmapped before the output code, so the flag must go for this code to
    // be used.
    if (glyph.output_code != kNoOutputCode) glyph.Clear(kUnmapped);
  }
  return {first, count};
}

void FontMapping::AddCodeUnits(PDFontChar character, uint32_t type) {
  // The high unit comes first: the three-byte code 0x012345 gives 0x0001 and then 0x2345, while
  // the two-byte 0x8140 gives one unit.
  for (int i = character.length > sizeof(char16_t) ? 1 : 0; i >= 0; --i) {
    glyphs_.push_back({.unit = static_cast<char16_t>(character.code >> (16 * i)),
                       .breaks = kUnmapped,
                       .type = type});
  }
}

}  // namespace zolf::words

// How versions 1 and 2 map a font's codes. A simple font without /ToUnicode is read by its glyph
// names, spelt through the finder's encoding and typed by the byte's place in it; other fonts take
// their font's Unicode map as it stands, without the later versions' repairs and decompositions.
#include <algorithm>

#include "fonts/encoding_record.h"
#include "fonts/problems.h"
#include "glyphs/glyph_names.h"
#include "values/encoding/char_class.h"
#include "values/encoding/pdf_doc_encoding.h"
#include "words/runs/byte_types.h"
#include "words/runs/font_mapping.h"

namespace zolf::words {
namespace {

constexpr size_t kMaxUnitsOfCode = 256;

// PDFDocEncoding's names, with StandardEncoding's where PDFDocEncoding has none.
const GlyphNames& PdfDocNamesWithGaps() {
  static const GlyphNames names = [] {
    GlyphNames all = EncodingGlyphNames(NamedEncoding::kPDFDoc);
    const GlyphNames& standard = EncodingGlyphNames(NamedEncoding::kStandard);
    for (size_t code = 0; code < all.size(); ++code) {
      if (!all[code]) all[code] = standard[code];
    }
    return all;
  }();
  return names;
}

}  // namespace

void FontMapping::ReadEarlyNames(PDFont font) {
  if (output_.mode == OutputMode::kUnicode) {
    early_names_ = PdfDocNamesWithGaps().data();
    early_types_ = PdfDocByteTypes().data();
  } else {
    early_names_ = output_.names ? output_.names : OutputEncoding::DefaultNames();
    early_types_ = output_.types ? output_.types : HostByteTypes().data();
  }
  const PDEncodingRec* encoding = PDFontGetEncodingRec(font);
  const bool is_expert = IsExpertFont(font->name);
  const bool is_roman = font->char_set == kPDStandardRomanCharSet;
  const GlyphNames& standard = EncodingGlyphNames(NamedEncoding::kStandard);
  const GlyphNames& expert = EncodingGlyphNames(NamedEncoding::kMacExpert);
  for (size_t code = 0; code < names_.size(); ++code) {
    const auto byte = static_cast<uint8_t>(code);
    const char* name = encoding ? encoding->GlyphName(byte) : nullptr;
    if (is_expert) {
      if (!name) name = expert[code];
    } else if (font->encoding_index != kPDBuiltInEncoding) {
      if (!name && encoding && is_roman) name = standard[code];
    } else if (is_roman) {
      name = standard[code];
    }
    names_[code] = name;
    if (!name) continue;
    const std::string_view spelt = name;
    if (spelt == "space" && !is_expert) marks_[code] |= kBreakCharacter;
    if (IsPunctuationName(spelt)) marks_[code] |= kPunctuationName;
  }
  marks_[' '] |= kBreakCharacter;
  if (!is_roman && !(is_expert && encoding)) marks_[' '] |= kPunctuationName;
}

FontMapping::Entry FontMapping::MapEarly(PDFont font, PDFontChar character, ByteSpan code) {
  const auto first = static_cast<uint32_t>(glyphs_.size());
  if (is_known_by_names_) {
    AddNamedGlyph(font, code[0]);
  } else {
    U16String text = MappedText(character, code);
    text.resize(std::min(text.size(), kMaxUnitsOfCode));
    for (const char16_t unit : text) {
      Glyph& glyph = glyphs_.emplace_back(Glyph{.unit = unit, .type = EncCharClass(unit)});
      // A byte encoding spells a Latin-1 unit as the code of its glyph name, typed by that code.
      if (output_.mode == OutputMode::kUnicode || unit > UINT8_MAX || !to_unicode_) continue;
      const char* name = EncodingGlyphNames(NamedEncoding::kLatin1)[unit];
      const uint16_t index =
          name ? output_.CodeOf(name, static_cast<uint8_t>(unit)) : kNoOutputCode;
      if (index > UINT8_MAX) continue;
      glyph.output_code = index;
      glyph.type = (output_.types ? output_.types : HostByteTypes().data())[index];
    }
    // A simple font's map may well leave codes out, which its names still tell.
    if (text.empty() && !font->IsType0()) {
      AddNamedGlyph(font, code[0]);
    } else if (text.empty()) {
      AddCodeUnits(character, kCharUnclassified);
    }
  }
  glyphs_[first].code_bytes = character.length;
  return {first, static_cast<uint32_t>(glyphs_.size()) - first};
}

void FontMapping::AddNamedGlyph(PDFont font, uint8_t code) {
  const char* name = names_[code];
  uint8_t marks = marks_[code];
  // An embedded program's own encoding names what the font leaves to it.
  String program_name;
  if (!name && !rules_.config().noEncodingGuess) program_name = GlyphNameInProgram(font, code);
  if (!program_name.empty()) {
    name = program_name.c_str();
    if (program_name == "space") marks |= kBreakCharacter;
    if (IsPunctuationName(program_name)) marks |= kPunctuationName;
  }
  if (name && output_.IsLigatureName(name)) {
    // Its letters, which count as ligature letters and as nothing else.
    for (const char letter : std::string_view(name)) {
      glyphs_.push_back(
          {.unit = static_cast<char16_t>(letter), .marks = marks, .type = kCharCompatibilityForm});
    }
    return;
  }
  const uint16_t index =
      name && early_names_ ? OutputEncoding::CodeIn(early_names_, name, code) : kNoOutputCode;
  const uint16_t type = index <= UINT8_MAX ? early_types_[index] : uint16_t{kCharUnclassified};
  if (type & kCharUnclassified) {
    // Unicode output need not be limited to what PDFDocEncoding has a byte for.
    std::array<char16_t, kMaxUnitsOfCode> units;
    const size_t count =
        name && output_.mode == OutputMode::kUnicode ? GlyphNameToUTF16(name, units) : 0;
    for (const char16_t unit : std::span(units).first(count)) {
      glyphs_.push_back({.unit = unit, .marks = marks, .type = EncCharClass(unit)});
    }
    if (count == 0) {
      glyphs_.push_back(
          {.unit = code, .breaks = kUnmapped, .marks = marks, .type = kCharUnclassified});
    }
    return;
  }
  char16_t unit = static_cast<char16_t>(index);
  if (output_.mode == OutputMode::kUnicode) {
    unit = PdfDocByteToUnicode(static_cast<uint8_t>(index));
  } else {
    std::array<char16_t, kMaxUnitsOfCode> units;
    if (GlyphNameToUTF16(name, units) > 0) unit = units[0];
  }
  glyphs_.push_back({.unit = unit,
                     .output_code = output_.mode == OutputMode::kUnicode ? kNoOutputCode : index,
                     .marks = marks,
                     .type = type});
}

}  // namespace zolf::words

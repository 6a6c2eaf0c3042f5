// The characters behind the codes of one font. Each code is worked out when it is first met.
#pragma once

#include <array>
#include <span>

#include "fonts/encoding_record.h"
#include "fonts/widths.h"
#include "words/runs/character_rules.h"
#include "words/runs/output_encoding.h"

namespace zolf::words {

// The text that a CMap gives a code; empty for none, for U+0000 and for U+FFFD.
U16String TranslateCode(const PDCMap& cmap, ByteSpan code);
// The name that the encoding of an embedded Type 1 program gives the code (ISO 32000-1, 9.6.6.2);
// empty for other fonts.
String GlyphNameInProgram(PDFont font, uint8_t code);
// Appends the glyphs of a code's text, without places: at least one (a space for no text) and at
// most 256. Six symbols read as their Greek letters, a presentation form as its
// letters, and the finder's decompositions apply.
void AppendGlyphsOfText(const CharacterRules& rules, U16String text, Vector<Glyph>& glyphs);
// "Exp" in a font's name stands for an expert set, unless it starts "Expanded".
bool IsExpertFont(std::string_view name);

class FontMapping : public KSAlloc {
 public:
  // Versions 1 and 2 (`is_early`) map codes by rules of their own.
  FontMapping(PDFont font, const CharacterRules& rules, const OutputEncoding& output,
              bool is_early = false);

  // At least one glyph, without a place. Valid until the next call.
  std::span<const Glyph> GlyphsOf(PDFont font, PDFontChar character, ByteSpan code) {
    Entry& entry = character.length == 1 ? byte_codes_[code[0]]
                                         : long_codes_[uint64_t{character.code} << 8 | code.size()];
    if (entry.count == 0)
      entry = is_early_ ? MapEarly(font, character, code) : Map(font, character, code);
    return std::span(glyphs_).subspan(entry.first, entry.count);
  }

  bool is_known_by_names() const { return is_known_by_names_; }
  bool has_to_unicode() const { return to_unicode_ != nullptr; }
  // The height of the font's text at size 1.
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }

 private:
  struct Entry {
    uint32_t first = 0, count = 0;
  };

  void ReadNames(PDFont font);
  void ReadHeight(PDFont font);
  Entry Map(PDFont font, PDFontChar character, ByteSpan code);
  U16String TextOf(PDFont font, PDFontChar character, ByteSpan code) const;
  // What the font's own maps (ToUnicode, or the CID ordering's) give; empty when they give nothing.
  U16String MappedText(PDFontChar character, ByteSpan code) const;
  U16String TextOfName(std::string_view name) const;
  void AddGlyphs(U16String text);
  // A code that nothing maps stands for itself, as the 16-bit units of its value: one for a code of
  // one or two bytes, two for a longer one. All have `type`.
  void AddCodeUnits(PDFontChar character, uint32_t type);
  // For versions 1 and 2.
  void ReadEarlyNames(PDFont font);
  Entry MapEarly(PDFont font, PDFontChar character, ByteSpan code);
  void AddNamedGlyph(PDFont font, uint8_t code);

  const CharacterRules& rules_;
  const OutputEncoding& output_;
  Ref<PDCMap> to_unicode_, cid_to_unicode_;
  GlyphNames names_{};
  GlyphNames fallback_names_{};  // for the glyphs of a Type 3 font whose own names say nothing
  bool is_known_by_names_ = false;
  const bool is_early_;
  const char* const* early_names_ = nullptr;  // the output encoding's, for versions 1 and 2
  const uint16_t* early_types_ = nullptr;     // by output code
  std::array<uint8_t, 256> marks_ = {};       // GlyphMark, by code
  float ascent_ = 1, descent_ = -0.25f;

  Vector<Glyph> glyphs_;
  std::array<Entry, 256> byte_codes_;
  HashMap<uint64_t, Entry> long_codes_;
};

}  // namespace zolf::words

// The characters behind the codes of one font. Each code is worked out when it is first met.
#pragma once

#include <array>
#include <span>

#include "fonts/encoding_record.h"
#include "fonts/widths.h"
#include "words/runs/character_rules.h"
#include "words/runs/output_encoding.h"

namespace zolf::words {

class FontMapping : public KSAlloc {
 public:
  FontMapping(PDFont font, const CharacterRules& rules, const OutputEncoding& output);

  // At least one glyph, without a place. Valid until the next call.
  std::span<const Glyph> GlyphsOf(PDFont font, PDFontChar character, ByteSpan code) {
    Entry& entry = character.length == 1 ? byte_codes_[code[0]]
                                         : long_codes_[uint64_t{character.code} << 8 | code.size()];
    if (entry.count == 0) entry = Map(font, character, code);
    return std::span(glyphs_).subspan(entry.first, entry.count);
  }

  bool is_known_by_names() const { return is_known_by_names_; }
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
  U16String TextOfName(std::string_view name) const;
  void AddGlyphs(U16String text);

  const CharacterRules& rules_;
  const OutputEncoding& output_;
  Ref<PDCMap> to_unicode_, cid_to_unicode_;
  GlyphNames names_{};
  GlyphNames fallback_names_{};  // for the glyphs of a Type 3 font whose own names say nothing
  bool is_known_by_names_ = false;
  float ascent_ = 1, descent_ = -0.25f;

  Vector<Glyph> glyphs_;
  std::array<Entry, 256> byte_codes_;
  HashMap<uint64_t, Entry> long_codes_;
};

}  // namespace zolf::words

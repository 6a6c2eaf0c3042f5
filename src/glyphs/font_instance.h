// A font with an encoding, which remembers the glyph of each code.
#pragma once

#include <cstdint>

#include "glyphs/font.h"

namespace zolf {

// For one thread. It has no size: outlines are at size 1, and a text run carries the matrix.
class GXFontInstance {
 public:
  GXFontInstance(Ref<GXFontDict> font, Ref<GXEncoding> encoding)
      : font_(std::move(font)), encoding_(std::move(encoding)) {}

  const Ref<GXFontDict>& font() const { return font_; }
  const Ref<GXEncoding>& encoding() const { return encoding_; }

  // The code is a byte, a CID or a CMap's code of up to four bytes, as the encoding has it. After
  // the first time, a code of one or two bytes is a table read.
  GlyphID GetGlyphID(uint32_t code) {
    if (code > UINT16_MAX) return font_->FindGlyph(*encoding_, code);
    return code < glyphs_.size() && glyphs_[code] != kNotLookedUp ? glyphs_[code] : LookUp(code);
  }

 private:
  static constexpr GlyphID kNotLookedUp = UINT32_MAX;

  GlyphID LookUp(uint16_t code);

  Ref<GXFontDict> font_;
  Ref<GXEncoding> encoding_;
  Vector<GlyphID> glyphs_;
};

}  // namespace zolf

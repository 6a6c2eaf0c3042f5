#include "glyphs/font_instance.h"

namespace zolf {

GlyphID GXFontInstance::LookUp(uint16_t code) {
  // The table grows by pages of 256 codes.
  if (code >= glyphs_.size()) glyphs_.resize((code | size_t{0xFF}) + 1, kNotLookedUp);
  return glyphs_[code] = font_->FindGlyph(*encoding_, code);
}

}  // namespace zolf

// A font whose glyphs are graphics. The font library only keeps them; their maker draws them.
#pragma once

#include <string_view>

#include "glyphs/font.h"

namespace zolf {

struct Type3Glyph {
  Ref<const RefCounted> graphic;
  // In glyph space, which the font's matrix maps to text space. Here y points UP.
  float width = 0;
  KSFloatRect box{};
  bool is_mask = false;  // It has no colours of its own, and is painted as text is.
};

class GXType3Font final : public GXFontDict {
 public:
  GXType3Font(std::string_view name, const KSFloatRect& bbox, const KSFloatMatrix& matrix);

  // Only before the font is shared.
  void AddGlyph(std::string_view name, Type3Glyph glyph);

  // Null for kNotdefGlyph, which draws nothing.
  const Type3Glyph* glyph(GlyphID id) const;
  const KSFloatMatrix& matrix() const { return matrix_; }
  // In text space: encloses the stated box and every glyph.
  KSFloatRect GetFontBBox() const;

  GlyphID FindGlyph(const GXEncoding& encoding, uint32_t code) const override;
  const GXType3Font* AsType3() const override { return this; }

 private:
  GlyphOutline LoadOutline(GlyphID) const override { return {}; }

  KSFloatRect bbox_;
  KSFloatMatrix matrix_;
  Vector<Type3Glyph> glyphs_;  // The glyph with identifier n is at n - 1.
  Map<String, GlyphID> ids_;
};

}  // namespace zolf

/*
 * Keeps the graphics of a Type 3 font under identifiers given in order of addition. FindGlyph
 * turns a code into a name through the encoding and the name into an identifier, which glyph()
 * then resolves.
 */
#include "glyphs/type3_font.h"

#include "values/geometry/float_geometry.h"

namespace zolf {

GXType3Font::GXType3Font(std::string_view name, const KSFloatRect& bbox,
                         const KSFloatMatrix& matrix)
    : GXFontDict({String(name), {}, {}, String(name)}, FontTechnology::kOther),
      bbox_(KSFloatRectNormalize(bbox)),
      matrix_(matrix) {}

void GXType3Font::AddGlyph(std::string_view name, Type3Glyph glyph) {
  bbox_ = KSFloatRectUnion(bbox_, glyph.box);
  glyphs_.push_back(std::move(glyph));
  // Taken after the push, so the first glyph gets 1. A name added again leads to the later glyph.
  ids_[String(name)] = static_cast<GlyphID>(glyphs_.size());
}

const Type3Glyph* GXType3Font::glyph(GlyphID id) const {
  return id == kNotdefGlyph || id > glyphs_.size() ? nullptr : &glyphs_[id - 1];
}

KSFloatRect GXType3Font::GetFontBBox() const { return KSFloatRectTransform(bbox_, matrix_); }

GlyphID GXType3Font::FindGlyph(const GXEncoding& encoding, uint32_t code) const {
  const char* name = encoding.NameOf(static_cast<uint8_t>(code));
  const auto found = name ? ids_.find(name) : ids_.end();
  return found == ids_.end() ? kNotdefGlyph : found->second;
}

}  // namespace zolf

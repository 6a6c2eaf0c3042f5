#include "glyphs/faux_font.h"

#include "glyphs/font_set.h"
#include "glyphs/standard_fonts.h"

namespace zolf {
namespace {

// Two codes with one shape may differ in width, so each code has a glyph of its own: code + 1.
class FauxFont final : public GXFontDict {
 public:
  FauxFont(const FauxFontDescription& description, Ref<GXEncoding> encoding, std::string_view name,
           Ref<GXFontDict> shapes)
      : GXFontDict({String(name), {}, {}, String(name)}, description.technology),
        widths_(description.widths),
        encoding_(std::move(encoding)),
        shapes_(std::move(shapes)) {}

  GlyphID FindGlyph(const GXEncoding&, uint32_t code) const override {
    const bool found = code < widths_.size() && shapes_->FindGlyph(*encoding_, code);
    return found ? code + 1 : kNotdefGlyph;
  }
  GXFontDict* shadow_font() const override { return shapes_.get(); }

 private:
  GlyphOutline LoadOutline(GlyphID glyph) const override {
    if (glyph == kNotdefGlyph || glyph > widths_.size()) return {};
    const uint32_t code = glyph - 1;
    GlyphOutline outline = shapes_->Outline(shapes_->FindGlyph(*encoding_, code));
    if (widths_[code] > 0) outline.ScaleToAdvance(widths_[code]);
    return outline;
  }

  std::array<float, 256> widths_;
  Ref<GXEncoding> encoding_;
  Ref<GXFontDict> shapes_;
};

// Whether the face has a glyph for each code whose name is a character of the standard Latin fonts.
bool CoversLatinNames(const GXFontDict& face, const GXEncoding& encoding) {
  for (uint32_t code = 0; code < 256; ++code) {
    const char* name = encoding.NameOf(static_cast<uint8_t>(code));
    if (name && StandardGlyphWidth(StandardFont::kTimesRoman, name) &&
        face.FindGlyph(encoding, code) == kNotdefGlyph) {
      return false;
    }
  }
  return true;
}

StandardFont ChooseFamily(const FauxFontDescription& description) {
  if (description.fixed_pitch) return StandardFont::kCourier;
  return description.serif ? StandardFont::kTimesRoman : StandardFont::kHelvetica;
}

}  // namespace

Ref<GXFontDict> NewFauxFont(const FauxFontDescription& description, Ref<GXEncoding> encoding,
                            std::string_view name, GXFontSet& font_set) {
  const StandardFont family =
      StandardFontWithStyle(ChooseFamily(description), description.bold, description.italic);
  // A folder font of a standard name may lack the glyphs that the encoding names; the packaged
  // face then lends its own. Where no face has them all, the first one serves.
  Ref<GXFontDict> shapes = font_set.FindStandardFont(
      family, [&](const GXFontDict& face) { return CoversLatinNames(face, *encoding); });
  if (!shapes) shapes = font_set.FindStandardFont(family);
  if (!shapes) return nullptr;
  return MakeRef<FauxFont>(description, std::move(encoding), name, std::move(shapes));
}

}  // namespace zolf

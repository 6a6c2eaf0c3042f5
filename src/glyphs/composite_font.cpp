#include "glyphs/composite_font.h"

namespace zolf {
namespace {

class CompositeFont final : public GXFontDict {
 public:
  explicit CompositeFont(CompositeFontDescription description)
      : GXFontDict(description.names, FontTechnology::kComposite),
        description_(std::move(description)) {}

  GlyphID FindGlyph(const GXEncoding&, uint32_t cid) const override {
    return FindSource(static_cast<uint16_t>(cid)) ? cid : kNotdefGlyph;
  }
  std::span<const Ref<GXFontDict>> components() const override { return description_.components; }

  const CompositeFontDescription& description() const { return description_; }

  std::optional<uint32_t> ComponentOf(uint16_t cid) const {
    for (uint32_t i = 0; i < description_.components.size(); ++i) {
      const Face* face = description_.components[i]->face();
      if (face && FindInComponent(*face, cid) != kNotdefGlyph) return i;
    }
    return std::nullopt;
  }

 private:
  struct Source {
    const GXFontDict* font;
    GlyphID glyph;
  };

  GlyphID FindInComponent(const Face& face, uint16_t cid) const {
    if (face.info().collection == description_.collection.c_str()) return face.GlyphOfCID(cid);
    const uint8_t code[] = {static_cast<uint8_t>(cid >> 8), static_cast<uint8_t>(cid)};
    const char32_t character = description_.cid_to_unicode->Lookup(code).FirstCharacter();
    if (character == 0 || character == U'\uFFFD') return kNotdefGlyph;
    const GlyphID glyph = face.GlyphOfCode(CharMap::kUnicode, character);
    return glyph != kNotdefGlyph && description_.vertical ? face.VerticalForm(glyph) : glyph;
  }

  std::optional<Source> FindSource(uint16_t cid) const {
    for (const Ref<GXFontDict>& component : description_.components) {
      const Face* face = component->face();
      const GlyphID glyph = face ? FindInComponent(*face, cid) : kNotdefGlyph;
      if (glyph != kNotdefGlyph) return Source{component.get(), glyph};
    }
    return std::nullopt;
  }

  GlyphOutline LoadOutline(GlyphID glyph) const override {
    const auto cid = static_cast<uint16_t>(glyph);
    const auto source = FindSource(cid);
    if (!source) return {};
    GlyphOutline outline = source->font->Outline(source->glyph);
    // One character serves a collection's proportional, half-width and full-width forms.
    const float width = description_.width_of(cid);
    if (width > outline.advance) {
      outline.CenterInAdvance(width);
    } else if (width > 0) {
      outline.ScaleToAdvance(width);
    }
    return outline;
  }

  CompositeFontDescription description_;
};

}  // namespace

Ref<GXFontDict> NewCompositeFont(CompositeFontDescription description) {
  return MakeRef<CompositeFont>(std::move(description));
}

const CompositeFontDescription* CompositeDescriptionOf(const GXFontDict& font) {
  if (font.technology() != FontTechnology::kComposite) return nullptr;
  const auto* composite = dynamic_cast<const CompositeFont*>(&font);
  return composite ? &composite->description() : nullptr;
}

std::optional<uint32_t> CompositeComponentOf(const GXFontDict& font, uint16_t cid) {
  if (font.technology() != FontTechnology::kComposite) return std::nullopt;
  const auto* composite = dynamic_cast<const CompositeFont*>(&font);
  return composite ? composite->ComponentOf(cid) : std::nullopt;
}

}  // namespace zolf

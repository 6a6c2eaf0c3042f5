/*
 * Presents several component fonts as one font whose glyph IDs are the CIDs themselves. FindSource
 * is the centre: it turns a CID into a component and that component's own glyph, first through the
 * component map and then by trying the components in order. FindGlyph, ComponentOf and LoadOutline
 * all go through it, so they agree on which component serves a CID. Nothing is cached, and each
 * call searches afresh.
 */
#include "glyphs/composite_font.h"

namespace zolf {
namespace {

class CompositeFont final : public GXFontDict {
 public:
  // The base class is initialized first, so the names are read before the description is moved
  // from.
  explicit CompositeFont(CompositeFontDescription description)
      : GXFontDict(description.names, FontTechnology::kComposite),
        description_(std::move(description)) {}

  // Answers the CID and not the component's glyph, because LoadOutline expects a CID and repeats
  // the search. The encoding is ignored.
  GlyphID FindGlyph(const GXEncoding&, uint32_t cid) const override {
    return FindSource(static_cast<uint16_t>(cid)) ? cid : kNotdefGlyph;
  }
  std::span<const Ref<GXFontDict>> components() const override { return description_.components; }

  const CompositeFontDescription& description() const { return description_; }

  std::optional<uint32_t> ComponentOf(uint16_t cid) const {
    const auto source = FindSource(cid);
    return source ? std::optional<uint32_t>(source->index) : std::nullopt;
  }

 private:
  // The font pointer is borrowed; the reference in description_.components keeps the font alive.
  struct Source {
    const GXFontDict* font;
    GlyphID glyph;
    uint32_t index;
  };

  // A face of the same collection is asked for the CID directly. For any other, the CID goes
  // through Unicode, so cid_to_unicode must be set whenever a component's collection may differ.
  GlyphID FindInComponent(const Face& face, uint16_t cid) const {
    if (face.info().collection == description_.collection.c_str()) return face.GlyphOfCID(cid);
    const uint8_t code[] = {static_cast<uint8_t>(cid >> 8), static_cast<uint8_t>(cid)};
    const char32_t character = description_.cid_to_unicode->Lookup(code).FirstCharacter();
    // Zero and the replacement character mean that the CID has no usable Unicode value, so the
    // face is not asked.
    if (character == 0 || character == U'\uFFFD') return kNotdefGlyph;
    const GlyphID glyph = face.GlyphOfCode(CharMap::kUnicode, character);
    return glyph != kNotdefGlyph && description_.vertical ? face.VerticalForm(glyph) : glyph;
  }

  // The glyph of the component that the component map names for the CID.
  GlyphID FindMapped(const GXFontDict& font, uint16_t cid, const CMapCode& mapped) const {
    const Face* face = font.face();
    // Encodings run parallel to components and share the map's font index, but the list may be
    // shorter or hold null entries.
    const Ref<GXEncoding>* encoding = mapped.font < description_.encodings.size()
                                          ? &description_.encodings[mapped.font]
                                          : nullptr;
    if (mapped.kind == CMapValueKind::kCharCode && encoding && *encoding) {
      const Ref<PDCMap>& cmap = (*encoding)->cmap;
      // An encoding without a CMap is one of glyph names, which a faux font follows too.
      if (!cmap) return font.FindGlyph(**encoding, mapped.value);
      uint8_t code[4];
      const size_t length = std::min<size_t>(mapped.value_length, sizeof code);
      // Rebuilds the code bytes, high byte first: value 0x8140 with length 2 becomes 0x81, 0x40.
      // The length matters, since a CMap tells codes of different lengths apart.
      for (size_t i = 0; i < length; ++i) {
        code[i] = static_cast<uint8_t>(mapped.value >> (8 * (length - 1 - i)));
      }
      const CMapCode through = cmap->Lookup(ByteSpan(code, length));
      if (through.kind != CMapValueKind::kCID || !face) return kNotdefGlyph;
      return FindInComponent(*face, static_cast<uint16_t>(through.value));
    }
    if (!face) return kNotdefGlyph;
    if (mapped.kind == CMapValueKind::kCID) {
      return FindInComponent(*face, static_cast<uint16_t>(mapped.value));
    }
    // Reached by the remaining kinds, and by a character code whose encoding is absent: the
    // composite's own CID is tried.
    return FindInComponent(*face, cid);
  }

  std::optional<Source> FindSource(uint16_t cid) const {
    const auto& components = description_.components;
    if (const Ref<PDCMap>& map = description_.component_map) {
      const uint8_t code[] = {static_cast<uint8_t>(cid >> 8), static_cast<uint8_t>(cid)};
      const CMapCode mapped = map->Lookup(code);
      // A map entry is a preference and not a verdict: if it is undefined, names a component out
      // of range or leads to no glyph, the search below still runs.
      if (mapped.kind != CMapValueKind::kNotdef && mapped.font < components.size()) {
        const GXFontDict& font = *components[mapped.font];
        const GlyphID glyph = FindMapped(font, cid, mapped);
        if (glyph != kNotdefGlyph) return Source{&font, glyph, mapped.font};
      }
    }
    // Order is priority: the first component with a glyph wins. One without a face is passed over
    // here and can be reached through the map alone.
    for (uint32_t i = 0; i < components.size(); ++i) {
      const Face* face = components[i]->face();
      const GlyphID glyph = face ? FindInComponent(*face, cid) : kNotdefGlyph;
      if (glyph != kNotdefGlyph) return Source{components[i].get(), glyph, i};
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
    // A width of 1000 over an advance of 500 keeps the shape and centres it; a width of 500 over
    // an advance of 1000 scales it to fit. With a width of zero or less the outline stays as it
    // is.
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

// The pointer refers into the font and is valid only as long as the font lives.
const CompositeFontDescription* CompositeDescriptionOf(const GXFontDict& font) {
  if (font.technology() != FontTechnology::kComposite) return nullptr;
  const auto* composite = dynamic_cast<const CompositeFont*>(&font);
  return composite ? &composite->description() : nullptr;
}

std::optional<uint32_t> CompositeComponentOf(const GXFontDict& font, uint16_t cid) {
  if (font.technology() != FontTechnology::kComposite) return std::nullopt;
  // The technology alone does not prove the class, so the cast is checked and another kind of
  // composite gives no component.
  const auto* composite = dynamic_cast<const CompositeFont*>(&font);
  return composite ? composite->ComponentOf(cid) : std::nullopt;
}

}  // namespace zolf

// A stand-in for a missing CJK font: the CIDs of a character collection, drawn with other fonts.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include "cmap/cmap.h"
#include "glyphs/font.h"

namespace zolf {

// How a component's glyphs are placed: a matrix from the component's text space to the
// composite's, and four words of placement flags (w0 bit 0: one run a character in horizontal
// writing; w1 = 1: centred in the composite's advance; w2 bit 0: one run a character in vertical
// writing; w3 = 1: moved to the composite's baseline).
struct CompositeComponentLayout {
  std::array<float, 6> matrix{1, 0, 0, 1, 0, 0};
  std::array<uint16_t, 4> words{};
};

struct CompositeFontDescription {
  FontNames names;
  String collection;  // "Registry-Ordering"
  Ref<PDCMap> cid_to_unicode;
  bool vertical = false;
  // The first that has a CID's glyph draws it. A component that is keyed by this collection is
  // asked for the CID, any other for the character.
  Vector<Ref<GXFontDict>> components;
  // The width that a CID's glyph is fitted to, at font size 1. Called on any thread.
  std::function<float(uint16_t cid)> width_of;
  // Optional: two-byte CIDs to the component ("usefont") that draws each, and to the CID or the
  // character code by which it does. A component that lacks the glyph leaves the CID to the others.
  Ref<PDCMap> component_map;
  // One for each component, or none. A character code of `component_map` goes through the
  // encoding of its component: a CMap's gives a CID, any other a glyph.
  Vector<Ref<GXEncoding>> encodings;
  // One for each component, or none: every component as it is.
  Vector<CompositeComponentLayout> layouts;
  // Bit 0: vertical writing swaps the translations of the components' matrices.
  uint16_t layout_flags = 0;
};

// Its codes and its glyph identifiers are both CIDs.
Ref<GXFontDict> NewCompositeFont(CompositeFontDescription description);

// The description of a font made by NewCompositeFont, or null for any other font.
const CompositeFontDescription* CompositeDescriptionOf(const GXFontDict& font);
// The component that draws a CID, when one has its glyph.
std::optional<uint32_t> CompositeComponentOf(const GXFontDict& font, uint16_t cid);

}  // namespace zolf

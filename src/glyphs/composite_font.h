// A stand-in for a missing CJK font: the CIDs of a character collection, drawn with other fonts.
#pragma once

#include <functional>

#include "cmap/cmap.h"
#include "glyphs/font.h"

namespace zolf {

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
};

// Its codes and its glyph identifiers are both CIDs.
Ref<GXFontDict> NewCompositeFont(CompositeFontDescription description);

}  // namespace zolf

// What the font server keeps for one document.
#pragma once

#include <cstdint>
#include <utility>

#include "cos/objects/views.h"
#include "glyphs/font.h"
#include "runtime/containers.h"

namespace zolf {

struct ServerDocumentState {
  struct EmbeddedFont {
    // PDF fonts with equal descriptors and encodings share the font.
    CosObj descriptor = kCosNullObj;
    CosObj encoding = kCosNullObj;
    Ref<GXFontDict> font;
    size_t bindings = 0;
  };

  // The newest last.
  Vector<EmbeddedFont> embedded_fonts;

  // By encoding index and all else that goes into them; see font_encodings.cpp.
  Map<std::pair<int32_t, uint32_t>, Ref<GXEncoding>> encodings;
};

}  // namespace zolf

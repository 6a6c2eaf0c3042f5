// What the font server keeps for one document.
#pragma once

#include <cstdint>
#include <utility>

#include "cos/objects/views.h"
#include "glyphs/font.h"
#include "runtime/containers.h"

namespace zolf {

// The fonts made from one document's programs, by the unique names under which they are
// registered.
using DocumentFontSet = Map<String, Ref<GXFontDict>>;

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

  // A font of the document that only names one of these finds it; fonts of other documents never
  // do, so that what a document draws does not hang on what else is open.
  DocumentFontSet registered_fonts;

  // By encoding index and all else that goes into them; see font_encodings.cpp.
  Map<std::pair<int32_t, uint32_t>, Ref<GXEncoding>> encodings;
};

}  // namespace zolf

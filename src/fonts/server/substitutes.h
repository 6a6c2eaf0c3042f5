// Fonts that are made up for PDF fonts which are neither embedded nor installed.
#pragma once

#include <span>
#include <string_view>

#include "fonts/server/bound_font.h"
#include "glyphs/face.h"
#include "glyphs/font_set.h"

namespace zolf {

// Each leaves the choice without a font when it has none to offer.

// A faux font for a simple Latin font, or a composite for a font of a CJK collection. Without
// `local_fonts` a composite is made only of fonts that allow embedding.
FontChoice MakeSubstituteFont(PDFont font, bool local_fonts);

// The supplement of the collection `collection` ("Registry-Japan1"...) that an installed CJK font
// has glyphs for, when it draws the CIDFont named `cid_font_name`; 0 for a font of another
// collection. A Japanese font of supplement 4 with more glyphs than that supplement has CIDs, or
// one that stands in for a Hiragino font, has those of supplement 5.
int32_t CJKFontSupplement(const FaceInfo& face, std::string_view collection,
                          std::string_view cid_font_name);

// An instance of a multiple-master font of the set, from a name such as "MinionMM_367_400_11_",
// with its design values in `design`; or a font of the set that bears the whole name, with the
// design it has. `count` is the number of values, also when `design` has too little room for them
// and there is no font; 0 when the name makes no instance.
Ref<GXFontDict> GXFntSvrMakeMMInstance(GXFontSet& fonts, std::string_view name,
                                       std::span<float> design, size_t& count,
                                       FontTechnology kind = FontTechnology::kAny);

}  // namespace zolf

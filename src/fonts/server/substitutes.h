// Fonts that are made up for PDF fonts which are neither embedded nor installed.
#pragma once

#include <string_view>

#include "fonts/server/bound_font.h"

namespace zolf {

// Each leaves the choice without a font when it has none to offer.

// A faux font for a simple Latin font, or a composite for a font of a CJK collection. Without
// `local_fonts` a composite is made only of fonts that allow embedding.
FontChoice MakeSubstituteFont(PDFont font, bool local_fonts);

// An instance of an installed multiple-master font, from a name such as "MinionMM_367_400_11_".
FontChoice GXFntSvrMakeMMInstance(std::string_view name);

}  // namespace zolf

// Reading the CSS declarations of rich text.
#pragma once

#include <string_view>

#include "zolf/cabinet.h"

namespace zolf {

// Puts what the declarations say into a style. Those that it cannot read are skipped; false when
// one of them was a colour.
bool ApplyDeclarations(std::string_view utf8, KSCab style);

}  // namespace zolf

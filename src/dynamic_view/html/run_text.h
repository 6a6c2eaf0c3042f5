// The text of a page's text elements as the HTML translation takes it.
#pragma once

#include <string>

#include "zolf/content_objects.h"

namespace zolf::dynamic_view {

// All the runs of a text element as UTF-8. With `reverse` right-to-left text, stored in drawing
// order, comes in reading order: the runs and their characters in reverse order, brackets
// mirrored, but words and numbers of left-to-right scripts kept as they are; text without
// right-to-left characters is not turned.
std::string TextUTF8(PDEText text, bool reverse);

}  // namespace zolf::dynamic_view

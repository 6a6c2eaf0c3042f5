// The text of a page's text elements as the HTML translation takes it.
#pragma once

#include <string>

#include "zolf/content_objects.h"

namespace zolf::dynamic_view {

// All the runs of a text element as UTF-8; with `reverse` the runs come in reverse order.
std::string TextUTF8(PDEText text, bool reverse);

}  // namespace zolf::dynamic_view

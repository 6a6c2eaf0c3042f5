// Info keys as XML names and back: a unit that a name cannot hold becomes U+2182 and the unit in
// four upper-case hexadecimal digits.
#pragma once

#include <string_view>

#include "runtime/containers.h"

namespace zolf {

// All three take and give UTF-8.
String XMLNameEscape(std::string_view text);
String XMLValueEscape(std::string_view text);
// The text unchanged when any U+2182 lacks its four digits.
String XMLUnescape(std::string_view text);

}  // namespace zolf

// The fonts in a form's default resources.
#pragma once

#include <string_view>

#include "cos/objects/views.h"

namespace zolf {

// The name that a standard font has in a form's resources, such as Helv; of any other, its own.
std::string_view FormFontShortName(std::string_view base_name);
// The form's or one of its widgets' font of that name, or else a new one if it is a standard font;
// otherwise null.
CosDict FormGetFont(CosDict form, std::string_view base_name);
// Puts the font into the form's resources, and returns the name that it has there. Raises
// kErrBadObject, and changes nothing, if the resources or their fonts are not dictionaries.
String FormAddFont(CosDict form, CosDict font);

}  // namespace zolf

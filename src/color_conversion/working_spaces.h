// The two functions of the private colour table that act on the thread's colour settings.
#pragma once

#include <cstdint>

#include "zolf/color.h"

namespace zolf::color_interface {

// Chooses the working space of a family (0 gray, 1 RGB, 2 CMYK) by its profile's description;
// kKCErrGeneral for a family of 3 or more. A negative family or a null name changes no space, but
// still marks the settings changed.
KCResult SetWorkingSpaceByName(int32_t family, const char* name);
// Applies a colour-settings preset, named by its name or its file, and turns black-point
// compensation and the use of output intents on; kKCErrGeneral for a null or empty name.
KCResult LoadColorSettingsFile(const char* name);

}  // namespace zolf::color_interface

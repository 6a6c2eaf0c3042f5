// What the colour interface keeps for the whole process: the black-point switch of the
// transforms that it makes, and the engine's version.
#pragma once

#include <cstdint>

#include "runtime/containers.h"

namespace zolf::kce {

// On at first. Only transforms made through the colour interface read it; drawing and the
// conversion of documents take theirs from the colour settings of each call.
uint32_t BlackPointCompensationOption();
void SetBlackPointCompensationOption(uint32_t value);

// The version of the colour-management module, as "major.minor".
String EngineVersion();

}  // namespace zolf::kce

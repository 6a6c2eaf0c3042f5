// Writes the ICC data of the profiles that the engine describes by numbers.
#pragma once

#include <array>
#include <optional>

#include "color/profile.h"

namespace zolf::kce {

// XYZ of the red, green and blue primaries.
using Primaries = std::array<std::array<double, 3>, 3>;

inline constexpr Primaries kSrgbPrimaries = {{{0.436066, 0.222488, 0.013916},
                                              {0.385147, 0.716873, 0.097076},
                                              {0.143066, 0.060608, 0.714096}}};

// The light that an sRGB value stands for (IEC 61966-2-1).
double SrgbToLinear(double value);

// These raise kErrNoMemory when the data cannot be made.
Bytes WriteSrgbProfile(ProfileSpace space, const char* description);
Bytes WriteExtendedSrgbProfile(const char* description);
Bytes WriteCalibratedProfile(ProfileSpace space, const Calibration& calibration,
                             const char* description);
Bytes WritePressProfile(const char* description);
// An output profile of `device` that shows the colours as `press` would print them: colours reach
// the device through the press's gamut, and the press's paper is simulated when `paper_white` is
// set. Empty when the two cannot be linked.
Bytes WriteProofingProfile(const Profile& press, const Profile& device, bool paper_white,
                           bool black_point_compensation, const char* description);

}  // namespace zolf::kce

// The built-in press, computed straight from its ink model. Between it and sRGB this is both
// faster and more exact than going through its ICC tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolf::kce {

// Components run from 0 to 1.
void PressToSrgb(const float* cmyk, float* rgb);
void SrgbToPress(const float* rgb, float* cmyk);

void PressToSrgbRow(const uint8_t* cmyk, uint8_t* rgb, size_t count);
void SrgbToPressRow(const uint8_t* rgb, uint8_t* cmyk, size_t count);

}  // namespace zolf::kce

// The pixel grid that the hidden-text scanner draws a page into: RGB, 3 bytes a pixel, rows of a
// multiple of 4 bytes, y growing downwards.
#pragma once

#include <cstdint>

#include "zolf/geometry.h"

namespace zolf {

struct HTBitmapGeometry {
  // Page space to pixel space: x' = a x + c y + h, y' = b x + d y + v.
  float a = 0, b = 0, c = 0, d = 0, h = 0, v = 0;
  uint32_t width = 0, height = 0;
  uint32_t row_width = 0;  // width × 3
  uint32_t row_bytes = 0;  // the least multiple of 4 not below row_width
  uint32_t size = 0;       // row_bytes × height

  // The grid over `box` at `scale` pixels a point, turned by `rotation` (0, 90, 180 or 270; any
  // other leaves it empty). Raises kErrNumberOutOfRange for a size that does not fit 32 bits.
  static HTBitmapGeometry Make(float scale, const KSFloatRect& box, int32_t rotation);
};

// Whether two pixels count as the same: each channel within `tolerance`, all equal for 0.
inline bool HTPixelsMatch(const uint8_t* p, const uint8_t* q, uint8_t tolerance) {
  for (int i = 0; i < 3; ++i) {
    const int difference = p[i] > q[i] ? p[i] - q[i] : q[i] - p[i];
    if (difference > tolerance) return false;
  }
  return true;
}

// The pixels a point at which a page of this crop box is scanned.
float HTScanScale(const KSFloatRect& crop_box);

}  // namespace zolf

/*
 * Computes the pixel grid on which a page box is drawn: a scale chosen from the box's area, then
 * the matrix, pixel size and row layout for a scale, box and page rotation. Sizes that do not fit
 * 32 bits raise kErrNumberOutOfRange.
 */
#include "marking/hidden/bitmap_geometry.h"

#include <cmath>

#include "runtime/error.h"

namespace zolf {
namespace {

// The area in square points between whose bounds a page is drawn at a pixel a point.
constexpr uint64_t kSmallArea = 144 * 144;
constexpr uint64_t kLargeArea = 2048 * 2048;
constexpr uint64_t kVeryLargeArea = 5242880;
constexpr uint64_t kTinyArea = 15552;

// Rounds up so that a partly covered pixel is kept: 100.2 gives 101. NaN fails the first
// comparison and is refused.
uint32_t PixelCount(float extent) {
  const double value = std::ceil(static_cast<double>(extent));
  Require(value >= 0 && value <= UINT32_MAX, kErrNumberOutOfRange);
  return static_cast<uint32_t>(value);
}

}  // namespace

HTBitmapGeometry HTBitmapGeometry::Make(float scale, const KSFloatRect& box, int32_t rotation) {
  const float x0 = scale * box.left, x1 = scale * box.right;
  const float y0 = scale * box.bottom, y1 = scale * box.top;
  HTBitmapGeometry g;
  switch (rotation) {
    case 0:
      // The y axis is flipped, as bitmap rows run downwards. At scale 2 a box from (10, 20) to
      // (110, 70) gives h = -20, v = 140 and 200 by 100 pixels, with its top left corner at (0,
      // 0).
      g.a = scale, g.d = -scale, g.h = -x0, g.v = y1;
      g.width = PixelCount(x1 - x0), g.height = PixelCount(y1 - y0);
      break;
    case 90:
      g.b = scale, g.c = scale, g.h = -y0, g.v = -x0;
      g.width = PixelCount(y1 - y0), g.height = PixelCount(x1 - x0);
      break;
    case 180:
      g.a = -scale, g.d = scale, g.h = x1, g.v = -y0;
      g.width = PixelCount(x1 - x0), g.height = PixelCount(y1 - y0);
      break;
    case 270:
      g.b = -scale, g.c = -scale, g.h = y1, g.v = x1;
      g.width = PixelCount(y1 - y0), g.height = PixelCount(x1 - x0);
      break;
    default:
      return g;
  }
  const uint64_t row_width = uint64_t{g.width} * 3;
  // Three bytes a pixel, padded to a multiple of four: 101 pixels take 303 bytes in a row of 304.
  const uint64_t row_bytes = (row_width + 3) / 4 * 4;
  const uint64_t size = row_bytes * g.height;
  Require(size <= UINT32_MAX, kErrNumberOutOfRange);
  g.row_width = static_cast<uint32_t>(row_width);
  g.row_bytes = static_cast<uint32_t>(row_bytes);
  g.size = static_cast<uint32_t>(size);
  return g;
}

float HTScanScale(const KSFloatRect& crop_box) {
  const double area = std::ceil(static_cast<double>(crop_box.right - crop_box.left) *
                                (crop_box.top - crop_box.bottom));
  // A negative or NaN area counts as zero, since casting it to an unsigned integer would be
  // undefined.
  const uint64_t a = area > 0 ? static_cast<uint64_t>(area) : 0;
  const auto fitted = [&] {
    // Scales the area to about kSmallArea pixels: 72 by 72 points gives sqrt(20736 / 5184) = 2, so
    // 144 by 144 pixels.
    return static_cast<float>(std::sqrt(static_cast<double>(kSmallArea) / static_cast<double>(a)));
  };
  if (a >= kSmallArea && a <= kLargeArea) return 1.0f;
  if (a > kLargeArea && a <= kVeryLargeArea) return 0.75f;
  if (a > kVeryLargeArea) return fitted();
  if (a >= kTinyArea) return 1.5f;
  return fitted();  // an empty box gives an infinity, whose grid does not fit
}

}  // namespace zolf

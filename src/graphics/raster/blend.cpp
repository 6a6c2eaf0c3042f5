/*
 * Blends a row of source pixels with a row of backdrop pixels, one channel at a time or, for the
 * modes from kHue on, three colours together. BlendRow gives the process channels of those modes
 * to BlendNonseparable and then runs a separable function over the channels that are left: only
 * the spots in that case, otherwise all of them. The functions work on amounts of light, so ink
 * values are inverted on the way in and the result is inverted back. Alpha plays no part here, and
 * no state is kept between calls.
 */
#include "graphics/raster/blend.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/model/pixel_math.h"

namespace zolf::vexel {
namespace {

using enum BlendMode;

// Each half doubles its part of the range so that it still fits a byte: s = 127 multiplies by 254,
// s = 128 unites with 1.
uint8_t HardLight(uint8_t b, uint8_t s) {
  return s <= kOpaque / 2 ? Multiply(b, 2 * s) : Unite(b, 2 * s - kOpaque);
}

uint8_t SoftLight(uint8_t backdrop, uint8_t source) {
  const float b = ToFraction(backdrop), s = ToFraction(source);
  if (s <= 0.5f) return ToByte(b - (1 - 2 * s) * b * (1 - b));
  // The two curves meet at b = 0.25, where both give 0.5, so d has no jump there.
  const float d = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
  return ToByte(b + (2 * s - 1) * (d - b));
}

uint8_t ColorDodge(uint8_t b, uint8_t s) {
  const int room = kOpaque - s;
  // Has to come before the division. When s is full, room is 0: black leaves here, and any other b
  // is at least room and becomes opaque. With b = 50 and s = 55, room is 200 and the result (12750
  // + 100) / 200 = 64.
  if (b == 0) return 0;
  return b >= room ? kOpaque : (b * kOpaque + room / 2) / room;
}

// Calls `use` with the function of a separable mode, on amounts of light.
template <typename Use>
void WithFunction(BlendMode mode, const Use& use) {
  using Byte = uint8_t;
  switch (mode) {
    case kMultiply:
      return use([](Byte b, Byte s) { return Multiply(b, s); });
    case kScreen:
      return use([](Byte b, Byte s) { return Unite(b, s); });
    case kDifference:
      return use([](Byte b, Byte s) { return std::abs(b - s); });
    case kDarken:
      return use([](Byte b, Byte s) { return std::min(b, s); });
    case kLighten:
      return use([](Byte b, Byte s) { return std::max(b, s); });
    case kColorDodge:
      return use([](Byte b, Byte s) { return ColorDodge(b, s); });
    case kColorBurn:
      // Burn is dodge on inverted values; ~b narrows to the byte 255 - b. A white backdrop thus
      // enters as 0 and stays white whatever the source is.
      return use([](Byte b, Byte s) { return kOpaque - ColorDodge(~b, ~s); });
    case kExclusion:
      return use([](Byte b, Byte s) { return Unite(b, s) - Multiply(b, s); });
    case kHardLight:
      return use([](Byte b, Byte s) { return HardLight(b, s); });
    case kOverlay:
      return use([](Byte b, Byte s) { return HardLight(s, b); });
    case kSoftLight:
      return use([](Byte b, Byte s) { return SoftLight(b, s); });
    // kNormal ends up here, also when ModeForSpots has put it in place of another mode.
    default:
      return use([](Byte, Byte s) { return s; });
  }
}

using Rgb = std::array<float, 3>;

float Lum(const Rgb& c) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }
float Least(const Rgb& c) { return std::min({c[0], c[1], c[2]}); }
float Most(const Rgb& c) { return std::max({c[0], c[1], c[2]}); }
float Sat(const Rgb& c) { return Most(c) - Least(c); }

// The weights in Lum add up to 1, so an equal shift of all three moves the luminosity by just that
// much. What then leaves 0..1 is drawn in towards lum, which keeps the luminosity: red (1, 0, 0)
// at lum 0.5 shifts to (1.2, 0.2, 0.2) and scales by 0.5 / 0.7 to about (1, 0.29, 0.29). The shift
// keeps the spread, at most 1, so only one end can be out of range.
Rgb SetLum(Rgb color, float lum) {
  const float shift = lum - Lum(color);
  for (float& c : color) c += shift;
  const float least = Least(color), most = Most(color);
  float scale = 1;
  if (least < 0) scale = lum / (lum - least);
  if (most > 1 && most > lum) scale = (1 - lum) / (most - lum);
  for (float& c : color) c = lum + (c - lum) * scale;
  return color;
}

Rgb SetSat(Rgb color, float sat) {
  const float least = Least(color), spread = Sat(color);
  for (float& c : color) c = spread > 0 ? (c - least) * sat / spread : 0;
  return color;
}

Rgb BlendColors(BlendMode mode, const Rgb& b, const Rgb& s) {
  switch (mode) {
    case kHue:
      return SetLum(SetSat(s, Sat(b)), Lum(b));
    case kSaturation:
      return SetLum(SetSat(b, Sat(s)), Lum(b));
    case kColor:
      return SetLum(s, Lum(b));
    default:
      return SetLum(b, Lum(s));
  }
}

void BlendNonseparable(BlendMode mode, const PixelFormat& format, const uint8_t* backdrop,
                       const uint8_t* source, uint8_t* result) {
  const int process = format.process_channels();
  if (process >= 3) {
    const uint8_t flip = format.IsCmyk() ? kOpaque : 0;
    Rgb b, s;
    for (int c = 0; c < 3; ++c) {
      b[c] = ToFraction(backdrop[c] ^ flip);
      s[c] = ToFraction(source[c] ^ flip);
    }
    const Rgb blended = BlendColors(mode, b, s);
    for (int c = 0; c < 3; ++c) result[c] = ToByte(blended[c]) ^ flip;
  }
  // Gray and black ink are all luminosity.
  if (process != 3) result[process - 1] = (mode == kLuminosity ? source : backdrop)[process - 1];
}

// Spots take only the separable modes that leave white on white (11.7.4.2).
BlendMode ModeForSpots(BlendMode mode) {
  // Difference and exclusion turn white on white, 255 and 255, into 0, which would print full ink
  // where no spot was painted.
  return mode >= kHue || mode == kDifference || mode == kExclusion ? kNormal : mode;
}

}  // namespace

void BlendRow(BlendMode mode, const PixelFormat& format, const uint8_t* backdrop,
              const uint8_t* source, int source_step, int count, uint8_t* result) {
  const size_t channels = format.channels(), step = source_step;
  const int process = format.process_channels();
  if (mode >= kHue) {
    for (int i = 0; i < count; ++i) {
      BlendNonseparable(mode, format, backdrop + i * channels, source + i * step,
                        result + i * channels);
    }
  }
  // The channel loop is the outer one so that the mode is chosen once for a channel's whole row,
  // not for each pixel.
  for (int c = mode >= kHue ? process : 0; c < format.channels(); ++c) {
    const uint8_t flip = format.IsInk(c) ? kOpaque : 0;
    WithFunction(c < process ? mode : ModeForSpots(mode), [=](auto blend) {
      for (int i = 0; i < count; ++i) {
        result[i * channels + c] =
            blend(backdrop[i * channels + c] ^ flip, source[i * step + c] ^ flip) ^ flip;
      }
    });
  }
}

}  // namespace zolf::vexel

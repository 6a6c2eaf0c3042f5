/*
 * Converts device colours between gray, RGB and CMYK, packs them into an integer, and writes and
 * reads them as cabinets. A conversion between two different spaces goes through RGB. Components
 * are fixed-point numbers, with kKSFixedOne for full. The space doubles as an index into the table
 * of names, so it is checked before a cabinet is written. A packed colour comes from a cabinet by
 * reading, converting and packing in turn, and the caller's fallback stands in if one of the first
 * two fails.
 */
#include "values/color_value.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/cabinet/cab_ptr.h"
#include "values/geometry/fixed.h"

namespace zolf {
namespace {

constexpr int kMaxComponents = 4;
constexpr int kByteMax = 255;

struct SpaceNames {
  KSAtom brief;
  KSAtom full;
};
// Indexed by PDColorSpace, so the rows keep the order of its values. Cabinets are written with the
// brief name and read with either.
constexpr SpaceNames kSpaceNames[] = {{atoms::G, atoms::DeviceGray},
                                      {atoms::RGB, atoms::DeviceRGB},
                                      {atoms::CMYK, atoms::DeviceCMYK}};

bool IsKnown(PDColorSpace space) { return space >= kPDDeviceGray && space <= kPDDeviceCMYK; }

int ComponentCount(PDColorSpace space) {
  return space == kPDDeviceGray ? 1 : space == kPDDeviceRGB ? 3 : kMaxComponents;
}

PDColorSpace SpaceNamed(KSAtom name) {
  for (PDColorSpace space = kPDDeviceGray; IsKnown(space); ++space) {
    if (name == kSpaceNames[space].brief || name == kSpaceNames[space].full) return space;
  }
  Raise(kErrBadParameter);
}

// The conversions are those of ISO 32000-1, 10.3.
PDColorValue ToRgb(const PDColorValue& color) {
  const KSFixed* v = color.value;
  const auto unink = [&](KSFixed ink) {
    // The sum is taken in 64 bits, so it cannot overflow, and is capped at full: ink 0.25 with
    // black 0.5 leaves 0.25 of light, ink 0.75 with black 0.5 leaves none.
    return SaturateFixed(kKSFixedOne - std::min<int64_t>(kKSFixedOne, int64_t{ink} + v[3]));
  };
  switch (color.space) {
    case kPDDeviceGray:
      return {kPDDeviceRGB, {v[0], v[0], v[0]}};
    case kPDDeviceRGB:
      return color;
    case kPDDeviceCMYK:
      return {kPDDeviceRGB, {unink(v[0]), unink(v[1]), unink(v[2])}};
    default:
      return {kPDDeviceRGB, {kKSFixedHalf, kKSFixedHalf, kKSFixedHalf}};
  }
}

PDColorValue RgbToGray(const KSFixed* rgb) {
  // The weights add up to 1, so equal components keep their value.
  return {kPDDeviceGray, {KSDoubleToFixed((0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]) / 65536)}};
}

PDColorValue RgbToCmyk(const KSFixed* rgb) {
  // The strongest component sets the black, and the inks take what the others lack beside it:
  // (0.5, 0.25, 0) gives (0, 0.25, 0.5) and black 0.5, which ToRgb turns back into the same
  // colour.
  const int64_t light = std::max({rgb[0], rgb[1], rgb[2]});
  return {kPDDeviceCMYK,
          {SaturateFixed(light - rgb[0]), SaturateFixed(light - rgb[1]),
           SaturateFixed(light - rgb[2]), SaturateFixed(kKSFixedOne - light)}};
}

}  // namespace

bool PDColorValueNearlyEqual(const PDColorValue& a, const PDColorValue& b, KSFixed tolerance) {
  Require(a.space == b.space);
  // Components run from 0, so nothing below it is near one that lies within the tolerance of it.
  return std::equal(a.value, a.value + ComponentCount(a.space), b.value, [&](int64_t x, int64_t y) {
    return y >= std::max<int64_t>(0, x - tolerance) && y <= x + tolerance;
  });
}

bool PDColorValueConvert(PDColorValue& color, PDColorSpace target) {
  if (!IsKnown(target)) return false;
  if (color.space == target) return true;
  color = ToRgb(color);
  if (target == kPDDeviceGray) color = RgbToGray(color.value);
  if (target == kPDDeviceCMYK) color = RgbToCmyk(color.value);
  return true;
}

int32_t PDColorValueToPacked(const PDColorValue& color) {
  if (!IsKnown(color.space)) return -1;
  uint32_t packed = 0;
  for (int i = 0; i < ComponentCount(color.space); ++i) {
    // Clamped first, so that a component cannot spill into the next byte. The division truncates:
    // a half, 32768, gives 127.
    packed = packed << 8 | std::clamp(color.value[i], 0, kKSFixedOne) * kByteMax / kKSFixedOne;
  }
  return static_cast<int32_t>(packed);
}

PDColorValue PDColorValueFromPacked(int32_t packed, PDColorSpace space) {
  PDColorValue color = {space, {}};
  // The last component is in the lowest byte, so the loop runs backwards. Byte 127 becomes 32640,
  // which packs to 127 again; rounded down it would be 32639 and pack to 126.
  for (int i = ComponentCount(space) - 1; i >= 0; --i, packed >>= 8) {
    // Rounded up, since packing truncates and must give the same byte again.
    color.value[i] = ((packed & kByteMax) * kKSFixedOne + kByteMax - 1) / kByteMax;
  }
  return color;
}

KSCab KSCabFromDeviceColor(const PDColorValue* color) {
  Require(color);
  CabPtr cab(KSCabNew());
  if (IsKnown(color->space)) {
    // A null key takes the next free number, so the name must be put first to land under "0".
    KSCabPutAtom(cab.get(), nullptr, kSpaceNames[color->space].brief);
    for (int i = 0; i < ComponentCount(color->space); ++i)
      KSCabPutDouble(cab.get(), nullptr, KSFixedToFloat(color->value[i]));
  }
  return cab.release();
}

KSBool KSCabToDeviceColor(PDColorValue* color, KSCab cab) {
  if (!color || !cab) return false;
  *color = {};
  int visited = 0;
  const auto read_entry = [&](const char* key, KSCabValueType) {
    if (visited == 0) {
      color->space = SpaceNamed(KSCabGetAtomTolerant(cab, key, KSAtomNull));
    } else {
      constexpr double kNoNumber = -1;
      const double component = KSCabGetDouble(cab, key, kNoNumber);
      Require(component != kNoNumber);
      color->value[visited - 1] = KSDoubleToFixed(component);
    }
    // Stops after the name and four components, so value[3] is the last one written.
    return ++visited <= kMaxComponents;
  };
  return Try([&] { ForEachEntry(cab, read_entry); }) == kNoError;
}

int32_t KSCabGetPackedColor(KSCab cab, PDColorSpace space, int32_t fallback) {
  PDColorValue color;
  const bool usable = KSCabToDeviceColor(&color, cab) && PDColorValueConvert(color, space);
  return usable ? PDColorValueToPacked(color) : fallback;
}

KSCab KSCabFromPackedColor(int32_t packed, PDColorSpace space) {
  const PDColorValue color = PDColorValueFromPacked(packed, space);
  return KSCabFromDeviceColor(&color);
}

}  // namespace zolf

#include "document/color_preferences.h"

#include <cmath>

#include "color/catalog.h"
#include "document/preferences.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"

using namespace zolf;

namespace zolf {
namespace {

using Tristimulus = std::array<double, 3>;

std::optional<ColorFamily> FamilyOf(uint32_t components) {
  switch (components) {
    case 1:
      return kGrayFamily;
    case 3:
      return kRgbFamily;
    case 4:
      return kCmykFamily;
    default:
      return std::nullopt;
  }
}

// Stores a value and, if it is another, marks the colour settings changed.
template <typename T>
void Change(T& field, T value) {
  if (std::exchange(field, value) != value) ++ColorPrefs().generation;
}

void SetWorkingSpaceFromData(ColorFamily family, const void* data, uint32_t length) {
  if (!data) return SetWorkingSpace(family, nullptr);
  Ref<const kce::Profile> profile =
      kce::Profile::FromData({static_cast<const uint8_t*>(data), length});
  // Data that the colour engine refuses is an internal failure, as for the colour settings.
  Require(profile != nullptr, kErrInternal);
  SetWorkingSpace(family, std::move(profile));
}

// The colour of that chromaticity whose luminance is 1.
Tristimulus ToXyz(PDChromaticity chromaticity) {
  const double x = KSFixedToDouble(chromaticity.x);
  const double y = KSFixedToDouble(chromaticity.y);
  return {x / y, 1, (1 - x - y) / y};
}

double Determinant(const Tristimulus& a, const Tristimulus& b, const Tristimulus& c) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
         a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// The record must give each of its four points as (0, 1) in raw units and each gamma as
// at least 1, and its primaries must then form an invertible matrix. The shape makes the
// three rows equal, so no record passes: a calibration is never taken from the host.
bool IsUsableCalibration(const PDColorCal& record) {
  for (const PDChromaticity& point : {record.white, record.red, record.green, record.blue}) {
    if (point.x != 0 || point.y != 1) return false;
  }
  for (const KSFixed gamma : {record.redGamma, record.greenGamma, record.blueGamma}) {
    if (gamma < 1) return false;
  }
  const double volume = Determinant(ToXyz(record.red), ToXyz(record.green), ToXyz(record.blue));
  return std::isfinite(volume) && volume != 0;
}

// Whether the display's own profile can stand beside a calibration: it cannot.
bool DisplayTakesCalibration() {
  (void)kce::DisplayProfile();
  return false;
}

Ref<const vexel::Function>& FunctionPreference(KSAtom name) {
  return name == atoms::BG ? ColorPrefs().black_generation : ColorPrefs().undercolor_removal;
}

// The host hands over an object of the graphics library as it was given one: a colour space, or
// another kind, such as the function of "BG", which is no blending space.
const vexel::ColorSpace* BlendingSpaceOf(const void* object) {
  return dynamic_cast<const vexel::ColorSpace*>(static_cast<const RefCounted*>(object));
}

void SetBlendingGamma(float gamma) {
  if (gamma != 1) {
    ColorPrefs().blending_gamma_function =
        vexel::Function::Make({{0, 1}}, {}, vexel::ExponentialDefinition{.exponent = gamma});
  }
  ColorPrefs().blending_gamma = gamma;
}

}  // namespace

bool GetColorPreference(KSAtom name, void* value) {
  switch (name) {
    case atoms::BG:
    case atoms::UCR:
      *static_cast<PDGraphicsObjectHolder*>(value) = {Ref(FunctionPreference(name)).Leak(),
                                                      nullptr};
      return true;
    case atoms::BlendingGamma:
      *static_cast<float*>(value) = ColorPrefs().blending_gamma;
      return true;
    default:
      return false;
  }
}

bool SetColorPreference(KSAtom name, const void* value) {
  switch (name) {
    case atoms::BG:
    case atoms::UCR:
      FunctionPreference(name) = Ref(static_cast<const vexel::Function*>(
          static_cast<const PDGraphicsObjectHolder*>(value)->object));
      return true;
    case atoms::BlendingColorSpace:
      ColorPrefs().blending_space = Ref(BlendingSpaceOf(value));
      return true;
    case atoms::BlendingGamma:
      SetBlendingGamma(*static_cast<const float*>(value));
      return true;
    default:
      return false;
  }
}

void SetWorkingSpace(ColorFamily family, Ref<const kce::Profile> profile) {
  Require(!profile || FamilyOf(profile->channels()) == family, kErrBadParameter);
  ColorPreferences& prefs = ColorPrefs();
  prefs.no_working_space[family] = !profile;
  if (profile) prefs.choices.working_spaces[family] = std::move(profile);
  ++prefs.generation;
}

}  // namespace zolf

KSBool PDPrefGetBlackPointCompensation(void) {
  return Guard([] { return ColorPrefs().black_point_compensation; });
}

void PDPrefSetBlackPointCompensation(KSBool compensate) {
  Guard([&] { Change(ColorPrefs().black_point_compensation, compensate); });
}

KSBool PDPrefGetSuppressICCSpaces(uint32_t components) {
  return Guard([&] {
    const auto family = FamilyOf(components);
    return family && ColorPrefs().suppress_icc_spaces[*family];
  });
}

void PDPrefSetSuppressICCSpaces(uint32_t components, KSBool suppress) {
  Guard([&] {
    if (const auto family = FamilyOf(components))
      Change(ColorPrefs().suppress_icc_spaces[*family], suppress);
  });
}

KSBool PDPrefGetUseOutputIntents(void) {
  return Guard([] { return ColorPrefs().choices.use_output_intents; });
}

void PDPrefSetUseOutputIntents(KSBool use) {
  Guard([&] { Change(ColorPrefs().choices.use_output_intents, use != 0); });
}

void PDPrefSetWorkingGray(const void* profile, uint32_t length) {
  Guard([&] { SetWorkingSpaceFromData(kGrayFamily, profile, length); });
}

void PDPrefSetWorkingRGB(const void* profile, uint32_t length) {
  Guard([&] { SetWorkingSpaceFromData(kRgbFamily, profile, length); });
}

void PDPrefSetWorkingCMYK(const void* profile, uint32_t length) {
  Guard([&] { SetWorkingSpaceFromData(kCmykFamily, profile, length); });
}

void PDClearCaches(void) {
  Guard([] {
    ColorPrefs().choices = {};
    ++ColorPrefs().generation;
  });
}

KSBool PDPrefSetColorCal(const PDColorCal* calibration) {
  return Guard([&] {
    return calibration && IsUsableCalibration(*calibration) && DisplayTakesCalibration();
  });
}

KSBool PDPrefGetColorCal(PDColorCal*) { return true; }

void zolf::PDPrefSetCalibrationRebuild(int16_t value) {
  Prefs().calibration_rebuild = value;
  ++ColorPrefs().generation;
  Prefs().calibration_rebuild = 0;
}

// The thread's preferences for colour conversion.
#pragma once

#include <array>
#include <cstdint>

#include "color/profile.h"
#include "graphics/model/color_space.h"
#include "graphics/model/function.h"
#include "runtime/slots.h"
#include "zolf/preferences.h"

namespace zolf {

enum ColorFamily { kGrayFamily, kRgbFamily, kCmykFamily, kColorFamilies };

// What PDClearCaches forgets.
struct ColorChoices {
  std::array<Ref<const kce::Profile>, kColorFamilies> working_spaces;  // null: the default
  bool use_output_intents = true;
};

struct ColorPreferences {
  static constexpr Layer kLayer = Layer::kDocument;

  // Whatever derives from these preferences is out of date when this has moved on.
  uint32_t generation = 0;
  ColorChoices choices;
  KSBool black_point_compensation = true;
  KSBool blend_in_working_rgb = false;
  std::array<KSBool, kColorFamilies> suppress_icc_spaces{};
  std::array<KSBool, kColorFamilies> no_working_space{};
  Ref<const kce::Profile> calibration;  // of the display
  Ref<const vexel::ColorSpace> blending_space;
  float blending_gamma = 1;
  Ref<const vexel::Function> blending_gamma_function;
  Ref<const vexel::Function> black_generation;
  Ref<const vexel::Function> undercolor_removal;
};

inline ColorPreferences& ColorPrefs() { return ThreadSlot<ColorPreferences>(); }
inline KSBool PDPrefGetBlendInWorkingRGB() { return ColorPrefs().blend_in_working_rgb; }

// Stores the value, makes the default calibrated colour spaces anew, and then stores 0.
void PDPrefSetCalibrationRebuild(int16_t value);

// Null switches the family's working space off.
void SetWorkingSpace(ColorFamily family, Ref<const kce::Profile> profile);

}  // namespace zolf

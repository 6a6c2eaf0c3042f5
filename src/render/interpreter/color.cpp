/*
 * Holds the rules for a current colour: which components count, how two colours compare, what a
 * space starts with, and whether a colour is black or white. The tests for black and white share
 * one tolerance and look through an Indexed space to the colour in its base.
 */
#include "render/interpreter/color.h"

#include <algorithm>

namespace zolf {
namespace {

using Family = vexel::ColorFamily;

// The place of black among the four CMYK components and in vexel::kProcessInks.
constexpr size_t kBlackInk = 3;

// Within a thousandth of the level, the bound left out. The bounds are taken as floats, as the
// operands are, so that 0.999 is as far from 1 as it is written.
bool AllNear(std::span<const float> values, float level) {
  constexpr float kTolerance = 0.001f;
  const float low = level - kTolerance;
  const float high = level + kTolerance;
  return std::all_of(values.begin(), values.end(),
                     [=](float value) { return value > low && value < high; });
}

// The result carries the base space, so IsBlack and IsWhite can call themselves on it. That ends
// after one step, as the base of an Indexed space cannot be Indexed.
ContentColor BaseColor(const ContentColor& indexed) {
  ContentColor base{indexed.space->base()};
  indexed.space->ToBase(indexed.components.data(), base.components.data());
  return base;
}

}  // namespace

std::span<const float> ContentColor::values() const {
  return std::span(components).first(space ? space->components() : 0);
}

// Without a space on either side the components are ignored. Components past the space's count are
// never compared, so leftovers from an earlier space do no harm.
bool ContentColor::operator==(const ContentColor& other) const {
  if (!space || !other.space) return space == other.space;
  const std::span<const float> own = values();
  return space->Equals(*other.space) &&
         std::equal(own.begin(), own.end(), other.components.begin());
}

ContentColor InitialColor(const ColorSpaceResource& resource) {
  ContentColor color{resource.space};
  if (!color.space) return color;
  const Family family = color.space->family();
  const bool is_full =
      resource.is_working || family == Family::kSeparation || family == Family::kDeviceN;
  for (int i = 0; i < color.space->components(); ++i) {
    // Clamping matters where 0 lies outside the range: a component of 10 to 50 starts at 10.
    color.components[i] = color.space->Range(i).Clamp(is_full ? 1 : 0);
  }
  if (family == Family::kCmyk && (resource.is_device || !color.space->profile())) {
    // Device CMYK starts as 0 0 0 1, which is black; all zeros would be white.
    color.components[kBlackInk] = 1;
  }
  return color;
}

bool IsBlack(const ContentColor& color) {
  if (!color.space) return false;
  const std::span<const float> values = color.values();
  switch (color.space->family()) {
    case Family::kGray:
    case Family::kRgb:
      return AllNear(values, 0);
    case Family::kCmyk:
      // Full black ink is enough whatever lies under it, and so are the other three at full: 0.2 0
      // 0 1 and 1 1 1 0 both pass.
      return AllNear(values.subspan(kBlackInk), 1) || AllNear(values.first(kBlackInk), 1);
    case Family::kSeparation: {
      const std::string_view ink = color.space->colorants()[0];
      return (ink == vexel::kProcessInks[kBlackInk] || ink == vexel::kAllColorants) &&
             AllNear(values, 1);
    }
    case Family::kIndexed:
      return IsBlack(BaseColor(color));
    default:
      return false;
  }
}

bool IsWhite(const ContentColor& color) {
  if (!color.space) return false;
  switch (color.space->family()) {
    case Family::kGray:
    case Family::kRgb:
      return AllNear(color.values(), 1);
    case Family::kCmyk:
    case Family::kSeparation:
      // No ink leaves the paper white, so a Separation's colorant need not be looked up here.
      return AllNear(color.values(), 0);
    case Family::kIndexed:
      return IsWhite(BaseColor(color));
    default:
      return false;
  }
}

}  // namespace zolf

/*
 * Translates a view's cross section between its array in the file and the XyvoCrossSection record.
 * Reading folds the two angles and records the half turns as one flip flag; writing turns that
 * flag back into 180 degrees on the first angle. A view without a section, a section switched off
 * and a section in use stay distinct both ways: no array, an empty array and an array with one
 * entry.
 */
#include <cmath>

#include "runtime/error.h"
#include "threed/color_arrays.h"
#include "threed/dict_helpers.h"
#include "threed/view.h"
#include "values/geometry/fixed.h"
#include "values/numbers/checked.h"

namespace zolf::threed {
namespace {

constexpr double kDefaultPlaneColor[3] = {1, 1, 1};
constexpr double kDefaultIntersectionColor[3] = {0, 1, 0};

double NumberOrRaise(CosValue value) {
  const std::optional<double> number = value.AsNumber();
  Require(number.has_value(), kErrExpectedNumber);
  return *number;
}

// Folds an angle into -180 to 180 by whole and half turns; each half turn is a flip.
double FoldAngle(double angle, bool& flipped, bool invert) {
  // For example 400 folds to 40 with no flip, 270 to 90 with a flip, and -200 to -20 with a flip.
  bool half_turn = false;
  if (angle < 0) {
    while (angle < -360) angle += 360;
    if (angle < -180) angle += 180, half_turn = true;
  } else {
    while (angle > 360) angle -= 360;
    if (angle > 180) angle -= 180, half_turn = true;
  }
  // With invert set, a second half turn cancels the first: angles 270 and 200 become 90 and 20 and
  // leave the flag false.
  if (half_turn) flipped = invert ? !flipped : true;
  return angle;
}

// A colour array that reads as DeviceRGB; any other space, or one too short, is the fallback.
void ReadColor(CosValue value, const double (&fallback)[3], double (&out)[3]) {
  PD3DColorValue color;
  // The colour is taken whole or not at all, so components never mix with the fallback's.
  const bool rgb = PD3DColorValueFromCosObj(color, value) && color.space == kColorRgb;
  for (int index = 0; index < 3; ++index) {
    out[index] = rgb ? KSFixedToDouble(color.value[index]) : fallback[index];
  }
}

CosArray RgbArray(CosDoc doc, const double (&color)[3]) {
  PD3DRgb fixed;
  for (int index = 0; index < 3; ++index)
    fixed[index] = KSFloatToFixedRound(static_cast<float>(color[index]));
  return PD3DRgbColorToCosObj(doc, fixed);
}

CosValue SingleReal(double value) { return CosValue::Real(KSDoubleToFloatChecked(value)); }

// Uses whole turns only, so 270 becomes -90 and the direction stays the same; FoldAngle would give
// 90 and a flip.
double Within180(double angle) {
  while (angle > 180) angle -= 360;
  while (angle < -180) angle += 360;
  return angle;
}

}  // namespace

void PD3DViewReadCrossSections(_t_PD3DView& view, CosValue sa) {
  // Cleared first, so the early returns below leave the view without a section.
  view.mHasCrossSection = false;
  const CosArray array = sa.AsArray();
  if (!array) return;
  XyvoCrossSection& section = view.mCrossSection;
  // An empty array is a statement of its own: the view has a section setting, and it is off.
  if (array.empty()) {
    section.filled = 0;
    view.mHasCrossSection = true;
    return;
  }
  // When there are several sections only the last one is read.
  const CosDict entry = array[array.size() - 1].AsDict();
  if (!entry) return;

  double first = 0;
  double second = 0;
  section.null_element = 0;
  // The null in O marks the axis without an angle: [null a b] gives 0, [a null b] gives 1 and [a b
  // null] gives 2. If the first two are both set, the third is not looked at. A missing or short O
  // leaves both angles 0.
  if (const CosArray o = entry.FindArray("O"); o.size() > 2) {
    if (!o[0].IsNull()) {
      first = NumberOrRaise(o[0]);
      if (!o[1].IsNull()) {
        second = NumberOrRaise(o[1]);
        section.null_element = 2;
      } else {
        second = NumberOrRaise(o[2]);
        section.null_element = 1;
      }
    } else {
      first = NumberOrRaise(o[1]);
      second = NumberOrRaise(o[2]);
    }
  }
  bool flipped = false;
  // The first angle must be folded before the second, whose half turn toggles the flag the first
  // one set.
  section.orientation[0] = FoldAngle(first, flipped, false);
  section.orientation[1] = FoldAngle(second, flipped, true);
  section.flip = flipped ? 1 : 0;

  const CosArray center = entry.FindArray("C");
  for (int index = 0; index < 3; ++index) {
    // A missing or short C puts the centre at the origin, while a component that is no number
    // raises an error.
    section.center[index] = center.size() >= 3 ? NumberOrRaise(center[index]) : 0.0;
  }
  // A missing opacity or boolean keeps the value the record already holds, unlike the colours,
  // which go back to their defaults.
  if (const CosValue opacity = entry.Get("PO"); !opacity.IsNull()) {
    section.plane_opacity = NumberOrRaise(opacity);
  }
  if (const auto visible = entry.FindBool("PV")) section.plane_visible = *visible;
  ReadColor(entry.Get("PC"), kDefaultPlaneColor, section.plane_color);
  if (const auto visible = entry.FindBool("IV")) section.intersection_visible = *visible;
  ReadColor(entry.Get("IC"), kDefaultIntersectionColor, section.intersection_color);
  if (const auto transparent = entry.FindBool("ST")) section.show_transparent = *transparent;
  if (const auto capping = entry.FindBool("SC")) section.section_capping = *capping;
  section.filled = 1;
  view.mCrossSectionRead = true;
  // Set last, so an entry that raises an error midway is not taken for a complete section.
  view.mHasCrossSection = true;
}

CosArray PD3DViewCrossSectionsToCosObj(const _t_PD3DView& view, CosDoc doc) {
  if (!view.mHasCrossSection) return {};
  const CosArray array = CosArray::New(doc, CosKind::kIndirect);
  const XyvoCrossSection& section = view.mCrossSection;
  if (!section.filled) return array;

  const CosDict entry = CosDict::New(doc, CosKind::kIndirect);
  double first = Within180(section.orientation[0]);
  const double second = Within180(section.orientation[1]);
  // Moves away from zero so that reading finds the half turn again: 90 is written as 270, which
  // folds back to 90 with a flip.
  if (section.flip) first += first < 0 ? -180 : 180;
  const CosValue a = SingleReal(first);
  const CosValue b = SingleReal(second);
  // Puts the null where null_element says it was read, so the angles keep their axes.
  entry.Put("O", section.null_element == 1   ? CosArray::New(doc, {a, {}, b})
                 : section.null_element == 2 ? CosArray::New(doc, {a, b, {}})
                                             : CosArray::New(doc, {{}, a, b}));
  entry.Put("C", CosArray::New(doc, {SingleReal(section.center[0]), SingleReal(section.center[1]),
                                     SingleReal(section.center[2])}));
  entry.Put("PO", SingleReal(section.plane_opacity));
  entry.PutBool("PV", section.plane_visible != 0);
  entry.PutBool("IV", section.intersection_visible != 0);
  entry.Put("PC", RgbArray(doc, section.plane_color));
  entry.Put("IC", RgbArray(doc, section.intersection_color));
  entry.PutBool("ST", section.show_transparent != 0);
  entry.PutBool("SC", section.section_capping != 0);
  array.Append(entry);
  return array;
}

}  // namespace zolf::threed

/*
 * Tests a paint's kind, colour family and components in turn, and installs that test as the single
 * segment of a new pipeline on the port.
 */
#include "print/gray_to_black.h"

#include <algorithm>

namespace zolf::print {

Ref<const vexel::Paint> RGBGrayToKSegment::Map(const vexel::Paint& paint) const {
  const auto* constant = paint.As<vexel::ConstantPaint>();
  if (!constant || !constant->color_space ||
      constant->color_space->family() != vexel::ColorFamily::kRgb) {
    return nullptr;
  }
  const vexel::Components& rgb = constant->color;
  if (rgb[0] != rgb[1] || rgb[1] != rgb[2]) return nullptr;
  // Ink is the complement of light: gray 0.25 gives black 0.75, and an out-of-range 1.2 clamps to
  // 1 and gives 0.
  const float black = 1 - std::clamp(rgb[0], 0.f, 1.f);
  return vexel::Paint::Make(
      vexel::ConstantPaint{vexel::ColorSpace::DeviceCmyk(), {0, 0, 0, black}});
}

void InstallGrayToBlack(vexel::PrintPort& port, bool gray_to_black) {
  if (!gray_to_black) return;
  const Ref<vexel::ColorPipeline> pipeline = vexel::ColorPipeline::New();
  pipeline->AppendSegment(MakeRef<RGBGrayToKSegment>());
  port.InstallPipeline(pipeline);
}

}  // namespace zolf::print

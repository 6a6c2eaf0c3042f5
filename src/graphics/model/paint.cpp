/*
 * Builds paints and soft masks, raising an error for an incomplete one before the object exists.
 * The shorthand makers all end in Make, which picks the completeness test for the kind held in the
 * variant, so later code can follow a paint's main reference without a null check. A soft mask is
 * tested for its content in the same way.
 */
#include "graphics/model/paint.h"

#include <algorithm>

#include "runtime/error.h"

namespace zolf::vexel {
namespace {

bool IsComplete(const ConstantPaint& paint) { return paint.color_space != nullptr; }
bool IsComplete(const ShadingPaint& paint) { return paint.shading != nullptr; }
bool IsComplete(const ImagePaint& paint) {
  return paint.image && paint.image->info().kind == ImageKind::kColor;
}
// The colour of an uncoloured pattern must itself be a constant paint, so Paint::color_space()
// recurses one level at most.
bool IsComplete(const TilingPaint& paint) {
  return paint.cell && (!paint.color || paint.color->As<ConstantPaint>());
}

}  // namespace

Paint::Paint(Source source) : source_(std::move(source)) {}

Ref<const Paint> Paint::Make(Source source) {
  Require(std::visit([](const auto& kind) { return IsComplete(kind); }, source), kErrBadParameter);
  return Ref(new Paint(std::move(source)));
}

Ref<const Paint> Paint::Constant(Ref<const ColorSpace> color_space, std::span<const float> color) {
  // The number of components is checked here because Make looks only at whether there is a colour
  // space.
  Require(color_space && color.size() == static_cast<size_t>(color_space->components()),
          kErrBadParameter);
  ConstantPaint paint{std::move(color_space)};
  std::copy(color.begin(), color.end(), paint.color.begin());
  return Make(std::move(paint));
}

Ref<const Paint> Paint::Gray(float gray) {
  return Make(ConstantPaint{ColorSpace::DeviceGray(), {gray}});
}

Ref<const Paint> Paint::Rgb(float red, float green, float blue) {
  return Make(ConstantPaint{ColorSpace::DeviceRgb(), {red, green, blue}});
}

const ColorSpace* Paint::color_space() const {
  if (const auto* constant = As<ConstantPaint>()) return constant->color_space.get();
  if (const auto* image = As<ImagePaint>()) return image->image->info().color_space.get();
  if (const auto* shading = As<ShadingPaint>()) return shading->shading->info().color_space.get();
  // The variant has four kinds, so what is left here is a tiling paint.
  const Ref<const Paint>& color = As<TilingPaint>()->color;
  return color ? color->color_space() : nullptr;
}

SoftMask::SoftMask(SoftMaskInfo info) : info_(std::move(info)) {}

Ref<const SoftMask> SoftMask::Make(SoftMaskInfo info) {
  Require(info.content != nullptr, kErrBadParameter);
  return Ref(new SoftMask(std::move(info)));
}

}  // namespace zolf::vexel

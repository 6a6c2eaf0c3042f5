#include "graphics/flatten/process_conversion.h"

#include "graphics/model/color_converter.h"
#include "runtime/error.h"

namespace zolf::vexel {
namespace {

bool IsInk(const ColorSpace* space) {
  return space &&
         (space->family() == ColorFamily::kSeparation || space->family() == ColorFamily::kDeviceN);
}

}  // namespace

ProcessConversionSegment::ProcessConversionSegment(Ref<const ColorSpace> process)
    : process_(std::move(process)) {
  Require(process_ && process_->IsProcess() && process_->family() != ColorFamily::kLab,
          kErrBadParameter);
}

Ref<const Paint> ProcessConversionSegment::Map(const Paint& paint) const {
  if (const auto* constant = paint.As<ConstantPaint>();
      constant && IsInk(constant->color_space.get())) {
    ConstantPaint converted{process_, {}};
    ConvertOneColor(constant->color_space, constant->color.data(), process_,
                    converted.color.data());
    return Paint::Make(std::move(converted));
  }
  if (const auto* tiling = paint.As<TilingPaint>(); tiling && tiling->color) {
    const Ref<const Paint> color = Map(*tiling->color);
    if (!color) return nullptr;
    TilingPaint converted = *tiling;
    converted.color = color;
    return Paint::Make(std::move(converted));
  }
  return nullptr;
}

}  // namespace zolf::vexel

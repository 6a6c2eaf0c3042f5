#include "graphics/flatten/region_raster.h"

#include <algorithm>
#include <cmath>

#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::vexel {

RegionRaster::RegionRaster(const Rect& area, Ref<const ColorSpace> space, float resolution,
                           uint32_t max_pixels)
    : space_(space ? std::move(space) : ColorSpace::DeviceRgb()) {
  Require(!area.IsNothing() && area.width() > 0 && area.height() > 0 && resolution > 0);
  Require(space_->IsProcess() && space_->family() != ColorFamily::kLab);
  double scale = resolution / 72.0;
  const double wanted = area.width() * scale * area.height() * scale;
  if (max_pixels > 0 && wanted > max_pixels) scale *= std::sqrt(max_pixels / wanted);
  const auto side = [&](double length) {
    return static_cast<int>(std::clamp(std::ceil(length * scale - 1e-6), 1.0,
                                       double{limits::kRasterSide}));
  };
  width_ = side(area.width());
  height_ = side(area.height());
  // The pixels hold the area whole: the edges move out to the grid.
  area_ = {area.x0, area.y1 - height_ / scale, area.x0 + width_ / scale, area.y1};
  channels_ = space_->components();
  const bool inks = space_->family() == ColorFamily::kCmyk;
  pixels_ = Bytes(static_cast<size_t>(width_) * height_ * channels_, inks ? 0 : 255);
  Raster raster{pixels_.data(), ptrdiff_t{width_} * channels_, {0, 0, width_, height_}, space_};
  port_ = RasterPort::Make(std::move(raster));
  port_->options().overprint = inks;
  // Row 0 is the top of the area, as an image's first row is.
  port_->SetMatrix({scale, 0, 0, -scale, -area_.x0 * scale, area_.y1 * scale});
}

Leaf RegionRaster::TakeImageLeaf() {
  Require(port_, kErrBadParameter);
  port_->Flush();
  port_ = nullptr;
  ImageInfo info;
  info.width = width_;
  info.height = height_;
  info.color_space = space_;
  Ref<const Image> image = Image::FromBuffer(std::move(info), std::move(pixels_));
  return Leaf::ForImage(std::move(image),
                        {area_.width(), 0, 0, area_.height(), area_.x0, area_.y0});
}

}  // namespace zolf::vexel

#include "graphics/flatten/region_raster.h"

#include <algorithm>
#include <cmath>

#include "graphics/flatten/spot_plates.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::vexel {

RegionRaster::RegionRaster(const Rect& area, Ref<const ColorSpace> space, float resolution,
                           uint32_t max_pixels, Ref<const ColorSpace> plates)
    : space_(space ? std::move(space) : ColorSpace::DeviceRgb()), plates_(std::move(plates)) {
  if (plates_) spots_ = plates_->attributes().colorants;
  // A hairline's area may have no width: it still takes a pixel.
  Require(!area.IsNothing() && resolution > 0);
  Require(space_->IsProcess() && space_->family() != ColorFamily::kLab);
  double scale = resolution / 72.0;
  const double wanted = area.width() * scale * area.height() * scale;
  if (max_pixels > 0 && wanted > max_pixels) scale *= std::sqrt(max_pixels / wanted);
  // The pixels hold the area whole, on a grid from the space's origin, so that areas side by side
  // (tiles) meet on pixel edges.
  const auto grid = [&](double at, bool up) {
    const double pixel = std::clamp(at * scale, -1e9, 1e9);
    return up ? std::ceil(pixel - 1e-6) : std::floor(pixel + 1e-6);
  };
  const double left = grid(area.x0, false), right = grid(area.x1, true);
  const double bottom = grid(area.y0, false), top = grid(area.y1, true);
  const double limit = limits::kRasterSide;
  width_ = static_cast<int>(std::clamp(right - left, 1.0, limit));
  height_ = static_cast<int>(std::clamp(top - bottom, 1.0, limit));
  area_ = {left / scale, (top - height_) / scale, (left + width_) / scale, top / scale};
  const int process = space_->components();
  channels_ = process + static_cast<int>(spots_.size());
  const bool inks = space_->family() == ColorFamily::kCmyk;
  pixels_ = Bytes(static_cast<size_t>(width_) * height_ * channels_, inks ? 0 : 255);
  // Paper has no spot ink.
  if (!inks && !spots_.empty()) {
    for (size_t at = 0; at < pixels_.size(); at += static_cast<size_t>(channels_)) {
      std::fill_n(pixels_.begin() + static_cast<ptrdiff_t>(at + process), spots_.size(), 0);
    }
  }
  Raster raster{
      pixels_.data(), ptrdiff_t{width_} * channels_, {0, 0, width_, height_}, space_, spots_};
  port_ = RasterPort::Make(std::move(raster));
  // Inks, process or spot, overprint as the graphics state says.
  port_->options().overprint = inks || !spots_.empty();
  // Row 0 is the top of the area, as an image's first row is.
  port_->SetMatrix({scale, 0, 0, -scale, -area_.x0 * scale, area_.y1 * scale});
  // Blend modes see a page's own backdrop, not the paper (ISO 32000-1, 11.4.7).
  GroupAttributes page;
  page.transparency = Transparency{.isolated = true, .color_space = space_};
  Require(port_->BeginGroup(page), kErrInternal);
}

Leaf RegionRaster::TakeImageLeaf() {
  Require(port_, kErrBadParameter);
  port_->EndGroupsDownTo(0);
  port_->Flush();
  port_ = nullptr;
  ImageInfo info;
  info.width = width_;
  info.height = height_;
  info.color_space = space_;
  if (!spots_.empty()) {
    ToPlateSamples(*space_, static_cast<int>(spots_.size()), pixels_);
    info.color_space = plates_;
  }
  Ref<const Image> image = Image::FromBuffer(std::move(info), std::move(pixels_));
  return Leaf::ForImage(std::move(image),
                        {area_.width(), 0, 0, area_.height(), area_.x0, area_.y0});
}

}  // namespace zolf::vexel

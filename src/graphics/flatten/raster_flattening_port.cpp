#include "graphics/flatten/raster_flattening_port.h"

#include <optional>

#include "graphics/flatten/region_raster.h"
#include "runtime/error.h"

namespace zolf::vexel {
namespace {

class RasterFlatteningPortImpl final : public RasterFlatteningPort {
 public:
  RasterFlatteningPortImpl(const vexel::Rect& area, Ref<const ColorSpace> space, float resolution,
                           uint32_t max_pixels)
      : raster_(std::in_place, area, std::move(space), resolution, max_pixels),
        to_pixels_(raster_->port().matrix()) {}

  PortType type() const override { return PortType::kOther; }

  void Render(Port& target) override {
    Require(raster_, kErrBadParameter);
    EndGroupsDownTo(0);
    const Leaf image = raster_->TakeImageLeaf();
    raster_.reset();
    target.Draw(image);
  }

 private:
  bool OnBeginGroup(const GroupAttributes& attributes) override {
    if (suppressed() || !raster_) return false;
    raster_->port().SetMatrix(matrix() * to_pixels_);
    return raster_->port().BeginGroup(attributes);
  }
  void OnEndGroup() override {
    if (raster_) raster_->port().EndGroup();
  }
  void OnDraw(const Leaf& leaf) override {
    if (suppressed() || !raster_) return;
    raster_->port().SetMatrix(matrix() * to_pixels_);
    raster_->port().Draw(MapPaints(leaf));
  }

  std::optional<RegionRaster> raster_;
  Matrix to_pixels_;
};

}  // namespace

Ref<RasterFlatteningPort> RasterFlatteningPort::New(Ref<const FlatSettings> settings,
                                                    Ref<const ColorSpace> color_space,
                                                    const vexel::Rect& area, float resolution) {
  Require(settings);
  if (resolution <= 0) resolution = settings->in_resolution();
  return MakeRef<RasterFlatteningPortImpl>(area, std::move(color_space), resolution,
                                           settings->max_image_size());
}

}  // namespace zolf::vexel

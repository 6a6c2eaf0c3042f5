/*
 * Forwards groups and leaves to a RegionRaster, whose pixels Render hands to the target as one
 * image leaf. The port's matrix is applied through an extra group around top-level content, and
 * placed_ records which open groups have one to close with them. Render uses the raster up: later
 * drawing is ignored, and a second Render raises kErrBadParameter.
 */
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
      : raster_(std::in_place, area, std::move(space), resolution, max_pixels) {}

  PortType type() const override { return PortType::kOther; }

  void Render(Port& target) override {
    Require(raster_, kErrBadParameter);
    // Open groups have to end while the raster still exists, since OnEndGroup does nothing without
    // it.
    EndGroupsDownTo(0);
    const Leaf image = raster_->TakeImageLeaf();
    raster_.reset();
    target.Draw(image);
  }

 private:
  // The raster's page group is open, so the port's matrix goes in as a group of its own around
  // what is drawn at the top level.
  bool BeginPlaced() {
    if (matrix().IsIdentity()) return false;
    GroupAttributes placed;
    placed.matrix = matrix();
    return raster_->port().BeginGroup(placed);
  }

  bool OnBeginGroup(const GroupAttributes& attributes) override {
    if (suppressed() || !raster_) return false;
    // Nested groups already lie inside the outermost one's placing group; placing them too would
    // apply the matrix twice.
    const bool placed = open_groups() == 0 && BeginPlaced();
    if (raster_->port().BeginGroup(attributes)) {
      placed_.push_back(placed);
      return true;
    }
    // A refused group leaves no entry in placed_, so its placing group must be closed here or it
    // would stay open around later content.
    if (placed) raster_->port().EndGroup();
    return false;
  }
  void OnEndGroup() override {
    if (!raster_ || placed_.empty()) return;
    raster_->port().EndGroup();
    if (placed_.back()) raster_->port().EndGroup();
    placed_.pop_back();
  }
  void OnDraw(const Leaf& leaf) override {
    if (suppressed() || !raster_) return;
    const bool placed = open_groups() == 0 && BeginPlaced();
    const ScopeExit end([&] {
      if (placed) raster_->port().EndGroup();
    });
    raster_->port().Draw(MapPaints(leaf));
  }

  std::optional<RegionRaster> raster_;
  Vector<bool> placed_;  // for each open group: whether a placing group is around it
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

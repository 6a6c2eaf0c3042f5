/*
 * Grows a layer's planes on demand and hands its pixels over. Touch calls Grow when an area falls
 * outside the planes; Grow then builds larger ones within the limits, filled from the backdrop or
 * with zeros and overlaid with the old content. Pointers into the old planes do not survive this.
 */
#include "graphics/raster/layer.h"

namespace zolf::vexel {
namespace {

// Each side that has to move goes further than it must, so that growing is rare.
IntRect GrownToHold(const IntRect& old, const IntRect& area) {
  if (old.IsEmpty()) return area;
  constexpr int kLeastStep = 64;
  // A layer from 0 to 100 that must reach 110 goes on to 210; one only 10 wide still steps by 64.
  const int across = std::max(old.width(), kLeastStep), down = std::max(old.height(), kLeastStep);
  return {area.x0 < old.x0 ? area.x0 - across : old.x0, area.y0 < old.y0 ? area.y0 - down : old.y0,
          area.x1 > old.x1 ? area.x1 + across : old.x1, area.y1 > old.y1 ? area.y1 + down : old.y1};
}

}  // namespace

Layer::Layer(PixelFormat format, const IntRect& limits, MemoryBudget& budget, Kind kind)
    : format_(std::move(format)), limits_(limits), budget_(&budget), kind_(kind) {}

// Here `budget_` stays null: the pixels fill the limits, so Touch has nothing to grow.
Layer::Layer(PixelFormat format, Pixmap pixels)
    : format_(std::move(format)), limits_(pixels.bounds()), pixels_(std::move(pixels)) {}

Pixmap Layer::TakePixels() {
  if (!limits_.IsEmpty()) Touch(limits_);
  return std::exchange(pixels_, {});
}

void Layer::Grow(const IntRect& area) {
  const IntRect bounds = GrownToHold(color().bounds(), area).Intersect(limits_);
  Layer* under = backdrop();
  // The backdrop must cover the new bounds first, as its pixels are the only initial fill of this
  // layer's colour and alpha.
  if (under && !under->color().bounds().Contains(bounds)) under->Grow(bounds);

  const auto grown = [&](bool wanted, const Plane& old, int channels, const Plane* initial) {
    if (!wanted) return Plane();
    Plane plane(bounds, channels, *budget_);
    initial ? plane.CopyFrom(*initial) : plane.Fill(0);
    plane.CopyFrom(old);
    return plane;
  };
  // Nothing changes until all planes have their memory.
  Pixmap pixels = {grown(true, color(), format_.channels(), under ? &under->color() : nullptr),
                   grown(!under || under->alpha(), alpha(), 1, under ? &under->alpha() : nullptr)};
  Plane group_alpha = grown(under != nullptr, group_alpha_, 1, nullptr);
  shape_ = grown(kind_.keeps_shape, shape_, 1, nullptr);
  group_alpha_ = std::move(group_alpha);
  pixels_ = std::move(pixels);
}

}  // namespace zolf::vexel

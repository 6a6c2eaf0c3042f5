/*
 * Checks a caller's raster and moves pixels between it and the planes that a layer draws into. An
 * 8-bit raster without alpha or swapped components already has the planes' layout, so LoadRaster
 * returns a view of it and StoreRaster has nothing to do. Others are unpacked into planes charged
 * to the budget, and what was drawn is packed again afterwards. PairBytes and PairBits walk both
 * layouts side by side, and the visitor decides which way the bytes go. IsDrawable has to accept
 * the raster first, since the rest relies on its checks.
 */
#include "graphics/raster/raster_layout.h"

#include <cstdlib>

#include "graphics/model/pixel_math.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

int ColorChannels(const Raster& raster) {
  return raster.color_space->components() + static_cast<int>(raster.spots.size());
}

// Components are swapped in RGB alone; in other spaces the flag has no effect.
bool IsSwapped(const Raster& raster) {
  return raster.swap_components && raster.color_space->family() == ColorFamily::kRgb;
}

bool IsPlain(const Raster& raster) {
  return raster.bits_per_component == 8 && !raster.has_alpha && !IsSwapped(raster);
}

uint8_t* RowOf(const Raster& raster, int y) {
  // row_bytes may be negative, and pixels then still points at the row of bounds.y0, with later
  // rows at lower addresses.
  return raster.pixels + (y - raster.bounds.y0) * raster.row_bytes;
}

// Calls `visit` with each byte of an 8-bit raster in `area` and its counterpart in the planes.
template <typename Visit>
void PairBytes(const Raster& raster, const Plane& color, const Plane& alpha, const IntRect& area,
               Visit visit) {
  const int n = color.channels(), last_swapped = IsSwapped(raster) ? 2 : 0;
  for (int y = area.y0; y < area.y1; ++y) {
    uint8_t* outer =
        RowOf(raster, y) + ptrdiff_t{area.x0 - raster.bounds.x0} * (n + raster.has_alpha);
    uint8_t* inner = color.At(area.x0, y);
    for (int x = area.x0; x < area.x1; ++x, inner += n) {
      // In the raster the alpha comes before the components, while the layer keeps it in a plane
      // of its own.
      if (alpha) visit(*outer++, *alpha.At(x, y));
      // Reverses the first three components and leaves the spots behind them in place: swapped,
      // the outer bytes 0, 1, 2, 3 meet the inner 2, 1, 0, 3. With last_swapped at 0 the order is
      // unchanged.
      for (int c = 0; c < n; ++c) visit(*outer++, inner[c <= last_swapped ? last_swapped - c : c]);
    }
  }
}

// Likewise for a 1-bit raster: the byte, the pixel's bit in it, and the gray level.
template <typename Visit>
void PairBits(const Raster& raster, const Plane& gray, const IntRect& area, Visit visit) {
  for (int y = area.y0; y < area.y1; ++y) {
    uint8_t *bits = RowOf(raster, y), *levels = gray.Row(y);
    // i counts from the raster's left edge and indexes the levels too, so the gray plane must
    // begin at the same x. The leftmost pixel is the highest bit: pixel 10 is bit 0x20 of byte 1.
    for (int i = area.x0 - raster.bounds.x0; i < area.x1 - raster.bounds.x0; ++i)
      visit(bits[i / 8], 0x80 >> i % 8, levels[i]);
  }
}

}  // namespace

bool IsDrawable(const Raster& raster) {
  const IntRect& bounds = raster.bounds;
  const auto is_spot = [](const auto& space) { return space && space->colorants().size() == 1; };
  if (!raster.pixels || !raster.color_space || !raster.color_space->IsProcess() ||
      raster.spots.size() > kMaxSpots ||
      !std::all_of(raster.spots.begin(), raster.spots.end(), is_spot) || bounds.IsEmpty() ||
      !IntRect{}.Inflate(IntRect::kMaxCoordinate).Contains(bounds) ||
      std::max(bounds.width(), bounds.height()) > limits::kRasterSide) {
    return false;
  }
  const int64_t samples = ColorChannels(raster) + raster.has_alpha;
  // One bit per component is taken just for a single gray-like sample without alpha or spots. A
  // row must hold its bits rounded up to bytes, so 10 such pixels need 2 bytes; the sign of
  // row_bytes only gives the direction.
  return (raster.bits_per_component == 8 || (raster.bits_per_component == 1 && samples == 1)) &&
         std::abs(raster.row_bytes) >=
             (bounds.width() * samples * raster.bits_per_component + 7) / 8;
}

Pixmap LoadRaster(const Raster& raster, MemoryBudget& budget) {
  const IntRect& bounds = raster.bounds;
  if (IsPlain(raster))
    return {Plane(bounds, ColorChannels(raster), raster.pixels, raster.row_bytes), {}};
  Pixmap copy = {Plane(bounds, ColorChannels(raster), budget),
                 raster.has_alpha ? Plane(bounds, 1, budget) : Plane()};
  if (raster.bits_per_component == 1) {
    PairBits(raster, copy.color, bounds,
             [](uint8_t byte, int bit, uint8_t& level) { level = byte & bit ? kOpaque : 0; });
  } else {
    PairBytes(raster, copy.color, copy.alpha, bounds,
              [](uint8_t outer, uint8_t& inner) { inner = outer; });
  }
  return copy;
}

void StoreRaster(const Layer& layer, const Raster& raster) {
  if (IsPlain(raster) || layer.drawn().IsEmpty()) return;
  if (raster.bits_per_component == 1) {
    // Only the pixel's own bit changes, so neighbours in the same byte that lie outside the drawn
    // area keep their values. Levels above half become 1.
    PairBits(raster, layer.color(), layer.drawn(), [](uint8_t& byte, int bit, uint8_t level) {
      byte = level > kOpaque / 2 ? byte | bit : byte & ~bit;
    });
  } else {
    PairBytes(raster, layer.color(), layer.alpha(), layer.drawn(),
              [](uint8_t& outer, uint8_t inner) { outer = inner; });
  }
}

}  // namespace zolf::vexel

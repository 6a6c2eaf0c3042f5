/*
 * Cuts a page into tiles once, up front, then walks them in order. For each tile the caller
 * fetches the current port, draws the page into it and calls NextTile, which replays the port to
 * the target inside a clip of the tile's box. The two methods share current_ and port_, and
 * current_ equal to the tile count means finished, whether by running out or by cancelling.
 */
#include "graphics/flatten/flat_manager.h"

#include <cmath>

#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

// NaN, infinity and values below 1 give 1, and 2.9 gives 2. The cap comes before the cast, so a
// huge float cannot overflow the int.
int Count(float value) {
  if (!std::isfinite(value) || value < 1) return 1;
  return static_cast<int>(std::min<double>(value, limits::kFlattenedAreas));
}

// Adaptive tiles: the page is halved along its longer side until a tile's pixels at the line-art
// resolution fit the settings' threshold (or the largest image when none is set).
void Split(const Rect& area, double scale, double limit, int depth, Vector<Rect>& tiles) {
  // A 612 by 792 page at 300 pixels per inch has 2550 x 3300 = 8415000 pixels. Against a limit of
  // 5243000 it splits once across its height, into two tiles of 4207500.
  const double pixels = area.width() * scale * area.height() * scale;
  // Depth 16 bounds the result to 65536 tiles; a tile there is kept even if it is over the limit.
  if (pixels <= limit || depth >= 16) return tiles.push_back(area);
  if (area.width() >= area.height()) {
    const double middle = (area.x0 + area.x1) / 2;
    Split({area.x0, area.y0, middle, area.y1}, scale, limit, depth + 1, tiles);
    Split({middle, area.y0, area.x1, area.y1}, scale, limit, depth + 1, tiles);
  } else {
    const double middle = (area.y0 + area.y1) / 2;
    Split({area.x0, middle, area.x1, area.y1}, scale, limit, depth + 1, tiles);
    Split({area.x0, area.y0, area.x1, middle}, scale, limit, depth + 1, tiles);
  }
}

}  // namespace

Ref<FlatManager> FlatManager::New(Ref<const FlatSettings> settings,
                                  Ref<const ColorSpace> blending_space, const Rect& page,
                                  FlatTiling tiling, float columns, float rows, Ref<Port> target) {
  Require(settings && target && !page.IsNothing() && page.width() > 0 && page.height() > 0);
  auto manager = MakeRef<FlatManager>();
  if (tiling == FlatTiling::kAdaptive) {
    const uint32_t threshold = settings->adaptive_threshold();
    const double limit = threshold > 0 ? threshold : settings->max_image_size();
    Split(page, settings->ex_resolution() / 72.0, limit, 0, manager->tiles_);
  } else {
    const int across = Count(columns), down = Count(rows);
    // Each count is capped alone, but their product is not, and it is formed in 64 bits so that it
    // cannot wrap before the test.
    Require(int64_t{across} * down <= int64_t{limits::kFlattenedAreas}, kErrLimitExceeded);
    const double width = page.width() / across, height = page.height() / down;
    // From the top left, row by row, as a sheet is read.
    for (int row = 0; row < down; ++row) {
      for (int column = 0; column < across; ++column) {
        const double x = page.x0 + column * width, y = page.y1 - (row + 1) * height;
        manager->tiles_.push_back({x, y, x + width, y + height});
      }
    }
  }
  manager->settings_ = std::move(settings);
  manager->blending_space_ = std::move(blending_space);
  manager->target_ = std::move(target);
  return manager;
}

Ref<FlatteningPort> FlatManager::GetFlatteningPortForCurrentTile() {
  if (current_ >= tile_count()) return nullptr;
  if (!port_) port_ = FlatteningPort::New(settings_, blending_space_, tiles_[current_]);
  return port_;
}

bool FlatManager::NextTile(const FlatProgress& progress) {
  if (current_ >= tile_count()) return false;
  // This makes the port even if the caller never asked for it. The local reference keeps it alive
  // while port_ is cleared for the next tile.
  const Ref<FlatteningPort> port = GetFlatteningPortForCurrentTile();
  port_ = nullptr;
  const Rect& tile = tiles_[current_++];
  if (target_->BeginGroup(GroupAttributes::ForClip(Shape::Rectangle(tile)))) {
    const ScopeExit end([&] { target_->EndGroup(); });
    if (port->ShowPage(*target_, progress).cancelled) cancelled_ = true;
  }
  // Jumping to the end makes later calls return false and hand out no port.
  if (cancelled_) current_ = tile_count();
  return current_ < tile_count();
}

}  // namespace zolf::vexel

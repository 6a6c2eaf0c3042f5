// The flattening manager: it cuts a page into tiles and gives a flattening port for each, so
// that a large page is flattened a piece at a time. The caller draws the page into each tile's
// port; NextTile shows that tile to the target and moves on.
#pragma once

#include "graphics/flatten/flattening_port.h"

namespace zolf::vexel {

enum class FlatTiling : uint8_t {
  kConstant = 1,  // columns x rows tiles of equal size
  kAdaptive = 2,  // tiles split until each holds at most the settings' adaptive threshold
};

class FlatManager final : public RefCounted {
 public:
  // `page` is the page's visible box in the target's space. Constant tiling takes at least one
  // column and one row; adaptive tiling ignores them. Raises kErrBadParameter for an empty page.
  static Ref<FlatManager> New(Ref<const FlatSettings> settings,
                              Ref<const ColorSpace> blending_space, const Rect& page,
                              FlatTiling tiling, float columns, float rows, Ref<Port> target);

  // The port of the current tile; null once every tile has been shown.
  Ref<FlatteningPort> GetFlatteningPortForCurrentTile();
  // Shows the current tile to the target under its clip and moves on; false after the last
  // tile. Raises what the target raises.
  bool NextTile(const FlatProgress& progress = {});

  int tile_count() const { return static_cast<int>(tiles_.size()); }
  const Rect& tile(int index) const { return tiles_[index]; }
  bool cancelled() const { return cancelled_; }

 private:
  Ref<const FlatSettings> settings_;
  Ref<const ColorSpace> blending_space_;
  Ref<Port> target_;
  Vector<Rect> tiles_;
  int current_ = 0;
  Ref<FlatteningPort> port_;
  bool cancelled_ = false;
};

}  // namespace zolf::vexel

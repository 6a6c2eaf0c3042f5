/*
 * Draws into a working layer rather than into the caller's pixels: the layer is loaded from the
 * raster at construction, drawn on by a renderer, and stored back by Flush, which the destructor
 * also calls. Each drawing call goes through Prepared, which first passes the port's present
 * matrix and layers to the renderer.
 */
#include "graphics/ports/raster_port.h"

#include "graphics/raster/raster_layout.h"
#include "graphics/raster/renderer.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

MemoryBudget BudgetFor(const Raster& raster) {
  return {limits::kRasterWorkBytes + raster.bounds.Area() * limits::kRasterWorkBytesPerPixel};
}

class RenderingPort final : public RasterPort {
 public:
  RenderingPort(Raster raster, RasterOptions options)
      : raster_(std::move(raster)),
        context_{std::move(options), BudgetFor(raster_)},
        layer_({raster_.color_space, raster_.spots}, LoadRaster(raster_, context_.budget)),
        renderer_(context_, layer_, {raster_.bounds, nullptr}) {}
  ~RenderingPort() override { Flush(); }

  const Raster& raster() const override { return raster_; }
  RasterOptions& options() override { return context_.options; }
  IntRect ClipBounds() const override { return renderer_.clip().bounds; }
  void Flush() override {
    StoreRaster(layer_, raster_);
    layer_.ForgetDrawn();
  }

 private:
  bool OnBeginGroup(const GroupAttributes& attributes) override {
    return Prepared().BeginGroup(attributes);
  }
  void OnEndGroup() override { Prepared().EndGroup(); }
  void OnDraw(const Leaf& leaf) override { Prepared().Draw(leaf); }

  // The caller may have changed the matrix, the layers or the options since the last call.
  Renderer& Prepared() {
    // Checked at each call, since the caller can set the cache to null through options().
    if (!context_.options.glyph_cache) context_.options.glyph_cache = GlyphCache::Make();
    renderer_.SetMatrix(matrix());
    ShareVisibleLayers(renderer_);
    return renderer_;
  }

  // The order of these members matters: the budget is reckoned from raster_, the layer is loaded
  // within that budget, and the renderer takes both context and layer.
  const Raster raster_;
  RenderContext context_;
  Layer layer_;
  Renderer renderer_;
};

}  // namespace

Ref<RasterPort> RasterPort::Make(Raster raster, RasterOptions options) {
  // Tested before construction, which already loads the pixels.
  Require(IsDrawable(raster), kErrBadParameter);
  return MakeRef<RenderingPort>(std::move(raster), std::move(options));
}

}  // namespace zolf::vexel

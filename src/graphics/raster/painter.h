// Puts a brush on a layer wherever a shape covers it.
#pragma once

#include "graphics/raster/compositor.h"
#include "graphics/raster/shader.h"
#include "graphics/raster/span_sink.h"

namespace zolf::vexel {

// Spans must lie where the layer has been touched, and within the clip mask.
class Painter final : public SpanSink {
 public:
  // `clip` is null when the clip is only a rectangle. A soft mask is one of the brush's masks.
  Painter(Layer& layer, const Plane* clip, Brush& brush, const Compositing& compositing);

  void Run(int x, int y, int count, uint8_t coverage) override;
  void Span(int x, int y, int count, const uint8_t* coverage) override;
  // Touches the layer itself.
  void PaintBitmap(const IntRect& area, const uint8_t* coverage, ptrdiff_t stride);

 private:
  // Completes the coverage that alpha_ holds and composites the row.
  void Paint(int x, int y, int count);
  void Composite(int x, int y, int count, const ShadedRow& source);
  void Attenuate(const ShadedRow& row, int count);
  uint8_t* PrepareAlpha(int count);

  Layer& layer_;
  const Plane* const clip_;
  Brush& brush_;
  const uint8_t constant_alpha_;
  const bool alpha_is_shape_;
  const bool unmasked_;  // nothing but the coverage and the shader thins the brush
  Compositor compositor_;
  Bytes alpha_;
  Bytes shape_;
};

}  // namespace zolf::vexel

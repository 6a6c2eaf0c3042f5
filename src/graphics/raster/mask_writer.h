// Writes a shape's coverage into a plane: a clip mask or a glyph's bitmap.
#pragma once

#include <cstring>

#include "graphics/model/pixel_math.h"
#include "graphics/raster/plane.h"
#include "graphics/raster/span_sink.h"

namespace zolf::vexel {

class MaskWriter final : public SpanSink {
 public:
  // Clears the plane. The coverage is multiplied by that of `outer`, if there is one.
  MaskWriter(const Plane& mask, const Plane* outer) : mask_(mask), outer_(outer) { mask.Fill(0); }

  void Run(int x, int y, int count, uint8_t coverage) override {
    std::memset(mask_.At(x, y), coverage, count);
    Intersect(x, y, count);
  }

  void Span(int x, int y, int count, const uint8_t* coverage) override {
    std::memcpy(mask_.At(x, y), coverage, count);
    Intersect(x, y, count);
  }

 private:
  void Intersect(int x, int y, int count) const {
    if (outer_) MultiplyRow(mask_.At(x, y), outer_->At(x, y), count);
  }

  const Plane& mask_;
  const Plane* outer_;
};

}  // namespace zolf::vexel

// Composites rows of source pixels into a layer (ISO 32000-1, 11.3 and 11.4.8).
#pragma once

#include "graphics/model/graphic.h"
#include "graphics/raster/layer.h"

namespace zolf::vexel {

struct SourceRow {
  const uint8_t* color;
  int color_step;        // the layer's channel count, or 0 when all pixels have one colour
  const uint8_t* alpha;  // shape times opacity; null: 1, which only Replace takes
  const uint8_t* shape;  // read only when the layer needs it
};

// The layer must have been touched where these draw.
class Compositor {
 public:
  // Channels outside `painted` are overprinted: they keep the backdrop's value.
  Compositor(Layer& layer, BlendMode mode, ChannelSet painted);

  // Whether an opaque source simply takes the place of what is there.
  bool Replaces() const { return mode_ == BlendMode::kNormal && painted_ == kAllChannels; }
  // For such a source.
  void Replace(int x, int y, int count, const SourceRow& source) const;
  void Composite(int x, int y, int count, SourceRow source);

 private:
  const uint8_t* Blend(const Layer& under, int x, int y, int count, const SourceRow& source);
  void KnockOut(int x, int y, int count, const SourceRow& source) const;

  Layer& layer_;
  const int channels_;
  const BlendMode mode_;
  const ChannelSet painted_;
  Bytes blended_;
};

// Paints one colour over opaque pixels through a bitmap of coverage. This is how text gets drawn.
void BlitCoverage(const Plane& target, const IntRect& area, const uint8_t* coverage,
                  ptrdiff_t coverage_stride, const Pixel& color);

}  // namespace zolf::vexel

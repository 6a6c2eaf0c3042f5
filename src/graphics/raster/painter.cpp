/*
 * Turns runs and spans of coverage into composited pixels. The coverage goes into alpha_, is cut
 * and thinned by the clip, then multiplied by the constant alpha, the shader's alpha and the
 * brush's masks, and reaches the compositor with the row's colour. Where the layer wants a shape
 * too, shape_ starts from the same coverage but takes in just the factors that count as shape.
 * Shortcuts pass by these buffers when nothing but the coverage thins the brush.
 */
#include "graphics/raster/painter.h"

#include <cstring>

#include "graphics/model/pixel_math.h"

namespace zolf::vexel {
namespace {

void ScaleRow(uint8_t* row, uint8_t factor, int count) {
  if (factor == kOpaque) return;
  for (int i = 0; i < count; ++i) row[i] = Multiply(row[i], factor);
}

}  // namespace

// unmasked_ reads constant_alpha_, so that member has to stay declared before it.
Painter::Painter(Layer& layer, const Plane* clip, Brush& brush, const Compositing& compositing)
    : layer_(layer),
      clip_(clip),
      brush_(brush),
      constant_alpha_(ToByte(compositing.alpha)),
      alpha_is_shape_(compositing.alpha_is_shape),
      unmasked_(!clip && brush.masks.empty() && constant_alpha_ == kOpaque),
      compositor_(layer, compositing.blend_mode, brush.painted) {}

uint8_t* Painter::PrepareAlpha(int count) {
  alpha_.ResizeForOverwrite(count);
  return alpha_.data();
}

void Painter::Run(int x, int y, int count, uint8_t coverage) {
  if (coverage != kOpaque || !unmasked_ || !compositor_.Replaces()) {
    std::memset(PrepareAlpha(count), coverage, count);
    return Paint(x, y, count);
  }
  // From here on the row is opaque and unclipped, so it may overwrite the layer. A step of 0
  // repeats the brush's one colour along the row.
  if (!brush_.shader)
    return compositor_.Replace(x, y, count, {brush_.color.data(), 0, nullptr, nullptr});
  const ShadedRow source = brush_.shader->Shade(x, y, count);
  if (!source.alpha) {
    return compositor_.Replace(x, y, count,
                               {source.color, layer_.color().channels(), nullptr, nullptr});
  }
  // Paint would shade the row a second time, so the row goes straight to Composite. No clip is
  // missed, as unmasked_ holds.
  std::memset(PrepareAlpha(count), kOpaque, count);
  Composite(x, y, count, source);
}

void Painter::Span(int x, int y, int count, const uint8_t* coverage) {
  if (unmasked_ && !brush_.shader) {
    return compositor_.Composite(x, y, count, {brush_.color.data(), 0, coverage, coverage});
  }
  std::memcpy(PrepareAlpha(count), coverage, count);
  Paint(x, y, count);
}

void Painter::PaintBitmap(const IntRect& area, const uint8_t* coverage, ptrdiff_t stride) {
  layer_.Touch(area);
  if (unmasked_ && !brush_.shader && compositor_.Replaces() && !layer_.alpha() &&
      !layer_.backdrop()) {
    return BlitCoverage(layer_.color(), area, coverage, stride, brush_.color);
  }
  for (int y = area.y0; y < area.y1; ++y, coverage += stride)
    Span(area.x0, y, area.width(), coverage);
}

void Painter::Paint(int x, int y, int count) {
  if (clip_) {
    // A clip often hides most of a span, and then most of the shading is saved.
    const uint8_t* clip = clip_->At(x, y);
    while (count > 0 && clip[count - 1] == 0) --count;
    if (count == 0) return;
    // The last pixel left is one that the clip shows, so this search ends within the row. With
    // clip bytes 0 0 90 255 0, count falls to 4 and hidden is 2: two pixels are painted, from x +
    // 2.
    int hidden = 0;
    while (clip[hidden] == 0) ++hidden;
    x += hidden;
    count -= hidden;
    std::memmove(alpha_.data(), alpha_.data() + hidden, count);
    MultiplyRow(alpha_.data(), clip + hidden, count);
  }
  Composite(x, y, count, brush_.shader ? brush_.shader->Shade(x, y, count) : ShadedRow{});
}

void Painter::Composite(int x, int y, int count, const ShadedRow& source) {
  if (layer_.needs_shape()) {
    shape_.ResizeForOverwrite(count);
    // The copy is taken before the constant alpha goes in, which is opacity unless alpha_is_shape_
    // is set.
    std::memcpy(shape_.data(), alpha_.data(), count);
    if (alpha_is_shape_) ScaleRow(shape_.data(), constant_alpha_, count);
  }
  ScaleRow(alpha_.data(), constant_alpha_, count);
  Attenuate(source, count);
  for (const ShaderPtr& mask : brush_.masks) Attenuate(mask->Shade(x, y, count), count);
  const uint8_t* color = source.color ? source.color : brush_.color.data();
  const int step = source.color ? layer_.color().channels() : 0;
  compositor_.Composite(x, y, count, {color, step, alpha_.data(), shape_.data()});
}

void Painter::Attenuate(const ShadedRow& row, int count) {
  MultiplyRow(alpha_.data(), row.alpha, count);
  if (!layer_.needs_shape()) return;
  MultiplyRow(shape_.data(), alpha_is_shape_ && !row.shape ? row.alpha : row.shape, count);
}

}  // namespace zolf::vexel

/*
 * Paints rows of source colour into a layer's planes. Composite first blends the source with what
 * lies under it, unless the mode and channels make that needless, then unites the shape, and
 * finally paints the result as Normal or passes it to KnockOut. Replace is the short way for
 * opaque sources, and BlitCoverage goes straight to a plane without a Compositor. Blended colours
 * sit in a buffer that the next blend overwrites.
 */
#include "graphics/raster/compositor.h"

#include <cstring>

#include "graphics/model/pixel_math.h"
#include "graphics/raster/blend.h"

namespace zolf::vexel {
namespace {

template <typename Channels>
void PaintOverOpaque(uint8_t* target, SourceRow source, int count, Channels n) {
  for (int i = 0; i < count; ++i, target += n, source.color += source.color_step) {
    const uint8_t alpha = source.alpha[i];
    if (alpha == 0) continue;
    // Most of a glyph's or a shape's pixels are covered whole, and mixing would give the colour.
    if (alpha == kOpaque) {
      for (int c = 0; c < n; ++c) target[c] = source.color[c];
      continue;
    }
    for (int c = 0; c < n; ++c) target[c] = Mix(target[c], source.color[c], alpha);
  }
}

// For a target with its own alpha. The colour is mixed by the source's share of the united alpha,
// not by its alpha alone: 128 on 128 unites to 192, and the share is (128 x 255 + 96) / 192 = 170,
// about two thirds.
template <typename Channels>
void PaintOver(uint8_t* target, uint8_t* target_alpha, SourceRow source, int count, Channels n) {
  for (int i = 0; i < count; ++i, target += n, source.color += source.color_step) {
    const uint8_t alpha = source.alpha[i];
    if (alpha == 0) continue;
    const uint8_t united = Unite(target_alpha[i], alpha);
    target_alpha[i] = united;
    // True when the target was fully transparent, so its old colour must not show through, and
    // when the source is opaque.
    if (united == alpha) {
      for (int c = 0; c < n; ++c) target[c] = source.color[c];
      continue;
    }
    const uint8_t share = united == kOpaque ? alpha : (alpha * kOpaque + united / 2) / united;
    for (int c = 0; c < n; ++c) target[c] = Mix(target[c], source.color[c], share);
  }
}

void UniteRow(const Plane& plane, int x, int y, int count, const uint8_t* values) {
  // An absent plane returns before values is read, so a source may leave its shape null when the
  // layer keeps none.
  if (!plane) return;
  uint8_t* row = plane.At(x, y);
  for (int i = 0; i < count; ++i) row[i] = Unite(row[i], values[i]);
}

}  // namespace

Compositor::Compositor(Layer& layer, BlendMode mode, ChannelSet painted)
    : layer_(layer), channels_(layer.format().channels()), mode_(mode), painted_(painted) {}

// Doesn't read the source's alpha or shape: the planes that the layer has are all set to full.
// Unless color_step is 0, the row is copied as one block, so its pixels must be packed like the
// layer's.
void Compositor::Replace(int x, int y, int count, const SourceRow& source) const {
  uint8_t* target = layer_.color().At(x, y);
  if (source.color_step == 0) {
    FillPixels(target, count, source.color, channels_);
  } else {
    std::memcpy(target, source.color, static_cast<size_t>(count) * channels_);
  }
  for (const Plane* plane : {&layer_.alpha(), &layer_.group_alpha(), &layer_.shape()}) {
    if (*plane) std::memset(plane->At(x, y), kOpaque, count);
  }
}

void Compositor::Composite(int x, int y, int count, SourceRow source) {
  // In a knockout layer the source blends with the initial backdrop, and if there is none it isn't
  // blended at all. Blending has to precede the painting below, which overwrites the colour and
  // alpha that it reads.
  const Layer* under = layer_.knockout() ? layer_.backdrop() : &layer_;
  if (under && !Replaces()) {
    source.color = Blend(*under, x, y, count, source);
    source.color_step = channels_;
  }
  UniteRow(layer_.shape(), x, y, count, source.shape);
  // KnockOut updates the group alpha itself, because there the source replaces part of it instead
  // of uniting with it.
  if (layer_.knockout()) return KnockOut(x, y, count, source);
  UniteRow(layer_.group_alpha(), x, y, count, source.alpha);
  uint8_t* target = layer_.color().At(x, y);
  WithChannels(channels_, [&](auto n) {
    if (layer_.alpha()) return PaintOver(target, layer_.alpha().At(x, y), source, count, n);
    PaintOverOpaque(target, source, count, n);
  });
}

// (1 - backdrop alpha) x source + backdrop alpha x B(backdrop, source): what then goes on as
// Normal.
const uint8_t* Compositor::Blend(const Layer& under, int x, int y, int count,
                                 const SourceRow& source) {
  const size_t n = channels_, step = source.color_step;
  blended_.ResizeForOverwrite(count * n);
  uint8_t* result = blended_.data();
  const uint8_t* backdrop = under.color().At(x, y);
  BlendRow(mode_, layer_.format(), backdrop, source.color, source.color_step, count, result);
  for (size_t c = 0; c < n; ++c) {
    // Overprinted channels take the backdrop's value in place of the blend's. Where the backdrop
    // is partly transparent, the last step still mixes the source's value in.
    if (painted_ >> c & 1) continue;
    for (int i = 0; i < count; ++i) result[i * n + c] = backdrop[i * n + c];
  }
  if (!under.alpha()) return result;
  const uint8_t* backdrop_alpha = under.alpha().At(x, y);
  for (int i = 0; i < count; ++i) {
    for (size_t c = 0; c < n; ++c) {
      // Where the backdrop is transparent there is nothing to blend with and the plain source
      // colour is kept.
      result[i * n + c] = Mix(source.color[i * step + c], result[i * n + c], backdrop_alpha[i]);
    }
  }
  return result;
}

// Within its shape the source meets the group's initial backdrop, not what the group holds so far.
void Compositor::KnockOut(int x, int y, int count, const SourceRow& source) const {
  const Layer* under = layer_.backdrop();
  const auto alpha_at = [y](const Layer& layer, int at) {
    return layer.alpha() ? ToFraction(*layer.alpha().At(at, y)) : 1.f;
  };
  for (int i = 0; i < count; ++i, ++x) {
    if (source.shape[i] == 0) continue;
    const float shape = ToFraction(source.shape[i]);
    // Alpha is shape times opacity, and the limit keeps the backdrop's part below from turning
    // negative if the alpha byte exceeds the shape.
    const float from_source = std::min(ToFraction(source.alpha[i]), shape);
    const float from_backdrop = under ? (shape - from_source) * alpha_at(*under, x) : 0;
    const float kept = (1 - shape) * alpha_at(layer_, x);
    // The three parts are also the weights of the colours. With shape 1, source alpha 0.5 and an
    // opaque backdrop they are 0.5, 0.5 and 0: nothing stays of what the group had painted here.
    const float alpha = from_source + from_backdrop + kept;

    uint8_t* target = layer_.color().At(x, y);
    const uint8_t* backdrop = under ? under->color().At(x, y) : target;
    const uint8_t* color = source.color + i * source.color_step;
    // A total alpha of 0 would be a divisor of 0, so the colour is then left as it was.
    for (int c = 0; c < channels_ && alpha > 0; ++c) {
      const float sum = kept * target[c] + from_backdrop * backdrop[c] + from_source * color[c];
      target[c] = ToByte(sum / (alpha * kOpaque));
    }
    if (layer_.alpha()) *layer_.alpha().At(x, y) = ToByte(alpha);
    // The group alpha leaves out the backdrop's part, so that BackdropRemover can later tell the
    // two apart. A layer with a backdrop must therefore have this plane.
    if (under) {
      uint8_t& group_alpha = *layer_.group_alpha().At(x, y);
      group_alpha = ToByte((1 - shape) * ToFraction(group_alpha) + from_source);
    }
  }
}

void BlitCoverage(const Plane& target, const IntRect& area, const uint8_t* coverage,
                  ptrdiff_t coverage_stride, const Pixel& color) {
  // Local copies, which the compiler need not read again after every store of a byte.
  const Pixel ink = color;
  const int width = area.width(), height = area.height();
  const ptrdiff_t stride = target.stride();
  uint8_t* const first_row = target.At(area.x0, area.y0);
  WithChannels(target.channels(), [=](auto n) {
    for (int y = 0; y < height; ++y) {
      PaintOverOpaque(first_row + y * stride,
                      {ink.data(), 0, coverage + y * coverage_stride, nullptr}, width, n);
    }
  });
}

}  // namespace zolf::vexel

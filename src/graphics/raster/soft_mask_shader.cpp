/*
 * Draws a soft mask into a one-channel plane and serves it as a shader of opacity. The mask's
 * content is painted by the caller's `draw` into a layer of its own, from which either the alpha
 * or the luminosity is taken, and then passed through the transfer function if there is one.
 * SoftMaskShaders keeps the results, found again by mask and matrix, so that a mask used by many
 * graphics is not drawn each time.
 */
#include "graphics/raster/soft_mask_shader.h"

#include "graphics/model/color_converter.h"
#include "graphics/model/pixel_math.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

constexpr int kLevels = 256;

// 0.30 R + 0.59 G + 0.11 B.
uint8_t Luminosity(uint8_t red, uint8_t green, uint8_t blue) {
  // The weights add up to 256, so white stays 255; the 128 rounds to nearest.
  return (77 * red + 151 * green + 28 * blue + 128) >> 8;
}

Plane ToLuminosity(Plane color, MemoryBudget& budget) {
  // A single gray channel is its own luminosity.
  if (color.channels() == 1) return color;
  const IntRect& bounds = color.bounds();
  Plane result(bounds, 1, budget);
  const uint8_t* in = color.Row(bounds.y0);
  uint8_t* out = result.Row(bounds.y0);
  const int n = color.channels();
  // Runs over all pixels as one sequence, which relies on the plane's rows following each other
  // without padding.
  for (int64_t i = 0, count = bounds.Area(); i < count; ++i, in += n) {
    // Four channels are CMYK: the inverted inks serve as red, green and blue, darkened by the
    // inverted black. Full black gives 0 whatever the other inks are.
    out[i] = n == 3 ? Luminosity(in[0], in[1], in[2])
                    : Multiply(Luminosity(~in[0], ~in[1], ~in[2]), ~in[3]);
  }
  return result;
}

Pixel BackdropOf(const SoftMaskInfo& info, const Ref<const ColorSpace>& space) {
  Components color{};
  if (info.color_space &&
      info.backdrop.size() == static_cast<size_t>(info.color_space->components())) {
    ConvertOneColor(info.color_space, info.backdrop.data(), space, color.data());
  } else if (space->family() == ColorFamily::kCmyk) {
    // The default backdrop is black. All zeros mean black in the other process spaces, but no ink
    // in CMYK.
    color[3] = 1;
  }
  Pixel pixel;
  std::transform(color.begin(), color.begin() + pixel.size(), pixel.begin(), ToByte);
  return pixel;
}

Plane DrawLuminosity(const SoftMaskInfo& info, const NestedDrawing& drawing, const IntRect& bounds,
                     MemoryBudget& budget, NestedDrawer draw) {
  const bool can_blend = info.color_space && info.color_space->IsProcess();
  const PixelFormat format = {can_blend ? info.color_space : ColorSpace::DeviceGray(), {}};
  Plane color(bounds, format.channels(), budget);
  // The backdrop must be in place before the layer takes over the plane, as the content is painted
  // on top of it.
  FillPixels(color.Row(bounds.y0), bounds.Area(), BackdropOf(info, format.space).data(),
             format.channels());
  Layer layer(format, {std::move(color), {}});
  draw(drawing, layer);
  return ToLuminosity(layer.TakePixels().color, budget);
}

Plane DrawAlpha(const NestedDrawing& drawing, const IntRect& bounds, MemoryBudget& budget,
                NestedDrawer draw) {
  Layer layer(StencilFormat(), bounds, budget);
  draw(drawing, layer);
  return layer.TakePixels().alpha;
}

// Beyond the content the mask has one value, so a border of it is enough.
IntRect PartToDraw(const IntRect& content, const IntRect& area) {
  // If the content lies wholly outside the area, one pixel of the area is still drawn. It holds
  // the value that the mask has everywhere there.
  const IntRect part = content.Inflate(2).Intersect(area);
  return part.IsEmpty() ? IntRect{area.x0, area.y0, area.x0 + 1, area.y0 + 1} : part;
}

Ref<const SharedPixmap> DrawMask(const SoftMaskInfo& info, const PaintSite& site,
                                 const IntRect& area, NestedDrawer draw) {
  const IntRect bounds = PartToDraw(site.to_device.MapRect(info.bounds).RoundOut(), area);
  const NestedDrawing drawing = {info.content, site.to_device, info.bounds};
  Plane values = info.kind == SoftMaskKind::kAlpha
                     ? DrawAlpha(drawing, bounds, site.budget, draw)
                     : DrawLuminosity(info, drawing, bounds, site.budget, draw);
  if (info.transfer) {
    // The values are bytes, so 256 evaluations serve a mask of any size. The border pixels go
    // through the table too, so the transfer also holds beyond the content.
    uint8_t table[kLevels];
    for (int level = 0; level < kLevels; ++level)
      table[level] = ToByte(info.transfer->Evaluate(ToFraction(level)));
    LookUpPixels(values.Row(bounds.y0), bounds.Area(), table, 1, values.Row(bounds.y0));
  }
  return MakeRef<SharedPixmap>(Pixmap{{}, std::move(values)});
}

}  // namespace

ShaderPtr SoftMaskShaders::Make(const Ref<const SoftMask>& mask, const PaintSite& site,
                                const IntRect& limits, NestedDrawer draw) {
  constexpr Sampling kAsOpacity = {.alpha_is_shape = false};
  IntRect area = site.area;
  const auto known = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.mask == mask && entry.to_device == site.to_device;
  });
  if (known != entries_.end()) {
    if (known->area.Contains(area)) return MakePixmapShader(known->values, kAsOpacity);
    // The second miss for the same mask and matrix widens the area to `limits`: a mask drawn for
    // columns 0 to 10 and now needed at 50 to 60 is redrawn for all of them. The smaller entry
    // goes first, so there is at most one per mask and matrix.
    area = area.Union(limits);
    entries_.erase(known);
  }
  auto values = DrawMask(mask->info(), site, area, draw);
  // Makes room by dropping the entry that was drawn first; being used again does not move an entry
  // back.
  if (entries_.size() == limits::kCachedSoftMasks) entries_.erase(entries_.begin());
  entries_.push_back({mask, site.to_device, area, values});
  return MakePixmapShader(std::move(values), kAsOpacity);
}

}  // namespace zolf::vexel

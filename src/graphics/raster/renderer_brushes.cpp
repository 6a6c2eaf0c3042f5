// The part of the renderer that makes brushes of paints and masks.
#include "graphics/raster/image_shader.h"
#include "graphics/raster/renderer.h"
#include "graphics/raster/shading_shader.h"

namespace zolf::vexel {

// An inherited paint comes with its device matrix already worked out, so it is handed on as it is,
// while the leaf's own paint is placed through ToDevice(), which answers for the innermost open
// group. The result may hold a null paint, and LoadPaint turns that into false.
Renderer::PlacedPaint Renderer::PaintOf(const Leaf& leaf) const {
  if (!leaf.paint || ignores_paints_) return inherited_;
  return {leaf.paint, leaf.paint_matrix * ToDevice()};
}

// The paint, the image mask and the soft mask each have a matrix of their own on the way to the
// device. When this returns false the brush may be half filled, so the caller must drop it and
// draw nothing.
bool Renderer::LoadBrush(const Leaf& leaf, const IntRect& area, Brush& brush) {
  if (!LoadPaint(PaintOf(leaf), leaf.rendering, area, brush)) return false;
  const Ref<const Image>& mask = leaf.shape->mask();
  if (mask && !LoadImageMask(*mask, SiteFor(leaf.matrix * ToDevice(), area), brush)) return false;
  const Compositing& compositing = leaf.compositing;
  LoadSoftMask(compositing.soft_mask, compositing.soft_mask_matrix * ToDevice(), area, brush);
  return true;
}

bool Renderer::LoadPaint(const PlacedPaint& placed, const ColorRendering& rendering,
                         const IntRect& area, Brush& brush) {
  if (!placed.paint) return false;
  const Paint& paint = *placed.paint;
  // A constant colour is the same at every pixel, so it needs neither matrix nor area and can be
  // kept from one leaf to the next.
  if (paint.As<ConstantPaint>()) return LoadColor(placed.paint, rendering, brush);
  const PaintSite site = SiteFor(placed.to_device, area);
  if (const auto* pattern = paint.As<TilingPaint>())
    return LoadPattern(*pattern, rendering, site, brush);

  // By now the paint must be a shading or an image: without a shading, the ImagePaint cast below
  // is dereferenced untested.
  const auto* shading = paint.As<ShadingPaint>();
  InkMapper mapper(shading ? InterpolationSpace(*shading->shading) : Ref(paint.color_space()),
                   site.format, rendering, site.options.black_point_compensation);
  if (mapper.PaintsNothing()) return false;
  // No single colour stands for a shading or an image, so nonzero overprint is given none to look
  // at.
  brush.painted = PaintedChannels(mapper, rendering, nullptr);
  if (!shading) return LoadImage(*paint.As<ImagePaint>()->image, site, mapper, brush);
  brush.shader = MakeShadingShader(*shading, site, mapper);
  return brush.shader != nullptr;
}

bool Renderer::LoadColor(const Ref<const Paint>& paint, const ColorRendering& rendering,
                         Brush& brush) {
  if (known_color_.paint != paint || known_color_.rendering != rendering) {
    const ConstantPaint& constant = *paint->As<ConstantPaint>();
    const InkMapper mapper(constant.color_space, layer().format(), rendering,
                           context_.options.black_point_compensation);
    if (mapper.PaintsNothing()) return false;
    known_color_ = {
        paint, rendering, {}, PaintedChannels(mapper, rendering, constant.color.data())};
    mapper.Map(constant.color.data(), known_color_.pixel.data());
  }
  brush.color = known_color_.pixel;
  brush.painted = known_color_.painted;
  return true;
}

bool Renderer::LoadPattern(const TilingPaint& pattern, const ColorRendering& rendering,
                           const PaintSite& site, Brush& brush) {
  // A pattern with a colour is only a stencil: the colour fills the brush and the pattern's shader
  // joins the masks. Without one, the shader itself supplies the colours.
  if (pattern.color && !LoadColor(pattern.color, rendering, brush)) return false;
  ShaderPtr shader = context_.patterns.Make(
      pattern, site,
      [this](const NestedDrawing& drawing, Layer& target) { DrawNested(drawing, target); });
  if (!shader) return false;
  (pattern.color ? brush.masks.emplace_back() : brush.shader) = std::move(shader);
  return true;
}

void Renderer::LoadSoftMask(const Ref<const SoftMask>& mask, const Matrix& to_device,
                            const IntRect& area, Brush& brush) {
  if (!mask) return;
  // Masks add up in the list, so a soft mask can join a stencil pattern's mask.
  brush.masks.push_back(context_.soft_masks.Make(
      mask, SiteFor(to_device, area), layer().limits(),
      [this](const NestedDrawing& drawing, Layer& target) { DrawNested(drawing, target); }));
}

ChannelSet Renderer::PaintedChannels(const InkMapper& mapper, const ColorRendering& rendering,
                                     const float* constant_color) const {
  // Overprint takes effect only if both the leaf and the options ask for it; otherwise all
  // channels are painted.
  if (!rendering.overprint || !context_.options.overprint) return kAllChannels;
  return mapper.OverprintedChannels(rendering.nonzero_overprint ? constant_color : nullptr);
}

}  // namespace zolf::vexel

// Draws graphics into a layer: it keeps the open groups and clips, and brings shapes and brushes
// together. Patterns, soft masks and Type 3 glyphs are drawn by further renderers.
#pragma once

#include "graphics/raster/glyph_bitmaps.h"
#include "graphics/raster/ink_mapper.h"
#include "graphics/raster/painter.h"
#include "graphics/raster/pattern_shader.h"
#include "graphics/raster/scanner.h"
#include "graphics/raster/soft_mask_shader.h"

namespace zolf::vexel {

// What all the renderers of one raster port share.
struct RenderContext {
  RasterOptions options;
  MemoryBudget budget;
  PatternShaders patterns;
  SoftMaskShaders soft_masks;
  int nested_drawings = 0;  // for the current top-level graphic
};

struct Clip {
  IntRect bounds;
  Ref<const SharedPixmap> pixmap;  // its alpha; null when the clip is only the rectangle

  const Plane* mask() const { return pixmap ? &pixmap->alpha : nullptr; }
};

class Renderer final : public Port {
 public:
  Renderer(RenderContext& context, Layer& layer, Clip clip);

  PortType type() const override { return PortType::kRaster; }
  const Clip& clip() const { return frames_.back().clip; }

 private:
  // A transparency group that has a layer of its own.
  struct OpenGroup : KSAlloc {
    Layer layer;
    Compositing compositing;  // with the soft mask's matrix into device space
    Intent intent;
    Clip clip;  // applied to the finished group, not to each of its elements
  };

  // The state inside one open group.
  struct Frame {
    Matrix to_device;
    Clip clip;
    Layer* layer;
    std::unique_ptr<OpenGroup> group;
  };

  // A paint with its matrix into device space.
  struct PlacedPaint {
    Ref<const Paint> paint;
    Matrix to_device;
  };

  // The last constant colour, which most leaves share with the one before.
  struct KnownColor {
    Ref<const Paint> paint;
    ColorRendering rendering;
    Pixel pixel;
    ChannelSet painted;
  };

  Layer& layer() const { return *frames_.back().layer; }
  const Matrix& ToDevice() const {
    return frames_.size() == 1 ? matrix() : frames_.back().to_device;
  }
  PaintSite SiteFor(const Matrix& to_device, const IntRect& area) const {
    return {to_device, area, layer().format(), context_.options, context_.budget};
  }

  // renderer.cpp
  bool OnBeginGroup(const GroupAttributes& attributes) override;
  void OnEndGroup() override;
  void OnDraw(const Leaf& leaf) override;
  Clip Narrow(const Shape& shape, const Matrix& to_device);
  Clip NarrowToPaintedText(const Shape& text, const Matrix& to_device);
  std::unique_ptr<OpenGroup> OpenLayer(const Transparency& transparency, const Clip& clip);
  bool SmoothsEdges(const Shape& shape) const;
  void DrawShape(const Leaf& leaf, const Matrix& to_device);
  void PaintScanned(Painter& painter);
  void DrawNested(const NestedDrawing& drawing, Layer& target);
  void RunNested(Renderer& nested, const NestedDrawing& drawing);

  // renderer_brushes.cpp. False means that nothing would show.
  PlacedPaint PaintOf(const Leaf& leaf) const;
  bool LoadBrush(const Leaf& leaf, const IntRect& area, Brush& brush);
  bool LoadPaint(const PlacedPaint& placed, const ColorRendering& rendering, const IntRect& area,
                 Brush& brush);
  bool LoadColor(const Ref<const Paint>& paint, const ColorRendering& rendering, Brush& brush);
  bool LoadPattern(const TilingPaint& pattern, const ColorRendering& rendering,
                   const PaintSite& site, Brush& brush);
  void LoadSoftMask(const Ref<const SoftMask>& mask, const Matrix& to_device, const IntRect& area,
                    Brush& brush);
  ChannelSet PaintedChannels(const InkMapper& mapper, const ColorRendering& rendering,
                             const float* constant_color) const;

  // renderer_text.cpp
  void DrawText(const Leaf& leaf, const Matrix& to_device);
  void DrawTextAsOne(const Leaf& leaf, const Matrix& to_device);
  void DrawRun(const Leaf& leaf, const TextRun& run, const Matrix& to_device, const IntRect& area,
               Painter& painter);
  void DrawGlyphDirectly(const Leaf& leaf, const GlyphSource& source, uint32_t glyph,
                         const Matrix& to_device, const IntRect& area, Painter& painter);
  void DrawProcedure(const Leaf& leaf, const GlyphProcedure& procedure, const Matrix& to_device);
  GlyphBitmap RasterizeOutline(const GlyphSource& source, uint32_t glyph, const Matrix& to_bitmap);
  GlyphBitmap RasterizeProcedure(const GlyphSource& source, uint32_t glyph,
                                 const Matrix& to_bitmap);
  void ScanOutline(const Path& outline, const Matrix& to_device, const IntRect& area);
  uint8_t TextThreshold() const {
    return context_.options.smooth_text ? Scanner::kSmooth
                                        : context_.options.unsmoothed_text_coverage;
  }
  GlyphBitmaps& glyph_cache() { return static_cast<GlyphBitmaps&>(*context_.options.glyph_cache); }

  RenderContext& context_;
  Vector<Frame> frames_;
  int nesting_ = 0;
  PlacedPaint inherited_;        // for leaves that have no paint
  bool ignores_paints_ = false;  // and for all the others too
  KnownColor known_color_;
  Scanner scanner_;
};

}  // namespace zolf::vexel

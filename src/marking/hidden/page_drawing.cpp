#include "marking/hidden/page_drawing.h"

#include <algorithm>

#include "document/pages/page.h"
#include "fonts/merging/records.h"
#include "graphics/ports/raster_port.h"
#include "interactive/annotations/appearance.h"
#include "layers/visibility.h"
#include "marking/hidden/text_colorers.h"
#include "render/interpreter/drawing.h"
#include "render/page/annot_drawing.h"
#include "render/page/content_drawing.h"
#include "render/page/conversions.h"
#include "render/resources/resource_cache.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/annot.h"
#include "zolf/layer_context.h"

namespace zolf {
namespace {

constexpr float kFull = 255;
// Of 255: the coverage from which a pixel of unsmoothed text is painted.
constexpr uint8_t kTextCoverage = 2;

Ref<const vexel::Paint> Gray(uint8_t level) {
  return vexel::Paint::Rgb(level / kFull, level / kFull, level / kFull);
}

// The page's content into the port. What fails after some of it was drawn is logged, as a screen
// shows the rest.
void DrawPageContent(PDPage page, vexel::Port& port, DrawMode mode, PDDrawTextColorer* colorer,
                     PDOCContext layers) {
  const DrawRequest request{.layers = layers};
  ContentParams params = MakePageParams(page, request);
  params.mode = mode;
  params.colorer = colorer;
  if (const KSErrorCode error = Try([&] { DrawContent(params, port); })) {
    PDDrawErrorFilter(page->doc, error, nullptr);
  }
}

// The appearances of the annotations that show, each on its own: a damaged one is logged and
// skipped.
void DrawAnnotations(PDPage page, vexel::Port& port) {
  const PDDoc doc = page->doc;
  const PDOCContext layers = PDDocGetOCContext(doc);
  const DrawRequest request{.layers = layers};
  const int32_t count = PDPageGetNumAnnots(page);
  for (int32_t i = 0; i < count; ++i) {
    const KSErrorCode error = Try([&] {
      const PDAnnot annot = PDPageGetAnnot(page, i);
      if (!PDAnnotIsCurrentlyVisible(annot, layers)) return;
      if (PDAnnotGetFlags(annot) & (kPDAnnotHidden | kPDAnnotNoView)) return;
      const CosDict dict = CosValue(annot).AsDict();
      const KSAtom subtype = PDAnnotGetSubtype(annot);
      const CosStream appearance = subtype == atoms::_3D || subtype == atoms::RichMedia
                                       ? FindHandlerAppearance(dict, kAppearanceNormal)
                                       : FindAppearance(dict, atoms::N);
      if (!appearance) return;
      KSFixedRect rect;
      PDAnnotGetRect(annot, &rect);
      if (!rect.left && !rect.top && !rect.right && !rect.bottom) return;
      DrawAnnotAppearance(page, dict, appearance, port, request);
    });
    if (error) merging::LogHandled(doc, error, __FILE__, __LINE__);
  }
}

}  // namespace

Bytes HTPageDrawing::Draw(DrawMode mode, bool preview, HTTextColorer* colorer) const {
  Bytes pixels;
  DrawInto(pixels, mode, preview, colorer);
  return pixels;
}

void HTPageDrawing::DrawInto(Bytes& pixels, DrawMode mode, bool preview,
                             HTTextColorer* colorer) const {
  // The background paints every pixel, so only the padding at the end of each row is cleared.
  pixels.clear();
  pixels.ResizeForOverwrite(geometry.size);
  if (geometry.row_bytes > geometry.row_width) {
    for (uint32_t y = 0; y < geometry.height; ++y) {
      uint8_t* row = pixels.data() + size_t{y} * geometry.row_bytes;
      std::fill(row + geometry.row_width, row + geometry.row_bytes, uint8_t{0});
    }
  }
  if (geometry.width == 0 || geometry.height == 0) return;
  // A character's pixels must carry its colour alone: nothing is smoothed but a preview's text.
  // Thin stems and dots keep their pixels, so that a character that shows covers some.
  const vexel::RasterOptions options{.smooth_text = colorer && colorer->IsPreview(),
                                     .unsmoothed_text_coverage = kTextCoverage,
                                     .smooth_line_art = false,
                                     .smooth_images = false};
  const auto port = vexel::RasterPort::Make({.pixels = pixels.data(),
                                             .row_bytes = geometry.row_bytes,
                                             .bounds = {0, 0, static_cast<int32_t>(geometry.width),
                                                        static_cast<int32_t>(geometry.height)},
                                             .color_space = vexel::ColorSpace::DeviceRgb()},
                                            options);
  port->Draw(vexel::Leaf{.shape = vexel::Shape::Everything(),
                         .paint = Gray(preview ? kPreviewBackground[0] : UINT8_MAX)});
  port->SetMatrix({geometry.a, geometry.b, geometry.c, geometry.d, geometry.h, geometry.v});
  if (preview) {
    port->Draw(
        vexel::Leaf{.shape = vexel::Shape::Rectangle(ToRect(crop_box)), .paint = Gray(UINT8_MAX)});
  }

  if (colorer) {
    const PDDoc doc = page->doc;
    // Forms and patterns recorded by other drawings would not tell the colorer of their text.
    ResCachePurgeDoc(doc);
    const AutoFreeOCContext everything(PDOCContextNewWithOCDisabled(doc));
    DrawPageContent(page, *port, DrawMode::kRecoloredText, colorer, everything.get());
    ResCachePurgeDoc(doc);
  } else {
    DrawPageContent(page, *port, mode, nullptr, PDDocGetOCContext(page->doc));
    DrawAnnotations(page, *port);
  }
  port->Flush();
}

}  // namespace zolf

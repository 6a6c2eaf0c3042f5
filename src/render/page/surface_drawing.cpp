/*
 * Draws pages and single objects into pixel memory that the host supplies. The exported entries
 * gather their arguments into a DrawRequest inside a Guard, and DrawPage or DrawObject then wraps
 * the surface in a Canvas and hands its port to the core drawing code. For an indexed surface the
 * Canvas works on an RGB copy, which its destructor turns back into indices, so the host's pixels
 * change when the Canvas ends and not while it draws. A preference can send
 * PDPageDrawContentsToWindow another way, where the page is drawn as a layer with alpha and then
 * blended over the raster.
 */
#include "render/page/surface_drawing.h"

#include <algorithm>
#include <cstdlib>

#include "document/pages/page.h"
#include "document/preferences.h"
#include "document/security/access.h"
#include "render/page/conversions.h"
#include "render/page/drawn_layer.h"
#include "render/page/object_drawing.h"
#include "render/page/page_drawing.h"
#include "render/page/palette.h"
#include "render/page/port_tools.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr PDPageDrawFlags kUsualFlags = kPDDrawErase | kPDDrawAnnots;
constexpr int kRgbBytes = 3;
constexpr int kMostPaletteEntries = 256;

// Empty unless the surface is a sound indexed one.
ByteSpan PaletteOf(const PDSurface& surface) {
  if (surface.format != kPDSurfaceIndexed || !surface.palette || surface.paletteEntries < 1 ||
      surface.paletteEntries > kMostPaletteEntries) {
    return {};
  }
  // Entries are three bytes long, so a palette of 16 entries gives a span of 48 bytes.
  return {surface.palette, static_cast<size_t>(surface.paletteEntries) * kRgbBytes};
}

// A raster port over a surface. An indexed one is drawn in RGB, and mapped back at the end.
class Canvas {
 public:
  Canvas(void* window, const PDSurface* surface, const vexel::Matrix& matrix, uint32_t antialias) {
    // Drawing goes to memory alone: a window handle, a missing surface or one without pixels is
    // refused before the surface is read.
    Require(!window && surface && surface->pixels, kErrRasterPort);
    // This copies the description but not the memory. The pixels and the palette stay the host's
    // and must outlive the canvas, as the destructor goes back to both.
    surface_ = *surface;
    const bool is_gray = surface_.format == kPDSurfaceGray;
    vexel::Raster raster{
        .pixels = static_cast<uint8_t*>(surface_.pixels),
        .row_bytes = surface_.rowBytes,
        .bounds = {0, 0, surface_.width, surface_.height},
        .color_space = DisplaySpace(is_gray ? vexel::ColorFamily::kGray : vexel::ColorFamily::kRgb),
        .swap_components = surface_.format == kPDSurfaceBGR};
    // This has to come before the port is made, because it points the raster at the RGB copy
    // instead of the host's indices.
    if (surface_.format == kPDSurfaceIndexed) ExpandInto(raster);
    // The bits are joined with OR, so a request can add smoothing to that of the preferences but
    // cannot take it away.
    const vexel::RasterOptions options = MakeRasterOptions(antialias | Prefs().antialias_level);
    const KSErrorCode error = Try([&] { port_ = vexel::RasterPort::Make(raster, options); });
    RaiseIfError(error == kErrBadParameter ? kErrRasterPort : error);
    port_->SetMatrix(matrix);
  }

  // The port is let go before its pixels in rgb_ are read back. A pixel whose colour still equals
  // that of its entry keeps its index, which matters where two entries share a colour or an index
  // lies past the palette: with 16 entries, index 200 shows as entry 15 and stays 200 unless drawn
  // over.
  ~Canvas() {
    port_ = nullptr;
    if (rgb_.empty()) return;
    ForEachPixel([palette = PaletteOf(surface_)](uint8_t& index, const uint8_t* rgb) {
      if (!std::equal(rgb, rgb + kRgbBytes, EntryOf(palette, index))) {
        index = NearestEntry(palette, rgb, kRgbBytes);
      }
    });
  }

  vexel::Port& port() const { return *port_; }
  const vexel::Raster& raster() const { return port_->raster(); }

 private:
  static const uint8_t* EntryOf(ByteSpan palette, size_t index) {
    // An index past the end takes the last entry. With 16 entries, index 20 gives min(60, 45) =
    // 45, the start of entry 15.
    return &palette[std::min(index * kRgbBytes, palette.size() - kRgbBytes)];
  }

  // Visits the index bytes and their RGB triples in step, row by row. The triples are packed
  // without padding, while the host's rows are rowBytes apart; that may be negative, and the rows
  // then run towards lower addresses.
  template <class Visit>
  void ForEachPixel(Visit visit) {
    uint8_t* rgb = rgb_.data();
    for (int y = 0; y < surface_.height; ++y) {
      uint8_t* row = static_cast<uint8_t*>(surface_.pixels) + y * surface_.rowBytes;
      for (int x = 0; x < surface_.width; ++x, rgb += kRgbBytes) visit(row[x], rgb);
    }
  }

  void ExpandInto(vexel::Raster& raster) {
    const ByteSpan palette = PaletteOf(surface_);
    Require(!palette.empty() && !raster.bounds.IsEmpty() &&
                std::abs(surface_.rowBytes) >= surface_.width,
            kErrRasterPort);
    // The bytes may start out undefined because the loop below writes the whole buffer. It fills
    // it with what the surface shows now, so that drawing goes over the existing picture.
    rgb_.ResizeForOverwrite(raster.bounds.Area() * kRgbBytes);
    ForEachPixel(
        [&](uint8_t index, uint8_t* rgb) { std::copy_n(EntryOf(palette, index), kRgbBytes, rgb); });
    raster.pixels = rgb_.data();
    raster.row_bytes = ptrdiff_t{surface_.width} * kRgbBytes;
  }

  PDSurface surface_;
  // Empty unless the surface is indexed, and the destructor relies on that to tell whether there
  // is anything to map back.
  Bytes rgb_;
  Ref<vexel::RasterPort> port_;
};

// A template because hosts pass matrices in fixed point or in doubles. The request is taken by
// value, so the flag added below does not reach the caller's copy.
template <class Matrix>
void DrawPage(PDPage page, void* window, const PDSurface* surface, const Matrix* matrix,
              DrawRequest request) {
  Checked(page);
  Require(matrix);
  request.options.flags |= kPDDrawNoRetainedTree;
  // The smoothing bits are read here, before the next line moves the request away. The canvas must
  // stay alive until the core returns, since its end completes an indexed surface.
  const Canvas canvas(window, surface, ToMatrix(*matrix), request.options.antialias);
  PDPageDrawCore(page, canvas.port(), std::move(request));
}

void DrawObject(CosObj content, void* window, const PDSurface* surface, const KSFixedMatrix* matrix,
                const DrawRequest& request) {
  Require(matrix);
  const Canvas canvas(window, surface, ToMatrix(*matrix), 0);
  PDDrawCosObjCore(content, canvas.port(), request);
}

// Puts the image over the raster, whose components are the image's.
void ComposeOnto(const vexel::Raster& raster, const DrawnImage& image) {
  const int components = image.components;
  Require(raster.color_space->components() == components && !raster.has_alpha, kErrInternal);
  const vexel::IntRect& area = image.bounds;
  for (int y = area.y0; y < area.y1; ++y) {
    const uint8_t* from = &image.pixels[static_cast<size_t>(y - area.y0) * image.row_bytes];
    uint8_t* to = raster.pixels + (y - raster.bounds.y0) * raster.row_bytes +
                  ptrdiff_t{area.x0 - raster.bounds.x0} * components;
    for (int x = area.x0; x < area.x1; ++x, from += components + 1, to += components) {
      const unsigned alpha = from[0];
      for (int c = 0; c < components; ++c) {
        // Rounds to the nearest value, taking the colours as not yet multiplied by alpha. A
        // component of 200 with alpha 128 over 100 gives (25600 + 12700 + 127) / 255 = 150. Alpha
        // 0 leaves the old value as it was, and alpha 255 replaces it.
        to[c] = static_cast<uint8_t>((from[c + 1] * alpha + to[c] * (UINT8_MAX - alpha) + 127) /
                                     UINT8_MAX);
      }
    }
  }
}

// The page's content, without annotations, drawn apart and then put over what the surface holds.
void PDPageDrawToWindowComposited(PDPage page, void* window, const PDSurface* surface,
                                  const KSFixedMatrix* matrix, PDPageDrawFlags flags,
                                  const KSFixedRect* update, KSCancelProc cancel, void* cancel_data,
                                  PDOCContext layers) {
  Checked(page);
  Require(matrix);
  // The canvas needs no matrix, as it serves for its raster and nothing is drawn through its port.
  // The page's matrix goes to the layer instead.
  const Canvas canvas(window, surface, {}, 0);
  const vexel::Raster& raster = canvas.raster();
  const vexel::Matrix device = ToMatrix(*matrix);
  vexel::IntRect area = raster.bounds;
  // Rounding outwards keeps the pixels that the update rectangle covers in part, and the
  // intersection keeps the layer inside the raster, as ComposeOnto needs.
  if (update) area = area.Intersect(device.MapRect(ToRect(*update)).RoundOut());
  if (area.IsEmpty()) return;
  // The layer takes the colour family and the component order of the raster, so that ComposeOnto
  // can blend byte by byte without converting.
  const std::unique_ptr<PDDrawnLayerRec> drawn =
      PDDrawnLayerNew(area, raster.color_space->family(), raster.swap_components);
  // What was drawn before an error shows too.
  const KSErrorCode error = Try([&] {
    PDPageDrawToLayer(page, *drawn, device,
                      {.options = DrawOptions::FromFlags(flags),
                       .update = ToOptionalRect(update),
                       .cancel = {cancel, cancel_data},
                       .layers = layers});
  });
  ComposeOnto(raster, *drawn->image);
  RaiseIfError(error);
}

// The update rectangle is a member here and not a pointer, so a request made from params carries
// one in every case.
DrawRequest RequestOf(const PDPageDrawParams* params) {
  Require(params);
  return {.options = DrawOptions::FromFlags(params->flags),
          .update = ToRect(params->updateRect),
          .cancel = {params->cancelProc, params->cancelData},
          .layers = params->ocContext};
}

void RequirePlacing(PDPage page) {
  PDDocRequirePermission(Checked(page).doc, kPDPermObjDoc, kPDPermOpExport);
}

}  // namespace

void PDPageDrawContentsToWindowWithCab(PDPage page, void* window, PDSurface* surface, KSBool,
                                       const KSDoubleMatrix* matrix, KSCab params,
                                       const KSDoubleRect* update, KSCancelProc cancel,
                                       void* cancel_data) {
  DrawOptions options = DrawOptions::FromCab(params);
  // While it draws, the thread smooths as the drawing does: as it did, and as the cabinet asks.
  const auto level = static_cast<int16_t>(Prefs().antialias_level | options.antialias);
  const ScopedValue antialias(Prefs().antialias_level, level);
  // Bicubic resampling is a way of smoothing images, and asks for it even alone.
  if (params && KSCabGetBool(params, "SmoothImageUsingBicubicResampling", false)) {
    // Set after the thread's level was widened, so this bit reaches the options of this drawing
    // but not the preference.
    options.antialias |= kAntialiasImages;
  }
  DrawPage(page, window, surface, matrix,
           {std::move(options), ToOptionalRect(update), {cancel, cancel_data}});
}

}  // namespace zolf

void PDPageDrawContentsToWindow(PDPage page, void* window, PDSurface* surface, KSBool ignored,
                                const KSFixedMatrix* matrix, const KSFixedRect* update,
                                KSCancelProc cancel, void* cancel_data) {
  Guard([&] {
    if (Prefs().window_compositing) {
      return PDPageDrawToWindowComposited(page, window, surface, matrix, kUsualFlags, update,
                                          cancel, cancel_data, nullptr);
    }
    PDPageDrawContentsToWindowEx(page, window, surface, ignored, matrix, kUsualFlags, update,
                                 cancel, cancel_data);
  });
}

void PDPageDrawContentsToWindowEx(PDPage page, void* window, PDSurface* surface, KSBool,
                                  const KSFixedMatrix* matrix, PDPageDrawFlags flags,
                                  const KSFixedRect* update, KSCancelProc cancel,
                                  void* cancel_data) {
  Guard([&] {
    DrawPage(page, window, surface, matrix,
             {DrawOptions::FromFlags(flags), ToOptionalRect(update), {cancel, cancel_data}});
  });
}

void PDPageDrawContentsPlacedToWindow(PDPage page, void* window, PDSurface* surface, KSBool ignored,
                                      const KSFixedMatrix* matrix, const KSFixedRect* update,
                                      KSCancelProc cancel, void* cancel_data) {
  Guard([&] {
    RequirePlacing(page);
    // Going through the plain entry lets the compositing preference apply to placed pages as well.
    PDPageDrawContentsToWindow(page, window, surface, ignored, matrix, update, cancel, cancel_data);
  });
}

void PDPageDrawContentsWithParams(PDPage page, const PDPageDrawParams* params) {
  Guard([&] {
    DrawRequest request = RequestOf(params);
    DrawPage(page, params->window, params->displayContext, &params->matrix, std::move(request));
  });
}

void PDPageDrawContentsPlacedWithParams(PDPage page, const PDPageDrawParams* params) {
  Guard([&] {
    RequirePlacing(page);
    PDPageDrawContentsWithParams(page, params);
  });
}

void PDDrawCosObjToWindow(CosObj content, void* window, PDSurface* surface, KSBool,
                          const KSFixedMatrix* matrix, const KSFixedRect*, KSCancelProc cancel,
                          void* cancel_data) {
  Guard([&] { DrawObject(content, window, surface, matrix, {.cancel = {cancel, cancel_data}}); });
}

void PDDrawCosObjWithParams(CosObj content, const PDPageDrawParams* params) {
  Guard([&] {
    const DrawRequest request = RequestOf(params);
    DrawObject(content, params->window, params->displayContext, &params->matrix, request);
  });
}

// The caller's buffer must hold 768 bytes however short the palette is: 16 entries fill 48 bytes,
// and the other 720 are set to 255, which is white. Without a sound indexed surface nothing is
// written and the result is false.
KSBool PDPageGetPalette(PDPage, const PDSurface* surface, uint8_t* palette) {
  return Guard([&] {
    const ByteSpan entries = surface && palette ? PaletteOf(*surface) : ByteSpan();
    if (entries.empty()) return false;
    std::fill(std::ranges::copy(entries, palette).out, palette + kMostPaletteEntries * kRgbBytes,
              UINT8_MAX);
    return true;
  });
}

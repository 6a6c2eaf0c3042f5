/*
 * Draws a viewport's scene into a port, as an image in memory or as an image stream in the
 * document, and says whether an annotation shows its scene or its poster. A frame buffer of four
 * bytes per pixel, filled by the run time or from a stored snapshot, is turned and repacked by
 * PD3DConvertPixels and wrapped as an image. The run-time instance holds state across calls, so
 * surface, view, rendering and reading must follow in that order. Sizes start as page points, are
 * scaled by resolution / 72 and are cut down to whole pixels.
 */
#include "threed/viewport_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "document/document.h"
#include "graphics/model/color_space.h"
#include "graphics/model/graphic.h"
#include "graphics/model/shape.h"
#include "interactive/annotations/properties.h"
#include "marking/poster.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/memory.h"
#include "threed/content_paths.h"
#include "threed/current_view.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "threed/runtime_views.h"
#include "threed/scene_instance.h"
#include "threed/view.h"
#include "threed/viewport_binding.h"
#include "zolf/annot.h"
#include "zolf/content_images.h"

namespace zolf::threed {
namespace {

// A size that its integer type cannot hold is reported and raised.
template <class Integer>
Integer Narrowed(double value) {
  // Written as a negated test so that a NaN, which fails both comparisons, is refused too. Callers
  // that want a whole number cut the value themselves first; 256 for a byte raises and does not
  // wrap to 0.
  if (!(value >= static_cast<double>(std::numeric_limits<Integer>::lowest()) &&
        value <= static_cast<double>(std::numeric_limits<Integer>::max()))) {
    KSAssertFailed(__FILE__, __LINE__, "rangecheck::in_range<_DstType>(v)");
    Raise(kErrNumberOutOfRange);
  }
  return static_cast<Integer>(value);
}

// The fraction is dropped, not rounded. A factor above 1 can push a byte out of range, which
// raises: 100 with a factor of 255/128 gives 199, but 200 with a factor of 2.55 gives 510.
uint8_t ColorByte(uint8_t byte, float factor) {
  return Narrowed<uint8_t>(std::trunc(static_cast<float>(byte) * factor));
}

struct PixelSize {
  int32_t width = 0, height = 0;
};

// An image of the frame's pixels in the page's orientation.
Ref<const vexel::Image> MakeImage(const _t_PD3DViewPort& viewport, PixelSize size,
                                  const XyvoPixelRecord& frame, uint32_t row_bytes) {
  const bool transparent = PD3DViewPortIsTransparent(viewport);
  const uint32_t components = transparent ? 4 : 3;
  const uint32_t width = static_cast<uint32_t>(size.width);
  // The padding passed on below is an unsigned difference and would wrap to a huge number if the
  // rows were shorter than their pixels.
  Require(row_bytes >= width * components, kErrBadParameter);
  Bytes pixels(size_t{row_bytes} * static_cast<uint32_t>(size.height));
  // An opaque image uses three of the bytes per pixel that a caller allows for four: with a width
  // of 10 and rows of 40 bytes, 30 carry colour and the last 10 are cleared. No opacity plane is
  // passed, so the colours are not divided by their alpha.
  PD3DConvertPixels(pixels.data(), row_bytes, row_bytes - width * components, components,
                    kFrameRotation, frame, nullptr);
  if (transparent) {
    // The frame's order is B, G, R, A; the image's R, G, B, A.
    for (int32_t row = 0; row < size.height; ++row) {
      uint8_t* pixel = pixels.data() + size_t{row_bytes} * static_cast<uint32_t>(row);
      for (uint32_t column = 0; column < width; ++column, pixel += 4) std::swap(pixel[0], pixel[2]);
    }
  }
  vexel::ImageInfo info;
  info.width = size.width;
  info.height = size.height;
  info.color_space = vexel::ColorSpace::DeviceRgb();
  info.has_alpha = transparent;
  return vexel::Image::FromBuffer(std::move(info), std::move(pixels), row_bytes);
}

}  // namespace

// Both buffers are taken as rows without padding, the source as src_width * src_bpp bytes each.
// Sizes of zero or less and pixels of under three bytes leave the destination untouched.
void PD3DResamplePixels(const uint8_t* src, int32_t src_width, int32_t src_height, int32_t src_bpp,
                        uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_bpp) {
  if (!src || !dst || src_width <= 0 || src_height <= 0 || dst_width <= 0 || dst_height <= 0 ||
      src_bpp < 3 || dst_bpp < 3) {
    return;
  }
  // Nearest neighbours, in single precision; a position rounded up to the edge reads the last
  // row or column.
  const auto nearest = [](int32_t at, int32_t from, int32_t to) {
    // Enlarging 3 to 5 maps position 4 to 4 * 3 / 5 = 2.4 and so to source 2. The multiplication
    // comes first and is done in float, so large products are rounded.
    const float position =
        static_cast<float>(at) * static_cast<float>(from) / static_cast<float>(to);
    return std::min(Narrowed<int32_t>(std::trunc(position)), from - 1);
  };
  uint8_t* out = dst;
  for (int32_t y = 0; y < dst_height; ++y) {
    const size_t row =
        static_cast<size_t>(nearest(y, src_height, dst_height)) * static_cast<size_t>(src_width);
    for (int32_t x = 0; x < dst_width; ++x, out += dst_bpp) {
      const uint8_t* in =
          src + (row + static_cast<size_t>(nearest(x, src_width, dst_width))) * src_bpp;
      out[0] = in[0], out[1] = in[1], out[2] = in[2];
      // A source without a fourth byte gives opaque pixels.
      if (dst_bpp > 3) out[3] = src_bpp > 3 ? in[3] : 0xFF;
    }
  }
}

// Turns and repacks a frame of four bytes per pixel. The caller provides room for the turned size:
// dst_row_bytes times the turned height in dst, and one byte per pixel without padding in alpha. A
// rotation other than 90, 180 or 270 copies the pixels unturned.
void PD3DConvertPixels(uint8_t* dst, uint32_t dst_row_bytes, uint32_t padding, uint32_t dst_bpp,
                       uint16_t rotation, const XyvoPixelRecord& src, uint8_t* alpha) {
  if (!dst || !src.pixels) {
    KSAssertFailed(__FILE__, __LINE__, "src != NULL && dst != NULL");
    return;
  }
  // A negative size counts as 0, so that it does not become a huge unsigned loop bound.
  const uint32_t width = static_cast<uint32_t>(std::max(src.width, 0));
  const uint32_t height = static_cast<uint32_t>(std::max(src.height, 0));
  const bool turned = rotation == 90 || rotation == 270;
  const uint32_t out_width = turned ? height : width;
  const uint32_t out_height = turned ? width : height;
  const auto* source = static_cast<const uint8_t*>(src.pixels);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = source + size_t{y} * static_cast<uint32_t>(src.bytes_per_row);
    for (uint32_t x = 0; x < width; ++x, in += 4) {
      uint32_t column = x, row = y;
      // Finds where the source pixel goes. For 90, a frame 3 wide and 2 high becomes 2 wide and 3
      // high: its pixel at column 2 of row 0 goes to column 0 of row 0, and the one at column 0 of
      // row 0 to column 0 of row 2.
      switch (rotation) {
        case 90:
          column = y, row = width - 1 - x;
          break;
        case 180:
          column = width - 1 - x, row = height - 1 - y;
          break;
        case 270:
          column = height - 1 - y, row = x;
          break;
        default:
          break;
      }
      const uint8_t a = in[3];
      float factor = 1.0f;
      // With a separate opacity plane the colours are divided by their alpha, as the plane will
      // weigh them again when the image is painted. Alpha 0 is left out because it cannot divide,
      // 255 because its factor is 1. A colour of 64 at alpha 128 becomes 127.
      if (alpha) {
        alpha[size_t{row} * out_width + column] = a;
        if (a >= 1 && a <= 254) factor = 255.0f / static_cast<float>(a);
      }
      uint8_t* out = dst + size_t{row} * dst_row_bytes + size_t{column} * dst_bpp;
      // Four-byte output keeps the source's byte order and its alpha; shorter output swaps the
      // first and third byte and drops the alpha.
      if (dst_bpp == 4) {
        out[0] = ColorByte(in[0], factor), out[1] = ColorByte(in[1], factor);
        out[2] = ColorByte(in[2], factor), out[3] = a;
      } else {
        out[0] = ColorByte(in[2], factor), out[1] = ColorByte(in[1], factor);
        out[2] = ColorByte(in[0], factor);
      }
    }
  }
  if (padding == 0) return;
  // Clears the end of each output row. The padding must be what the row has beyond its pixels,
  // since a larger number would wipe pixels written above.
  for (uint32_t row = 0; row < out_height; ++row) {
    std::memset(dst + size_t{row} * dst_row_bytes + dst_row_bytes - padding, 0, padding);
  }
}

// Gives the viewport's picture at `resolution` dots per inch, or null when there is no run-time
// instance or the size comes to zero. During a view change a pending view's snapshot is tried
// first, and the scene is rendered if that yields no image. Listeners are told once the image is
// made.
Ref<const vexel::Image> PD3DViewPortRenderImage(_t_PD3DViewPort& viewport, double resolution) {
  // Called for mViewBox, which it fills on first use.
  PD3DViewPortGetViewRect(viewport, nullptr);
  const KSFixedRect& box = viewport.mViewBox;
  // The size is cut to whole points before it is scaled. A box with its edges the wrong way round
  // gives a negative number and raises, while one narrower than a point gives 0 and no image.
  const uint32_t points_width =
      Narrowed<uint32_t>(std::trunc(static_cast<double>(KSFixedToFloat(box.right - box.left))));
  const uint32_t points_height =
      Narrowed<uint32_t>(std::trunc(static_cast<double>(KSFixedToFloat(box.top - box.bottom))));
  if (points_width == 0 || points_height == 0) return nullptr;
  // 200 points at 150 dots per inch are 416.67 pixels and become 416.
  const PixelSize image = {Narrowed<int32_t>(std::trunc(points_width * resolution / 72.0)),
                           Narrowed<int32_t>(std::trunc(points_height * resolution / 72.0))};
  if (image.width <= 0 || image.height <= 0) return nullptr;
  // The frame is the image: the run time renders in the page's own orientation.
  const PixelSize frame = image;
  XyvoInstance* instance = PD3DViewPortGetInstance(viewport, true);
  if (!instance) return nullptr;
  // Reckoned in 64 bits, as the product can exceed 32, and checked against the limit before
  // anything is allocated.
  const int64_t frame_bytes = int64_t{frame.width} * frame.height * 4;
  if (frame_bytes > limits::kRuntimeFrameBytes) Raise(kErrNoMemory);
  // Pixels that nothing writes to later stay opaque white.
  Vector<uint8_t> pixels(static_cast<size_t>(frame_bytes), 0xFF);

  const bool transparent = PD3DViewPortIsTransparent(viewport);
  const auto apply_current_view = [&] {
    if (const SmartPointer<_t_PD3DView> view = PD3DViewPortGetCurrentView(viewport)) {
      PD3DViewApplyToRuntime(*view, instance, kFrameRotation, points_width, points_height, false,
                             nullptr);
    }
  };
  // Points into `pixels`, which must keep its size until MakeImage has read the frame through this
  // record.
  const XyvoPixelRecord record = {frame.width, frame.height, frame.width * 4, pixels.data()};
  Ref<const vexel::Image> made;
  // A pending view that carries a snapshot shows it in place of a rendering; one whose snapshot
  // gives no pixels is rendered.
  KSErrorCode snapshot_error = kNoError;
  const SmartPointer<_t_PD3DView> pending =
      viewport.mViewChanged ? PD3DViewPortGetPendingView(viewport) : SmartPointer<_t_PD3DView>();
  if (pending && !pending->mSnapshot.IsNull()) {
    // An error is held back instead of leaving at once, so that the run time's settings are put
    // back first; it is raised further down.
    snapshot_error = Try([&] {
      apply_current_view();
      uint8_t* snapshot = nullptr;
      int32_t snapshot_width = 0, snapshot_height = 0;
      PD3DViewGetSnapshotPixels(*pending, &snapshot, &snapshot_width, &snapshot_height);
      const ScopeExit release([&] { KSfree(snapshot); });
      // Leaves `made` empty, which sends the function on to the rendering below.
      if (!snapshot) return;
      PD3DResamplePixels(snapshot, snapshot_width, snapshot_height, 4, pixels.data(), frame.width,
                         frame.height, 4);
      made = MakeImage(viewport, image, record, static_cast<uint32_t>(image.width) * 4);
    });
  }
  if (made) {
    if (transparent) {
      const int32_t off = 0;
      instance->SetProperty(kXyvoTransparent, &off);
    }
    if (snapshot_error != kNoError) Raise(snapshot_error);
    PD3DBroadcastChange(kChangeImageRendered, &viewport);
    return made;
  }
  int32_t saved_resolution = 0;
  // The instance outlives this call, so its resolution is remembered here and restored by
  // put_back.
  instance->GetProperty(kXyvoResolution, &saved_resolution);
  const int32_t dpi = Narrowed<int32_t>(std::trunc(resolution));
  instance->SetProperty(kXyvoResolution, &dpi);
  {
    // Runs at the end of this block, also when a step in it raises. The block closes before the
    // broadcast, so listeners find the old resolution in place again.
    const ScopeExit put_back([&] {
      instance->SetProperty(kXyvoResolution, &saved_resolution);
      if (transparent) {
        const int32_t off = 0;
        instance->SetProperty(kXyvoTransparent, &off);
      }
    });
    (void)instance->SetupRenderSurface(frame.width, frame.height, points_width, points_height, 0,
                                       0);
    apply_current_view();
    (void)instance->Render();
    // Transparency is switched on between rendering and reading, the same order as in
    // PD3DViewPortCreateImage; put_back sets the property to 0 again.
    if (transparent) {
      const int32_t on = 1;
      instance->SetProperty(kXyvoTransparent, &on);
      instance->EnableTransparency(true);
    }
    (void)instance->ReadPixels(record);
    made = MakeImage(viewport, image, record, static_cast<uint32_t>(image.width) * 4);
  }
  // A snapshot's error comes out here, after the rendering has run and the settings are back; no
  // image is returned then and no listener is called.
  if (snapshot_error != kNoError) Raise(snapshot_error);
  PD3DBroadcastChange(kChangeImageRendered, &viewport);
  return made;
}

namespace {

// The view's overlay, centred on the view box and scaled by its projection.
void DrawOverlay(_t_PD3DViewPort& viewport, const vexel::Rect& box, const vexel::Matrix& to_page,
                 PD3DFormDrawer draw_form) {
  // During a change the overlay comes from the pending view, to go with the snapshot or rendering
  // of that change.
  const SmartPointer<_t_PD3DView> view = viewport.mViewChanged
                                             ? PD3DViewPortGetPendingView(viewport)
                                             : PD3DViewPortGetCurrentView(viewport);
  if (!view || !view->mOverlay.IsStream()) return;
  const CosStream form = view->mOverlay;
  const CosArray bbox = form.FindArray(atoms::BBox);
  // A form without four numbers as its BBox is not drawn, since it could not be clipped.
  if (bbox.size() != 4) return;
  vexel::Rect clip;
  double* corners[] = {&clip.x0, &clip.y0, &clip.x1, &clip.y1};
  for (int i = 0; i < 4; ++i) {
    const std::optional<double> value = bbox[i].AsNumber();
    if (!value) return;
    *corners[i] = *value;
  }
  double scale = PD3DViewGetProjectionScale(*view, box.width(), box.height());
  // The negated test also catches a NaN, and the overlay is then drawn at its own size.
  if (!(scale > 0)) scale = 1.0;
  // Puts the form's origin in the middle of the box. With a box of 400 by 300 and a scale of 2,
  // the point 10 0 of the form lands at 220 150.
  vexel::Matrix matrix = {
      scale, 0, 0, scale, Narrowed<float>(box.width() * 0.5), Narrowed<float>(box.height() * 0.5)};
  const CosArray own = form.FindArray(atoms::Matrix);
  if (own.size() == 6) {
    double m[6];
    // An entry that is no number takes its value from the identity matrix: 1 for the entries 0 and
    // 3, else 0.
    for (int i = 0; i < 6; ++i) m[i] = own[i].AsNumber().value_or(i == 0 || i == 3 ? 1 : 0);
    // The left factor acts first: the form's own matrix, then scaling and centring, then the move
    // to the page.
    matrix = vexel::Matrix{m[0], m[1], m[2], m[3], m[4], m[5]} * matrix;
  }
  draw_form(form, matrix * to_page, clip.Normalized());
}

}  // namespace

// Draws the picture and above it the overlay, both clipped to the annotation's rectangle. The
// result speaks of the picture alone: the overlay may have been drawn although false is returned.
bool PD3DViewPortDrawToPort(_t_PD3DViewPort& viewport, vexel::Port& port, double resolution,
                            bool page_coordinates, PD3DFormDrawer draw_form) {
  KSFixedRect fixed;
  PDAnnotGetRect(viewport.mAnnot.handle(), &fixed);
  if (!page_coordinates) {
    // The lower left corner is taken off the far edges before it is set to zero; a rectangle of
    // 100 200 300 500 becomes 0 0 200 300.
    fixed.right -= fixed.left, fixed.top -= fixed.bottom;
    fixed.left = fixed.bottom = 0;
  }
  const double left = KSFixedToFloat(fixed.left), bottom = KSFixedToFloat(fixed.bottom);
  const double right = KSFixedToFloat(fixed.right), top = KSFixedToFloat(fixed.top);
  // Page points per pixel: 0.48 at 150 dots per inch.
  const double scale = Narrowed<float>(72.0 / resolution);
  const int depth = port.open_groups();
  // Closes the clip group, and whatever was opened inside it, on the way out. An error in closing
  // is swallowed, as it would hide the one that may already be on its way.
  const ScopeExit restore([&] { Try([&] { port.EndGroupsDownTo(depth); }); });
  const vexel::Rect clip = vexel::Rect{left, bottom, right, top}.Normalized();
  if (!port.BeginGroup(vexel::GroupAttributes::ForClip(vexel::Shape::Rectangle(clip)))) {
    return false;
  }
  PD3DViewPortGetViewRect(viewport, nullptr);
  const KSFixedRect& fixed_box = viewport.mViewBox;
  const vexel::Rect box = {KSFixedToFloat(fixed_box.left), KSFixedToFloat(fixed_box.bottom),
                           KSFixedToFloat(fixed_box.right), KSFixedToFloat(fixed_box.top)};
  const vexel::Matrix to_page = vexel::Matrix::Translation(left + box.x0, bottom + box.y0);
  const Ref<const vexel::Image> image = PD3DViewPortRenderImage(viewport, resolution);
  if (image) {
    const double width = image->info().width * scale, height = image->info().height * scale;
    // The picture hangs from the upper edge of the box. 416 pixels at 0.48 are 199.68 points, so
    // in a box 200 points high the remaining 0.32 is left free at the bottom.
    port.Draw(vexel::Leaf::ForImage(
        image, vexel::Matrix{width, 0, 0, height, 0, box.height() - height} * to_page));
  }
  DrawOverlay(viewport, box, to_page, draw_form);
  return image != nullptr;
}

bool PD3DAnnotDrawViewToPort(CosDict annot, vexel::Port& port, double resolution,
                             PD3DFormDrawer draw_form) {
  const SmartPointer<_t_PD3DViewPort> viewport =
      PD3DAnnotGetViewPort(FindDocument(annot), annot, true);
  return viewport && PD3DViewPortDrawToPort(*viewport, port, resolution, true, draw_form);
}

bool PD3DAnnotHasViewPort(CosDict annot) {
  const PDDoc doc = FindDocument(annot);
  return doc && PD3DAnnotGetViewPort(doc, annot, false);
}

bool PD3DAnnotShowsPoster(CosDict annot) {
  const PDDoc doc = FindDocument(annot);
  const SmartPointer<_t_PD3DViewPort> viewport =
      doc ? PD3DAnnotGetViewPort(doc, annot, false) : SmartPointer<_t_PD3DViewPort>();
  // The poster stands until the scene is switched on, so an annotation without a viewport shows it
  // too. Asking does not make a viewport.
  return !(viewport && PD3DViewPortIsActivated(*viewport));
}

bool PD3DAnnotViewIsTransparent(CosDict annot) {
  const KSAtom subtype = annot.FindName(atoms::Subtype).value_or(KSAtomNull);
  // Tested before the viewport is asked for, because the call below makes one if there is none and
  // other kinds of annotation should not get one.
  if (subtype != atoms::_3D && subtype != atoms::RichMedia) return false;
  const PDDoc doc = FindDocument(annot);
  const SmartPointer<_t_PD3DViewPort> viewport =
      doc ? PD3DAnnotGetViewPort(doc, annot, true) : SmartPointer<_t_PD3DViewPort>();
  return viewport && PD3DViewPortIsTransparent(*viewport);
}

bool PD3DAnnotShows3DPoster(CosDict annot) {
  // Without 3D data there is no scene to show, so the poster stays whatever the viewport's state.
  return !PD3DAnnotHasData(annot) || PD3DAnnotShowsPoster(annot);
}

bool PDAnnot3DPrintable(CosDict annot) { return PD3DAnnotShows3DPoster(annot); }

// Makes an image stream in `doc`, `width` by `height` points at the given resolution, with its
// opacity as a soft mask when `alpha` is set. The result is empty without a run-time instance or
// when a side comes to zero pixels. With `render` off nothing is drawn and the image is plain
// white.
CosStream PD3DViewPortCreateImage(_t_PD3DViewPort& viewport, CosDoc doc, uint32_t width,
                                  uint32_t height, uint32_t view_width, uint32_t view_height,
                                  bool render, double resolution, bool alpha, CosValue snapshot,
                                  bool finish) {
  XyvoInstance* instance = PD3DViewPortGetInstance(viewport, true);
  if (!instance) return {};
  const uint32_t pixel_width = Narrowed<uint32_t>(std::trunc(width * resolution / 72.0));
  const uint32_t pixel_height = Narrowed<uint32_t>(std::trunc(height * resolution / 72.0));
  if (pixel_width == 0 || pixel_height == 0) return {};
  const int64_t frame_bytes = int64_t{pixel_width} * pixel_height * 4;
  if (frame_bytes > limits::kRuntimeFrameBytes) Raise(kErrNoMemory);
  // The still is rendered as the turned page shows it, its sides exchanged on a page turned by a
  // quarter, and turned back into the page's own orientation below: the image keeps the
  // unturned size and reads upright on the turned page.
  const uint16_t rotation = PD3DViewPortGetRotation(viewport);
  const bool turned = rotation == 90 || rotation == 270;
  // At 72 dots per inch and a rotation of 90, an image of 200 by 100 is rendered on a surface of
  // 100 by 200; the conversion below exchanges the sides again.
  const int32_t surface_width = static_cast<int32_t>(turned ? pixel_height : pixel_width);
  const int32_t surface_height = static_cast<int32_t>(turned ? pixel_width : pixel_height);
  (void)instance->SetupRenderSurface(surface_width, surface_height, view_width, view_height, 0, 0);
  if (const SmartPointer<_t_PD3DView> view = PD3DViewPortGetCurrentView(viewport)) {
    PD3DViewApplyToRuntime(*view, instance, rotation, view_width, view_height, false, nullptr);
  }
  Vector<uint8_t> pixels(static_cast<size_t>(frame_bytes), 0xFF);
  const XyvoPixelRecord frame = {surface_width, surface_height, surface_width * 4, pixels.data()};
  if (render && !snapshot.IsNull() && viewport.mViewChanged) {
    uint8_t* source = nullptr;
    int32_t source_width = 0, source_height = 0;
    // A view made for this call alone, through which the given snapshot is decoded. If it yields
    // no pixels the frame stays white; the scene is not rendered in its place.
    const SmartPointer<_t_PD3DView> view(new _t_PD3DView);
    PD3DViewGetSnapshotPixels(*view, &source, &source_width, &source_height, snapshot);
    const ScopeExit release([&] { KSfree(source); });
    if (source) {
      PD3DResamplePixels(source, source_width, source_height, 4, pixels.data(), surface_width,
                         surface_height, 4);
    }
  } else if (render) {
    (void)instance->Render();
    if (alpha) {
      const int32_t on = 1;
      instance->SetProperty(kXyvoTransparent, &on);
      instance->EnableTransparency(true);
    }
    const uint8_t reading = 1, done = 0;
    // Tells the run time that pixels are being read; the flag is set just around the call and
    // cleared straight after it.
    instance->SetProperty(kXyvoReadingPixels, &reading);
    (void)instance->ReadPixels(frame);
    instance->SetProperty(kXyvoReadingPixels, &done);
  }
  if (finish) {
    // The run time takes this one's value in place of its address.
    instance->SetProperty(kXyvoRenderOff, reinterpret_cast<const void*>(intptr_t{1}));
    (void)instance->FinishFrame();
  }
  Bytes colour(size_t{pixel_width} * pixel_height * 3);
  Bytes opacity(alpha ? size_t{pixel_width} * pixel_height : 0);
  // The rows are packed without padding, as the stream's data must be. Passing the opacity plane
  // also divides the colours by their alpha, which suits an image whose mask is stored apart;
  // without it they are copied as they are.
  PD3DConvertPixels(colour.data(), pixel_width * 3, 0, 3, rotation, frame,
                    alpha ? opacity.data() : nullptr);
  // Makes a new dictionary at each call, as the mask and the image are separate streams of the
  // same size that differ in colour space.
  const auto attributes = [&](KSAtom space) {
    const CosDict dict = CosDict::New(doc);
    dict.PutName(atoms::Subtype, atoms::Image);
    dict.PutInt(atoms::Width, pixel_width);
    dict.PutInt(atoms::Height, pixel_height);
    dict.PutName(atoms::ColorSpace, space);
    dict.PutInt(atoms::BitsPerComponent, 8);
    dict.PutName(atoms::Filter, atoms::FlateDecode);
    return dict;
  };
  CosStream mask;
  // The mask is made first because the image's dictionary has to refer to it.
  if (alpha) mask = CosStream::New(doc, opacity, attributes(atoms::DeviceGray));
  const CosDict image_attributes = attributes(atoms::DeviceRGB);
  if (alpha) image_attributes.Put(atoms::SMask, mask);
  return CosStream::New(doc, colour, image_attributes);
}

void PD3DAnnotGetBorder(PDAnnot annot, PosterBorder* border) {
  *border = {};
  const CosDict dict(annot);
  // Without either entry the width stays 0 and the style is not asked for, so no default line is
  // drawn round the poster.
  if (!dict.Has(atoms::BS) && !dict.Has(atoms::Border)) return;
  PDAnnotBorderStyle style;
  PDAnnotGetBorderStyle(annot, &style);
  border->width = std::max(style.width, 0);
}

// Renders the scene as the annotation's poster. An annotation without a viewport is left alone and
// no listener is called, as no viewport is made for it. With `render` 0 the poster becomes a white
// image.
void PD3DAnnotUpdatePoster(PDAnnot annot, uint16_t render) {
  if (!PDAnnotIsValid(annot)) return;
  const CosDict dict(annot);
  const PDDoc doc = FindDocument(dict);
  const SmartPointer<_t_PD3DViewPort> viewport =
      doc ? PD3DAnnotGetViewPort(doc, dict, false) : SmartPointer<_t_PD3DViewPort>();
  if (!viewport) return;
  PD3DViewPortGetInstance(*viewport, true);
  KSFixedRect rect;
  PDAnnotGetRect(annot, &rect);
  // Whole points, cut down; a rectangle with its edges exchanged gives a negative number and
  // raises.
  const uint32_t width =
      Narrowed<uint32_t>(std::trunc(static_cast<double>(KSFixedToFloat(rect.right - rect.left))));
  const uint32_t height =
      Narrowed<uint32_t>(std::trunc(static_cast<double>(KSFixedToFloat(rect.top - rect.bottom))));
  const CosDoc cos = dict.Doc();
  // The view size equals the image size, there is no mask and no snapshot, and the frame is
  // finished afterwards.
  const CosStream image = PD3DViewPortCreateImage(*viewport, cos, width, height, width, height,
                                                  render != 0, kPosterResolution, false, {}, true);
  if (image) {
    // An image element of the annotation's size, framed by its border.
    CosObj object = image;
    const KSFixedMatrix size = {static_cast<KSFixed>(width) * kKSFixedOne,  0, 0,
                                static_cast<KSFixed>(height) * kKSFixedOne, 0, 0};
    const PDEImage element = PDEImageCreateFromCosObj(&object, &size, nullptr, nullptr);
    Require(element, kErrNoMemory);
    // Gives the element back after the appearance has been set from it, and also if reading the
    // border or setting the appearance raises.
    const ScopeExit release([&] { PDERelease(reinterpret_cast<PDEObject>(element)); });
    PosterBorder border;
    PD3DAnnotGetBorder(annot, &border);
    PDAnnotSetPosterAppearance(annot, reinterpret_cast<PDEElement>(element), &border);
  }
  // Sent even when no image came about and the old poster is still in place.
  PD3DBroadcastChange(kChangePoster, &annot);
}

}  // namespace zolf::threed

// A viewport's current view drawn on its page: the run time's frame made into an image, placed
// in the view box and clipped to the annotation.
#pragma once

#include <cstdint>

#include "graphics/model/image.h"
#include "graphics/ports/port.h"
#include "marking/poster.h"
#include "runtime/function_ref.h"
#include "threed/runtime_interface.h"
#include "threed/scene_records.h"
#include "zolf/annot.h"
#include "zolf/cos.h"

namespace zolf::threed {

// Scales packed pixels of `src_bpp` bytes to `dst_width` x `dst_height` pixels of `dst_bpp`
// bytes by their nearest neighbours, copying three bytes a pixel, four when both sides have
// them (a destination's fourth byte is 255 without).
void PD3DResamplePixels(const uint8_t* src, int32_t src_width, int32_t src_height, int32_t src_bpp,
                        uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_bpp);
// Turns a frame of premultiplied pixels into rows of `dst_bpp` (3 or 4) bytes, rotated by
// `rotation` (0, 90, 180 or 270) and un-premultiplied; with 4 bytes a pixel keeps its bytes'
// order, with 3 the first and third swap. `alpha`, when given, receives each pixel's opacity.
// The last `padding` bytes of each row are cleared. A colour above its opacity raises
// kErrNumberOutOfRange.
void PD3DConvertPixels(uint8_t* dst, uint32_t dst_row_bytes, uint32_t padding, uint32_t dst_bpp,
                       uint16_t rotation, const XyvoPixelRecord& src, uint8_t* alpha);

// The current view rendered at `resolution` pixels per inch into an image of the view box in
// the page's orientation, RGB, or RGB with alpha over a transparent background; null without a
// run-time instance or with an empty view box.
Ref<const vexel::Image> PD3DViewPortRenderImage(_t_PD3DViewPort& viewport, double resolution);

// Draws a form XObject: its content through the matrix, clipped to the rectangle in its space.
using PD3DFormDrawer = FunctionRef<void(CosStream, const vexel::Matrix&, const vexel::Rect&)>;

// Draws the viewport's image clipped to the annotation's rectangle, where the annotation lies on
// the page or with its lower left corner at the origin, and over it the view's 2D overlay through
// `draw_form`. Whether an image was drawn.
bool PD3DViewPortDrawToPort(_t_PD3DViewPort& viewport, vexel::Port& port, double resolution,
                            bool page_coordinates, PD3DFormDrawer draw_form);

// The same for an annotation, its viewport made when missing; false for another annotation.
bool PD3DAnnotDrawViewToPort(CosDict annot, vexel::Port& port, double resolution,
                             PD3DFormDrawer draw_form);

// Whether the annotation has a viewport already.
bool PD3DAnnotHasViewPort(CosDict annot);
// False only while the annotation's viewport exists and is switched on.
bool PD3DAnnotShowsPoster(CosDict annot);
// Whether the annotation's scene is drawn over a transparent background; its viewport is made
// when missing.
bool PD3DAnnotViewIsTransparent(CosDict annot);
// Whether printing shows the annotation's appearance, its poster, rather than its live view.
bool PD3DAnnotShows3DPoster(CosDict annot);
// The print test of an annotation: true when it has no active 3D content, which the live view
// would print in its place.
bool PDAnnot3DPrintable(CosDict annot);

inline constexpr uint32_t kChangeImageRendered = 19;

}  // namespace zolf::threed

namespace zolf::threed {

// The current view as an RGB image XObject of `width` x `height` points at `resolution` pixels
// per inch, white without `render`; with `alpha` it has a soft mask of the frame's opacity. With
// a `snapshot` stream while the viewport has a pending view, its RGBA pixels stand in for a
// rendering. The run time is told `view_width` x `view_height` as the view's size, and with
// `finish` that the frame is done. On a page turned by 90, 180 or 270 the run time renders the
// view as the turned page shows it and the pixels are turned back, so that the image keeps the
// unturned size and the still reads upright on the turned page. Null without a run-time
// instance.
CosStream PD3DViewPortCreateImage(_t_PD3DViewPort& viewport, CosDoc doc, uint32_t width,
                                  uint32_t height, uint32_t view_width, uint32_t view_height,
                                  bool render, double resolution, bool alpha, CosValue snapshot,
                                  bool finish);

// The border that frames a poster: the annotation's BS or Border width, 0 without either.
void PD3DAnnotGetBorder(PDAnnot annot, PosterBorder* border);
// Selector 4: a still of the annotation's current view at 150 pixels per inch, framed by its
// border, becomes its appearance; the annotation is then printed and read only. Nothing without
// a viewport.
void PD3DAnnotUpdatePoster(PDAnnot annot, uint16_t render);

inline constexpr uint32_t kChangePoster = 2;
inline constexpr double kPosterResolution = 150.0;

}  // namespace zolf::threed

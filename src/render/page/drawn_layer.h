// A page's content drawn into pixels of its own, with alpha, as window drawing composes it onto a
// host's surface; and the function-table entries through which a host reads those pixels.
#pragma once

#include <memory>

#include "graphics/model/color_space.h"
#include "graphics/model/geometry.h"
#include "render/page/content_drawing.h"

namespace zolf {

// Each pixel is its alpha, then the components; colours are not multiplied by alpha. The first
// row is that of the lowest device y.
struct DrawnImage : RefCounted {
  vexel::IntRect bounds;
  int32_t row_bytes = 0;
  vexel::ColorFamily family = vexel::ColorFamily::kRgb;  // gray or RGB
  int components = 0;                                    // without alpha
  bool swap_components = false;                          // RGB only: blue comes first
  Bytes pixels;
};

// The images of a layer, by index.
struct DrawnLayer : RefCounted {
  Vector<Ref<DrawnImage>> images;
};

// What the accessors read: a layer and its first image, or an image alone. The library draws into
// the image, and lends its pixels to the host to read.
struct PDDrawnLayerRec : KSAlloc {
  Ref<const DrawnLayer> layer;  // null: the image stands alone
  Ref<DrawnImage> image;
};

// A layer of one transparent image over `area` of device space, in gray or RGB.
std::unique_ptr<PDDrawnLayerRec> PDDrawnLayerNew(const vexel::IntRect& area,
                                                 vexel::ColorFamily family, bool swap_components);
// Draws the page's content alone, without its annotations, into the record's image. What was
// drawn stays there when the drawing raises.
void PDPageDrawToLayer(PDPage page, const PDDrawnLayerRec& layer, const vexel::Matrix& matrix,
                       DrawRequest request);

// The first pixel of the record's image: the layer's image at `index` when it holds a layer. Null
// when there is no such image.
void* PDDrawnLayerGetBaseAddr(const PDDrawnLayerRec* record, int32_t index);
// The bytes from a row of that image to the next; 0 when there is no such image.
int32_t PDDrawnLayerGetByteWidth(const PDDrawnLayerRec* record, int32_t index);
// Frees the record, its layer and its image. Null is ignored.
void PDDrawnLayerDestroy(PDDrawnLayerRec* record);
// The record's own image: writes its row bytes and returns its first pixel, or writes 0 and
// returns null when it holds none. `row_bytes` may be null.
void* PDDrawnImageGetBaseAddr(const PDDrawnLayerRec* record, int32_t* row_bytes);

}  // namespace zolf

/*
 * Allocates a transparent image, draws a page's content straight into its pixels through a raster
 * port, and lends those pixels out by address and row width. A record made here refers to its
 * image twice, directly and through its layer, so both sets of accessors see the same memory. The
 * addresses belong to the image and are good only while something holds it. A failed lookup gives
 * null or 0 rather than an error.
 */
#include "render/page/drawn_layer.h"

#include "document/preferences.h"
#include "render/page/page_drawing.h"
#include "render/page/port_tools.h"
#include "runtime/error.h"

namespace zolf {
namespace {

Ref<DrawnImage> NewTransparentImage(const vexel::IntRect& area, vexel::ColorFamily family,
                                    bool swap_components) {
  Require(!area.IsEmpty() &&
          (family == vexel::ColorFamily::kGray || family == vexel::ColorFamily::kRgb));
  auto image = MakeRef<DrawnImage>();
  image->bounds = area;
  image->family = family;
  image->components = family == vexel::ColorFamily::kGray ? 1 : 3;
  // Gray has a single component and nothing to swap, so the request is dropped for it.
  image->swap_components = swap_components && family == vexel::ColorFamily::kRgb;
  // Worked out in 64 bits so that a wide area cannot overflow before the check below. One alpha
  // byte is added to the components: an RGB row of 100 pixels takes 100 * 4 = 400 bytes.
  const int64_t row_bytes = int64_t{area.width()} * (image->components + 1);
  Require(row_bytes <= INT32_MAX, kErrNumberOutOfRange);
  image->row_bytes = static_cast<int32_t>(row_bytes);
  // Light everywhere, and none of it shows.
  image->pixels.resize(static_cast<size_t>(row_bytes * area.height()), UINT8_MAX);
  // Steps from pixel to pixel and clears the alpha byte, which comes first: an RGB pixel ends as
  // 0, 255, 255, 255.
  for (size_t at = 0; at < image->pixels.size(); at += image->components + 1) {
    image->pixels[at] = 0;
  }
  return image;
}

DrawnImage* ImageOf(const PDDrawnLayerRec* record, int32_t index) {
  // An image that stands alone is returned whatever the index; the index counts, and is checked,
  // only when there is a layer.
  if (!record || !record->layer) return record ? record->image.get() : nullptr;
  const auto& images = record->layer->images;
  return index >= 0 && static_cast<size_t>(index) < images.size() ? images[index].get() : nullptr;
}

}  // namespace

std::unique_ptr<PDDrawnLayerRec> PDDrawnLayerNew(const vexel::IntRect& area,
                                                 vexel::ColorFamily family, bool swap_components) {
  const Ref<DrawnImage> image = NewTransparentImage(area, family, swap_components);
  auto layer = MakeRef<DrawnLayer>();
  layer->images.push_back(image);
  auto record = std::make_unique<PDDrawnLayerRec>();
  record->layer = std::move(layer);
  record->image = image;
  return record;
}

void PDPageDrawToLayer(PDPage page, const PDDrawnLayerRec& layer, const vexel::Matrix& matrix,
                       DrawRequest request) {
  Require(layer.image);
  DrawnImage& image = *layer.image;
  request.options.flags &= ~kPDDrawAnnots;
  // DrawContentToPort raises an error that ends the run only under this flag; otherwise the error
  // would merely be logged.
  request.options.flags |= kPDDrawNoRetainedTree;
  // The raster points into the image's own pixels, so its row width, bounds and component order
  // must be those the image was made with.
  const vexel::Raster raster{.pixels = image.pixels.data(),
                             .row_bytes = image.row_bytes,
                             .bounds = image.bounds,
                             .color_space = DisplaySpace(image.family),
                             .has_alpha = true,
                             .swap_components = image.swap_components};
  Ref<vexel::RasterPort> port;
  // The error is caught so that a bad parameter met while making the port can be reported as
  // kErrRasterPort; other errors go on unchanged.
  const KSErrorCode error = Try([&] {
    port = vexel::RasterPort::Make(
        raster, MakeRasterOptions(request.options.antialias | Prefs().antialias_level));
  });
  RaiseIfError(error == kErrBadParameter ? kErrRasterPort : error);
  port->SetMatrix(matrix);
  // After a raise, releasing the port brings the pixels up to date.
  PDPageDrawCore(page, *port, std::move(request));
  port->Flush();
}

void* PDDrawnLayerGetBaseAddr(const PDDrawnLayerRec* record, int32_t index) {
  DrawnImage* const image = ImageOf(record, index);
  return image ? image->pixels.data() : nullptr;
}

int32_t PDDrawnLayerGetByteWidth(const PDDrawnLayerRec* record, int32_t index) {
  const DrawnImage* image = ImageOf(record, index);
  return image ? image->row_bytes : 0;
}

void PDDrawnLayerDestroy(PDDrawnLayerRec* record) { delete record; }

void* PDDrawnImageGetBaseAddr(const PDDrawnLayerRec* record, int32_t* row_bytes) {
  DrawnImage* const image = record ? record->image.get() : nullptr;
  // Written before the result is known to be null, so the caller's variable is set to 0 even for a
  // null record.
  if (row_bytes) *row_bytes = image ? image->row_bytes : 0;
  return image ? image->pixels.data() : nullptr;
}

}  // namespace zolf

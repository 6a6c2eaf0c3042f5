/*
 * Draws one page of a document into a memory bitmap and passes it to the 3D run time as an image
 * under a material name. PD3DGeoMakePageImage allocates the image and has PD3DGeoRenderPageImage
 * fill it: size limit, scaled matrix, draw, then conversion to four bytes a pixel. The image owns
 * its pixel buffer and PD3DGeoSendPageImage only lends it for one call, so a successful rendering
 * has to come before sending.
 */
#include "geospatial/page_texture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/atom.h"
#include "zolf/document.h"
#include "zolf/draw.h"
#include "zolf/memory.h"
#include "zolf/page.h"
#include "zolf/page_matrix.h"

namespace zolf::geo {
namespace {

// The flags of a page drawn for the run time; our bitmap is R, G, B, so it is asked for swapped.
constexpr PDPageDrawFlags kTextureDrawFlags =
    static_cast<PDPageDrawFlags>(0x41 | kPDDrawSwapComponents);
constexpr PDSmoothFlags kTextureSmoothing = static_cast<PDSmoothFlags>(3);

KSFixed Scaled(KSFixed value, double s) { return KSDoubleToFixed(KSFixedToDouble(value) * s); }

}  // namespace

PD3DGeoPageImage::~PD3DGeoPageImage() {
  busy = false;
  KSfree(pixels);
}

bool PD3DGeoRenderPageImage(PD3DGeoPageImage& image, PDDoc doc, int32_t page_number,
                            int32_t scale) {
  PDPage page = PDDocAcquirePage(doc, page_number);
  // Gives the page back on every way out, the early returns included.
  struct Release {
    PDPage page;
    ~Release() { PDPageRelease(page); }
  } release{page};
  KSFixed w = 0, h = 0;
  PDPageGetSize(page, &w, &h);
  double s = scale / 100.0;
  const double larger = std::max(KSFixedToDouble(w) * s, KSFixedToDouble(h) * s);
  // One factor shrinks both sides, so the shape is kept: 612 by 792 at scale 1000 has a longer
  // side of 7920, s falls from 10 to about 5.17, and the bitmap becomes 3165 by 4096.
  if (larger > kGeoLargestTexture) s = s * kGeoLargestTexture / larger;
  const KSFixedRect destination{0, Scaled(h, s), Scaled(w, s), 0};
  KSFixedMatrix m;
  PDPageGetFlippedMatrix(page, &m);
  const KSFixedMatrix matrix{Scaled(m.a, s), Scaled(m.b, s), Scaled(m.c, s),
                             Scaled(m.d, s), Scaled(m.h, s), Scaled(m.v, s)};
  // Rounds 16.16 fixed point to the nearest pixel; a side under half a pixel gives 0 and ends the
  // call as a failure.
  const int32_t width = (int64_t{destination.right} + 32768) / 65536;
  const int32_t height = (int64_t{destination.top} + 32768) / 65536;
  if (width <= 0 || height <= 0) return false;
  image.width = static_cast<int16_t>(width);
  image.height = static_cast<int16_t>(height);
  image.byte_count = width * height * 4;
  KSfree(image.pixels);
  image.pixels = static_cast<uint8_t*>(KSmalloc(static_cast<size_t>(image.byte_count)));
  if (!image.pixels) return false;
  std::memset(image.pixels, 0, static_cast<size_t>(image.byte_count));
  int32_t drawn = 0;
  Try([&] {
    drawn = PDPageDrawContentsToMemory(page, kTextureDrawFlags, &matrix, nullptr, kTextureSmoothing,
                                       KSAtomFromString("DeviceRGB"), 8, &destination, image.pixels,
                                       image.byte_count, nullptr, nullptr);
  });
  // An error inside Try leaves drawn at 0, so it ends here too.
  if (drawn <= 0) return false;
  const int32_t pixels = width * height;
  // Three bytes a pixel in rows padded to four bytes. The padding of a narrow image is more than
  // the hundredth that the byte count is allowed to differ by, so its exact size counts as well.
  const int32_t row = ((width * 24 + 31) / 32) * 4;
  // At 5 by 10 pixels a row takes 16 bytes and drawn is 160; 160 / 3 = 53 gives a lower bound of
  // 52, above the 50 pixels, so only the exact size recognises it.
  const bool three_bytes = int64_t{drawn} == int64_t{row} * height ||
                           ((drawn / 3) * 99 / 100 < pixels && pixels < (drawn / 3) * 101 / 100);
  if (three_bytes) {
    // Widened in place, from the end.
    for (int32_t y = height - 1; y >= 0; --y) {
      for (int32_t x = width - 1; x >= 0; --x) {
        const uint8_t* from = image.pixels + static_cast<size_t>(y) * row + 3 * x;
        uint8_t* to = image.pixels + (static_cast<size_t>(y) * width + x) * 4;
        // All three bytes are read before the first write, as source and target overlap: pixel 1
        // of row 0 is read from byte 3 on and written from byte 4 on.
        const uint8_t b0 = from[0], b1 = from[1], b2 = from[2];
        to[0] = b0;
        to[1] = b1;
        to[2] = b2;
        to[3] = 255;
      }
    }
  }
  for (int32_t i = 0; i < pixels; ++i) std::swap(image.pixels[4 * i], image.pixels[4 * i + 2]);
  return true;
}

std::unique_ptr<PD3DGeoPageImage> PD3DGeoMakePageImage(PDDoc doc, int32_t page, int32_t scale) {
  auto image = std::make_unique<PD3DGeoPageImage>();
  if (!PD3DGeoRenderPageImage(*image, doc, page, scale)) return nullptr;
  return image;
}

bool PD3DGeoSendPageImage(const PD3DGeoPageImage* image, XyvoInstance* instance,
                          std::string_view material) {
  if (!instance || !image || !image->pixels) return false;
  auto& record = const_cast<PD3DGeoPageImage&>(*image);
  record.busy = true;
  const XyvoImageRecord desc{.width = image->width,
                             .height = image->height,
                             .bytes_per_row = image->width * 4,
                             .components = 4,
                             .pixels = image->pixels};
  // The string copy adds the terminator that a string_view need not have, and the temporaries last
  // until SetImage returns.
  const int32_t result = instance->SetImage(XyvoString(std::string(material).c_str()), 3, desc);
  record.busy = false;
  return result == 0;
}

}  // namespace zolf::geo

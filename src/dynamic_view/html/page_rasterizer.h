// Pictures of page content: a page drawn into memory and written as a JPEG, PNG or GIF file.
#pragma once

#include <cstdint>

#include <string_view>

#include "description/elements.h"
#include "description/image.h"
#include "description/xobject.h"
#include "dynamic_view/html/pixnor.h"
#include "zolf/geometry.h"
#include "zolf/page.h"

namespace zolf {

// What the caller's graphics context gives the drawing; nothing reads it yet.
struct GraphicsContextRecord {};

enum RasterFormat : uint32_t {
  kRasterJPEG = 0,
  kRasterPNG = 1,
  kRasterTIFF = 2,  // nothing is written
  kRasterGIF = 4,
};

class CPDFPageRenderOptions {
 public:
  // The resolution is the thread's raster resolution preference, at first 300 dots per inch.
  explicit CPDFPageRenderOptions(GraphicsContextRecord* context);
  CPDFPageRenderOptions(const CPDFPageRenderOptions&) = default;
  CPDFPageRenderOptions& operator=(const CPDFPageRenderOptions&) = default;
  virtual ~CPDFPageRenderOptions() = default;

  GraphicsContextRecord* renderContext;
  uint32_t reserved_word1 = 0;
  bool reserved_flag1 = true;
  uint32_t resolution;
  uint32_t format = kRasterPNG;
  bool reserved_flag2 = false;
  uint32_t jpegQuality = 70;  // 0 to 100
  uint32_t reserved_word2 = 0;
};

struct RasterSettings {
  uint32_t colorSpace;  // 0 grey, 1 RGB, 2 CMYK; anything else RGB
  uint32_t bitsPerComponent;
  KSFixed scale;  // device pixels per point
  uint32_t drawFlags;
  uint32_t smoothFlags;
};

// Encodes rows of pixels that it does not own.
class ImageWriter {
 public:
  ImageWriter(const uint8_t* pixels, uint32_t width, uint32_t height, uint16_t components,
              uint16_t bits_per_component);
  // Over the image's decoded samples, which it loads; the image outlives the writer.
  explicit ImageWriter(description::CPDFImage& image);
  ImageWriter(const ImageWriter&) = delete;
  ImageWriter& operator=(const ImageWriter&) = delete;
  virtual ~ImageWriter();

  // False when the encoder failed; a failure to set up the encoding throws Pixnor::Exception.
  bool WriteJPEG(KSFile file, uint32_t quality);
  bool WritePNG(KSFile file);
  bool WriteGIF(KSFile file);
  bool Encode(PixnorEncoder encoder);

  // The encoder's level for a quality of 0 to 100.
  static uint32_t JpegLevel(uint32_t quality) { return quality * kPixnorFinestQuality / 100; }

 private:
  const uint8_t* pixels_;
  uint32_t width_;
  uint32_t height_;
  uint16_t components_;
  uint16_t bits_per_component_;
  PixnorLibInstance library_ = nullptr;
};

namespace CPDFPageRasterizer {

// Draws the page in RGB at the options' resolution and writes it in their format. An encoder
// failure is raised as kErrFileWrite; a failed drawing writes nothing.
void RasterizePage(PDPage page, KSFile file, const CPDFPageRenderOptions& options);
// The image alone on the first page of a scratch document, placed by `matrix`.
void RasterizeXObject(description::CPDFImageXObject& xobject, KSFile file,
                      const CPDFPageRenderOptions& options, const double matrix[6]);
// The group alone on the first page of a scratch document. Errors pass on once the scratch
// document is closed.
void RasterizeElementGroup(description::CPDFElementGroup& group, KSFile file,
                           const CPDFPageRenderOptions& options);
// The image in the format that `format` names ("JPEG", "JPG", "PNG" or "GIF", in any case):
// its samples as they stand where they can be, else the image drawn at 72 pixels per inch,
// upright as placed but without its size. Another name writes nothing when the samples could
// stand, and a PNG when the image is drawn.
void WriteImage(description::CPDFImage& image, KSFile file, std::string_view format);
// The element's image in the format of the file's extension ("jpg" or "png").
void WriteImageElement(const description::CPDFImageElement& element, KSFile file,
                       std::string_view format);
// Whether an image's samples go into a JPEG file unchanged: three components of a known depth,
// no Lab, no mask, and a placement without rotation, skew or flip.
bool SuitsJPEG(const description::CPDFImage& image);
// Null when acquiring raises.
PDPage AcquirePageQuietly(PDDoc doc, int32_t index);
void RenderToFile(const RasterSettings& settings, PDPage page, KSFile file,
                  const CPDFPageRenderOptions& options);
// The buffer is the caller's, to be freed with KSfree.
bool RenderToMemory(const RasterSettings& settings, PDPage page, KSFixedRect& destination,
                    uint8_t*& buffer, int32_t& size);
bool DrawToBuffer(const RasterSettings& settings, PDPage page, const KSFixedRect* update,
                  const KSFixedRect& destination, const KSFixedMatrix& matrix, uint8_t*& buffer,
                  int32_t& size);

// Moves rows drawn `stride` bytes apart down so that each follows the last without a gap.
void CompactRows(uint8_t* rows, uint32_t height, size_t stride, size_t row_bytes);

}  // namespace CPDFPageRasterizer

}  // namespace zolf

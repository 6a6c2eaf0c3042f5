/*
 * Turns pages, image objects and groups of page content into JPEG, PNG or GIF files. Image objects
 * and groups are first drawn on a page of a scratch document; from there, as for a real page,
 * RenderToFile() has RenderToMemory() work out the pixel rectangle and matrix, DrawToBuffer() fill
 * a buffer, CompactRows() close up its rows and an ImageWriter encode them. WriteImage() skips the
 * drawing for plain 8-bit RGB and encodes the stored samples. RenderToFile() swallows raises of
 * the library, while encoder exceptions that get past ImageWriter are turned into kErrFileWrite by
 * the outer functions.
 */
#include "dynamic_view/html/page_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "description/formatting.h"
#include "document/pages/geometry.h"
#include "document/preferences.h"
#include "runtime/error.h"
#include "zolf/atom.h"
#include "zolf/draw.h"
#include "zolf/memory.h"
#include "zolf/page_matrix.h"

namespace zolf {

namespace {

// Fixed values hold 16 fraction bits, which the mask clears. That rounds down for negatives too:
// -0.5 gives -1. Ceiling() takes 1.25 to 2 and leaves whole values alone; Nearest() sends halves
// up, 2.5 to 3 and -2.5 to -2.
KSFixed Floor(KSFixed value) { return value & ~0xffff; }
KSFixed Ceiling(KSFixed value) { return Floor(value + 0xffff); }
KSFixed Nearest(KSFixed value) { return Floor(value + 0x8000); }

uint32_t Components(uint32_t color_space) {
  return color_space == 0 ? 1 : color_space == 2 ? 4 : 3;
}

// Must agree with Components(): the page is drawn in the space named here, while RenderToFile()
// measures its rows by that count.
const char* ColorSpaceName(uint32_t color_space) {
  return color_space == 0 ? "DeviceGray" : color_space == 2 ? "DeviceCMYK" : "DeviceRGB";
}

// Destroys what an encoding made, in the order it must go, also when making it threw.
struct Encoding {
  PixnorGifEncodeOptions gif = nullptr;
  PixnorJpegEncodeOptions jpeg = nullptr;
  PixnorPngEncodeOptions png = nullptr;
  PixnorEncoder encoder = nullptr;
  ~Encoding() {
    if (encoder) Pixnor::LibDestroyEncoder(encoder);
    if (jpeg) Pixnor::LibDestroyJpegEncodeOptions(jpeg);
    if (png) Pixnor::LibDestroyPngEncodeOptions(png);
    if (gif) Pixnor::LibDestroyGifEncodeOptions(gif);
  }
};

}  // namespace

CPDFPageRenderOptions::CPDFPageRenderOptions(GraphicsContextRecord* context)
    : renderContext(context), resolution(Prefs().raster_dpi) {}

ImageWriter::ImageWriter(const uint8_t* pixels, uint32_t width, uint32_t height,
                         uint16_t components, uint16_t bits_per_component)
    : pixels_(pixels),
      width_(width),
      height_(height),
      components_(components),
      bits_per_component_(bits_per_component) {
  Pixnor::CreateLibInstance(library_);
}

// The samples stay the image's own, so the image must outlive the writer. Without a buffer pixels_
// is null and Encode() returns false.
ImageWriter::ImageWriter(description::CPDFImage& image) {
  image.LoadImageData();
  const description::CPDFImageData* data = image.data.get();
  if (data && data->buffer) {
    pixels_ = data->buffer;
    width_ = static_cast<uint32_t>(std::max(data->width, 0));
    height_ = static_cast<uint32_t>(std::max(data->rows, 0));
    components_ = data->components;
    bits_per_component_ = data->bits_per_component;
  } else {
    pixels_ = nullptr;
    width_ = height_ = 0;
    components_ = bits_per_component_ = 0;
  }
  Pixnor::CreateLibInstance(library_);
}

ImageWriter::~ImageWriter() { Pixnor::DestroyLibInstance(library_); }

bool ImageWriter::WriteJPEG(KSFile file, uint32_t quality) {
  // Locals are destroyed in reverse order, so the encoder goes before the stream it writes to; the
  // other two Write methods rely on the same order.
  FileOutputStream stream(library_, file);
  Encoding encoding;
  Pixnor::LibCreateJpegEncodeOptions(library_, encoding.jpeg);
  Pixnor::JpegEncodeOptionsSetQualityLevel(encoding.jpeg, JpegLevel(quality));
  Pixnor::LibCreateEncoderForJPEG(library_, stream.handle, encoding.jpeg, encoding.encoder);
  return Encode(encoding.encoder);
}

bool ImageWriter::WritePNG(KSFile file) {
  FileOutputStream stream(library_, file);
  Encoding encoding;
  Pixnor::LibCreatePngEncodeOptions(library_, encoding.png);
  Pixnor::LibCreateEncoderForPNG(library_, stream.handle, encoding.png, encoding.encoder);
  return Encode(encoding.encoder);
}

bool ImageWriter::WriteGIF(KSFile file) {
  FileOutputStream stream(library_, file);
  Encoding encoding;
  Pixnor::LibCreateGifEncodeOptions(library_, encoding.gif);
  Pixnor::LibCreateEncoderForGIF(library_, stream.handle, encoding.gif, encoding.encoder);
  return Encode(encoding.encoder);
}

bool ImageWriter::Encode(PixnorEncoder encoder) {
  // Samples that could not be read leave the file empty rather than encode nothing as a picture.
  if (!pixels_) return false;
  // An exception from these calls becomes false; one thrown earlier, while a Write method makes
  // its options or encoder, passes on to the caller.
  try {
    Pixnor::EncoderSetImageSize(encoder, PixnorDimension(width_, height_));
    Pixnor::EncoderSetCommonColorBitDepth(encoder, bits_per_component_);
    // One component is grey: as RGB its rows would be read as a third of the picture.
    Pixnor::EncoderSetColorSpace(encoder, components_ == 1 ? kPixnorGray : kPixnorRGB);
    Pixnor::EncoderSetTransparencyType(encoder,
                                       components_ == 4 ? kPixnorAlphaChannel : kPixnorOpaque);
    // Widened first, since the product counts bits and can pass 32 bits long before the bytes do.
    // A 100 by 50 RGB picture of 8-bit samples gives 15000 bytes. No row padding is counted, so
    // rows must already be packed.
    const uint64_t size = uint64_t{width_} * height_ * components_ * bits_per_component_ / 8;
    const PixnorPixelPartBuffer part = {pixels_, size};
    Pixnor::EncoderWritePixelPartBuffers(encoder, &part, 1);
    return true;
  } catch (...) {
    return false;
  }
}

namespace CPDFPageRasterizer {

namespace {

// The callers handle the library's own errors only, so an encoder's failure becomes one.
template <class Body>
void WithEncoderFailuresRaised(Body body) {
  try {
    body();
  } catch (const Pixnor::Exception&) {
    Raise(kErrFileWrite);
  }
}

// `enlarged` is how many times larger than its picture the page was drawn.
void Rasterize(PDPage page, KSFile file, const CPDFPageRenderOptions& options,
               double enlarged = 1) {
  // A page has 72 units to the inch, so 144 dpi gives a scale of 2; with the page drawn 4 times
  // enlarged it is 0.5, which undoes the growth.
  const RasterSettings settings = {
      .colorSpace = 1,
      .bitsPerComponent = 8,
      .scale = FloatToKSFixed(options.resolution / 72.0 / enlarged),
      .drawFlags = kPDDrawErase | kPDDrawAnnots | kPDDrawOverprintPreview,
      .smoothFlags = kPDSmoothText | kPDSmoothLineArt | kPDSmoothImage};
  RenderToFile(settings, page, file, options);
}

// The whole factor by which an image drawn with `matrix` must grow for its page to reach the least
// page side; the page is then rasterised at as much less resolution, so the picture keeps the
// image's own size.
double EnlargementFor(const description::CPDFImageXObject& xobject, const double matrix[6]) {
  if (!xobject.IsImage()) return 1;
  const double w = std::floor(KSFixedToFloat(xobject.GetWidth()));
  const double h = std::floor(KSFixedToFloat(xobject.GetHeight()));
  // The sides of the box around the drawn image: 10 by 40 upright gives 10 across and 40 up, after
  // a quarter turn 40 across and 10 up. The smaller side decides.
  const double across = std::abs(w * matrix[0]) + std::abs(h * matrix[2]);
  const double up = std::abs(w * matrix[1]) + std::abs(h * matrix[3]);
  const double side = std::min(across, up);
  if (!(side > 0) || side >= kLeastPageSide) return 1;
  return std::ceil(kLeastPageSide / side);
}

}  // namespace

void RasterizePage(PDPage page, KSFile file, const CPDFPageRenderOptions& options) {
  WithEncoderFailuresRaised([&] { Rasterize(page, file, options); });
}

PDPage AcquirePageQuietly(PDDoc doc, int32_t index) {
  PDPage page = nullptr;
  Try([&] { page = PDDocAcquirePage(doc, index); });
  return page;
}

void RasterizeXObject(description::CPDFImageXObject& xobject, KSFile file,
                      const CPDFPageRenderOptions& options, const double matrix[6]) {
  WithEncoderFailuresRaised([&] {
    // A raise of the library is swallowed; the scratch document goes with its wrapper.
    Try([&] {
      description::CPDFDoc scratch;
      const double enlarged = EnlargementFor(xobject, matrix);
      // The offsets grow along with the rest, so the whole placement keeps its shape. Rasterize()
      // gets the same factor and divides the resolution by it.
      const double drawn[6] = {matrix[0] * enlarged, matrix[1] * enlarged, matrix[2] * enlarged,
                               matrix[3] * enlarged, matrix[4] * enlarged, matrix[5] * enlarged};
      xobject.DrawOnNewPage(scratch, drawn);
      PDPage page = AcquirePageQuietly(scratch.Doc(), 0);
      if (!page) return;
      const ScopeExit release([&] { PDPageRelease(page); });
      Rasterize(page, file, options, enlarged);
    });
  });
}

void RasterizeElementGroup(description::CPDFElementGroup& group, KSFile file,
                           const CPDFPageRenderOptions& options) {
  // There is no Try() around the drawing here, unlike in RasterizeXObject(): a raise from
  // DrawToNewPage() reaches the caller, and the locator's WriteThenOpen() closes the file before
  // passing it on.
  WithEncoderFailuresRaised([&] {
    description::CPDFDoc scratch;
    group.DrawToNewPage(scratch, false);
    PDPage page = AcquirePageQuietly(scratch.Doc(), 0);
    if (!page) return;
    const ScopeExit release([&] { PDPageRelease(page); });
    Rasterize(page, file, options);
  });
}

namespace {

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

}  // namespace

bool SuitsJPEG(const description::CPDFImage& image) {
  // Lab has three components as well, but they are not RGB, so the count alone cannot admit an
  // image. The tests below refuse masks, since JPEG holds no transparency, and turned, skewed or
  // mirrored placements.
  if (image.components != 3 || image.bits_per_component == 0 || image.family == "Lab") {
    return false;
  }
  if (CosObjGetType(image.dictionary) == kCosDict &&
      (CosDictKnown(image.dictionary, KSAtomFromString("Mask")) ||
       CosDictKnown(image.dictionary, KSAtomFromString("SMask")))) {
    return false;
  }
  KSFixed scale_x = 0, scale_y = 0, rotation = 0, skew = 0;
  description::DecomposeMatrix(image.matrix, scale_x, scale_y, rotation, skew,
                               description::kXAxisFirst);
  return rotation == 0 && skew == 0 && scale_x >= 0 && scale_y >= 0;
}

void WriteImage(description::CPDFImage& image, KSFile file, std::string_view format) {
  const std::string name = Lowered(format);
  // Our encoders take 8-bit samples: deeper or shallower ones are drawn instead.
  if (image.plain_rgb && image.bits_per_component == 8) {
    WithEncoderFailuresRaised([&] {
      // The stored samples go out as they are, without the placement's turn or mirroring. A name
      // outside these leaves the file empty, while the drawn way below falls back to PNG.
      if (name == "jpeg" || name == "jpg") {
        ImageWriter(image).WriteJPEG(file, 70);
      } else if (name == "png") {
        ImageWriter(image).WritePNG(file);
      } else if (name == "gif") {
        ImageWriter(image).WriteGIF(file);
      }
    });
    return;
  }
  GraphicsContextRecord record;
  CPDFPageRenderOptions options(&record);
  // At 72 dpi one page unit is one pixel, so with the placement's size divided out below an
  // upright picture keeps the image's own pixel dimensions.
  options.resolution = 72;
  options.format = name == "jpeg" || name == "jpg" ? kRasterJPEG
                   : name == "gif"                 ? kRasterGIF
                                                   : kRasterPNG;
  description::CPDFImageXObject xobject(image.stream);
  const double placement[6] = {KSFixedToFloat(image.matrix.a), KSFixedToFloat(image.matrix.b),
                               KSFixedToFloat(image.matrix.c), KSFixedToFloat(image.matrix.d),
                               KSFixedToFloat(image.matrix.h), KSFixedToFloat(image.matrix.v)};
  KSFixed scale_x = 0, scale_y = 0, rotation = 0, skew = 0;
  description::DecomposeMatrix(image.matrix, scale_x, scale_y, rotation, skew,
                               description::kXAxisFirst);
  const double sx = std::abs(KSFixedToFloat(scale_x)), sy = std::abs(KSFixedToFloat(scale_y));
  // A placement without area has nothing to draw.
  if (!(sx > 0) || !(sy > 0)) return;
  // The unit scale, then the placement: rotation and skew stay, size and position go. The scales
  // are the lengths of the placement's rows, so each row is divided by its own.
  const double matrix[6] = {
      placement[0] / sx, placement[1] / sx, placement[2] / sy, placement[3] / sy, 0, 0};
  // A placement of {0, 200, -100, 0} has lengths 200 and 100 and becomes {0, 1, -1, 0}, a quarter
  // turn. Dividing by absolute values keeps the signs, so mirroring survives.
  RasterizeXObject(xobject, file, options, matrix);
}

void WriteImageElement(const description::CPDFImageElement& element, KSFile file,
                       std::string_view format) {
  const std::shared_ptr<description::CPDFImage> image = element.GetImage();
  if (!image) return;
  WriteImage(*image, file, Lowered(format) == "jpg" ? "jpg" : "png");
}

void CompactRows(uint8_t* rows, uint32_t height, size_t stride, size_t row_bytes) {
  if (stride == row_bytes) return;
  // Row 0 is in place already. Going forward is right because each row moves towards the start,
  // onto bytes already copied or padding; source and target can overlap, hence memmove. With 9
  // bytes in a stride of 12, row 1 moves from 12 to 9.
  for (uint32_t row = 1; row < height; ++row)
    std::memmove(rows + row * row_bytes, rows + row * stride, row_bytes);
}

void RenderToFile(const RasterSettings& settings, PDPage page, KSFile file,
                  const CPDFPageRenderOptions& options) {
  uint8_t* buffer = nullptr;
  int32_t size = 0;
  const ScopeExit release([&] { KSfree(buffer); });
  // A raise of the library is swallowed; an encoder's exception passes on.
  Try([&] {
    KSFixedRect destination;
    if (!RenderToMemory(settings, page, destination, buffer, size)) return;
    // RenderToMemory() has rounded the edges to whole pixels, so the shift loses nothing. An
    // unrotated 612 by 792 page at scale 2 gives 1224 by 1584.
    const uint32_t width = static_cast<uint32_t>(destination.right - destination.left) >> 16;
    const uint32_t height = static_cast<uint32_t>(destination.top - destination.bottom) >> 16;
    const uint32_t components = Components(settings.colorSpace);
    const uint64_t row_bits = uint64_t{settings.bitsPerComponent} * width * components;
    // Drawn rows are padded to 4 bytes, which the encoder does not expect: 3 RGB pixels of 8 bits
    // make 72 bits, a stride of 12 for 9 bytes of samples.
    CompactRows(buffer, height, 4 * ((row_bits + 31) / 32), (row_bits + 7) / 8);
    ImageWriter writer(buffer, width, height, static_cast<uint16_t>(components),
                       static_cast<uint16_t>(settings.bitsPerComponent));
    switch (options.format) {
      case kRasterJPEG:
        writer.WriteJPEG(file, options.jpegQuality);
        break;
      case kRasterPNG:
        writer.WritePNG(file);
        break;
      case kRasterGIF:
        writer.WriteGIF(file);
        break;
      default:
        break;
    }
  });
}

bool RenderToMemory(const RasterSettings& settings, PDPage page, KSFixedRect& destination,
                    uint8_t*& buffer, int32_t& size) {
  bool drawn = false;
  const KSErrorCode failure = Try([&] {
    const KSFixed s = settings.scale;
    KSFixedRect crop;
    PDPageGetCropBox(page, &crop);
    // The crop box is widened to whole units before scaling, so content on a fractional edge is
    // not cut off.
    const KSFixed left = Floor(crop.left), right = Ceiling(crop.right);
    const KSFixed bottom = Floor(crop.bottom), top = Ceiling(crop.top);
    const auto mul = [s](KSFixed value) { return KSFixedMul(value, s); };
    // A quarter turn swaps the axes, so left and right then come from the crop's bottom and top.
    // The signs follow the turned and flipped space that the matrix below maps into.
    switch (PDPageGetRotate(page)) {
      case 90:
        destination = {mul(bottom), mul(right), mul(top), mul(left)};
        break;
      case 180:
        destination = {-mul(right), mul(top), -mul(left), mul(bottom)};
        break;
      case 270:
        destination = {-mul(top), -mul(left), -mul(bottom), -mul(right)};
        break;
      default:
        destination = {mul(left), -mul(bottom), mul(right), -mul(top)};
        break;
    }
    for (KSFixed* edge :
         {&destination.left, &destination.top, &destination.right, &destination.bottom})
      *edge = Nearest(*edge);
    KSFixedMatrix flipped;
    PDPageGetFlippedMatrix(page, &flipped);
    // The rectangle above is worked out without any offset, so the matrix may only turn, flip and
    // scale; a shift left in it would move the page out of the rectangle.
    flipped.h = flipped.v = 0;
    const KSFixedMatrix scaling = {s, 0, 0, s, 0, 0};
    KSFixedMatrix matrix;
    KSFixedMatrixConcat(&matrix, &flipped, &scaling);
    drawn = DrawToBuffer(settings, page, nullptr, destination, matrix, buffer, size);
  });
  if (failure != kNoError) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return false;
  }
  return drawn;
}

// On true the buffer is the caller's to free with KSfree(); on false it is null and size is 0.
bool DrawToBuffer(const RasterSettings& settings, PDPage page, const KSFixedRect* update,
                  const KSFixedRect& destination, const KSFixedMatrix& matrix, uint8_t*& buffer,
                  int32_t& size) {
  buffer = nullptr;
  size = 0;
  const KSErrorCode failure = Try([&] {
    const KSAtom space = KSAtomFromString(ColorSpaceName(settings.colorSpace));
    const auto draw = [&](void* into, int32_t room) {
      return PDPageDrawContentsToMemory(page, settings.drawFlags, &matrix, update,
                                        static_cast<PDSmoothFlags>(settings.smoothFlags), space,
                                        static_cast<int32_t>(settings.bitsPerComponent),
                                        &destination, into, room, nullptr, nullptr);
    };
    // The first call has no buffer and only asks for the size; the second, with the same
    // arguments, draws.
    const int32_t needed = draw(nullptr, 0);
    // At least one byte is asked for, so that an empty drawing is not taken for a failed
    // allocation.
    auto* bytes = static_cast<uint8_t*>(KSmalloc(needed > 0 ? needed : 1));
    if (!bytes) return;
    std::memset(bytes, 0xff, needed);
    // Handed over before the second drawing, so that the failure branch can free it if that
    // raises.
    buffer = bytes;
    size = needed;
    draw(buffer, size);
  });
  if (failure != kNoError) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    KSfree(buffer);
    buffer = nullptr;
    size = 0;
    return false;
  }
  return buffer != nullptr;
}

}  // namespace CPDFPageRasterizer

}  // namespace zolf

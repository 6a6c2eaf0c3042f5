// Sampled images and masks (ISO 32000-1, 8.9), in a buffer or behind a producer.
#pragma once

#include <optional>

#include "graphics/model/color_space.h"
#include "graphics/model/geometry.h"
#include "graphics/model/value.h"

namespace zolf::vexel {

class Image;

enum class ImageKind : uint8_t {
  kColor,
  kStencil,  // one bit: an image mask or an explicit mask; a sample that decodes to 0 is painted
  kAlpha,    // one component: a soft-mask image; a sample decodes to an opacity
};

// Samples from `min` to `max`, at the image's own depth.
struct SampleRange {
  uint16_t min = 0, max = 0;
};

// An image fills the unit square, its first row at y = 1. Samples are interleaved and packed from
// the high bit (16-bit ones high byte first); every row begins on a byte.
struct ImageInfo {
  ImageKind kind = ImageKind::kColor;
  int width = 0, height = 0;
  int bits_per_component = 8;         // 1 to 16
  Ref<const ColorSpace> color_space;  // kColor only, as are has_alpha, color_key, mask and matte
  bool has_alpha = false;             // each pixel ends with an opacity sample
  Vector<Interval> decode;            // for each colour component; empty: the default
  Vector<SampleRange> color_key;      // for each colour component; empty: none
  Ref<const Image> mask;              // kStencil or kAlpha, of any size
  Vector<float> matte;                // the colour that the samples were preblended with, if any
  bool interpolate = false;
  Ref<const ValueDict> opi;

  int ColorComponents() const { return color_space ? color_space->components() : 1; }
  int SamplesPerPixel() const { return ColorComponents() + (has_alpha ? 1 : 0); }
  size_t RowBytes(int pixels) const {
    return (static_cast<size_t>(pixels) * SamplesPerPixel() * bits_per_component + 7) / 8;
  }
};

// What a port is about to read. A producer is free to ignore all of it.
struct ImageRequest {
  IntRect region;  // the samples that will be looked at, in the image's own grid, row 0 first
  // The size to which the whole image will be reduced; never more than its own.
  int width = 0, height = 0;
};

// One reading of an image, from top to bottom. Its grid covers the whole image: it is the image's
// own, or a coarser one (a lower JPEG 2000 level, a cached reduction) in the same sample format.
class ImageRows : public RefCounted {
 public:
  int width() const { return width_; }
  int height() const { return height_; }

  // The RowBytes(width()) bytes of row `y`, valid until the next call. `y` grows from call to
  // call and may skip rows. Null when the data has ended: the rest of the image is not painted.
  // Whatever this raises passes out of the port's drawing call, and the port stays usable.
  virtual const uint8_t* Row(int y) = 0;

 protected:
  ImageRows(int width, int height) : width_(width), height_(height) {}

 private:
  int width_, height_;
};

// An image's data as the file holds it, for ports that pass compressed data on.
struct EncodedImage {
  Ref<const ValueDict> parameters;
  Bytes data;
  bool is_progressive_jpeg = false;
};

// Decodes an image when a port needs it: on the port's thread, perhaps often and perhaps never.
class ImageProducer : public RefCounted {
 public:
  // Null draws nothing. An image is read to the end before its mask is opened.
  virtual Ref<ImageRows> Open(const ImageRequest& request) const = 0;
  virtual std::optional<EncodedImage> Encoded() const { return std::nullopt; }
};

// The makers raise kErrBadParameter when the description is inconsistent. An image without width
// or height is valid and draws nothing.
class Image final : public RefCounted {
 public:
  // Rows are `row_bytes` apart (0: no padding); rows that the buffer lacks are not painted.
  static Ref<const Image> FromBuffer(ImageInfo info, Bytes samples, size_t row_bytes = 0);
  static Ref<const Image> FromProducer(ImageInfo info, Ref<const ImageProducer> producer);

  const ImageInfo& info() const { return info_; }
  const Ref<const ImageProducer>& producer() const { return producer_; }
  // The decode pair in force for a colour component.
  Interval Decode(int component) const;

 private:
  Image(ImageInfo info, Ref<const ImageProducer> producer);

  ImageInfo info_;
  Ref<const ImageProducer> producer_;
};

}  // namespace zolf::vexel

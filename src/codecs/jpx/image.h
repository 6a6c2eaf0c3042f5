// A JPEG 2000 image in memory: what it says of itself, and any part of it at any resolution.
#pragma once

#include "codecs/jpx/container.h"

namespace zolf::jpx {

// In the coordinates of one resolution level, where the image need not begin at 0.
struct Rect {
  uint32_t x0, y0, x1, y1;

  uint32_t width() const { return x1 - x0; }
  uint32_t height() const { return y1 - y0; }
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

struct Component {
  uint8_t depth;
  bool is_signed;
  uint8_t x_step;  // it has a sample for every so many pixels
  uint8_t y_step;
};

struct Geometry {
  Rect area;
  uint32_t tile_x0, tile_y0;
  uint32_t tile_width, tile_height;
  uint32_t tile_columns, tile_rows;
  Vector<Component> components;
};

struct SampleFormat {
  // 1, 2, 4, 8 or 16. Samples are scaled to fill that range, except that indices never are.
  int bits = 8;
  // The transparency channel alone, in place of the colour channels.
  bool transparency = false;
  // The samples are indices into a table of the caller's. With a palette they always are.
  bool indices = false;
};

// Interleaved and big-endian, with each row starting on a byte.
struct Samples {
  Rect area;
  size_t row_bytes = 0;
  Bytes data;
  bool damaged = false;  // the codestream is, and what could not be decoded is zeros
};

// Nothing changes it once it is shared, so any number of threads may decode from it.
class Image : public RefCounted {
 public:
  // Reads the headers. Raises kErrFileIO when they are damaged.
  explicit Image(Bytes file);

  const Geometry& geometry() const { return geometry_; }
  const Container& container() const { return container_; }
  const Palette* palette() const { return container_.palette ? &*container_.palette : nullptr; }

  // Level 0 is the smallest; each doubles the one before, and this one is the full size.
  int max_level() const { return max_level_; }
  Rect Bounds(int level) const;
  Rect TileBounds(uint32_t column, uint32_t row, int level) const;

  // The one of highest precedence; null when there is none, or it or the palette is unusable.
  const ColorSpec* FindColorSpec() const;
  // The channels that Decode interleaves: one, the index, when there is a palette.
  size_t color_channels() const { return color_components_.size(); }
  // The components of a colour: the palette's columns when there is one.
  size_t color_components() const { return palette() ? palette()->columns() : color_channels(); }
  // Makes the first `count` components the colours, for a caller whose own description of the
  // colours holds over the file's colour box; only before the image is shared. False, changing
  // nothing, when there are fewer components, a palette, or channel definitions that place them.
  bool TakeColorComponents(size_t count);
  bool has_transparency() const { return transparency_component_.has_value(); }
  bool is_premultiplied() const { return is_premultiplied_; }

  // Of the palette's columns when there is one, else of the components.
  int MaxBitDepth() const;
  // What the decoding filter delivers: 3 bits become 2, 5 to 7 become 4, and over 8 become 16.
  // Indices into a palette are rounded up instead.
  int DeliveredBits() const;

  size_t RowBytes(uint32_t width, const SampleFormat& format) const;
  // How many rows of the whole width to decode at a time: whole tiles, within a memory budget.
  uint32_t BandHeight(int level) const;

  // Decodes the part of `area` that lies in the image. Damaged data, or data that are cut short,
  // give what can be decoded, and say so. Raises kErrFileIO for damage past that, and kErrNoMemory
  // for an area that is too large.
  Samples Decode(Rect area, int level, const SampleFormat& format) const;

 private:
  void AssignChannels();
  int LargestComponentDepth() const;

  Bytes file_;
  Container container_;
  Geometry geometry_;
  int max_level_;
  Vector<size_t> color_components_;
  std::optional<size_t> transparency_component_;
  bool is_premultiplied_ = false;
};

// The GML text of the image's GML association box, lent from the image's bytes; empty when it has
// none.
inline ByteSpan JPXImageGetGMLData(const Image& image) { return image.container().gml; }
inline bool JPXImageHasGMLData(const Image& image) { return !image.container().gml.empty(); }

// The data of the image's GeoJP2 box (the UUID box of GeoJP2's UUID), lent from the image's
// bytes; leaves data unchanged when the image has none.
inline void JPXImageGetGeoJP2Box(const Image& image, ByteSpan* data) {
  if (image.container().has_geo_box) *data = image.container().geo_data;
}

}  // namespace zolf::jpx

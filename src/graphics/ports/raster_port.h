// The port that turns graphics into pixels.
#pragma once

#include <cstddef>
#include <functional>

#include "graphics/ports/port.h"

namespace zolf::vexel {

// Pixels in somebody else's memory, which must outlive the port. Channels are interleaved: alpha
// (if any), the process components, then one for each spot. 255 is full light for gray and RGB,
// and full ink for CMYK and spots. Colours are not multiplied by alpha.
struct Raster {
  uint8_t* pixels = nullptr;  // the pixel (bounds.x0, bounds.y0)
  ptrdiff_t row_bytes = 0;    // from a row to that of the next greater y; may be negative
  IntRect bounds;             // in device space; a band is just a part of the picture's bounds
  Ref<const ColorSpace> color_space;    // gray, RGB or CMYK; its profile is the destination's
  Vector<Ref<const ColorSpace>> spots;  // Separation spaces
  // 8, or 1 for gray without alpha and spots: high bit first, 1 is white, by threshold.
  int bits_per_component = 8;
  bool has_alpha = false;
  bool swap_components = false;  // RGB only: blue comes first
};

// Glyph bitmaps, which are worth keeping from page to page. One thread at a time may draw with it.
class GlyphCache : public RefCounted {
 public:
  static Ref<GlyphCache> Make();
  virtual void Purge() = 0;
};

struct RasterOptions {
  bool smooth_text = true;
  // The coverage from which a pixel of unsmoothed text is painted, of 255: half by default, so
  // that glyphs keep their weight; less keeps thin stems and dots from dropping out.
  uint8_t unsmoothed_text_coverage = 120;
  bool smooth_line_art = true;
  bool smooth_images = true;
  bool black_point_compensation = true;
  // Whether overprinting leaves keep the inks that they do not name (in CMYK and spot channels).
  bool overprint = true;
  Ref<GlyphCache> glyph_cache;  // null: one of the port's own
  // Called now and then inside a long operation. It may raise to end that operation.
  std::function<void()> poll;
};

// It paints over what the raster holds: to erase, draw an opaque rectangle, which is cheap.
class RasterPort : public Port {
 public:
  // Raises kErrBadParameter for a raster that it cannot draw into.
  static Ref<RasterPort> Make(Raster raster, RasterOptions options = {});

  PortType type() const final { return PortType::kRaster; }

  virtual const Raster& raster() const = 0;
  // Changes hold for what is drawn afterwards.
  virtual RasterOptions& options() = 0;
  // The pixels that can still be painted under the open groups' clips.
  virtual IntRect ClipBounds() const = 0;
  // Brings the raster up to date with all that was drawn outside open transparency groups. Call it
  // before reading the pixels; the destructor does it too, but drops groups that are still open.
  virtual void Flush() = 0;
};

}  // namespace zolf::vexel

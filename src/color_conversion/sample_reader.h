// Reads an image's decoded samples row by row and gives them converted into another colour
// space, 8 bits a component, so that a new image stream is filled as it is written.
#pragma once

#include <optional>
#include <span>

#include "graphics/model/color_converter.h"
#include "io/streams/stream.h"

namespace zolf::color_conversion {

class ConvertStreamReader {
 public:
  // `bits_per_pixel` is the source's; the samples of a component are that over the source's
  // component count, 1, 2, 4, 8 or 16 bits, else kErrBadParameter. `decode` holds two numbers a
  // component, or none for the default (ISO 32000-1, 8.9.5.2). `source` is borrowed. A null
  // `destination` gives the samples themselves, a byte a component spanning its range.
  ConvertStreamReader(_t_KSStmRec& source, Ref<const vexel::ColorSpace> source_space,
                      uint32_t bits_per_pixel, Ref<const vexel::ColorSpace> destination,
                      const vexel::ConversionOptions& options, uint32_t width,
                      std::span<const float> decode);

  // The next converted pixels, valid until the next call; empty at the end. They come a piece of
  // a row at a time, so that the buffers do not grow with the width the image claims. A row cut
  // short gives its whole pixels only.
  ByteSpan Read();

 private:
  // Each component's sample as a byte that spans the component's range (an index stays itself).
  void ToBytes(size_t pixels);

  _t_KSStmRec& source_;
  Ref<const vexel::ColorSpace> source_space_;
  std::optional<vexel::ColorConverter> converter_;
  uint32_t bits_per_pixel_;
  uint32_t bits_per_component_;
  int components_;
  int destination_components_;
  uint32_t width_;
  uint32_t piece_;       // the pixels of a read: a multiple of 8, so a piece starts on a byte
  uint32_t column_ = 0;  // where in its row the next piece starts
  Vector<vexel::Interval> decode_;  // empty: samples already span the range
  Bytes table_;                     // for 8-bit samples: 256 bytes a component
  Bytes row_, bytes_, output_;
};

}  // namespace zolf::color_conversion

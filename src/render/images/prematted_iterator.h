// The bands of an image whose samples were blended with a matte colour by their soft mask's
// opacities: the image's rows and the mask's rows are read side by side and interleaved, mask
// first, so that both are taken from one reading at the same rows.
#pragma once

#include <optional>

#include "graphics/model/image.h"
#include "runtime/error.h"

namespace zolf {

// One band of interleaved rows, {0, y0, width, y1} of the image.
struct PremattedBand {
  Bytes samples;
  int y0 = 0, y1 = 0;
  size_t row_bytes = 0;
};

class CosPremattedVirtualImageIterator {
 public:
  // A reading of the colour samples or of the mask's, at `bits` a sample.
  struct Source {
    Ref<vexel::ImageRows> rows;
    int bits = 8;
    int components = 1;
  };

  // Bands hold as many rows of the image as `budget` bytes of its colour samples do, and at
  // least one. Raises kErrBadParameter when a row of the colour samples has more than INT32_MAX
  // bytes.
  CosPremattedVirtualImageIterator(Source image, Source mask, int width, int height,
                                   uint64_t budget);

  // The next band, or none at the end. Never raises, but for a stop that the drawing asked for:
  // a failure ends the bands, and is kept as last_error().
  std::optional<PremattedBand> GetNextTile();

  KSErrorCode last_error() const { return last_error_; }
  // The bits of each interleaved sample, and the samples of a pixel.
  int result_bits() const { return result_bits_; }
  int result_components() const { return result_components_; }

 private:
  PremattedBand ReadBand(int y1);
  // Copies rows y0_ to y1 of a source; fewer when its data ends. Returns the rows copied.
  int ReadRows(Source& source, int y1, Bytes& rows) const;
  void Drop();

  Source image_, mask_;
  int y0_ = 0;  // the next row to deliver
  int end_row_;
  int width_;
  int rows_per_band_ = 1;
  int result_bits_;
  int result_components_;
  KSErrorCode last_error_ = kNoError;
};

}  // namespace zolf

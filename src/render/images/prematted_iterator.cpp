/*
 * Reads an image and its mask in step and hands them out as bands of interleaved rows. GetNextTile
 * chooses where a band ends, ReadBand fills it through ReadRows, and y0_ moves on only once the
 * band is complete. At the end or after a handled error both sources are dropped, which makes
 * later calls return nothing; last_error_ keeps the error.
 */
#include "render/images/prematted_iterator.h"

#include <algorithm>
#include <climits>

#include "document/pages/page_errors.h"
#include "render/images/mask_interleaving.h"

namespace zolf {
namespace {

// Multiplied in 64 bits, so that a large width cannot wrap before it is checked.
uint64_t RowBits(int width, int samples, int bits) {
  return uint64_t{static_cast<uint32_t>(width)} * samples * bits;
}

uint64_t RowBytes(int width, int samples, int bits) {
  return (RowBits(width, samples, bits) + 7) / 8;
}

// Raises kErrBadParameter when the row's bits pass INT32_MAX.
uint32_t CheckedRowBytes(int width, int samples, int bits) {
  Require(RowBits(width, samples, bits) <= INT32_MAX, kErrBadParameter);
  return static_cast<uint32_t>(RowBytes(width, samples, bits));
}

}  // namespace

CosPremattedVirtualImageIterator::CosPremattedVirtualImageIterator(Source image, Source mask,
                                                                   int width, int height,
                                                                   uint64_t budget)
    : image_(std::move(image)),
      mask_(std::move(mask)),
      end_row_(height),
      width_(width),
      result_bits_(InterleavedDepth(image_.bits, mask_.bits)),
      result_components_(image_.components + 1) {
  // The budget counts the image's own bytes, not the mask's or the result's: 1000 pixels of 3
  // samples at 8 bits are 3000 bytes a row, so 65536 gives 21 rows.
  const uint32_t row_bytes = CheckedRowBytes(width, image_.components, image_.bits);
  // A row larger than the budget still makes a band, and a zero-width image makes one band.
  const uint64_t rows =
      row_bytes == 0 ? uint64_t{static_cast<uint32_t>(height)} : budget / row_bytes;
  rows_per_band_ = static_cast<int>(std::clamp<uint64_t>(rows, 1, INT_MAX));
}

std::optional<PremattedBand> CosPremattedVirtualImageIterator::GetNextTile() {
  if (y0_ >= end_row_ || !image_.rows || !mask_.rows) {
    Drop();
    return std::nullopt;
  }
  // Summed in 64 bits, since rows_per_band_ may be INT_MAX.
  const int y1 = static_cast<int>(std::min<int64_t>(int64_t{y0_} + rows_per_band_, end_row_));
  std::optional<PremattedBand> band;
  const KSErrorCode error = Try([&] { band = ReadBand(y1); });
  // The drawing's stop and data that have not yet arrived are for the drawing to handle.
  if (IsPassingError(error) && error != kErrNoMemory) Raise(error);
  // An error raised above leaves y0_ and the sources as they were. kErrNoMemory is kept from that
  // path and ends only this image.
  if (error) {
    LogHandledError(error, __FILE_NAME__, __LINE__);
    last_error_ = error;
    Drop();
    return std::nullopt;
  }
  // A source had no row at y0_ itself; one that ends further into the band gives a shorter band
  // instead.
  if (band->y0 >= band->y1) {
    last_error_ = kErrImageDataShort;
    Drop();
    return std::nullopt;
  }
  y0_ = band->y1;
  return band;
}

PremattedBand CosPremattedVirtualImageIterator::ReadBand(int y1) {
  Bytes color, mask;
  // Where either source's data ends, so does the band, and the image.
  const int image_rows = ReadRows(image_, y1, color);
  const int mask_rows = ReadRows(mask_, y1, mask);
  const int rows = std::min(image_rows, mask_rows);
  // If the band is rows 40 to 80 and the mask ends after 25 of them, the band and the image end at
  // row 65.
  if (rows < y1 - y0_) end_row_ = y0_ + rows;

  PremattedBand band{.y0 = y0_, .y1 = y0_ + rows};
  // Checked again because the result can be much wider than its source: 1000 pixels of 3 samples
  // at 1 bit take 375 bytes, but 4000 with the mask at 8 bits.
  band.row_bytes = CheckedRowBytes(width_, result_components_, result_bits_);
  const uint64_t size = uint64_t{band.row_bytes} * rows;
  Require(size <= UINT32_MAX, kErrBadParameter);
  // Left unset, since the interleaving writes all of it.
  band.samples.ResizeForOverwrite(size);
  IEInterleaveMaskAndColor(band.samples.data(), color.data(), mask.data(), image_.bits, mask_.bits,
                           width_, rows, image_.components);
  return band;
}

int CosPremattedVirtualImageIterator::ReadRows(Source& source, int y1, Bytes& rows) const {
  const uint64_t row_bytes = RowBytes(width_, source.components, source.bits);
  rows.reserve(row_bytes * (y1 - y0_));
  int y = y0_;
  for (; y < y1; ++y) {
    const uint8_t* row = source.rows->Row(y);
    if (!row) break;
    // Copied at once, because a source may reuse its row buffer on the next call. Each row must
    // hold at least `row_bytes` bytes.
    rows.Append({row, row_bytes});
  }
  return y - y0_;
}

void CosPremattedVirtualImageIterator::Drop() {
  image_.rows.reset();
  mask_.rows.reset();
}

}  // namespace zolf

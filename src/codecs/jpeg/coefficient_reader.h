// Delivers an image's coefficients from top to bottom, in bands of MCU rows.
#pragma once

#include <exception>

#include "codecs/jpeg/scan_decoder.h"
#include "codecs/jpeg/task_scheduler.h"

namespace zolf::jpeg {

struct CoefficientBand {
  // Those from `row_count` on are spare. A row that comes back to the reader must be all zeros.
  Vector<Vector<Block>> rows;
  size_t row_count = 0;
  std::exception_ptr failure;  // why no row follows these
};

// An image whose first scan is all of it is decoded as it is read. Any other is held whole.
class CoefficientReader {
 public:
  // The first scan's header has just been read. All arguments must outlive the reader.
  CoefficientReader(JPEGStreamReader& stream, MarkerReader& markers,
                    const JPEGErrorCallback& on_error, const TaskScheduler& scheduler);

  // Reads up to `count` rows. Does not throw: the rows before a failure are still of use.
  // Rows that can be decoded apart are shared among `threads`.
  void ReadBand(size_t count, size_t threads, CoefficientBand& band);

 private:
  void StreamBand(size_t count, size_t threads, CoefficientBand& band);
  void DecodeCutRows(std::span<const ByteSpan> data, size_t threads, CoefficientBand& band) const;
  void DecodeAllScans();

  JPEGStreamReader& stream_;
  MarkerReader& markers_;
  const JPEGErrorCallback& on_error_;
  const TaskScheduler& scheduler_;
  const Frame& frame_;
  size_t next_row_ = 0;
  std::optional<ScanDecoder> only_scan_;
  Vector<Vector<Block>> held_rows_;  // a row stays empty until a scan reaches it
};

}  // namespace zolf::jpeg

/*
 * Turns scans into bands of coefficient rows by one of two routes, picked once in the constructor.
 * A sequential image whose first scan carries every component is streamed, band by band on
 * request. Any other is decoded whole at the first request, scan upon scan into held_rows_, and
 * its rows then move out in bands. next_row_ counts the rows given so far.
 */
#include "codecs/jpeg/coefficient_reader.h"

#include <algorithm>

#include "codecs/jpeg/shared_work.h"
#include "runtime/limits.h"

namespace zolf::jpeg {
CoefficientReader::CoefficientReader(JPEGStreamReader& stream, MarkerReader& markers,
                                     const JPEGErrorCallback& on_error,
                                     const TaskScheduler& scheduler)
    : stream_(stream),
      markers_(markers),
      on_error_(on_error),
      scheduler_(scheduler),
      frame_(markers.frame()) {
  if (frame_.process != Process::kProgressive &&
      markers.scan().component_count == frame_.component_count) {
    only_scan_.emplace(frame_, markers.scan(), stream, on_error);
  }
}

void CoefficientReader::ReadBand(size_t count, size_t threads, CoefficientBand& band) {
  count = std::min(count, frame_.McuRows() - next_row_);
  band.row_count = 0;
  if (count == 0) return;
  try {
    if (band.rows.size() < count) band.rows.resize(count);
    if (only_scan_) {
      StreamBand(count, threads, band);
    } else {
      if (held_rows_.empty()) DecodeAllScans();
      for (; band.row_count < count; ++band.row_count) {
        Vector<Block>& row = band.rows[band.row_count];
        row = std::move(held_rows_[next_row_ + band.row_count]);
        // A row that no scan reached is still empty here and gets its full length now.
        row.resize(frame_.BlocksPerMcuRow());
      }
    }
  } catch (...) {
    band.failure = std::current_exception();
  }
  next_row_ += band.row_count;
}

void CoefficientReader::StreamBand(size_t count, size_t threads, CoefficientBand& band) {
  for (size_t i = 0; i < count; ++i) band.rows[i].resize(frame_.BlocksPerMcuRow());
  if (threads > 1) DecodeCutRows(only_scan_->CutRows(count), threads, band);
  // Starts after the rows that DecodeCutRows counted: with 3 of 8 done, rows 3 to 7 are decoded
  // here in turn.
  for (; band.row_count < count; ++band.row_count) {
    only_scan_->DecodeRow(band.rows[band.row_count]);
  }
  if (next_row_ + count == frame_.McuRows()) only_scan_->Finish();
}

void CoefficientReader::DecodeCutRows(std::span<const ByteSpan> data, size_t threads,
                                      CoefficientBand& band) const {
  // Each task writes only its own slot. The loop below stops at the first failed row in image
  // order, whichever failed first in time: if rows 2 and 5 fail, row_count ends at 2.
  Vector<std::optional<GXJPEGError>> errors(data.size());
  SharedWork(
      "JpegDecHuff", data.size(), threads,
      [&](size_t i, size_t) {
        try {
          only_scan_->DecodeCutRow(data[i], band.rows[i]);
        } catch (const Exception& exception) {
          errors[i] = exception.code();
        }
      },
      scheduler_)
      .Finish();
  for (const std::optional<GXJPEGError>& error : errors) {
    if (error) throw Exception(*error);
    ++band.row_count;
  }
}

void CoefficientReader::DecodeAllScans() {
  const uint64_t size = uint64_t{sizeof(Block)} * frame_.BlocksPerMcuRow() * frame_.McuRows();
  Expect(size <= limits::kJpegHeldBytes, eGXJPEGErrorInsufficientMemory);
  held_rows_.resize(frame_.McuRows());
  do {
    ScanDecoder scan(frame_, markers_.scan(), stream_, on_error_);
    for (Vector<Block>& row : held_rows_) {
      if (scan.abandoned()) break;
      // Resizing leaves a row from an earlier scan as it was, so later scans add to its
      // coefficients.
      row.resize(frame_.BlocksPerMcuRow());
      scan.DecodeRow(row);
    }
    scan.Finish();
  } while (markers_.ReadToScan(stream_));
}

}  // namespace zolf::jpeg

#include "codecs/jpeg/scan_decoder.h"

#include <algorithm>

#include "runtime/limits.h"

namespace zolf::jpeg {

ScanDecoder::ScanDecoder(const Frame& frame, const Scan& scan, JPEGStreamReader& stream,
                         const JPEGErrorCallback& on_error)
    : frame_(frame),
      scan_(scan),
      stream_(stream),
      on_error_(on_error),
      decode_block_(ChooseBlockDecoder(frame.process, scan)),
      bits_(stream),
      // Without restart markers the scan is one endless interval.
      mcus_to_restart_(scan.restart_interval > 0 ? scan.restart_interval : SIZE_MAX) {
  if (progressive()) next_restart_.reset();
  PlaceBlocks();
}

void ScanDecoder::PlaceBlocks() {
  if (scan_.component_count == 1) {
    // The MCU is a single block, and only blocks that touch the image are coded (A.2.2).
    const size_t c = scan_.components[0].index;
    const Component& component = frame_.components[c];
    places_[place_count_++] = {&scan_.components[0], frame_.FirstBlock(c), 1};
    columns_ = DivideRoundingUp(frame_.width * component.h, frame_.max_h * kBlockSide);
    lines_left_ = DivideRoundingUp(frame_.height * component.v, frame_.max_v * kBlockSide);
    lines_per_row_ = component.v;
    line_stride_ = frame_.BlocksPerLine(c);
    return;
  }
  columns_ = frame_.McuColumns();
  lines_left_ = frame_.McuRows();
  for (size_t s = 0; s < scan_.component_count; ++s) {
    const size_t c = scan_.components[s].index;
    const Component& component = frame_.components[c];
    for (size_t y = 0; y < component.v; ++y) {
      for (size_t x = 0; x < component.h; ++x) {
        const size_t first = frame_.FirstBlock(c) + y * frame_.BlocksPerLine(c) + x;
        places_[place_count_++] = {&scan_.components[s], first, component.h};
      }
    }
  }
}

void ScanDecoder::DecodeRow(std::span<Block> blocks) {
  if (progressive()) return DecodeRowWith(blocks, decode_block_);
  // Most images are sequential, and their blocks are decoded here without a call for each.
  DecodeRowWith(blocks, [](auto&... arguments) { return DecodeSequential(arguments...); });
}

template <typename Decode>
void ScanDecoder::DecodeRowWith(std::span<Block> blocks, Decode decode_block) {
  if (failure_) throw Exception(*failure_);
  Expect(!truncated_, eGXJPEGErrorScanDecodeFailed);
  // A reader that no pointer reaches stays in registers. The other members use bits_, which is
  // brought up to date around them. After a raise the scan is given up, so nothing reads bits_.
  BitReader bits = bits_;
  const auto with_bits_ = [&](auto step) {
    bits_ = bits;
    step();
    bits = bits_;
  };
  for (size_t line = 0; line < lines_per_row_ && lines_left_ > 0; ++line, --lines_left_) {
    for (size_t column = 0; column < columns_; ++column) {
      if (RestartIsDue()) [[unlikely]]
        with_bits_([&] { Restart(); });
      if (!BeginMcu()) continue;
      for (const BlockPlace& place : std::span(places_.data(), place_count_)) {
        Block& block = blocks[place.first + line * line_stride_ + column * place.step];
        const BlockResult result = decode_block(bits, scan_, *place.component, predictions_, block);
        if (result != BlockResult::kDecoded) [[unlikely]] {
          with_bits_([&] { OnBadCode(result); });
          if (failure_) break;
        }
      }
      if (bits.RealBitsLeft() < 0) [[unlikely]]
        with_bits_([&] { OnEndOfData(); });
    }
  }
  bits_ = bits;
}

void ScanDecoder::Finish() {
  if (failure_) throw Exception(*failure_);
  // Looks at the marker behind the data, so that the source is left behind the whole image.
  bits_.Refill();
  bits_.Release();
  ExpectNothingLeft();
}

// The reader fetches up to the marker, so data still before it was never decoded: codes were
// misread on the way.
void ScanDecoder::ExpectNothingLeft() {
  const bool left_over = stream_.Ensure(1) && stream_.window()[0] != kMarkerPrefix;
  if (left_over) Expect(ToleratesCutShort(), eGXJPEGErrorScanDecodeFailed);
}

// False when the MCU's data is lost.
bool ScanDecoder::BeginMcu() {
  if (RestartIsDue()) [[unlikely]]
    Restart();
  if (mcus_to_skip_ > 0) [[unlikely]] {
    --mcus_to_skip_;
    return false;
  }
  --mcus_to_restart_;
  return true;
}

void ScanDecoder::Restart() {
  bits_.Release();
  ExpectNothingLeft();
  const std::optional<uint8_t> marker = stream_.PeekMarker();
  const bool found = marker && IsRestart(*marker);
  if (found) stream_.Consume(2);
  bits_ = BitReader(stream_);
  predictions_ = {};
  if (!found) {
    Expect((marker || progressive()) && ToleratesCutShort(), eGXJPEGErrorScanDecodeFailed);
    abandoned_ = true;
    mcus_to_skip_ = SIZE_MAX;
    return;
  }
  mcus_to_restart_ = scan_.restart_interval;
  if (next_restart_) {
    // Markers count round, so the number found tells how many intervals went missing together
    // with their markers since the expected one: none, or up to all the other seven.
    const int number = *marker - kRst0;
    const int lost = (number - *next_restart_ + kRestartMarkerCount) % kRestartMarkerCount;
    if (lost > 0) Expect(ToleratesCutShort(), eGXJPEGErrorScanDecodeFailed);
    mcus_to_skip_ = static_cast<size_t>(lost) * scan_.restart_interval;
    next_restart_ = (number + 1) % kRestartMarkerCount;
  }
}

void ScanDecoder::OnBadCode(BlockResult result) {
  if (bits_.end() != BitReader::End::kNotReached &&
      bits_.RealBitsLeft() < HuffmanTable::kMaxCodeBits) {
    // This is no code but the fill before the end: use it up.
    bits_.Refill();
    bits_.Drop(HuffmanTable::kMaxCodeBits);
    return;
  }
  Expect(result == BlockResult::kBadAcCode, eGXJPEGErrorBadHuffmanData);
  if (Tolerates(eGXJPEGErrorBadHuffmanCode)) return;
  Expect(scan_.restart_interval > 0, eGXJPEGErrorScanDecodeFailed);
  // With restart markers the rest of the row is left blank and given, and the next one fails.
  failure_ = eGXJPEGErrorBadHuffmanCode;
  mcus_to_skip_ = SIZE_MAX;
}

// The data ran out inside the last MCU, so the rest of its restart interval is lost.
void ScanDecoder::OnEndOfData() {
  truncated_ = bits_.end() == BitReader::End::kEndOfData && !progressive();
  // Rows that would have been cut apart find short data before the last row as corrupt.
  const bool short_before_last_row = rows_could_be_cut_ && lines_left_ > lines_per_row_;
  if (truncated_) {
    Expect(Tolerates(eGXJPEGErrorCorruptScanData),
           short_before_last_row ? eGXJPEGErrorCorruptScanData : eGXJPEGErrorScanDecodeFailed);
  }
  // A marker met where data bits are needed: a sequential scan has used bits that were never in
  // the file, which only a caller that takes damage lets pass. Progressive scans keep what they
  // decoded, since the earlier scans hold the rest.
  if (!truncated_) {
    Expect(progressive() ? ToleratesCutShort() : Tolerates(eGXJPEGErrorCorruptScanData),
           eGXJPEGErrorScanDecodeFailed);
  }
  abandoned_ = !truncated_ && scan_.restart_interval == 0;
  mcus_to_skip_ = mcus_to_restart_;
  mcus_to_restart_ = 0;
}

Vector<ByteSpan> ScanDecoder::CutRows(size_t count) {
  const size_t interval = scan_.restart_interval;
  if (interval == 0 || columns_ % interval != 0) return {};
  // An error callback is for the calling thread only, so the rows are decoded there in turn.
  rows_could_be_cut_ = true;
  if (on_error_) return {};
  if (RestartIsDue()) Restart();
  if (mcus_to_restart_ != interval || mcus_to_skip_ > 0) return {};

  const size_t intervals_per_row = columns_ / interval;
  const size_t intervals = count * intervals_per_row;
  const size_t limit = count * frame_.BlocksPerMcuRow() * limits::kJpegLookAheadPerBlock;
  Vector<size_t> row_ends;
  size_t end = 0;
  int number = *next_restart_;
  for (size_t i = 1; i <= intervals; ++i) {
    const std::optional<size_t> marker = FindMarker(end, limit);
    // Data that ends before rows that the image still has is short.
    const size_t row = (i - 1) / intervals_per_row;
    Expect(marker || row + 1 >= lines_left_ || stream_.Ensure(limit + 2),
           eGXJPEGErrorCorruptScanData);
    // The last marker is not consumed here, so it may be any.
    if (!marker || (i < intervals && stream_.window()[*marker + 1] != kRst0 + number)) break;
    if (i < intervals) number = (number + 1) % kRestartMarkerCount;
    end = *marker + 2;
    if (i % intervals_per_row == 0) row_ends.push_back(end);
  }

  Vector<ByteSpan> rows;
  if (row_ends.size() == count) {
    for (size_t row = 0, start = 0; row < count; start = row_ends[row++]) {
      rows.push_back(stream_.window().subspan(start, row_ends[row] - start));
    }
    stream_.Consume(end - 2);
    next_restart_ = number;
    mcus_to_restart_ = 0;
    lines_left_ -= count;
  }
  bits_ = BitReader(stream_);
  return rows;
}

// The offset in the stream's window of the first marker at or after `from`.
std::optional<size_t> ScanDecoder::FindMarker(size_t from, size_t limit) {
  while (from < limit && stream_.Ensure(from + 2)) {
    const ByteSpan window = stream_.window();
    const void* prefix = std::memchr(&window[from], kMarkerPrefix, window.size() - 1 - from);
    if (!prefix) {
      from = window.size() - 1;
      continue;
    }
    from = static_cast<size_t>(static_cast<const uint8_t*>(prefix) - window.data());
    if (window[from + 1] != kStuffedZero && window[from + 1] != kMarkerPrefix) return from;
    ++from;
  }
  return std::nullopt;
}

void ScanDecoder::DecodeCutRow(ByteSpan data, std::span<Block> blocks) const {
  JPEGStreamReader stream(data);
  ScanDecoder row(frame_, scan_, stream, on_error_);
  row.next_restart_.reset();  // CutRows has compared the numbers
  row.DecodeRow(blocks);
}

}  // namespace zolf::jpeg

// Walks the MCUs of one scan, follows its restart markers, and deals with damage to its data.
#pragma once

#include <span>

#include "codecs/jpeg/block_decoders.h"
#include "codecs/jpeg/error.h"

namespace zolf::jpeg {

// Hears of damaged scan data and says whether to go on. Without one, a bad code or data that
// ends stops decoding, and a scan that a marker cuts short keeps what was decoded.
using JPEGErrorCallback = std::function<bool(GXJPEGError)>;

class ScanDecoder {
 public:
  // The stream stands at the scan's data. All arguments must outlive the decoder.
  ScanDecoder(const Frame& frame, const Scan& scan, JPEGStreamReader& stream,
              const JPEGErrorCallback& on_error);

  // Decodes the scan's share of the next MCU row. Blocks whose data is lost are left as they are.
  void DecodeRow(std::span<Block> blocks);
  // True when a marker has ended the scan early, so that no further row holds anything.
  bool abandoned() const { return abandoned_; }
  // Leaves the stream behind the data that was decoded.
  void Finish();

  // Where each of the next `count` MCU rows starts at an intact restart marker, passes over them
  // and gives their data, valid until the stream moves on, to be decoded apart by DecodeCutRow.
  // Otherwise gives nothing.
  Vector<ByteSpan> CutRows(size_t count);
  // Any number of threads may call this at once.
  void DecodeCutRow(ByteSpan data, std::span<Block> blocks) const;

 private:
  // Where a block of an MCU lies: at first + line * line_stride_ + column * step.
  struct BlockPlace {
    const ScanComponent* component;
    size_t first;
    size_t step;
  };

  void PlaceBlocks();
  template <typename Decode>
  void DecodeRowWith(std::span<Block> blocks, Decode decode_block);
  bool RestartIsDue() const { return mcus_to_restart_ == 0 && mcus_to_skip_ == 0; }
  bool BeginMcu();
  void Restart();
  void OnBadCode(BlockResult result);
  void OnEndOfData();
  void ExpectNothingLeft();
  bool Tolerates(GXJPEGError error) const { return on_error_ && on_error_(error); }
  bool ToleratesCutShort() const { return !on_error_ || on_error_(eGXJPEGErrorCorruptScanData); }
  bool progressive() const { return frame_.process == Process::kProgressive; }
  std::optional<size_t> FindMarker(size_t from, size_t limit);

  const Frame& frame_;
  const Scan& scan_;
  JPEGStreamReader& stream_;
  const JPEGErrorCallback& on_error_;
  BlockDecoder* decode_block_;
  BitReader bits_;
  Predictions predictions_;

  std::array<BlockPlace, kMaxComponents * 16> places_;
  size_t place_count_ = 0;
  size_t columns_ = 0;
  size_t line_stride_ = 0;
  size_t lines_per_row_ = 1;
  size_t lines_left_ = 0;

  size_t mcus_to_restart_;
  size_t mcus_to_skip_ = 0;
  std::optional<int> next_restart_ = 0;  // nothing where the numbers are not compared
  std::optional<GXJPEGError> failure_;   // given at the next row
  bool abandoned_ = false;
  bool truncated_ = false;
  bool rows_could_be_cut_ = false;  // apart at their restart markers, for parallel decoding
};

}  // namespace zolf::jpeg

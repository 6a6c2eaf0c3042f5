// Codes the blocks of one AC scan of a progressive frame (ITU-T T.81, G.1.2.2 and G.1.2.3).
#pragma once

#include "codecs/jpeg/encoding/segment_writer.h"
#include "codecs/jpeg/encoding/symbol_sinks.h"

namespace zolf::jpeg {

template <class Sink>
class BandCoder {
 public:
  BandCoder(Sink& sink, const ScanHeader& scan)
      : sink_(sink), scan_(scan), table_(kFirstAcTable + scan.members.front().ac_table) {}

  void Code(const Block& block) { scan_.previous_shift ? Refine(block) : CodeFirst(block); }

  // Writes the run of blocks that ended early, and the correction bits that they left.
  void Flush() {
    if (ended_blocks_ == 0) return;
    const int size = static_cast<int>(std::bit_width(ended_blocks_)) - 1;
    sink_.Symbol(table_, size << 4);
    sink_.Bits(std::exchange(ended_blocks_, 0), size);
    Drain(corrections_of_run_);
  }

 private:
  static constexpr uint32_t kLongestRun = 0x7fff;

  int Magnitude(const Block& block, size_t k) const {
    return std::abs(block[kNaturalOrder[k]]) >> scan_.shift;
  }

  void CodeFirst(const Block& block) {
    int zeros = 0;
    for (size_t k = scan_.first; k <= scan_.last; ++k) {
      if (const int magnitude = Magnitude(block, k)) {
        Flush();
        CodeValue(sink_, table_, std::exchange(zeros, 0),
                  block[kNaturalOrder[k]] < 0 ? -magnitude : magnitude);
      } else {
        ++zeros;
      }
    }
    if (zeros > 0) EndEarly();
  }

  // A magnitude of 1 is new in this scan. Larger ones send one more bit, after the next symbol.
  void Refine(const Block& block) {
    size_t end_of_new = scan_.last + 1;
    while (end_of_new > scan_.first && Magnitude(block, end_of_new - 1) != 1) --end_of_new;
    if (end_of_new > scan_.first) Flush();
    int zeros = 0;
    for (size_t k = scan_.first; k < end_of_new; ++k) {
      const int magnitude = Magnitude(block, k);
      if (magnitude > 1) {
        corrections_.push_back(magnitude & 1);
      } else if (magnitude == 1) {
        CodeValue(sink_, table_, std::exchange(zeros, 0), block[kNaturalOrder[k]] < 0 ? -1 : 1);
        Drain(corrections_);
      } else if (++zeros == 16) {
        sink_.Symbol(table_, kSixteenZeros);
        Drain(corrections_);
        zeros = 0;
      }
    }
    for (size_t k = end_of_new; k <= scan_.last; ++k) {
      if (const int magnitude = Magnitude(block, k)) corrections_of_run_.push_back(magnitude & 1);
    }
    if (end_of_new <= scan_.last) EndEarly();
  }

  void EndEarly() {
    if (++ended_blocks_ == kLongestRun) Flush();
  }

  void Drain(Bytes& bits) {
    for (const uint8_t bit : bits) sink_.Bits(bit, 1);
    bits.clear();
  }

  Sink& sink_;
  const ScanHeader& scan_;
  const size_t table_;
  uint32_t ended_blocks_ = 0;
  Bytes corrections_;
  Bytes corrections_of_run_;
};

}  // namespace zolf::jpeg

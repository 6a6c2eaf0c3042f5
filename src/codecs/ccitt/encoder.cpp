/*
 * Packs rows of pixels into fax codes as bytes arrive. Encode gathers them in pixels_ until a row
 * is whole; WriteRow then lists the row's changing columns, and ChooseCoding codes that list as
 * runs, as modes against the row before, or as both, keeping the shorter. The coded row becomes
 * reference_ for the next, so rows must be coded in order. EncodeEnd aligns the data and writes
 * the end marker.
 */
#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "codecs/bit_writer.h"
#include "codecs/ccitt/ccitt.h"
#include "codecs/ccitt/changes.h"
#include "codecs/filter.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace fax {
namespace {

// From so many pass codes on, the horizontal mode is the shorter.
constexpr int kTooManyPasses = 6;
constexpr Code kOneDimensionalTag = {1, 1};
constexpr Code kTwoDimensionalTag = {0, 1};

using CodeList = Vector<Code>;

size_t BitsOf(const CodeList& codes) {
  return std::accumulate(codes.begin(), codes.end(), size_t{0},
                         [](size_t sum, Code code) { return sum + code.length; });
}

void AddRun(CodeList& codes, Color color, int32_t run) {
  ForEachRunCode(color, run, [&](Code code) { codes.push_back(code); });
}

// The first run of a row counts as white, so a row that starts with black has its first change at
// column 0.
Color ColorBefore(size_t change) { return change % 2 == 0 ? kWhite : kBlack; }

class Encoder : public EncodeFilter {
 public:
  Encoder(StmPtr sink, const CcittParams& params)
      : EncodeFilter(std::move(sink)),
        params_(params),
        row_bytes_((static_cast<size_t>(params.columns) + 7) / 8),
        out_(this->sink()),
        row_(params.columns),
        reference_(params.columns) {}

 private:
  void Encode(ByteSpan bytes) override {
    while (!bytes.empty()) {
      const size_t count = std::min(bytes.size(), row_bytes_ - pixels_.size());
      pixels_.Append(bytes.first(count));
      bytes = bytes.subspan(count);
      if (pixels_.size() < row_bytes_) return;
      // Rows past a given count are still gathered, then dropped without an error. A count below 1
      // means no limit, and rows_done_ then stays 0.
      if (params_.rows < 1 || rows_done_++ < params_.rows) WriteRow();
      pixels_.clear();
    }
  }

  void EncodeEnd() override {
    Align();
    const int end_codes = params_.k < 0 ? kEndCodesOfBlock : kEndCodesOfPage;
    for (int i = 0; params_.end_of_block && i < end_codes; ++i) {
      Write(kEndOfLine);
      if (params_.k > 0) Write(kOneDimensionalTag);
    }
    out_.PadTo(0);
    // Checked last, so the whole rows and the end marker are written before a leftover part of a
    // row makes the encoder fail.
    Require(pixels_.empty(), kErrFileWrite);
  }

  void WriteRow() {
    row_.ReadPixels(pixels_, params_.black_is_1);
    const bool two_dimensional = ChooseCoding();
    Align();
    if (params_.end_of_line) Write(kEndOfLine);
    if (params_.k > 0) Write(two_dimensional ? kTwoDimensionalTag : kOneDimensionalTag);
    for (const Code code : two_dimensional ? modes_ : runs_) Write(code);
    std::swap(row_, reference_);
  }

  // Fills the list of the chosen coding; true for the two-dimensional one.
  bool ChooseCoding() {
    const bool may_refer = params_.k < 0 || referring_rows_left_ > 0;
    if (params_.k >= 0) CodeRuns();
    if (may_refer) CodeModes();
    if (params_.k < 0) return true;
    const bool refers = may_refer && BitsOf(modes_) < BitsOf(runs_);
    // With k = 4 a one-dimensional row sets this to 3, so at most three referring rows follow it.
    // It starts at 0, which makes the first row one-dimensional; a tie in length also goes to the
    // runs and restarts the count.
    referring_rows_left_ = (refers ? referring_rows_left_ : params_.k) - 1;
    return refers;
  }

  void CodeRuns() {
    runs_.clear();
    for (size_t i = 0; i <= row_.size(); ++i) {
      AddRun(runs_, ColorBefore(i), row_[i] - (i > 0 ? row_[i - 1] : 0));
    }
  }

  // ITU-T T.4, 4.2.1.3.
  void CodeModes() {
    modes_.clear();
    size_t b1 = 0;
    size_t a1 = 0;
    for (int32_t a0 = -1; a0 < params_.columns; a0 = row_[a1++]) {
      const Color color = ColorBefore(a1);
      b1 = reference_.FindB1(a0, color, b1);
      size_t passes = 0;
      // Passes are counted before being written: if the horizontal mode wins below, it measures
      // its run from a0 and needs none of them.
      for (; reference_[b1 + 1] < row_[a1]; b1 += 2) ++passes;
      const int32_t step = row_[a1] - reference_[b1];
      if (std::abs(step) <= kLargestVerticalStep && passes < kTooManyPasses) {
        modes_.insert(modes_.end(), passes, kPassCode);
        // A change at column 5 against one at 6 gives step -1, so index 2 and the code 010.
        modes_.push_back(kVerticalCodes[step + kLargestVerticalStep]);
      } else {
        modes_.push_back(kHorizontalCode);
        AddRun(modes_, color, row_[a1] - std::max(a0, 0));
        AddRun(modes_, Opposite(color), row_[a1 + 1] - row_[a1]);
        // Two changes are used up, so the loop goes on from a2 with the same colour as before.
        ++a1;
      }
    }
  }

  // An end-of-line code ends on the byte boundary; without one, the row begins on it.
  void Align() {
    // -12 & 7 is 4: started four bits into a byte, a 12-bit code ends exactly on a byte boundary.
    if (params_.encoded_byte_align) out_.PadTo(params_.end_of_line ? -kEndOfLine.length & 7 : 0);
  }

  void Write(Code code) { out_.Put(code.bits, code.length); }

  const CcittParams params_;
  const size_t row_bytes_;
  StreamBitWriter out_;
  Bytes pixels_;
  ChangeList row_;
  ChangeList reference_;
  CodeList runs_;
  CodeList modes_;
  int64_t rows_done_ = 0;
  int32_t referring_rows_left_ = 0;
};

}  // namespace
}  // namespace fax

StmPtr CCITTFaxEncodeStmOpen(StmPtr sink, const CcittParams& params) {
  if (params.columns < 1 || params.columns > limits::kFaxColumns) return nullptr;
  return OpenFilter<fax::Encoder>(std::move(sink), params);
}

}  // namespace zolf

// Finds the rows of a fax stream, its end, and the way back after damage.

#include <algorithm>

#include "codecs/ccitt/ccitt.h"
#include "codecs/ccitt/row_decoder.h"
#include "codecs/filter.h"
#include "runtime/limits.h"

namespace zolf {
namespace fax {
namespace {

// No other code begins with so many zeros.
constexpr int kEndOfLineZeros = 11;

// One row at a time: data that have no end marker must not be read far past their last row.
class Decoder : public DecodeFilter {
 public:
  Decoder(StmPtr source, const CcittParams& params)
      : DecodeFilter(std::move(source)),
        params_(params),
        in_(this->source()),
        rows_(in_, params.columns, params.uncompressed),
        pixels_((static_cast<size_t>(params.columns) + 7) / 8) {}

 private:
  enum class Outcome { kRow, kDamaged, kEnd };

  size_t Decode(MutableByteSpan out) override {
    if (undelivered_.empty()) NextRow();
    const size_t count = std::min(undelivered_.size(), out.size());
    std::copy_n(undelivered_.begin(), count, out.begin());
    undelivered_ = undelivered_.subspan(count);
    return count;
  }

  void NextRow() {
    const Outcome outcome = source_failure_ == kNoError ? ReadRow() : Outcome::kDamaged;
    in_.ReturnUnusedBytes();
    if (outcome == Outcome::kRow) {
      damaged_in_a_row_ = 0;
    } else if (source_failure_ != kNoError || (source().failed() && source().AtEnd())) {
      // The row cannot be taken up again, even if the missing bytes arrive.
      if (source_failure_ == kNoError) source_failure_ = source().error();
      return EndWithDamage(source_failure_);
    } else if (outcome == Outcome::kEnd || params_.rows < 1) {
      return EndData();
    } else if (!Substitute()) {
      return EndWithDamage();
    }
    rows_.last_row().WritePixels(pixels_, params_.black_is_1);
    undelivered_ = pixels_;
    ++rows_done_;
  }

  // The first damaged row of a streak repeats the row before it; the others are white.
  bool Substitute() {
    const bool can_recover = params_.k >= 0 && params_.end_of_line;
    if (!can_recover || ++damaged_rows_ > params_.damaged_rows_before_error) return false;
    if (++damaged_in_a_row_ > 1) rows_.last_row().Clear();
    return true;
  }

  Outcome ReadRow() {
    if (!params_.end_of_block && params_.rows > 0 && rows_done_ >= params_.rows)
      return Outcome::kEnd;
    const bool recovering = damaged_in_a_row_ > 0;
    if (!rows_.is_uncompressed()) {
      if (params_.encoded_byte_align && !params_.end_of_line) in_.SkipToByteBoundary();
      if (recovering || (params_.end_of_line && rows_done_ == 0)) {
        while (!AtEndOfLine()) in_.Skip(1);
      }
      if (const Outcome start = ReadRowStart(); start != Outcome::kRow) return start;
      two_dimensional_ = params_.k > 0 ? in_.Take(1) == 0 : params_.k < 0;
    }
    if (recovering && two_dimensional_) return Outcome::kDamaged;
    return rows_.DecodeRow(two_dimensional_) ? Outcome::kRow : Outcome::kDamaged;
  }

  bool AtEndOfLine() { return in_.Peek(kEndOfLineZeros) == 0; }

  // Reads the end-of-line codes before a row, leaving the row's tag bit unread.
  Outcome ReadRowStart() {
    if (!AtEndOfLine()) return params_.end_of_line ? Outcome::kDamaged : Outcome::kRow;
    const bool tolerant = params_.damaged_rows_before_error > 0;
    const int codes_at_end = params_.k < 0 ? kEndCodesOfBlock : kEndCodesOfPage;
    int codes = 0;
    do {
      if (!SkipEndOfLine())
        return tolerant || !params_.end_of_block ? Outcome::kEnd : Outcome::kDamaged;
      const bool is_last = ++codes == codes_at_end;
      if (params_.k > 0) {
        const bool another_follows = in_.Peek(1 + kEndOfLineZeros) == 1 << kEndOfLineZeros;
        if (!is_last && !another_follows) break;
        in_.Skip(1);
      }
      if (is_last) return Outcome::kEnd;
    } while (AtEndOfLine());
    if (codes == 1) return Outcome::kRow;
    return codes > 2 && tolerant ? Outcome::kEnd : Outcome::kDamaged;
  }

  // False when only zeros are left.
  bool SkipEndOfLine() {
    while (!in_.AtEnd()) {
      if (in_.Take(1) != 0) return true;
    }
    return false;
  }

  const CcittParams params_;
  BitReader in_;
  RowDecoder rows_;
  Bytes pixels_;
  ByteSpan undelivered_;
  bool two_dimensional_ = false;
  int64_t rows_done_ = 0;
  int64_t damaged_rows_ = 0;
  int64_t damaged_in_a_row_ = 0;
  KSErrorCode source_failure_ = kNoError;
};

}  // namespace
}  // namespace fax

StmPtr CCITTFaxDecodeStmOpen(StmPtr source, const CcittParams& params) {
  if (params.columns < 1 || params.columns > limits::kFaxColumns) return nullptr;
  return OpenFilter<fax::Decoder>(std::move(source), params);
}

}  // namespace zolf

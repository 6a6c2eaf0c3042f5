/*
 * Rebuilds one row of a fax image as a list of the columns where its colour changes. DecodeRow
 * reads codes until a0_, the position reached, is at the row's end, taking them as runs, as modes
 * against reference_ or as uncompressed pixels. Changes are recorded in ChangeAt, which also flips
 * color_. Success swaps the new row into reference_; damage leaves that list alone.
 * is_uncompressed_ outlives a call.
 */
#include "codecs/ccitt/row_decoder.h"

#include <algorithm>
#include <bit>

namespace zolf::fax {
namespace {

// A row has room for so many runs of no length; more than that is damage.
constexpr int32_t kSpareRuns = 10;

// ITU-T T.4, table 5. An extension code is a prefix of zeros and a one, then three bits.
constexpr int kRunExtensionLength = 9;
constexpr uint32_t kUncompressedExtension = 0b1111;
constexpr int kZerosForWhiteOnly = 5;
constexpr int kZerosForExit = 6;
constexpr int kLongestUncompressedCode = 11;

}  // namespace

bool RowDecoder::DecodeRow(bool two_dimensional) {
  row_.Clear();
  a0_ = -1;
  color_ = kWhite;
  b1_index_ = 0;
  runs_left_ = columns_ + kSpareRuns;
  while (a0_ < columns_) {
    const bool is_sound = is_uncompressed_  ? DecodeUncompressed()
                          : two_dimensional ? DecodeMode()
                                            : DecodeRun() || EnterUncompressed(kRunExtensionLength);
    // Leaving the uncompressed mode here lets the row after the damage be read with ordinary codes
    // again.
    if (!is_sound) return is_uncompressed_ = false;
  }
  // An exit code without pixels still belongs to the row that it follows.
  if (is_uncompressed_ && in_.Peek(kZerosForExit + 1) == 1) DecodeUncompressed();
  std::swap(row_, reference_);
  return true;
}

bool RowDecoder::ChangeAt(int64_t column) {
  // A column equal to a0_ is a run of no length, which is allowed but uses up runs_left_, so
  // damaged data cannot add changes without end.
  if (column < std::max(a0_, 0) || column > columns_ || --runs_left_ < 0) return false;
  a0_ = static_cast<int32_t>(column);
  row_.Add(a0_);
  color_ = Opposite(color_);
  return true;
}

bool RowDecoder::DecodeRun() {
  const RunTable& table = kRunTables[color_];
  for (int64_t end = std::max(a0_, 0); end <= columns_;) {
    const RunEntry entry = table[in_.Peek(kRunLookupBits)];
    if (entry.length == 0) break;
    in_.Skip(entry.length);
    end += entry.run;
    if (entry.run < kMakeUpStep) return ChangeAt(end);
  }
  return false;
}

bool RowDecoder::DecodeMode() {
  const ModeEntry entry = kModeTable[in_.Peek(kModeLookupBits)];
  if (entry.mode == Mode::kNone) return false;
  // The prefix is not skipped yet, because EnterUncompressed matches it together with the three
  // bits that follow.
  if (entry.mode == Mode::kExtension) return EnterUncompressed(entry.length);
  in_.Skip(entry.length);
  // The first run flips color_, so the second is looked up in the other colour's table.
  if (entry.mode == Mode::kHorizontal) return DecodeRun() && DecodeRun();
  b1_index_ = reference_.FindB1(a0_, color_, b1_index_);
  if (entry.mode == Mode::kVertical) return ChangeAt(reference_[b1_index_] + entry.step);
  a0_ = reference_[b1_index_ + 1];
  return true;
}

bool RowDecoder::EnterUncompressed(int prefix_length) {
  const int length = prefix_length + 3;
  if (!allows_uncompressed_ || in_.Peek(length) != kUncompressedExtension) return false;
  in_.Skip(length);
  return is_uncompressed_ = true;
}

bool RowDecoder::Paint(Color color, int32_t count) {
  if (count == 0) return true;
  a0_ = std::max(a0_, 0);
  if (color != color_ && !ChangeAt(a0_)) return false;
  // No change is recorded at the end of the stretch, since the next pixels may have the same
  // colour.
  a0_ += count;
  return a0_ <= columns_;
}

bool RowDecoder::DecodeUncompressed() {
  // The bits 00010110101 have a width of 8, so zeros is 3: three white pixels and then a black
  // one.
  const int zeros = kLongestUncompressedCode -
                    static_cast<int>(std::bit_width(in_.Peek(kLongestUncompressedCode)));
  if (zeros == kLongestUncompressedCode) return false;
  in_.Skip(zeros + 1);
  if (zeros < kZerosForWhiteOnly) return Paint(kWhite, zeros) && Paint(kBlack, 1);
  if (zeros == kZerosForWhiteOnly) return Paint(kWhite, zeros);
  is_uncompressed_ = false;
  const Color next = in_.Take(1) != 0 ? kBlack : kWhite;
  // Paint may itself turn color_ white, so the comparison with the colour of the next run has to
  // come after it.
  return Paint(kWhite, zeros - kZerosForExit) && (next == color_ || ChangeAt(std::max(a0_, 0)));
}

}  // namespace zolf::fax

#include "codecs/jbig2/mmr.h"

#include <algorithm>
#include <utility>

#include "codecs/ccitt/code_tables.h"

namespace zolf::jbig2 {
namespace {

// The end of a block is two end-of-line codes.
constexpr int kEndOfBlockBits = 2 * fax::kEndOfLine.length;
constexpr uint32_t kEndOfBlock =
    fax::kEndOfLine.bits << fax::kEndOfLine.length | fax::kEndOfLine.bits;

class CodeReader {
 public:
  explicit CodeReader(ByteSpan data) : data_(data) {}

  size_t bytes_used() const { return (position_ + 7) / 8; }

  bool TakeEndOfBlock() {
    if (Peek(kEndOfBlockBits) != kEndOfBlock) return false;
    position_ += kEndOfBlockBits;
    return true;
  }

  fax::ModeEntry ReadMode() {
    const fax::ModeEntry entry = fax::kModeTable[Peek(fax::kModeLookupBits)];
    Take(entry.mode == fax::Mode::kExtension ? 0 : entry.length);
    return entry;
  }

  int64_t ReadRun(fax::Color color) {
    for (int64_t run = 0;;) {
      const fax::RunEntry entry = fax::kRunTables[color][Peek(fax::kRunLookupBits)];
      Take(entry.length);
      run += entry.run;
      if (entry.run < fax::kMakeUpStep) return run;
    }
  }

 private:
  // Up to 25 bits, with zeros behind the end.
  uint32_t Peek(int count) const {
    uint32_t word = 0;
    for (size_t i = position_ / 8; i < position_ / 8 + sizeof word; ++i)
      word = word << 8 | (i < data_.size() ? data_[i] : 0);
    return word << position_ % 8 >> (32 - count);
  }

  // A length of 0 stands for bits that are no code. Zeros that the data ends in could still have
  // begun the longest code, the end of a line.
  void Take(size_t length) {
    const size_t needed = length > 0 ? length : fax::kEndOfLine.length;
    Expect(position_ + needed <= 8 * data_.size(), "the data is complete",
           Failure::Kind::kEndOfData);
    Expect(length > 0, "a fax code is known", Failure::Kind::kBadCode);
    position_ += length;
  }

  ByteSpan data_;
  size_t position_ = 0;  // in bits
};

// The positions at which a row changes colour, ascending. Those at even indices start black runs.
using Changes = Vector<int64_t>;

// The black runs of a row as they are coded, each [begin, end).
class RowRuns {
 public:
  explicit RowRuns(Changes& runs) : runs_(runs) {}

  void Add(int64_t begin, int64_t end) {
    if (begin < end) runs_.insert(runs_.end(), {begin, end});
  }

  // Runs overlap only where a code moved a0 back on a white run; the row is what they cover.
  void MakeChanges() {
    bool ascending = true;
    for (size_t i = 1; i < runs_.size() && ascending; ++i) ascending = runs_[i - 1] < runs_[i];
    if (ascending) return;
    Vector<std::pair<int64_t, int64_t>> runs;
    for (size_t i = 0; i < runs_.size(); i += 2) runs.emplace_back(runs_[i], runs_[i + 1]);
    std::ranges::sort(runs);
    runs_.clear();
    for (const auto& [begin, end] : runs) {
      if (!runs_.empty() && begin <= runs_.back()) {
        runs_.back() = std::max(runs_.back(), end);
      } else {
        runs_.insert(runs_.end(), {begin, end});
      }
    }
  }

 private:
  Changes& runs_;
};

// The names a0, b1 and b2 are those of ITU-T T.6, 2.2.1. False at the end of the block.
bool ReadRow(CodeReader& reader, const Changes& above, int64_t width, Changes& row) {
  const auto change_above = [&](size_t index) {
    return index < above.size() ? above[index] : width;
  };
  RowRuns runs(row);
  int64_t a0 = -1;
  fax::Color color = fax::kWhite;
  int64_t black_start = 0;
  // Each kind of change fits in a list of width + 4 entries, with the start and the two ends of
  // the row: more changes than that are no coding of a row.
  const int64_t most_changes = 2 * (width + 1);
  int64_t changes = 0;
  const auto change_at = [&](int64_t position) {
    Expect(++changes <= most_changes, "a row changes colour at most once a pixel");
    // On a white run a vertical code may name a changing element left of a0, even left of the
    // row; nothing is painted until the black run that starts there. A black run is painted from
    // a0 to the change, so it must not end left of a0, nor begin outside the row.
    Expect(color == fax::kWhite || (position >= a0 && (position == a0 || a0 >= 0)),
           "black runs are painted inside the row");
    a0 = std::min(position, width);
    if (color == fax::kWhite) {
      black_start = std::max<int64_t>(a0, 0);
    } else {
      runs.Add(black_start, a0);
    }
    color = fax::Opposite(color);
  };

  bool complete = true;
  for (size_t passed = 0; a0 < width;) {
    if (reader.TakeEndOfBlock()) {
      complete = false;
      break;
    }
    while (passed > 0 && change_above(passed - 1) > a0) --passed;
    while (change_above(passed) <= a0) ++passed;
    const size_t b1 = passed + (passed % 2 != color);
    const fax::ModeEntry code = reader.ReadMode();
    if (code.mode == fax::Mode::kPass) {
      Expect(color == fax::kWhite || a0 >= 0, "black runs are painted inside the row");
      a0 = change_above(b1 + 1);
    } else if (code.mode == fax::Mode::kHorizontal) {
      // Both runs count from the row's first pixel at least.
      a0 = std::max<int64_t>(a0, 0);
      const fax::Color first = color;
      change_at(a0 + reader.ReadRun(first));
      const int64_t second = reader.ReadRun(fax::Opposite(first));
      // A black run must start inside the row.
      Expect(first == fax::kBlack || second == 0 || a0 < width, "a black run is in the row");
      change_at(a0 + second);
    } else {
      change_at(change_above(b1) + code.step);
    }
  }
  if (color == fax::kBlack) runs.Add(black_start, a0);
  runs.MakeChanges();
  return complete;
}

}  // namespace

size_t DecodeMmr(ByteSpan data, Bitmap& bitmap, bool expect_end_of_block) {
  CodeReader reader(data);
  Changes above;
  Changes row;
  for (int64_t y = 0; y < bitmap.height() && !bitmap.empty(); ++y) {
    row.clear();
    const bool complete = ReadRow(reader, above, bitmap.width(), row);
    for (size_t i = 0; i < row.size(); i += 2)
      bitmap.BlackenRun(y, row[i], i + 1 < row.size() ? row[i + 1] : bitmap.width());
    if (!complete) return reader.bytes_used();
    std::swap(above, row);
  }
  if (!reader.TakeEndOfBlock() && expect_end_of_block) {
    // Bits that are no code at all are raised as such.
    reader.ReadMode();
    Expect(false, "the rows are followed by the end of the block");
  }
  return reader.bytes_used();
}

}  // namespace zolf::jbig2

#include "codecs/jbig2/mmr.h"

#include <algorithm>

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

// The names a0, b1 and b2 are those of ITU-T T.6, 2.2.1. False at the end of the block.
bool ReadRow(CodeReader& reader, const Changes& above, int64_t width, Changes& row) {
  const auto change_above = [&](size_t index) {
    return index < above.size() ? above[index] : width;
  };
  int64_t a0 = -1;
  const auto change_at = [&](int64_t position) {
    Expect(position >= std::max<int64_t>(a0, 0), "changes move to the right");
    a0 = std::min(position, width);
    // An empty run undoes the change before it.
    if (!row.empty() && row.back() == a0) {
      row.pop_back();
    } else {
      row.push_back(a0);
    }
  };

  for (size_t passed = 0; a0 < width;) {
    if (reader.TakeEndOfBlock()) {
      if (row.size() % 2 != 0) change_at(a0);
      return false;
    }
    const auto color = static_cast<fax::Color>(row.size() % 2);
    while (change_above(passed) <= a0) ++passed;
    const size_t b1 = passed + (passed % 2 != color);
    const fax::ModeEntry code = reader.ReadMode();
    if (code.mode == fax::Mode::kPass) {
      a0 = change_above(b1 + 1);
    } else if (code.mode == fax::Mode::kHorizontal) {
      change_at(std::max<int64_t>(a0, 0) + reader.ReadRun(color));
      const int64_t second = reader.ReadRun(fax::Opposite(color));
      // A black run must start inside the row.
      Expect(color == fax::kBlack || second == 0 || a0 < width, "a black run is in the row");
      change_at(a0 + second);
    } else {
      change_at(change_above(b1) + code.step);
    }
  }
  return true;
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

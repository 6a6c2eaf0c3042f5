// RunLengthDecode (ISO 32000-1, 7.4.5).

#include <algorithm>

#include "codecs/ascii/simple_filters.h"
#include "codecs/filter.h"

namespace zolf {
namespace {

// Packs repeated bytes as a length code and one byte, and other bytes as a length code and a
// literal. The decoder keeps the unfinished run in its fields, so a run may span several calls of
// Decode. The encoder holds back both a literal and the run after it, and EndRun decides whether
// that run joins the literal or is written by itself.
constexpr int kEndCode = 128;
constexpr size_t kLongestRun = 128;
// A repeated byte's length code is this less the number of times.
constexpr int kRepeatBase = 257;

class RunLengthDecoder : public DecodeFilter {
 public:
  explicit RunLengthDecoder(StmPtr source) : DecodeFilter(std::move(source)) {}

 private:
  size_t Decode(MutableByteSpan out) override {
    size_t done = 0;
    while (done < out.size() && (left_ > 0 || StartRun())) {
      const size_t count = ContinueRun(out.subspan(done, std::min(left_, out.size() - done)));
      // The buffer passed in is not empty, so zero means that the data stopped inside a run. That
      // is damage, unlike an end before a length code.
      if (count == 0) {
        EndWithDamage(source().failed() ? source().error() : kErrFileIO);
        break;
      }
      left_ -= count;
      done += count;
    }
    return done;
  }

  bool StartRun() {
    const int code = source().Get();
    if (code == kEndOfData) EndOfSource();
    if (code == kEndCode) EndData();
    if (ended()) return false;
    repeats_ = code > kEndCode;
    // Marks the repeated byte as not yet read; ContinueRun fetches it once and keeps it for later
    // calls.
    repeated_ = kEndOfData;
    // Code 2 announces three literal bytes, and code 254 announces three copies of one byte.
    left_ = static_cast<size_t>(repeats_ ? kRepeatBase - code : code + 1);
    return true;
  }

  size_t ContinueRun(MutableByteSpan out) {
    if (!repeats_) return source().Read(out);
    if (repeated_ == kEndOfData) repeated_ = source().Get();
    if (repeated_ == kEndOfData) return 0;
    std::fill(out.begin(), out.end(), repeated_);
    return out.size();
  }

  size_t left_ = 0;
  bool repeats_ = false;
  int repeated_ = kEndOfData;
};

class RunLengthEncoder : public EncodeFilter {
 public:
  RunLengthEncoder(StmPtr sink, int32_t row_length)
      : EncodeFilter(std::move(sink)), row_length_(row_length) {}

 private:
  void Encode(ByteSpan bytes) override {
    for (const uint8_t byte : bytes) {
      if (byte != run_byte_ || run_length_ == kLongestRun) EndRun();
      run_byte_ = byte;
      ++run_length_;
      // The count is at least 1 here, so a row length of 0 or less never matches and rows are
      // ignored.
      if (++column_ == row_length_) EndRow();
    }
  }

  void EncodeEnd() override {
    EndRow();
    sink().Put(kEndCode);
  }

  void EndRow() {
    // The run must end first, because a run of one is still added to the literal.
    EndRun();
    WriteLiteral();
    column_ = 0;
  }

  // A run of one joins the literal before it.
  void EndRun() {
    if (run_length_ == 1) {
      literal_[literal_length_++] = run_byte_;
      // Writing a full literal at once keeps the next index inside the array.
      if (literal_length_ == kLongestRun) WriteLiteral();
    } else if (run_length_ > 1) {
      // The literal came earlier in the data, so it goes out before the run. Lengths of 2 to 128
      // give the codes 255 to 129, clear of the end code.
      WriteLiteral();
      sink().Put(static_cast<uint8_t>(kRepeatBase - run_length_));
      sink().Put(run_byte_);
    }
    run_length_ = 0;
  }

  void WriteLiteral() {
    if (literal_length_ == 0) return;
    sink().Put(static_cast<uint8_t>(literal_length_ - 1));
    sink().Write(ByteSpan(literal_).first(std::exchange(literal_length_, 0)));
  }

  const int64_t row_length_;
  int64_t column_ = 0;
  std::array<uint8_t, kLongestRun> literal_;
  size_t literal_length_ = 0;
  uint8_t run_byte_ = 0;
  size_t run_length_ = 0;
};

}  // namespace

StmPtr RunLengthDecodeStmOpen(StmPtr source) {
  return OpenFilter<RunLengthDecoder>(std::move(source));
}

StmPtr RunLengthEncodeStmOpen(StmPtr sink, int32_t row_length) {
  return OpenFilter<RunLengthEncoder>(std::move(sink), row_length);
}

}  // namespace zolf

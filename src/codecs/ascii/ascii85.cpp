// ASCII85Decode (ISO 32000-1, 7.4.3).

#include <algorithm>

#include "codecs/ascii/simple_filters.h"
#include "codecs/filter.h"

namespace zolf {
namespace {

// Turns bytes into base-85 text and back, five digits for four bytes. Decode hands out the bytes
// of the current group first, then reads another group, and reports how the data ended once no
// byte is left; its state lives in fields, so a call can stop when the output is full and the next
// one resumes. The encoder likewise gathers a group across calls, and a short last group waits for
// EncodeEnd.
constexpr int kBase = 85;
constexpr int kZeroDigit = '!';
constexpr int kZeroGroup = 'z';
constexpr int kGroupDigits = 5;
constexpr int kGroupBytes = 4;
// Tested before a whole group is written, so a line can run over: 63 characters and five more
// digits make 68.
constexpr int kLineLength = 64;

bool IsSkipped(int c) { return c == ' ' || (c >= '\b' && c <= '\r'); }

class Ascii85Decoder : public DecodeFilter {
 public:
  explicit Ascii85Decoder(StmPtr source) : DecodeFilter(std::move(source)) {}

 private:
  size_t Decode(MutableByteSpan out) override {
    size_t done = 0;
    while (done < out.size()) {
      if (ready_bytes_ > 0) {
        out[done++] = static_cast<uint8_t>(ready_ >> 24);
        ready_ <<= 8;
        --ready_bytes_;
      } else if (!outcome_) {
        ReadGroup();
      } else {
        // Taking the outcome out also clears it. It is reached with no ready bytes, so bytes
        // decoded before a fault are delivered ahead of the error.
        const KSErrorCode code = *std::exchange(outcome_, std::nullopt);
        code == kNoError ? EndData() : EndWithDamage(code);
        break;
      }
    }
    return done;
  }

  void ReadGroup() {
    while (digits_ < kGroupDigits) {
      const int c = source().Get();
      if (c >= kZeroDigit && c < kZeroDigit + kBase) {
        value_ = value_ * kBase + static_cast<uint64_t>(c - kZeroDigit);
        ++digits_;
      } else if (c == kZeroGroup && digits_ == 0) {
        // The value is still 0 here, so this stands for five zero digits. Inside a group the
        // letter ends the data as damage.
        digits_ = kGroupDigits;
      } else if (!IsSkipped(c)) {
        return EndAt(c);
      }
    }
    // Five digits can reach 4437053124, more than 32 bits hold, which is why the sum is kept in 64
    // bits until this test.
    if (value_ > UINT32_MAX) {
      outcome_ = kErrFileIO;
    } else {
      OfferGroup();
    }
  }

  void EndAt(int c) {
    const bool is_clean = c == kEndOfData || (c == '~' && source().Get() == '>');
    // A failure of the source outranks the other results. A single digit left over cannot make a
    // byte and counts as damage.
    outcome_ = source().failed()          ? source().error()
               : is_clean && digits_ != 1 ? kNoError
                                          : kErrFileIO;
    if (digits_ < 2 || source().failed()) return;
    // The encoder cut its padded group short: the group is taken as one more than its digits,
    // scaled by each missing digit, and wraps as a 32-bit value.
    value_ += 1;
    // The digits 20 and 75 give 1775, then 1776 after the increment; three scalings make
    // 1090686000, whose top byte is 65, the byte that was encoded.
    for (int i = digits_; i < kGroupDigits; ++i) value_ = value_ * kBase;
    value_ &= UINT32_MAX;
    OfferGroup();
  }

  void OfferGroup() {
    ready_ = static_cast<uint32_t>(std::exchange(value_, 0));
    // Five digits yield four bytes, and a short group of two yields one. Both exchanges leave the
    // fields at zero for the next group.
    ready_bytes_ = std::exchange(digits_, 0) - 1;
  }

  uint64_t value_ = 0;
  int digits_ = 0;
  uint32_t ready_ = 0;
  int ready_bytes_ = 0;
  std::optional<KSErrorCode> outcome_;  // how the data end, once the ready bytes are out
};

class Ascii85Encoder : public EncodeFilter {
 public:
  explicit Ascii85Encoder(StmPtr sink) : EncodeFilter(std::move(sink)) {}

 private:
  void Encode(ByteSpan bytes) override {
    for (const uint8_t byte : bytes) {
      group_ = group_ << 8 | byte;
      if (++group_bytes_ == kGroupBytes) WriteWholeGroup();
    }
  }

  void EncodeEnd() override {
    // The shift pads with zero bytes and pushes out what is left of the previous group. A zero
    // tail is still spelled in digits, because the short form stands for four whole bytes.
    if (group_bytes_ > 0) WriteDigits(group_ << 8 * (kGroupBytes - group_bytes_), group_bytes_ + 1);
    sink().Write("~>");
  }

  void WriteWholeGroup() {
    if (column_ >= kLineLength) {
      sink().Put('\n');
      column_ = 0;
    }
    if (group_ == 0) {
      sink().Put(kZeroGroup);
      ++column_;
    } else {
      WriteDigits(group_, kGroupDigits);
    }
    group_bytes_ = 0;
  }

  void WriteDigits(uint32_t value, int count) {
    std::array<uint8_t, kGroupDigits> digits;
    for (int i = kGroupDigits; i-- > 0; value /= kBase) {
      digits[i] = static_cast<uint8_t>(kZeroDigit + value % kBase);
    }
    sink().Write(ByteSpan(digits).first(count));
    column_ += count;
  }

  uint32_t group_ = 0;
  int group_bytes_ = 0;
  int column_ = 0;
};

}  // namespace

StmPtr ASCII85DecodeStmOpen(StmPtr source) { return OpenFilter<Ascii85Decoder>(std::move(source)); }

StmPtr ASCII85EncodeStmOpen(StmPtr sink) { return OpenFilter<Ascii85Encoder>(std::move(sink)); }

}  // namespace zolf

// The MQ arithmetic decoder (ITU-T T.88, E.3).
#pragma once

#include "codecs/jbig2/failure.h"
#include "codecs/jbig2/mq_states.h"

namespace zolf::jbig2 {

// A small value: a pixel loop works on a local copy, which the compiler can keep in registers.
class MqDecoder {
 public:
  explicit MqDecoder(ByteSpan data) : byte_(data.data()), end_(data.data() + data.size()) {
    Expect(!data.empty(), "there is coded data", Failure::Kind::kEndOfData);
    code_ = uint32_t{*byte_} << 16;
    ByteIn();
    code_ <<= 7;
    bits_left_ -= 7;
  }

  [[gnu::always_inline]] uint32_t Decode(MqContext& context) {
    const MqState state = kMqStates[context];
    const uint32_t mps = context & 1u;
    interval_ -= state.qe;
    // Whichever part of the interval is the smaller stands for the LPS.
    bool is_lps = interval_ < state.qe;
    if (code_ >> 16 >= state.qe) [[likely]] {
      code_ -= uint32_t{state.qe} << 16;
      if (interval_ >= kMqHalf) [[likely]]
        return mps;
    } else {
      is_lps = !is_lps;
      interval_ = state.qe;
    }
    context = is_lps ? state.after_lps : state.after_mps;
    do {
      if (bits_left_ == 0) ByteIn();
      interval_ <<= 1;
      code_ <<= 1;
      --bits_left_;
    } while (interval_ < kMqHalf);
    return mps ^ is_lps;
  }

  // Takes the next `count` decisions at once if all are 0 and none changes the context's state.
  bool SkipZeros(MqContext context, uint32_t count) {
    const uint32_t total = count * kMqStates[context].qe;
    if ((context & 1) != 0 || interval_ < kMqHalf + total || code_ >> 16 < total) return false;
    interval_ -= total;
    code_ -= total << 16;
    return true;
  }

 private:
  [[gnu::always_inline]] void ByteIn() {
    constexpr uint8_t kHighestStuffedByte = 0x8f;
    const bool stuffed = *byte_ == 0xff;
    bits_left_ = 8;
    if (byte_ + 1 == end_ || (stuffed && byte_[1] > kHighestStuffedByte)) {
      code_ += 0xff00;  // from a marker or the end on, all bits are 1
    } else if (stuffed) {
      code_ += uint32_t{*++byte_} << 9;
      bits_left_ = 7;
    } else {
      code_ += uint32_t{*++byte_} << 8;
    }
  }

  const uint8_t* byte_;  // the last one that was taken
  const uint8_t* end_;
  uint32_t code_ = 0;
  uint32_t interval_ = kMqHalf;
  int bits_left_ = 0;
};

}  // namespace zolf::jbig2

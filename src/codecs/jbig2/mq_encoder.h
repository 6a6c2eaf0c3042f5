// The MQ arithmetic encoder (ITU-T T.88, E.2).
#pragma once

#include "codecs/jbig2/mq_states.h"

namespace zolf::jbig2 {

class MqEncoder {
 public:
  // Appends to `out`, whose last byte must exist and differ from 0xff.
  explicit MqEncoder(Bytes& out) : out_(out) {}

  void Encode(MqContext& context, uint32_t decision) {
    const MqState state = kMqStates[context];
    const bool is_mps = decision == (context & 1u);
    interval_ -= state.qe;
    // Whichever part of the interval is the larger stands for the MPS.
    if (is_mps == (interval_ >= state.qe)) {
      code_ += state.qe;
      if (interval_ >= kMqHalf) return;
    } else {
      interval_ = state.qe;
    }
    context = is_mps ? state.after_mps : state.after_lps;
    Renormalise();
  }

  // Codes `count` zeros at once if none of them changes the context's state.
  bool SkipZeros(MqContext context, uint32_t count) {
    const uint32_t total = count * kMqStates[context].qe;
    if ((context & 1) != 0 || interval_ < kMqHalf + total) return false;
    interval_ -= total;
    code_ += total;
    return true;
  }

  // Writes what is pending, and the marker that ends the data.
  void Flush();

 private:
  void Renormalise();
  void ByteOut();

  Bytes& out_;  // a carry may still change its last byte
  uint32_t code_ = 0;
  uint32_t interval_ = kMqHalf;
  int shifts_left_ = 12;
};

}  // namespace zolf::jbig2

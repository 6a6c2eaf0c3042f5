#include "codecs/jbig2/mq_encoder.h"

namespace zolf::jbig2 {
namespace {

constexpr uint32_t kCarry = 1u << 27;
constexpr uint8_t kMarkerPrefix = 0xff;
constexpr uint8_t kEndMarker = 0xac;

}  // namespace

void MqEncoder::Renormalise() {
  do {
    interval_ <<= 1;
    code_ <<= 1;
    if (--shifts_left_ == 0) ByteOut();
  } while (interval_ < kMqHalf);
}

void MqEncoder::ByteOut() {
  if (out_.back() != kMarkerPrefix && code_ >= kCarry) {
    ++out_.back();
    code_ -= kCarry;
  }
  // The byte behind 0xff takes only seven bits, which leaves room for a carry.
  shifts_left_ = out_.back() == kMarkerPrefix ? 7 : 8;
  const int kept_bits = 27 - shifts_left_;
  out_.push_back(static_cast<uint8_t>(code_ >> kept_bits));
  code_ &= (1u << kept_bits) - 1;
}

void MqEncoder::Flush() {
  // Ends in as many ones as the interval allows, since a decoder supplies ones behind the end.
  const uint32_t limit = code_ + interval_;
  code_ |= 0xffff;
  if (code_ >= limit) code_ -= kMqHalf;
  for (int i = 0; i < 2; ++i) {
    code_ <<= shifts_left_;
    ByteOut();
  }
  if (out_.back() != kMarkerPrefix) out_.push_back(kMarkerPrefix);
  out_.push_back(kEndMarker);
}

}  // namespace zolf::jbig2

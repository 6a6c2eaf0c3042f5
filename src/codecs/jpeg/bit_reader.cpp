#include "codecs/jpeg/bit_reader.h"

namespace zolf::jpeg {

void BitReader::RefillByteByByte() {
  Release();
  for (; count_ < kRefilledBits; count_ += 8) {
    bits_ |= uint64_t{FetchByte()} << (kRefilledBits - count_);
  }

  const ByteSpan window = stream_->window();
  next_ = plain_end_ = window.data();
  if (window.size() >= sizeof bits_) {
    const auto* prefix =
        static_cast<const uint8_t*>(std::memchr(window.data(), kMarkerPrefix, window.size()));
    const size_t plain = prefix ? static_cast<size_t>(prefix - window.data()) : window.size();
    if (plain >= sizeof bits_) plain_end_ += plain - sizeof bits_ + 1;
  }
}

uint8_t BitReader::FetchByte() {
  if (end_ == End::kNotReached) {
    if (stream_->Ensure(1) && stream_->window()[0] != kMarkerPrefix) {
      const uint8_t byte = stream_->window()[0];
      stream_->Consume(1);
      return byte;
    }
    if (!stream_->Ensure(2)) {
      end_ = End::kEndOfData;
    } else if (stream_->window()[1] != kStuffedZero) {
      end_ = End::kMarker;
    } else {
      stream_->Consume(2);
      return kMarkerPrefix;
    }
  }
  padding_ += 8;
  return 0;
}

}  // namespace zolf::jpeg

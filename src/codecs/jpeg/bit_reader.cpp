#include "codecs/jpeg/bit_reader.h"

namespace zolf::jpeg {

BitReader BitReader::RefilledByteByByte(BitReader reader) {
  reader.RefillByteByByte();
  return reader;
}

void BitReader::RefillByteByByte() {
  const ByteSpan held = stream_->window();
  const uint8_t* end = held.data() + held.size();
  for (; count_ < kRefilledBits; count_ += 8) {
    // Straight from the window while it holds a byte of data or a stuffed 0xff; the stream is
    // asked only at a marker or at the window's end.
    uint8_t byte;
    if (end - next_ >= 2 && (next_[0] != kMarkerPrefix || next_[1] == kStuffedZero)) {
      byte = *next_;
      next_ += byte == kMarkerPrefix ? 2 : 1;
    } else {
      Release();
      byte = FetchByte();
      const ByteSpan window = stream_->window();
      next_ = window.data();
      end = window.data() + window.size();
    }
    bits_ |= uint64_t{byte} << (kRefilledBits - count_);
  }
  Release();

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

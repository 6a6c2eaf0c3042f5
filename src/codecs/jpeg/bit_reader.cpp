/*
 * Refills the bit buffer bytewise where the inline paths cannot: near a 0xff, at the window's end
 * and past the data. Bytes come straight from the window or through FetchByte, which drops
 * stuffing and gives zeros after the end. Release must precede each FetchByte, and the window's
 * pointers are taken anew afterwards.
 */
#include "codecs/jpeg/bit_reader.h"

namespace zolf::jpeg {

BitReader BitReader::RefilledByteByByte(BitReader reader) {
  reader.RefillByteByByte();
  return reader;
}

namespace {

const uint8_t* FindPrefix(const uint8_t* from, const uint8_t* end) {
  const void* prefix = std::memchr(from, kMarkerPrefix, static_cast<size_t>(end - from));
  return prefix ? static_cast<const uint8_t*>(prefix) : end;
}

}  // namespace

void BitReader::RefillByteByByte() {
  const ByteSpan held = stream_->window();
  const uint8_t* end = held.data() + held.size();
  for (; count_ < kRefilledBits; count_ += 8) {
    // Straight from the window up to a marker or the window's end, where the stream is asked.
    uint8_t byte;
    if (next_ < prefix_) {
      byte = *next_++;
    } else if (end - next_ >= 2 && next_[0] == kMarkerPrefix && next_[1] == kStuffedZero) {
      byte = kMarkerPrefix;
      next_ += 2;
      prefix_ = FindPrefix(next_, end);
    } else {
      Release();
      byte = FetchByte();
      const ByteSpan window = stream_->window();
      next_ = window.data();
      end = window.data() + window.size();
      prefix_ = FindPrefix(next_, end);
    }
    bits_ |= uint64_t{byte} << (kRefilledBits - count_);
  }
  Release();
  // With 10 bytes left, the limit is `next_` + 3, so loads of eight may start at offsets 0 to 2.
  // With fewer than 8, it equals `next_` and rules them out.
  load_end_ = end - next_ >= static_cast<ptrdiff_t>(sizeof bits_) ? end - sizeof bits_ + 1 : next_;
  plain_end_ =
      prefix_ - next_ >= static_cast<ptrdiff_t>(sizeof bits_) ? prefix_ - sizeof bits_ + 1 : next_;
}

uint8_t BitReader::FetchByte() {
  if (end_ == End::kNotReached) {
    if (stream_->Ensure(1) && stream_->window()[0] != kMarkerPrefix) {
      const uint8_t byte = stream_->window()[0];
      stream_->Consume(1);
      return byte;
    }
    // A lone 0xff as the last byte counts as the end of the data.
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

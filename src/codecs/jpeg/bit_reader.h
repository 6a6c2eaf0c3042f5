// Reads the entropy-coded data of a scan, up to the next marker and as zeros from there on.
#pragma once

#include <bit>
#include <cstring>

#include "codecs/jpeg/huffman_table.h"
#include "codecs/jpeg/stream_reader.h"

namespace zolf::jpeg {

// Nothing else may use the stream between construction and Release.
class BitReader {
 public:
  // Refill leaves enough bits for two codes with their values.
  static constexpr int kRefilledBits = 56;

  enum class End : uint8_t { kNotReached, kMarker, kEndOfData };

  explicit BitReader(JPEGStreamReader& stream)
      : next_(stream.window().data()),
        plain_end_(next_),
        load_end_(next_),
        prefix_(next_),
        stream_(&stream) {}

  // Brings the stream's position up to date with the bytes that were fetched.
  void Release() const { stream_->Consume(static_cast<size_t>(next_ - stream_->window().data())); }

  End end() const { return end_; }
  // Negative once zeros that were never in the data have been used.
  int RealBitsLeft() const { return count_ - padding_; }

  void Refill() {
    uint64_t word;
    if (next_ < plain_end_) [[likely]] {
      std::memcpy(&word, next_, sizeof word);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      // The bits of a byte that fits only in part are ORed in again by the next refill.
      bits_ |= word >> count_;
      next_ += (63 - count_) >> 3;
      count_ |= kRefilledBits;
      return;
    }
    // Near a 0xff, the whole bytes that fit may still all come before it.
    const int take = (63 - count_) >> 3;
    if (next_ < load_end_ && prefix_ - next_ >= take) {
      std::memcpy(&word, next_, sizeof word);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      bits_ |= (word & ~(~uint64_t{0} >> (8 * take))) >> count_;
      next_ += take;
      count_ += 8 * take;
      return;
    }
    // By value, so that a reader copied into a decoder's locals can stay in its registers.
    *this = RefilledByteByByte(*this);
  }

  void Need(int count) {
    if (count_ < count) Refill();
  }

  HuffmanCode Peek(const HuffmanTable& table) const { return table.Find(bits_); }
  WholeCoefficient PeekWhole(const HuffmanTable& table) const { return table.FindWhole(bits_); }
  uint8_t PeekWholeBits(const HuffmanTable& table) const { return table.FindWholeBits(bits_); }

  // Takes 0 to 32 bits.
  uint32_t Take(int count) {
    const auto value = static_cast<uint32_t>(bits_ >> 32 >> (32 - count));
    Drop(count);
    return value;
  }

  // Takes a valid code and gives its value, extended to a signed number (ITU-T T.81, F.2.2.1).
  int32_t TakeValue(HuffmanCode code) {
    const int32_t mask = code.value_mask;
    const int32_t value = static_cast<int32_t>(std::rotl(bits_, code.total_bits)) & mask;
    Drop(code.total_bits);
    const int32_t negative = (2 * value - mask - 1) >> 31;
    return value - (mask & negative);
  }

  void Drop(int count) {
    bits_ <<= count;
    count_ -= count;
  }

 private:
  static BitReader RefilledByteByByte(BitReader reader);
  void RefillByteByByte();
  uint8_t FetchByte();

  uint64_t bits_ = 0;  // the next bit is the most significant
  const uint8_t* next_;
  const uint8_t* plain_end_;  // before here, eight bytes can be loaded without meeting 0xff
  const uint8_t* load_end_;   // before here, eight bytes can be loaded
  const uint8_t* prefix_;  // the window's next 0xff, or its end, once RefillByteByByte has looked
  JPEGStreamReader* stream_;
  int count_ = 0;
  int padding_ = 0;
  End end_ = End::kNotReached;
};

}  // namespace zolf::jpeg

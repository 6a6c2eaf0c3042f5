// The model format's bit decoder: every value of a block's data is arithmetic coded, either in a
// static context (a uniform range) or in an adaptive one whose histogram grows as it reads.
// Plain values use the static 8-bit context, so they come out as the bytes stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dovra {

// Context numbers: 0 reads plain values; below kStaticFull an adaptive histogram; from kStaticFull
// on a static context giving values in [0, context - kStaticFull).
inline constexpr uint32_t kStaticFull = 0x400;
inline constexpr uint32_t kMaxRange = kStaticFull + 0x3fff;
inline constexpr uint32_t kContext8 = kStaticFull + 0x100;
// An adaptive histogram is halved when its total reaches this, keeping the coder's precision.
inline constexpr uint32_t kHistogramLimit = 0x1fff;

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> data) : data_(data) {}

  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  uint64_t ReadU64();
  int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
  float ReadF32();
  double ReadF64();
  uint32_t ReadCompressedU32(uint32_t context);
  uint16_t ReadCompressedU16(uint32_t context);
  uint8_t ReadCompressedU8(uint32_t context);
  // A string: its byte count as a 16-bit value, then its bytes.
  std::string ReadString();

  // Whether a read went past the data; such reads give zeros.
  bool Overrun() const { return overrun_; }
  // The first byte not yet reached: after plain values, where the data goes on.
  uint64_t BytePosition() const { return (position_ + 7) / 8; }
  // Whole bytes not yet reached, a bound for counts read from the data.
  uint64_t BytesLeft() const;
  uint64_t BitsInData() const { return uint64_t{data_.size()} * 8; }

 private:
  uint32_t ReadSymbol(uint32_t context);
  uint32_t ReadBit();
  uint32_t PeekBits(uint64_t position, int count);

  // Frequencies in a Fenwick tree, so that hostile data with many distinct values stays fast.
  class Histogram {
   public:
    Histogram() { Add(0); }
    uint32_t total() const { return total_; }
    uint32_t Frequency(uint32_t symbol) const {
      return symbol < frequency_.size() ? frequency_[symbol] : 0;
    }
    uint32_t Cumulative(uint32_t symbol) const;  // of the symbols below it
    uint32_t SymbolAt(uint32_t cumulative) const;
    void Add(uint32_t symbol);

   private:
    void Rebuild(size_t capacity);
    std::vector<uint32_t> frequency_;
    std::vector<uint32_t> tree_;
    uint32_t total_ = 0;
  };
  Histogram& HistogramFor(uint32_t context);

  std::span<const uint8_t> data_;
  uint64_t position_ = 0;  // in bits, least significant bit of each byte first
  uint32_t low_ = 0;
  uint32_t high_ = 0xffff;
  uint32_t underflow_ = 0;
  bool overrun_ = false;
  std::vector<Histogram> histograms_;
};

}  // namespace dovra

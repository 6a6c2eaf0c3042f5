/*
 * Writes values as an arithmetic code: each symbol narrows the interval from low_ to high_, and
 * leading bits that both ends share go out. Plain values are split into bytes, each a static
 * symbol, while compressed ones use counts learned per context. Interval, pending bits and counts
 * carry over between writes, so a reader must use the same contexts in the same order, and Finish
 * comes last.
 */
#include "bit_coder.h"

#include <bit>

namespace dovra::testing {
namespace {

uint8_t ReverseBits(uint8_t value) {
  uint8_t result = 0;
  for (int i = 0; i < 8; ++i) result |= ((value >> i) & 1) << (7 - i);
  return result;
}

}  // namespace

void BitWriter::WriteBit(uint32_t bit) {
  if (position_ / 8 >= bytes_.size()) bytes_.push_back(0);
  bytes_[position_ / 8] |= (bit & 1) << (position_ % 8);
  ++position_;
}

void BitWriter::WriteSymbol(uint32_t context, uint32_t symbol) {
  const uint32_t range = high_ + 1 - low_;
  uint32_t total, cumulative, frequency;
  std::vector<uint32_t>* histogram = nullptr;
  if (context < kStaticFull) {
    if (context >= histograms_.size()) histograms_.resize(context + 1);
    histogram = &histograms_[context];
    if (histogram->empty()) histogram->push_back(1);
    total = cumulative = 0;
    for (uint32_t f : *histogram) total += f;
    for (uint32_t i = 0; i < symbol; ++i) cumulative += (*histogram)[i];
    frequency = (*histogram)[symbol];
  } else {
    total = context - kStaticFull;
    cumulative = symbol - 1;
    frequency = 1;
  }
  // Both ends come from the old low_, so high_ is set first. From the full interval, symbol 2 of a
  // static range of 4 gives 0x4000 to 0x7fff, which goes out as the bits 0 and 1.
  high_ = low_ + static_cast<uint32_t>(uint64_t{range} * (cumulative + frequency) / total) - 1;
  low_ = low_ + static_cast<uint32_t>(uint64_t{range} * cumulative / total);
  if (histogram) {
    if (symbol >= histogram->size()) histogram->resize(symbol + 1, 0);
    ++(*histogram)[symbol];
    uint32_t sum = 0;
    for (uint32_t f : *histogram) sum += f;
    if (sum >= kHistogramLimit) {
      // Halving can bring a rare symbol to zero, after which it is escaped again; the escape
      // itself keeps at least one.
      for (uint32_t& f : *histogram) f >>= 1;
      if ((*histogram)[0] == 0) (*histogram)[0] = 1;
    }
  }
  while (((low_ ^ high_) & 0x8000) == 0) {
    const uint32_t bit = high_ >> 15;
    WriteBit(bit);
    for (; underflow_ > 0; --underflow_) WriteBit(bit ^ 1);
    low_ = (low_ << 1) & 0xffff;
    high_ = ((high_ << 1) & 0xffff) | 1;
  }
  // The ends straddle the middle, as 0x4000 and 0xbfff do, so the next bit is still open. The
  // second bit is dropped and counted, and goes out inverted once the top bit is settled.
  while ((low_ & 0x4000) != 0 && (high_ & 0x4000) == 0) {
    low_ = (low_ & 0x3fff) << 1;
    high_ = ((high_ & 0x3fff) << 1) | 0x8001;
    ++underflow_;
  }
}

// The coder emits high bits first but WriteBit fills bytes from the low bit, hence the reversal.
// Static symbols start at 1.
void BitWriter::WriteU8(uint8_t value) { WriteSymbol(kContext8, ReverseBits(value) + 1u); }
void BitWriter::WriteU16(uint16_t value) {
  WriteU8(value & 0xff);
  WriteU8(value >> 8);
}
void BitWriter::WriteU32(uint32_t value) {
  WriteU16(value & 0xffff);
  WriteU16(value >> 16);
}
void BitWriter::WriteU64(uint64_t value) {
  WriteU32(static_cast<uint32_t>(value));
  WriteU32(static_cast<uint32_t>(value >> 32));
}
void BitWriter::WriteF64(double value) { WriteU64(std::bit_cast<uint64_t>(value)); }

void BitWriter::WriteString(const std::string& text) {
  WriteU16(static_cast<uint16_t>(text.size()));
  for (char c : text) WriteU8(static_cast<uint8_t>(c));
}

void BitWriter::WritePlain(uint32_t value, int bytes) {
  if (bytes == 1) return WriteU8(static_cast<uint8_t>(value));
  if (bytes == 2) return WriteU16(static_cast<uint16_t>(value));
  WriteU32(value);
}

void BitWriter::WriteCompressed(uint32_t context, uint32_t value, int bytes) {
  if (context == 0 || context >= kMaxRange) return WritePlain(value, bytes);
  if (context == kStaticFull) return WritePlain(value, bytes);  // an empty range: escaped, plain
  if (context >= kStaticFull) return WriteSymbol(context, value + 1);
  if (context < histograms_.size() && value + 1 < histograms_[context].size() &&
      histograms_[context][value + 1] > 0) {
    return WriteSymbol(context, value + 1);
  }
  WriteSymbol(context, 0);
  WritePlain(value, bytes);
  // Taken only now, since WriteSymbol may have resized histograms_. A first 5 in a new context
  // leaves an escape count of 2 and a count of 1 at index 6.
  auto& histogram = histograms_[context];
  if (value + 1 >= histogram.size()) histogram.resize(value + 2, 0);
  ++histogram[value + 1];
  uint32_t sum = 0;
  for (uint32_t f : histogram) sum += f;
  if (sum >= kHistogramLimit) {
    for (uint32_t& f : histogram) f >>= 1;
    if (histogram[0] == 0) histogram[0] = 1;
  }
}

std::vector<uint8_t> BitWriter::Finish() {
  WriteBit(low_ >> 15);
  for (; underflow_ > 0; --underflow_) WriteBit((low_ >> 15) ^ 1);
  for (int i = 14; i >= 0; --i) WriteBit((low_ >> i) & 1);
  while (position_ % 32) WriteBit(0);
  return bytes_;
}

}  // namespace dovra::testing

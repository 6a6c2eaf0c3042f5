#include "bit_reader.h"

#include <algorithm>
#include <bit>

namespace dovra {
namespace {

uint8_t ReverseBits(uint8_t value) {
  uint8_t result = 0;
  for (int i = 0; i < 8; ++i) result |= ((value >> i) & 1) << (7 - i);
  return result;
}

// An escaped value is stored at most this large, so a histogram stays bounded.
constexpr uint32_t kMaxAdaptiveSymbol = 0xffff;

}  // namespace

uint32_t BitReader::Histogram::Cumulative(uint32_t symbol) const {
  uint32_t sum = 0;
  for (size_t i = std::min<size_t>(symbol, tree_.size()); i > 0; i &= i - 1) sum += tree_[i - 1];
  return sum;
}

uint32_t BitReader::Histogram::SymbolAt(uint32_t cumulative) const {
  // The first symbol whose running sum passes the target.
  size_t at = 0;
  for (size_t step = tree_.size(); step > 0; step >>= 1) {
    if (at + step <= tree_.size() && tree_[at + step - 1] <= cumulative) {
      at += step;
      cumulative -= tree_[at - 1];
    }
  }
  return static_cast<uint32_t>(std::min(at, frequency_.size() - 1));
}

void BitReader::Histogram::Rebuild(size_t capacity) {
  frequency_.resize(capacity, 0);
  tree_.assign(frequency_.begin(), frequency_.end());
  for (size_t i = 1; i <= tree_.size(); ++i) {
    const size_t parent = i + (i & (~i + 1));
    if (parent <= tree_.size()) tree_[parent - 1] += tree_[i - 1];
  }
}

void BitReader::Histogram::Add(uint32_t symbol) {
  if (symbol > kMaxAdaptiveSymbol) return;
  if (symbol >= frequency_.size()) Rebuild(std::bit_ceil(size_t{symbol} + 1));
  ++frequency_[symbol];
  for (size_t i = symbol + 1; i <= tree_.size(); i += i & (~i + 1)) ++tree_[i - 1];
  if (++total_ < kHistogramLimit) return;
  total_ = 0;
  for (uint32_t& f : frequency_) total_ += f >>= 1;
  if (frequency_[0] == 0) {
    frequency_[0] = 1;
    ++total_;
  }
  Rebuild(frequency_.size());
}

BitReader::Histogram& BitReader::HistogramFor(uint32_t context) {
  if (context >= histograms_.size()) histograms_.resize(context + 1);
  return histograms_[context];
}

uint64_t BitReader::BytesLeft() const {
  const uint64_t used = (position_ + 7) / 8;
  return used >= data_.size() ? 0 : data_.size() - used;
}

uint32_t BitReader::PeekBits(uint64_t position, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i, ++position) {
    const uint64_t byte = position / 8;
    uint32_t bit = 0;
    if (byte < data_.size()) bit = (data_[byte] >> (position % 8)) & 1;
    value = (value << 1) | bit;  // the first bit read is the most significant
  }
  return value;
}

uint32_t BitReader::ReadSymbol(uint32_t context) {
  if (position_ + 1 > uint64_t{data_.size()} * 8) overrun_ = true;
  // The code: the next bit, then, past the pending underflow bits, 15 more.
  const uint32_t code = (PeekBits(position_, 1) << 15) | PeekBits(position_ + 1 + underflow_, 15);
  const uint32_t range = high_ + 1 - low_;
  const bool adaptive = context < kStaticFull;
  Histogram* histogram = adaptive ? &HistogramFor(context) : nullptr;
  const uint32_t total = adaptive ? histogram->total() : context - kStaticFull;
  // An empty static range has no symbol of its own: it escapes at no cost, and the value follows
  // plain. Writers code an index over a list that is still empty this way (the first position of
  // a progressive mesh splits from none).
  if (total == 0) return 0;
  const uint32_t target = static_cast<uint32_t>((uint64_t{total} * (1 + code - low_) - 1) / range);
  uint32_t symbol, cumulative, frequency;
  if (adaptive) {
    symbol = histogram->SymbolAt(target);
    cumulative = histogram->Cumulative(symbol);
    frequency = histogram->Frequency(symbol);
  } else {
    // Static symbols run from 1, since 0 is the escape and never occurs there.
    cumulative = target < total ? target : total - 1;
    symbol = cumulative + 1;
    frequency = 1;
  }
  high_ = low_ + static_cast<uint32_t>(uint64_t{range} * (cumulative + frequency) / total) - 1;
  low_ = low_ + static_cast<uint32_t>(uint64_t{range} * cumulative / total);
  if (adaptive) histogram->Add(symbol);

  // Bits on which low and high agree are settled: consume them and the underflow behind them.
  uint32_t settled = 0;
  while (((low_ ^ high_) & 0x8000) == 0) {
    low_ = (low_ << 1) & 0xffff;
    high_ = ((high_ << 1) & 0xffff) | 1;
    ++settled;
  }
  if (settled > 0) {
    position_ += settled + underflow_;
    underflow_ = 0;
  }
  while ((low_ & 0x4000) != 0 && (high_ & 0x4000) == 0) {
    low_ = (low_ & 0x3fff) << 1;
    high_ = ((high_ & 0x3fff) << 1) | 0x8001;
    ++underflow_;
  }
  if (position_ > uint64_t{data_.size()} * 8) overrun_ = true;
  return symbol;
}

uint8_t BitReader::ReadU8() { return ReverseBits(static_cast<uint8_t>(ReadSymbol(kContext8) - 1)); }

uint16_t BitReader::ReadU16() {
  const uint16_t low = ReadU8();
  return static_cast<uint16_t>(low | (ReadU8() << 8));
}

uint32_t BitReader::ReadU32() {
  const uint32_t low = ReadU16();
  return low | (uint32_t{ReadU16()} << 16);
}

uint64_t BitReader::ReadU64() {
  const uint64_t low = ReadU32();
  return low | (uint64_t{ReadU32()} << 32);
}

float BitReader::ReadF32() { return std::bit_cast<float>(ReadU32()); }

double BitReader::ReadF64() { return std::bit_cast<double>(ReadU64()); }

uint32_t BitReader::ReadCompressedU32(uint32_t context) {
  if (context == 0 || context >= kMaxRange) return ReadU32();
  const uint32_t symbol = ReadSymbol(context);
  if (symbol != 0) return symbol - 1;
  const uint32_t value = ReadU32();
  if (context < kStaticFull && value < kMaxAdaptiveSymbol) HistogramFor(context).Add(value + 1);
  return value;
}

uint16_t BitReader::ReadCompressedU16(uint32_t context) {
  if (context == 0 || context >= kMaxRange) return ReadU16();
  const uint32_t symbol = ReadSymbol(context);
  if (symbol != 0) return static_cast<uint16_t>(symbol - 1);
  const uint16_t value = ReadU16();
  if (context < kStaticFull && value < kMaxAdaptiveSymbol) HistogramFor(context).Add(value + 1u);
  return value;
}

uint8_t BitReader::ReadCompressedU8(uint32_t context) {
  if (context == 0 || context >= kMaxRange) return ReadU8();
  const uint32_t symbol = ReadSymbol(context);
  if (symbol != 0) return static_cast<uint8_t>(symbol - 1);
  const uint8_t value = ReadU8();
  if (context < kStaticFull) HistogramFor(context).Add(value + 1u);
  return value;
}

std::string BitReader::ReadString() {
  const uint16_t size = ReadU16();
  if (size > BytesLeft()) {
    overrun_ = true;
    return {};
  }
  std::string text(size, '\0');
  for (char& c : text) c = static_cast<char>(ReadU8());
  return text;
}

}  // namespace dovra

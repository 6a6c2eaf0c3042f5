// Where the block coders send their symbols. The same coder first counts them and then writes them,
// so a fitted table has a code for all that is written.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "codecs/jpeg/encoding/huffman_codes.h"
#include "runtime/bytes.h"

namespace zolf::jpeg {

inline constexpr int kEndOfBlock = 0x00;
inline constexpr int kSixteenZeros = 0xf0;

struct SymbolCounter {
  // A count that would wrap stays at its largest: the code is only a little longer than it could
  // be.
  void Symbol(size_t table, int symbol) {
    uint32_t& count = counts[table][symbol];
    count += count != UINT32_MAX;
  }
  void Add(const SymbolCounter& other) {
    for (size_t table = 0; table < counts.size(); ++table) {
      for (size_t symbol = 0; symbol < counts[table].size(); ++symbol) {
        const uint64_t sum = uint64_t{counts[table][symbol]} + other.counts[table][symbol];
        counts[table][symbol] = static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
      }
    }
  }
  void Bits(uint32_t, int) {}

  PerTable<SymbolCounts> counts = {};
};

// Appends one entropy-coded segment.
class SymbolWriter {
 public:
  SymbolWriter(const PerTable<HuffmanCodes>& tables, Bytes& out) : tables_(tables), out_(out) {}

  void Symbol(size_t table, int symbol) {
    Bits(tables_[table].codes[symbol], tables_[table].lengths[symbol]);
  }
  // The low `count` bits of the value.
  void Bits(uint32_t value, int count) {
    pending_ = pending_ << count | (value & ((1u << count) - 1));
    for (pending_count_ += count; pending_count_ >= 8; pending_count_ -= 8) {
      const auto byte = static_cast<uint8_t>(pending_ >> (pending_count_ - 8));
      out_.push_back(byte);
      if (byte == kMarkerPrefix) out_.push_back(kStuffedZero);
    }
  }
  // Fills the last byte with ones.
  void Finish() { Bits(UINT32_MAX, -pending_count_ & 7); }

 private:
  const PerTable<HuffmanCodes>& tables_;
  Bytes& out_;
  uint32_t pending_ = 0;
  int pending_count_ = 0;
};

// A value that follows `zeros` zeros: the runs of sixteen, its symbol and its bits (T.81, F.1.2).
template <class Sink>
void CodeValue(Sink& sink, size_t table, int zeros, int value) {
  for (; zeros >= 16; zeros -= 16) sink.Symbol(table, kSixteenZeros);
  const int size = static_cast<int>(std::bit_width(static_cast<uint32_t>(std::abs(value))));
  sink.Symbol(table, zeros << 4 | size);
  sink.Bits(value < 0 ? value - 1 : value, size);
}

}  // namespace zolf::jpeg

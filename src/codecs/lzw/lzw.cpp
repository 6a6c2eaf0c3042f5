/*
 * Decodes and encodes LZW data as stream stages, with any predictor on the uncompressed side. The
 * decoder reads codes of 9 to 12 bits, adds a table entry for each code that follows another until
 * the table is full, and spells the code's string into the caller's buffer. The encoder holds the
 * longest string it has matched as a pending prefix and writes its code when the next byte breaks
 * the match. Both must widen their codes at the same points, since nothing in the data marks a
 * change of width.
 */
#include "codecs/lzw/lzw.h"

#include <algorithm>

#include "codecs/bit_writer.h"
#include "codecs/filter.h"
#include "codecs/predictor.h"

namespace zolf {
namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
constexpr int kTableSize = 4096;
constexpr int kNarrowestCode = 9;
constexpr int kWidestCode = 12;
constexpr int kNoCode = -1;

class LzwDecoder : public DecodeFilter {
 public:
  LzwDecoder(StmPtr source, bool early_change)
      : DecodeFilter(std::move(source)), early_change_(early_change) {
    for (int code = 0; code < kClearCode; ++code) {
      const auto byte = static_cast<uint8_t>(code);
      table_[code] = {.prefix = 0, .length = 1, .first = byte, .last = byte};
    }
  }

 private:
  // A string is the string of `prefix` plus the byte `last`. `first` is carried along from the
  // prefix, so that Define need not walk the chain to find it.
  struct Entry {
    uint16_t prefix;
    uint16_t length;
    uint8_t first;
    uint8_t last;
  };

  size_t Decode(MutableByteSpan out) override {
    size_t done = TakeLeftOver(out);
    while (done < out.size()) {
      const int code = NextString();
      if (code == kNoCode) break;
      const size_t length = table_[code].length;
      if (length <= out.size() - done) {
        Spell(code, &out[done]);
        done += length;
      } else {
        // The string does not fit, so it is spelled aside and the rest waits for the next call.
        // Entry 258 has at most 2 bytes and each later one at most one more, so entry 4095 has at
        // most 3839 and fits.
        Spell(code, long_string_.data());
        left_over_ = {long_string_.data(), length};
        done += TakeLeftOver(out.subspan(done));
      }
    }
    return done;
  }

  size_t TakeLeftOver(MutableByteSpan out) {
    const size_t count = std::min(left_over_.size(), out.size());
    std::copy_n(left_over_.begin(), count, out.begin());
    left_over_ = left_over_.subspan(count);
    return count;
  }

  // Walks the prefixes from the last byte back to the first; `out` must have room for the whole
  // length.
  void Spell(int code, uint8_t* out) const {
    for (size_t i = table_[code].length; i-- > 0; code = table_[code].prefix) {
      out[i] = table_[code].last;
    }
  }

  // The code of the next string, now in the table; kNoCode when the data have ended.
  int NextString() {
    int code = ReadCode();
    for (; code == kClearCode; code = ReadCode()) {
      width_ = kNarrowestCode;
      next_code_ = kFirstFreeCode;
      previous_ = kNoCode;
    }
    if (code == kEndCode) {
      EndData();
      return kNoCode;
    }
    // A code may name the entry that is about to be defined, but only when there is a previous
    // string to build it from. Running out of bits also ends here, as damage.
    if (code == kNoCode || code > next_code_ || (code == next_code_ && previous_ == kNoCode)) {
      EndWithDamage(source().failed() ? source().error() : kErrFileIO);
      return kNoCode;
    }
    if (previous_ != kNoCode && next_code_ < kTableSize) Define(code);
    return previous_ = code;
  }

  void Define(int current) {
    const Entry& before = table_[previous_];
    // The code may be the very entry being defined, whose last byte is then its own first. After
    // 65 ("A"), the code 258 defines 258 as "AA".
    const uint8_t last = current == next_code_ ? before.first : table_[current].first;
    table_[next_code_++] = {static_cast<uint16_t>(previous_),
                            static_cast<uint16_t>(before.length + 1), before.first, last};
    // With early change, codes become 10 bits wide once entry 510 is defined (511 + 1 = 512);
    // without it, once 511 is.
    if (next_code_ + early_change_ >= 1 << width_ && width_ < kWidestCode) ++width_;
  }

  int ReadCode() {
    for (; bit_count_ < width_; bit_count_ += 8) {
      const int byte = source().Get();
      if (byte == kEndOfData) return kNoCode;
      bits_ = bits_ << 8 | static_cast<uint32_t>(byte);
    }
    bit_count_ -= width_;
    return static_cast<int>(bits_ >> bit_count_ & ((1u << width_) - 1));
  }

  const int early_change_;
  uint32_t bits_ = 0;
  int bit_count_ = 0;
  int width_ = kNarrowestCode;
  int next_code_ = kFirstFreeCode;
  int previous_ = kNoCode;
  ByteSpan left_over_;
  std::array<Entry, kTableSize> table_;
  std::array<uint8_t, kTableSize> long_string_;
};

class LzwEncoder : public EncodeFilter {
 public:
  // The parameter has been moved from by the time out_ is built, hence this->sink().
  LzwEncoder(StmPtr sink, bool early_change)
      : EncodeFilter(std::move(sink)), early_change_(early_change), out_(this->sink()) {}

 private:
  static constexpr int kHashBits = 13;
  static constexpr uint32_t kHashMask = (1 << kHashBits) - 1;

  void Encode(ByteSpan bytes) override {
    // The first call writes a clear code, which also zeroes strings_; Extend must not probe it
    // before that.
    if (next_code_ == kNoCode) Clear();
    for (const uint8_t byte : bytes) prefix_ = prefix_ == kNoCode ? byte : Extend(byte);
  }

  void EncodeEnd() override {
    if (prefix_ != kNoCode) WritePrefix();
    Write(kEndCode);
    out_.PadTo(0);
  }

  // Gives the code of the string that is pending after `byte`.
  int Extend(uint8_t byte) {
    const uint32_t key = static_cast<uint32_t>(prefix_) << 8 | byte;
    // The top 13 bits of the product pick the slot, and collisions move on to the next. At most
    // 3837 of the 8192 slots fill between clears, so the search finds a match or a 0.
    uint32_t slot = key * 0x9E3779B1u >> (32 - kHashBits);
    for (; strings_[slot] != 0; slot = (slot + 1) & kHashMask) {
      if (strings_[slot] >> kWidestCode == key) return strings_[slot] & (kTableSize - 1);
    }
    WritePrefix();
    // The next code makes a decoder define one more string, which must still fit its table. That
    // holds for EarlyChange 0 too: entry 4095 is the last a table has, and readers that keep to
    // it stop with a full table on a stream that fills it and goes on.
    if (next_code_ == kTableSize - 1) {
      Write(byte);
      Clear();
      return kNoCode;
    }
    strings_[slot] = key << kWidestCode | static_cast<uint32_t>(next_code_++);
    return byte;
  }

  // Checks the width before Extend adds its entry. The decoder defines each entry one code later,
  // so at this point both have the same next_code_.
  void WritePrefix() {
    Write(prefix_);
    if (next_code_ + early_change_ >= 1 << width_ && width_ < kWidestCode) ++width_;
  }

  void Clear() {
    // The clear code goes out at the old width, which the decoder still uses to read it.
    Write(kClearCode);
    width_ = kNarrowestCode;
    next_code_ = kFirstFreeCode;
    strings_.fill(0);
  }

  void Write(int code) { out_.Put(static_cast<uint32_t>(code), width_); }

  const int early_change_;
  StreamBitWriter out_;
  int width_ = kNarrowestCode;
  int next_code_ = kNoCode;
  int prefix_ = kNoCode;
  // Each holds a prefix code, a byte, and the code of the two together; or 0.
  std::array<uint32_t, 1 << kHashBits> strings_;
};

}  // namespace

StmPtr LZWDecodeStmOpen(StmPtr source, const LzwParams& params) {
  if (!source || !IsUsable(params.prediction)) return nullptr;
  return AddPredictorDecoding(MakeStream<LzwDecoder>(std::move(source), params.early_change),
                              params.prediction);
}

StmPtr LZWEncodeStmOpen(StmPtr sink, const LzwParams& params) {
  if (!sink || !IsUsable(params.prediction)) return nullptr;
  return AddPredictorEncoding(MakeStream<LzwEncoder>(std::move(sink), params.early_change),
                              params.prediction);
}

}  // namespace zolf

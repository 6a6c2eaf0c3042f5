// ASCIIHexDecode (ISO 32000-1, 7.4.2).

#include "codecs/ascii/simple_filters.h"
#include "codecs/filter.h"

namespace zolf {
namespace {

// Turns pairs of hexadecimal digits into bytes and bytes into such pairs. The decoder keeps a
// first digit in high_ until its partner arrives, even if that takes another call of Decode, and
// stops at the end marker, the end of the source or a character it does not know. The encoder
// writes as it goes, so only the marker is left for EncodeEnd.
constexpr char kEndMarker = '>';
constexpr int kLineLength = 64;
constexpr int kNoDigit = -1;

int DigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : kNoDigit;
}

bool IsSkipped(int c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; }

class HexDecoder : public DecodeFilter {
 public:
  explicit HexDecoder(StmPtr source) : DecodeFilter(std::move(source)) {}

 private:
  size_t Decode(MutableByteSpan out) override {
    size_t done = 0;
    while (done < out.size() && !ended()) {
      const int c = source().Get();
      const int digit = DigitValue(c);
      if (digit != kNoDigit && high_ == kNoDigit) {
        high_ = digit;
      } else if (digit != kNoDigit) {
        out[done++] = TakeByte(digit);
      } else if (c == kEndMarker || c == kEndOfData) {
        // An odd last digit is the high half of a byte, so 7 before the marker gives 0x70. After a
        // read failure the half byte is dropped, since its partner may have been lost.
        if (high_ != kNoDigit && !source().failed()) out[done++] = TakeByte(0);
        c == kEndMarker ? EndData() : EndOfSource();
      } else if (!IsSkipped(c)) {
        EndWithDamage();
      }
    }
    return done;
  }

  uint8_t TakeByte(int low) {
    // Emptying high_ makes the next digit start a new byte: 4 and then 1 give 0x41.
    return static_cast<uint8_t>(std::exchange(high_, kNoDigit) << 4 | low);
  }

  int high_ = kNoDigit;
};

class HexEncoder : public EncodeFilter {
 public:
  explicit HexEncoder(StmPtr sink) : EncodeFilter(std::move(sink)) {}

 private:
  void Encode(ByteSpan bytes) override {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    for (const uint8_t byte : bytes) {
      sink().Put(kDigits[byte >> 4]);
      sink().Put(kDigits[byte & 15]);
      // Each byte takes two columns, so a line break follows every 32 bytes.
      column_ = (column_ + 2) % kLineLength;
      if (column_ == 0) sink().Put('\n');
    }
  }

  void EncodeEnd() override { sink().Put(kEndMarker); }

  int column_ = 0;
};

}  // namespace

StmPtr ASCIIHexDecodeStmOpen(StmPtr source) { return OpenFilter<HexDecoder>(std::move(source)); }

StmPtr ASCIIHexEncodeStmOpen(StmPtr sink) { return OpenFilter<HexEncoder>(std::move(sink)); }

}  // namespace zolf

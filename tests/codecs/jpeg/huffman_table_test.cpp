#include "codecs/jpeg/huffman_table.h"

#include <gtest/gtest.h>

#include "codecs/jpeg/bit_reader.h"
#include "codecs/jpeg/encoding/huffman_codes.h"

namespace zolf::jpeg {
namespace {

// The bytes of a scan that starts with `prefix`, stuffed as an encoder would.
Bytes ScanStartingWith(uint16_t prefix) {
  Bytes bytes;
  for (const uint8_t byte : {static_cast<uint8_t>(prefix >> 8), static_cast<uint8_t>(prefix)}) {
    bytes.push_back(byte);
    if (byte == kMarkerPrefix) bytes.push_back(kStuffedZero);
  }
  bytes.resize(bytes.size() + 16);
  return bytes;
}

// A coefficient decoded whole must be what its code and value bits give, for every start of the
// data.
TEST(JpegHuffmanTableTest, WholeCoefficientsAgreeWithTheirCodes) {
  for (const size_t index : {0, 1}) {
    const HuffmanTable table(FixedAcSpec(index), HuffmanTable::Kind::kAc);
    int whole_count = 0;
    for (uint32_t prefix = 0; prefix <= 0xffff; ++prefix) {
      const Bytes bytes = ScanStartingWith(static_cast<uint16_t>(prefix));
      JPEGStreamReader stream{ByteSpan(bytes)};
      BitReader bits(stream);
      bits.Refill();
      const WholeCoefficient whole = bits.PeekWhole(table);
      ASSERT_EQ(bits.PeekWholeBits(table), whole.total_bits) << prefix;
      if (whole.total_bits == 0) continue;
      ++whole_count;
      const HuffmanCode code = bits.Peek(table);
      ASSERT_EQ(whole.total_bits, code.total_bits) << prefix;
      const bool ends_band = code.run == 0 && code.value_mask == 0;
      ASSERT_EQ(whole.run, ends_band ? WholeCoefficient::kEndOfBandRun : code.run) << prefix;
      ASSERT_EQ(whole.value, bits.TakeValue(code)) << prefix;
    }
    // Most of the data of a photograph is in such short codes.
    EXPECT_GT(whole_count, 0xffff / 2) << "table " << index;
  }
}

}  // namespace
}  // namespace zolf::jpeg

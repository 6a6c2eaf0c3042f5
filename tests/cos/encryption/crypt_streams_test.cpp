#include "cos/encryption/crypt_streams.h"

#include <gtest/gtest.h>

#include "io/streams/memory_streams.h"
#include "zolf/security.h"

namespace zolf {
namespace {

const Key kKey(AsBytes(std::string_view("0123456789abcdef0123456789abcdef")));

// Through the stream, or at once as a whole.
Bytes Encrypted(uint32_t method, size_t size, bool whole = false) {
  DataCipher cipher;
  if (whole) return cipher.EncryptData(method, kKey, Bytes(size, 'x'));
  Bytes out;
  StmPtr sink = cipher.OpenEncrypter(method, kKey, OpenMemoryWriter(out));
  EXPECT_TRUE(sink->Write(Bytes(size, 'x')));
  EXPECT_EQ(sink.Close(), kNoError);
  return out;
}

// What comes out, and whether the stream failed.
std::pair<Bytes, bool> Decrypted(uint32_t method, const Bytes& data) {
  DataCipher cipher;
  StmPtr source = cipher.OpenDecrypter(method, kKey, OpenMemoryReader(data), data.size());
  Bytes out(data.size() + 16);
  out.resize(source->Read(out));
  return {out, source->failed()};
}

TEST(CryptStreams, AesWritesAnIvAndAlwaysAPaddingBlock) {
  const struct {
    uint32_t method;
    size_t size, written;
  } cases[] = {{kCryptMethodAESV2, 0, 32},    {kCryptMethodAESV1, 0, 16},
               {kCryptMethodAESV3, 100, 128}, {kCryptMethodAESV3, 4096, 4128},
               {kCryptMethodV2, 100, 100},    {kCryptMethodV2, 0, 0}};
  for (const auto& c : cases) {
    for (const bool whole : {false, true}) {
      const Bytes data = Encrypted(c.method, c.size, whole);
      EXPECT_EQ(data.size(), c.written) << c.method << " " << c.size << " " << whole;
      EXPECT_EQ(Decrypted(c.method, data), std::pair(Bytes(c.size, 'x'), false))
          << c.method << " " << c.size << " " << whole;
    }
  }
  // RC4 has no IV, so both forms give the same bytes.
  EXPECT_EQ(Encrypted(kCryptMethodV2, 5000, true), Encrypted(kCryptMethodV2, 5000));
}

TEST(CryptStreams, AStreamOfOnlyAnIvFails) {
  const Bytes data = Encrypted(kCryptMethodAESV2, 0);
  EXPECT_EQ(Decrypted(kCryptMethodAESV2, Bytes(data.begin(), data.begin() + 16)),
            std::pair(Bytes(), true));
  // Shorter data is damaged, but no data at all is empty, with any cipher.
  for (const uint32_t method : {kCryptMethodAESV1, kCryptMethodAESV2, kCryptMethodAESV3}) {
    EXPECT_EQ(Decrypted(method, Bytes(15, 'x')), std::pair(Bytes(), true)) << method;
    EXPECT_EQ(Decrypted(method, Bytes()), std::pair(Bytes(), false)) << method;
  }
  EXPECT_EQ(Decrypted(kCryptMethodV2, Bytes()), std::pair(Bytes(), false));
  // The bytes before a last block whose padding is damaged stay delivered. Changing the block
  // before it changes the padding byte 8 into 0x88, which no padding has, whatever the IV; that
  // block itself comes out changed.
  Bytes damaged = Encrypted(kCryptMethodAESV2, 40);
  damaged[damaged.size() - 17] ^= 0x80;
  const auto [out, failed] = Decrypted(kCryptMethodAESV2, damaged);
  EXPECT_TRUE(failed);
  ASSERT_EQ(out.size(), 32u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), Bytes(16, 'x'));
  EXPECT_NE(Bytes(out.begin() + 16, out.end()), Bytes(16, 'x'));
}

}  // namespace
}  // namespace zolf

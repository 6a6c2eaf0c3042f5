/*
 * Checks RC4 and AES against published vectors, then the chained AES modes on messages cut into
 * pieces and on input they must refuse. Crypt carries one whole message through an AesCipher and
 * is shared by the chaining and padding tests. A cipher object serves several messages in turn, so
 * a successful Finish has to bring it back to its first IV.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "crypto/aes_cipher.h"
#include "crypto/hex.h"
#include "crypto/rc4.h"
#include "support/library.h"

namespace zolf {
namespace {

using Data = std::vector<uint8_t>;
constexpr CipherDirection kEncrypt = CipherDirection::kEncrypt;
constexpr CipherDirection kDecrypt = CipherDirection::kDecrypt;

// Values wrap after 255, so 4096 bytes repeat the same run sixteen times.
Data Counting(size_t size, uint8_t first = 0) {
  Data bytes(size);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

// Update may give out fewer bytes than it takes, so size tracks where the next output goes. Pieces
// of 7 cut 32 bytes into 7, 7, 7, 7 and 4. Empty input skips the loop and leaves the verdict to
// Finish, whose refusal becomes nullopt.
std::optional<Data> Crypt(AesCipher& cipher, std::span<const uint8_t> in, size_t piece) {
  Data out(AesPaddedSize(in.size()));
  size_t size = 0;
  for (size_t at = 0; at < in.size(); at += piece) {
    size += cipher.Update(in.subspan(at, std::min(piece, in.size() - at)),
                          std::span(out).subspan(size));
  }
  const std::optional<size_t> last = cipher.Finish(std::span(out).subspan(size));
  if (!last) return std::nullopt;
  out.resize(size + *last);
  return out;
}

TEST(CipherTest, Rc4GivesTheKeyStreamsOfRfc6229) {
  const std::pair<size_t, std::string_view> kStreams[] = {
      {5, "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
      {16, "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"},
      {20, "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"},  // cut to 16
  };
  for (const auto& [key_size, wanted] : kStreams) {
    Rc4 cipher(Counting(key_size, 1));
    // Encrypting zeros yields the key stream itself. The split after 5 bytes shows that the second
    // call goes on where the first stopped.
    Data bytes(32);
    cipher.Crypt(std::span(bytes).first(5));
    cipher.Crypt(std::span(bytes).subspan(5));
    EXPECT_EQ(ToHex(bytes), wanted);
  }
  EXPECT_RAISES(kErrBadParameter, Rc4{Data()});
}

TEST(CipherTest, AesGivesTheBlocksOfFips197) {
  const std::pair<size_t, std::string_view> kBlocks[] = {{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                                                         {32, "8ea2b7ca516745bfeafc49904b496089"}};
  const Data plain = FromHex("00112233445566778899aabbccddeeff");
  for (const AesKey::Engine engine : {AesKey::Engine::kFastest, AesKey::Engine::kPortable}) {
    for (const auto& [key_size, wanted] : kBlocks) {
      Data block = plain;
      // Input and output are the same buffer, so each engine must also work in place.
      AesKey(Counting(key_size), kEncrypt, engine).Ecb(block, block.data());
      EXPECT_EQ(ToHex(block), wanted);
      AesKey(Counting(key_size), kDecrypt, engine).Ecb(block, block.data());
      EXPECT_EQ(block, plain);
    }
  }
  // 24 bytes would be an AES-192 key, which is refused.
  EXPECT_RAISES(kErrBadParameter, AesKey(Counting(24), kEncrypt));
}

TEST(CipherTest, AesChainsAsInSp80038a) {
  AesCipher cipher(AesKey(FromHex("2b3f4c92420bce57e3989dce43c2c7c5"), kEncrypt), AesMode::kCbc,
                   Counting(16));
  const Data plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  EXPECT_EQ(Crypt(cipher, plain, 7),
            FromHex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"));
  // Without padding, 17 bytes leave one over after the first block, and Finish refuses it.
  EXPECT_FALSE(Crypt(cipher, Counting(17), 17));
}

TEST(CipherTest, PaddedMessagesSurviveInAnyPiecesAndEitherEngine) {
  const Data key = Counting(32, 9);
  const Data iv = Counting(8, 3);
  AesCipher encrypter(AesKey(key, kEncrypt), AesMode::kCbcPadded, iv);
  for (const AesKey::Engine engine : {AesKey::Engine::kFastest, AesKey::Engine::kPortable}) {
    AesCipher decrypter(AesKey(key, kDecrypt, engine), AesMode::kCbcPadded, iv);
    // The sizes lie on and beside block ends, and 5000 passes every message in a single call. The
    // encrypter is kept while each engine gets a new decrypter, so the second engine works only if
    // the encrypter starts each message from the IV.
    for (const size_t size : {0u, 15u, 16u, 17u, 4080u, 4095u, 4096u}) {
      for (const size_t piece : {1u, 16u, 23u, 5000u}) {
        const Data secret = Crypt(encrypter, Counting(size), piece).value();
        EXPECT_EQ(secret.size(), AesPaddedSize(size));
        EXPECT_EQ(Crypt(decrypter, secret, piece), Counting(size)) << size << " by " << piece;
      }
    }
  }
}

TEST(CipherTest, WrongPaddingAndBrokenBlocksAreRefused) {
  const Data key = Counting(16);
  AesCipher unpadded(AesKey(key, kEncrypt), AesMode::kCbc);
  AesCipher decrypter(AesKey(key, kDecrypt), AesMode::kCbcPadded);
  // Encrypting without padding lets the decrypter see exactly these last bytes: a count of 0, a
  // count of 0x11 = 17 that exceeds the block, and a count of 2 whose neighbour is 1. The 28
  // digits before them fill the other 14 bytes of the block.
  for (const std::string ending : {"0000", "1111", "0102"}) {
    const Data secret = Crypt(unpadded, FromHex(std::string(28, '1') + ending), 16).value();
    EXPECT_FALSE(Crypt(decrypter, secret, 16)) << ending;
  }
  // A padded message has at least one block, so an empty one is refused, as is one of 20 bytes,
  // which is not whole blocks.
  EXPECT_FALSE(Crypt(decrypter, {}, 16));
  EXPECT_FALSE(Crypt(decrypter, Counting(20), 16));
  Data too_small(15);
  EXPECT_RAISES(kErrBadParameter, unpadded.Update(Counting(16), too_small));
}

}  // namespace
}  // namespace zolf

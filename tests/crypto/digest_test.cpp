/*
 * Runs MD5 and four SHA variants through one shared check against known digests. Each test only
 * supplies the expected hex strings, and CheckDigest hashes the messages, both in one call and in
 * pieces. On x86-64 a further test sets the two SHA-256 block functions side by side.
 */
#include <gtest/gtest.h>

#include "crypto/hex.h"
#include "crypto/md5.h"
#include "crypto/sha.h"
#include "crypto/sha_kernels.h"

namespace zolf {
namespace {

// The result is a view into the text, which must outlive it. A literal's closing zero byte is not
// part of it.
std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The messages of RFC 1321 and FIPS 180-4, and the digest of the digests of 0 to 259 letters,
// which meets every case of the padding.
struct Vectors {
  // The digests are in lower case, as ToHex writes them. The tests name these members in their
  // initialisers, which must keep the order of declaration.
  std::string_view empty, abc, two_blocks, all_lengths;
};

template <typename Digest>
void CheckDigest(const Vectors& wanted) {
  EXPECT_EQ(ToHex(Digest::Of({})), wanted.empty);
  EXPECT_EQ(ToHex(Digest::Of(BytesOf("abc"))), wanted.abc);
  // These 56 letters need a second block where blocks have 64 bytes: 56 + 1 marker byte + 8 length
  // bytes = 65. SHA-384 and SHA-512 have 128-byte blocks and a 16-byte length, so 73 bytes still
  // fit in one.
  EXPECT_EQ(ToHex(Digest::Of(BytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
            wanted.two_blocks);

  // One object hashes every length in turn, so Finish must leave it ready for a new message, or
  // the next length goes wrong.
  Digest reused;
  Digest all;
  for (size_t length = 0; length < 260; ++length) {
    const std::vector<uint8_t> letters(length, 'a');
    // Uneven pieces make the second Update start on a partly filled block. A length of 200 splits
    // into 66 and 134: with 64-byte blocks, 2 bytes wait after the first piece, and 8 are left
    // after the second.
    const size_t split = length / 3;
    // The raw digest bytes go into the outer hash, not their hex form. A wrong digest at any
    // length changes the final value, though it does not tell which length failed.
    all.Update(reused.Update(std::span(letters).first(split))
                   .Update(std::span(letters).subspan(split))
                   .Finish());
  }
  EXPECT_EQ(ToHex(all.Finish()), wanted.all_lengths);
}

TEST(DigestTest, Md5) {
  CheckDigest<Md5>({.empty = "d41d8cd98f00b204e9800998ecf8427e",
                    .abc = "900150983cd24fb0d6963f7d28e17f72",
                    .two_blocks = "8215ef0796a20bcaaae116d3876c664a",
                    .all_lengths = "f69045f1f86bd369b798b328a42519bd"});
}

TEST(DigestTest, Sha1) {
  CheckDigest<Sha1>({.empty = "da39a3ee5e6b4b0d3255bfef95601890afd80709",
                     .abc = "a9993e364706816aba3e25717850c26c9cd0d89d",
                     .two_blocks = "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
                     .all_lengths = "56113b24ecd6023c1d1c5f6603ea0f5600229b46"});
}

TEST(DigestTest, Sha256) {
  CheckDigest<Sha256>(
      {.empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       .abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       .two_blocks = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
       .all_lengths = "2f2d4000d5f75fc70a1cdd5c05c8a31ebc4de4b8444cd3726892cf8b1d5a0fc2"});
}

TEST(DigestTest, Sha384) {
  // Adjacent literals join into one string of 96 digits for 48 bytes. SHA-384 is SHA-512 with
  // another initial state and a shortened result, so these values also tell the two apart.
  CheckDigest<Sha384>(
      {.empty = "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da"
                "274edebfe76f65fbd51ad2f14898b95b",
       .abc = "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
              "8086072ba1e7cc2358baeca134c825a7",
       .two_blocks = "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6"
                     "b0455a8520bc4e6f5fe95b1fe3c8452b",
       .all_lengths = "16857954574fd9932fcccaac871870e091f57c90163f16c4b885c3af4d81da29"
                      "20da1e2de7db0e0d003f06713c507136"});
}

TEST(DigestTest, Sha512) {
  CheckDigest<Sha512>(
      {.empty = "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
       .abc = "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
       .two_blocks = "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c335"
                     "96fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445",
       .all_lengths = "f1ca8427c888b94d32191414922ccc597c73e8f20f7ef91b870d3964ad46ce21"
                      "981d45b8620e4df39e852124b7fceef6b054345759e41f15b262d76c40330bdc"});
}

#if defined(__x86_64__)
// The vectors above reach only the kernel that this processor uses; the two must agree on any
// state and block.
TEST(DigestTest, Sha256KernelsAgree) {
  // Running these instructions on a processor that lacks them would end the whole test program, so
  // the check comes first.
  if (!crypto::HasShaInstructions()) GTEST_SKIP() << "no SHA instructions";
  std::array<uint32_t, 8> portable = Sha256Algorithm::kInitialState;
  std::array<uint32_t, 8> instructions = portable;
  std::array<uint8_t, 64> block = {};
  // Both functions update their state in place, and it carries over from round to round, so they
  // meet 200 different states as well. After one mismatch all later rounds would be suspect, hence
  // the ASSERT.
  for (int round = 0; round < 200; ++round) {
    // The cast keeps the low 8 bits: in round 1, byte 18 is 131 + 126 = 257, stored as 1.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(round * 131 + i * 7);
    crypto::CompressSha256Portable(portable, block.data());
    crypto::CompressSha256ShaNi(instructions, block.data());
    ASSERT_EQ(portable, instructions) << round;
  }
}
#endif

}  // namespace
}  // namespace zolf

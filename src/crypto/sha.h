// The digests of FIPS 180-4: Sha256::Of(bytes), or Update... and Finish on a Sha256, and so on.
#pragma once

#include "crypto/block_digest.h"

namespace zolf {

// SeededGenerator calls this Compress directly, without padding, and takes its limits for an extra
// seed from the block size and digest size here.
struct Sha1Algorithm {
  using State = std::array<uint32_t, 5>;
  static constexpr State kInitialState = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476,
                                          0xc3d2e1f0};
  static constexpr size_t kBlockSize = 64;
  static constexpr size_t kDigestSize = 20;
  static constexpr std::endian kByteOrder = std::endian::big;
  static void Compress(State& state, const uint8_t* block);
};

struct Sha256Algorithm {
  using State = std::array<uint32_t, 8>;
  static constexpr State kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  static constexpr size_t kBlockSize = 64;
  static constexpr size_t kDigestSize = 32;
  static constexpr std::endian kByteOrder = std::endian::big;
  static void Compress(State& state, const uint8_t* block);
};

// With 64-bit words, BlockDigest reads eight digest bytes from each state word. Its padding leaves
// 16 bytes for the length; the 64-bit count fills the last eight and the ones before stay zero.
struct Sha512Algorithm {
  using State = std::array<uint64_t, 8>;
  static constexpr State kInitialState = {
      0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
      0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
  static constexpr size_t kBlockSize = 128;
  static constexpr size_t kDigestSize = 64;
  static constexpr std::endian kByteOrder = std::endian::big;
  static void Compress(State& state, const uint8_t* block);
};

// Inherits the state type, block size, byte order and Compress, so it runs exactly the rounds of
// SHA-512. The two constants here hide the inherited ones when BlockDigest looks them up through
// Algorithm.
struct Sha384Algorithm : Sha512Algorithm {
  static constexpr State kInitialState = {
      0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
      0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
  // Finish stops after 48 bytes, which are the first six state words; the last two are never given
  // out.
  static constexpr size_t kDigestSize = 48;
};

using Sha1 = BlockDigest<Sha1Algorithm>;
using Sha256 = BlockDigest<Sha256Algorithm>;
using Sha384 = BlockDigest<Sha384Algorithm>;
using Sha512 = BlockDigest<Sha512Algorithm>;

}  // namespace zolf

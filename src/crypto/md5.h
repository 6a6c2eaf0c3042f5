// The MD5 digest (RFC 1321): Md5::Of(bytes), or Update... and Finish on an Md5.
#pragma once

#include "crypto/block_digest.h"

namespace zolf {

struct Md5Algorithm {
  using State = std::array<uint32_t, 4>;
  static constexpr State kInitialState = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  static constexpr size_t kBlockSize = 64;
  static constexpr size_t kDigestSize = 16;
  static constexpr std::endian kByteOrder = std::endian::little;
  static void Compress(State& state, const uint8_t* block);
};

using Md5 = BlockDigest<Md5Algorithm>;

}  // namespace zolf

/*
 * Mixes one 64-byte block into the four-word MD5 state. BlockDigest calls Compress for each full
 * block and does the buffering and padding, so nothing is kept here between calls. The 64 steps
 * form four rounds of 16, and the round number picks the mixing function, the rotations and the
 * order in which the words are read.
 */
#include "crypto/md5.h"

#include "crypto/words.h"

namespace zolf {
namespace {

// floor(2^32 * |sin(i + 1)|)
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kRotations[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Step i of a round reads word (first + i * stride) mod 16 of the block.
constexpr size_t kFirstWord[4] = {0, 1, 5, 0};
constexpr size_t kWordStride[4] = {1, 5, 3, 7};

uint32_t Mix(size_t round, uint32_t b, uint32_t c, uint32_t d) {
  if (round == 0) return d ^ (b & (c ^ d));
  // The two terms never share a set bit, so the sum equals an OR.
  if (round == 1) return (b & d) + (c & ~d);
  if (round == 2) return b ^ c ^ d;
  return c ^ (b | ~d);
}

}  // namespace

void Md5Algorithm::Compress(State& state, const uint8_t* block) {
  auto [a, b, c, d] = state;
#pragma GCC unroll 64
  for (size_t step = 0; step < 64; ++step) {
    const size_t round = step / 16;
    // Using step rather than its place in the round changes nothing, since 16 strides are 0 modulo
    // 16. Step 17 reads word (1 + 85) % 16 = 6.
    const size_t word = (kFirstWord[round] + step * kWordStride[round]) % 16;
    const uint32_t sum =
        a + kSines[step] + crypto::LoadLittleEndian(block + 4 * word) + Mix(round, b, c, d);
    a = d;
    d = c;
    c = b;
    b += std::rotl(sum, kRotations[round][step % 4]);
  }
  state = {state[0] + a, state[1] + b, state[2] + c, state[3] + d};
}

}  // namespace zolf

/*
 * Holds the compression functions that BlockDigest calls for the SHA digests. Each one expands a
 * big-endian block into a schedule of words, runs the rounds on a copy of the state and adds the
 * result back to the state. SHA-256 and SHA-512 share one template, steered by a shape and the
 * word type, while SHA-1 has its own loop. On x86-64, SHA-256 goes to the processor's instructions
 * if they are present.
 */
#include "crypto/sha.h"

#include "crypto/sha_kernels.h"
#include "crypto/words.h"

namespace zolf {
namespace {

constexpr uint32_t kSha1Constants[4] = {0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xca62c1d6};

// What sets SHA-256 and SHA-512 apart (FIPS 180-4, 4.1.2 and 4.1.3).
struct Sha2Shape {
  size_t rounds;
  std::array<int, 3> sum0, sum1;      // three rotations
  std::array<int, 3> sigma0, sigma1;  // two rotations and a shift
};
constexpr Sha2Shape kSha256 = {64, {2, 13, 22}, {6, 11, 25}, {7, 18, 3}, {17, 19, 10}};
constexpr Sha2Shape kSha512 = {80, {28, 34, 39}, {14, 18, 41}, {1, 8, 7}, {19, 61, 6}};

template <typename Word>
Word Choose(Word x, Word y, Word z) {
  // Takes the bit of y where x has a 1 and that of z where it has a 0, without needing the
  // complement of x.
  return z ^ (x & (y ^ z));
}

template <typename Word>
Word Majority(Word x, Word y, Word z) {
  return (x & y) | (z & (x | y));
}

template <typename Word>
Word Sum(Word x, std::array<int, 3> by) {
  return std::rotr(x, by[0]) ^ std::rotr(x, by[1]) ^ std::rotr(x, by[2]);
}

template <typename Word>
Word Sigma(Word x, std::array<int, 3> by) {
  return std::rotr(x, by[0]) ^ std::rotr(x, by[1]) ^ (x >> by[2]);
}

template <const Sha2Shape& kShape, typename Word>
void CompressSha2(std::array<Word, 8>& state, const uint8_t* block) {
  Word w[kShape.rounds];
  for (size_t t = 0; t < 16; ++t) w[t] = crypto::LoadBigEndian<Word>(block + t * sizeof(Word));
  // Each word reaches back at most 16 places, so the block's own 16 words are enough to start
  // from.
  for (size_t t = 16; t < kShape.rounds; ++t) {
    w[t] = Sigma(w[t - 2], kShape.sigma1) + w[t - 7] + Sigma(w[t - 15], kShape.sigma0) + w[t - 16];
  }
  std::array<Word, 8> working = state;
#pragma GCC unroll 8
  for (size_t t = 0; t < kShape.rounds; ++t) {
    const auto [a, b, c, d, e, f, g, h] = working;
    // The table holds 64-bit constants. A 32-bit word shifts them by 32 and keeps the upper half,
    // which is SHA-256's constant; a 64-bit word shifts by 0.
    const auto constant =
        static_cast<Word>(crypto::kSha2RoundConstants[t] >> (64 - 8 * sizeof(Word)));
    const Word t1 = h + Sum(e, kShape.sum1) + Choose(e, f, g) + constant + w[t];
    const Word t2 = Sum(a, kShape.sum0) + Majority(a, b, c);
    // The eight names above are copies, so assigning the whole array cannot disturb a value that
    // is still to be read.
    working = {t1 + t2, a, b, c, d + t1, e, f, g};
  }
  for (size_t i = 0; i < state.size(); ++i) state[i] += working[i];
}

}  // namespace

void Sha1Algorithm::Compress(State& state, const uint8_t* block) {
  uint32_t w[80];
  for (size_t t = 0; t < 16; ++t) w[t] = crypto::LoadBigEndian<uint32_t>(block + 4 * t);
  for (size_t t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  State working = state;
  for (size_t t = 0; t < 80; ++t) {
    const auto [a, b, c, d, e] = working;
    // Steps 0 to 19 are stage 0, 20 to 39 stage 1 and so on. Stages 1 and 3 share the plain XOR
    // and differ in their constant.
    const size_t stage = t / 20;
    const uint32_t mixed = stage == 0   ? Choose(b, c, d)
                           : stage == 2 ? Majority(b, c, d)
                                        : b ^ c ^ d;
    working = {std::rotl(a, 5) + mixed + e + kSha1Constants[stage] + w[t], a, std::rotl(b, 30), c,
               d};
  }
  // Adding the old state makes the block's effect hard to undo; the rounds alone could be run
  // backwards.
  for (size_t i = 0; i < state.size(); ++i) state[i] += working[i];
}

void crypto::CompressSha256Portable(std::array<uint32_t, 8>& state, const uint8_t* block) {
  CompressSha2<kSha256>(state, block);
}

void Sha256Algorithm::Compress(State& state, const uint8_t* block) {
#if defined(__x86_64__)
  // Chosen at the first digest, so that loading the library runs none of this.
  static const auto compress =
      crypto::HasShaInstructions() ? crypto::CompressSha256ShaNi : crypto::CompressSha256Portable;
  compress(state, block);
#else
  crypto::CompressSha256Portable(state, block);
#endif
}

void Sha512Algorithm::Compress(State& state, const uint8_t* block) {
  CompressSha2<kSha512>(state, block);
}

}  // namespace zolf

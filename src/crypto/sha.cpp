#include "crypto/sha.h"

#include "crypto/sha_kernels.h"
#include "crypto/words.h"

namespace zolf {
namespace {

// The fractional parts of the cube roots of the first 80 primes. SHA-256 uses the upper halves of
// the first 64.
constexpr uint64_t kRoundConstants[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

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
  for (size_t t = 16; t < kShape.rounds; ++t) {
    w[t] = Sigma(w[t - 2], kShape.sigma1) + w[t - 7] + Sigma(w[t - 15], kShape.sigma0) + w[t - 16];
  }
  std::array<Word, 8> working = state;
#pragma GCC unroll 8
  for (size_t t = 0; t < kShape.rounds; ++t) {
    const auto [a, b, c, d, e, f, g, h] = working;
    const auto constant = static_cast<Word>(kRoundConstants[t] >> (64 - 8 * sizeof(Word)));
    const Word t1 = h + Sum(e, kShape.sum1) + Choose(e, f, g) + constant + w[t];
    const Word t2 = Sum(a, kShape.sum0) + Majority(a, b, c);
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
    const size_t stage = t / 20;
    const uint32_t mixed = stage == 0   ? Choose(b, c, d)
                           : stage == 2 ? Majority(b, c, d)
                                        : b ^ c ^ d;
    working = {std::rotl(a, 5) + mixed + e + kSha1Constants[stage] + w[t], a, std::rotl(b, 30), c,
               d};
  }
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

// AES with the instructions that x86 processors have for it.
#include "crypto/aes_kernels.h"

#if defined(__x86_64__)

#include <cpuid.h>
#include <wmmintrin.h>

namespace zolf::crypto {
namespace {

constexpr uint32_t kAesBit = 1u << 25;  // of ECX in leaf 1

__m128i Load(const uint8_t* block) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
}

void Store(__m128i value, uint8_t* block) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), value);
}

// Decrypts kCount blocks side by side, which hides the instructions' latency, and gives the last
// ciphertext block.
template <size_t kCount>
[[gnu::target("aes")]] __m128i DecryptBlocks(const AesRoundKeys& schedule, __m128i previous,
                                             const uint8_t* in, uint8_t* out) {
  __m128i state[kCount];
#pragma GCC unroll 8
  for (size_t i = 0; i < kCount; ++i)
    state[i] = Load(in + i * kAesBlockSize) ^ Load(schedule.keys[0].data());
  for (size_t round = 1; round < schedule.rounds; ++round) {
    const __m128i key = Load(schedule.keys[round].data());
#pragma GCC unroll 8
    for (size_t i = 0; i < kCount; ++i) state[i] = _mm_aesdec_si128(state[i], key);
  }
  const __m128i last_key = Load(schedule.keys[schedule.rounds].data());
#pragma GCC unroll 8
  for (size_t i = 0; i < kCount; ++i) {
    const __m128i ciphertext = Load(in + i * kAesBlockSize);
    Store(_mm_aesdeclast_si128(state[i], last_key) ^ previous, out + i * kAesBlockSize);
    previous = ciphertext;
  }
  return previous;
}

// Each block waits for the one before, so the round keys stay in registers and the rounds are
// unrolled, for each key size.
template <size_t kRounds>
[[gnu::target("aes")]] void EncryptCbcRounds(const AesRoundKeys& schedule, AesBlock& chain,
                                             std::span<const uint8_t> in, uint8_t* out) {
  __m128i keys[kRounds + 1];
  for (size_t round = 0; round <= kRounds; ++round) keys[round] = Load(schedule.keys[round].data());
  __m128i state = Load(chain.data());
  for (size_t at = 0; at < in.size(); at += kAesBlockSize) {
    state ^= Load(&in[at]) ^ keys[0];
#pragma GCC unroll 14
    for (size_t round = 1; round < kRounds; ++round) state = _mm_aesenc_si128(state, keys[round]);
    state = _mm_aesenclast_si128(state, keys[kRounds]);
    Store(state, out + at);
  }
  Store(state, chain.data());
}

}  // namespace

// Asked when a key is made, rather than by the compiler's processor probe, which runs while the
// library is being loaded.
bool HasAesInstructions() {
  static const bool has = [] {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & kAesBit) != 0;
  }();
  return has;
}

[[gnu::target("aes")]] void EncryptCbcAesNi(const AesRoundKeys& schedule, AesBlock& chain,
                                            std::span<const uint8_t> in, uint8_t* out) {
  switch (schedule.rounds) {
    case 10:
      return EncryptCbcRounds<10>(schedule, chain, in, out);
    default:  // 256-bit keys; no other size is taken
      return EncryptCbcRounds<14>(schedule, chain, in, out);
  }
}

void DecryptCbcAesNi(const AesRoundKeys& schedule, AesBlock& chain, std::span<const uint8_t> in,
                     uint8_t* out) {
  constexpr size_t kBatch = 8;
  __m128i previous = Load(chain.data());
  size_t at = 0;
  for (; in.size() - at >= kBatch * kAesBlockSize; at += kBatch * kAesBlockSize) {
    previous = DecryptBlocks<kBatch>(schedule, previous, &in[at], out + at);
  }
  for (; at < in.size(); at += kAesBlockSize) {
    previous = DecryptBlocks<1>(schedule, previous, &in[at], out + at);
  }
  Store(previous, chain.data());
}

}  // namespace zolf::crypto

#endif

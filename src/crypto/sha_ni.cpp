// SHA-256 with the instructions that x86 processors have for it.
#include "crypto/sha_kernels.h"

#if defined(__x86_64__)

#include <cpuid.h>
#include <immintrin.h>

namespace zolf::crypto {
namespace {

// SHA-256's round constants are the upper halves of the first 64 that SHA-512 uses.
constexpr std::array<uint32_t, 64> UpperHalves() {
  std::array<uint32_t, 64> halves{};
  for (size_t i = 0; i < halves.size(); ++i) {
    halves[i] = static_cast<uint32_t>(kSha2RoundConstants[i] >> 32);
  }
  return halves;
}
alignas(16) constexpr std::array<uint32_t, 64> kRoundConstants = UpperHalves();

constexpr uint32_t kSsse3Bit = 1u << 9;   // of ECX in leaf 1
constexpr uint32_t kSse41Bit = 1u << 19;  // of ECX in leaf 1
constexpr uint32_t kShaBit = 1u << 29;    // of EBX in leaf 7

}  // namespace

// The kernel also shuffles with SSSE3 and blends with SSE 4.1, which a virtual machine may hide
// while it shows the SHA instructions.
bool HasShaInstructions() {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  if ((ecx & kSsse3Bit) == 0 || (ecx & kSse41Bit) == 0) return false;
  return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & kShaBit) != 0;
}

// The instructions keep the state as the pairs ABEF and CDGH, and do two rounds at a time; the
// message schedule goes four words at a time.
[[gnu::target("sha,ssse3,sse4.1")]] void CompressSha256ShaNi(std::array<uint32_t, 8>& state,
                                                             const uint8_t* block) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data()));
  const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xb1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1b);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);
  const __m128i abef_before = abef;
  const __m128i cdgh_before = cdgh;

  __m128i words[4];  // the last sixteen words of the schedule
#pragma GCC unroll 16
  for (int group = 0; group < 16; ++group) {
    __m128i& next = words[group % 4];
    if (group < 4) {
      next = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * group)),
                              byte_swap);
    } else {
      const __m128i& last = words[(group + 3) % 4];
      const __m128i& before_last = words[(group + 2) % 4];
      next = _mm_sha256msg1_epu32(next, words[(group + 1) % 4]);
      next = _mm_add_epi32(next, _mm_alignr_epi8(last, before_last, 4));
      next = _mm_sha256msg2_epu32(next, last);
    }
    __m128i mixed = _mm_add_epi32(
        next, _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants.data() + 4 * group)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, mixed);
    mixed = _mm_shuffle_epi32(mixed, 0x0e);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, mixed);
  }
  abef = _mm_add_epi32(abef, abef_before);
  cdgh = _mm_add_epi32(cdgh, cdgh_before);

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_blend_epi16(feba, dchg, 0xf0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace zolf::crypto

#endif

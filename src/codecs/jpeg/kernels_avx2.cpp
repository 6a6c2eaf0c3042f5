// The kernels of kernels_portable.cpp, eight or sixteen values at a time.

// The butterfly passes vectors by value, but only within functions that it is inlined into.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "codecs/jpeg/butterfly.h"
#include "codecs/jpeg/kernels.h"

#if defined(__x86_64__)

#include <cpuid.h>
#include <immintrin.h>

// Provides the kernels in 256-bit vectors and chooses, at run time, between them and the portable
// set. The attribute enables AVX2 function by function, so the processor check and the choice
// themselves run on any x86-64 machine. Samples from InverseDct can be widened by Replicate or
// Smooth, turned into bytes by ToLevels or YccToRgb, and packed into pixels by Interleave. The
// line kernels between the transform and Interleave work in whole groups of 16 and so may read and
// write beyond `count`. Elsewhere than x86-64 the portable set is the only choice.
#define ZOLF_AVX2 [[gnu::target("avx2")]]

namespace zolf::jpeg {
namespace {

using Lanes = uint32_t __attribute__((vector_size(32)));
using SignedLanes = int32_t __attribute__((vector_size(32)));
using Samples = int16_t __attribute__((vector_size(32)));
using LaneArithmetic = ShiftArithmetic<Lanes, SignedLanes>;

// The loads and stores here accept any alignment, which callers rely on: Smooth, for one, loads
// from one sample before and one after its group.
ZOLF_AVX2 __m128i Load128(const void* from) {
  return _mm_loadu_si128(static_cast<const __m128i*>(from));
}
ZOLF_AVX2 __m256i Load256(const void* from) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(from));
}
ZOLF_AVX2 void Store(__m128i value, void* to) {
  _mm_storeu_si128(static_cast<__m128i*>(to), value);
}
ZOLF_AVX2 void Store(__m256i value, void* to) {
  _mm256_storeu_si256(static_cast<__m256i*>(to), value);
}

ZOLF_AVX2 Samples LoadSamples(const int16_t* from) { return Samples(Load256(from)); }
ZOLF_AVX2 Samples Min(Samples a, Samples b) {
  return Samples(_mm256_min_epi16(__m256i(a), __m256i(b)));
}
ZOLF_AVX2 Samples Max(Samples a, Samples b) {
  return Samples(_mm256_max_epi16(__m256i(a), __m256i(b)));
}

// Keeps the high half of each 32-bit product, which is a * fraction / 65536 rounded down. A signed
// 16-bit fraction stays below one half, so larger factors must be split by the caller.
ZOLF_AVX2 Samples MultiplyByFraction(Samples a, int16_t fraction) {
  return Samples(_mm256_mulhi_epi16(__m256i(a), _mm256_set1_epi16(fraction)));
}

// The pack saturates, so -5 is stored as 0 and 300 as 255. Packing the two 128-bit halves as
// separate operands keeps the 16 values in order.
ZOLF_AVX2 void StoreLevels(Samples levels, uint8_t* to) {
  const auto both = __m256i(levels);
  Store(_mm_packus_epi16(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1)), to);
}

// Writes even[0], odd[0], even[1], odd[1] ...
ZOLF_AVX2 void StoreAlternating(Samples even, Samples odd, int16_t* to) {
  // Unpacking works within each 128-bit half: `low` gets outputs 0 to 7 and 16 to 23, `high` the
  // rest. The permutes join the first halves, then the second halves, to restore the order.
  const __m256i low = _mm256_unpacklo_epi16(__m256i(even), __m256i(odd));
  const __m256i high = _mm256_unpackhi_epi16(__m256i(even), __m256i(odd));
  Store(_mm256_permute2x128_si256(low, high, 0x20), to);
  Store(_mm256_permute2x128_si256(low, high, 0x31), to + kGroupSize);
}

// Transposes 8x8 values in place in three rounds: single values, pairs of values, then 128-bit
// halves.
[[gnu::always_inline]] ZOLF_AVX2 inline void Transpose(Lanes* rows) {
  __m256i pairs[8];
  __m256i quads[8];
#pragma GCC unroll 4
  for (size_t i = 0; i < 8; i += 2) {
    pairs[i] = _mm256_unpacklo_epi32(__m256i(rows[i]), __m256i(rows[i + 1]));
    pairs[i + 1] = _mm256_unpackhi_epi32(__m256i(rows[i]), __m256i(rows[i + 1]));
  }
#pragma GCC unroll 4
  for (size_t i = 0; i < 8; i += 2) {
    // Gives 0, 1, 4, 5 for i = 0, 2, 4, 6, so that pairs 0 and 2, 1 and 3, 4 and 6, 5 and 7 meet.
    // Each result then holds two columns of four rows, such as columns 0 and 4.
    const size_t from = i / 4 * 4 + i / 2 % 2;
    quads[i] = _mm256_unpacklo_epi64(pairs[from], pairs[from + 2]);
    quads[i + 1] = _mm256_unpackhi_epi64(pairs[from], pairs[from + 2]);
  }
#pragma GCC unroll 4
  for (size_t i = 0; i < 4; ++i) {
    rows[i] = Lanes(_mm256_permute2x128_si256(quads[i], quads[i + 4], 0x20));
    rows[i + 4] = Lanes(_mm256_permute2x128_si256(quads[i], quads[i + 4], 0x31));
  }
}

ZOLF_AVX2 bool IsFlat(const Block& block) {
  // The first two loads overlap, to leave out the DC coefficient.
  const __m256i ac =
      Load256(&block[1]) | Load256(&block[16]) | Load256(&block[32]) | Load256(&block[48]);
  // Anding the value with itself makes this true exactly when all 63 AC coefficients are zero.
  return _mm256_testz_si256(ac, ac);
}

ZOLF_AVX2 void InverseDct(const Block& block, const QuantTableRecord& quant, int16_t* out,
                          size_t pitch) {
  if (IsFlat(block)) {
    int16_t sample;
    InverseDct1x1(block, quant, &sample, 1);
    for (size_t y = 0; y < kBlockSide; ++y) Store(_mm_set1_epi16(sample), out + y * pitch);
    return;
  }
  Lanes rows[kBlockSide];
#pragma GCC unroll 8
  for (size_t y = 0; y < kBlockSide; ++y) {
    rows[y] = Lanes(_mm256_cvtepi16_epi32(Load128(&block[y * kBlockSide]))) *
              Lanes(Load256(&quant.scaled[y * kBlockSide]));
  }
  // Each vector is a row, so one call transforms all eight columns. The transpose lets the same
  // code do the rows, and a second one puts the samples back in row order.
  Butterfly<LaneArithmetic>(rows);
  Transpose(rows);
  rows[0] += 32767;  // reaches every output, as its rounding
  Butterfly<LaneArithmetic>(rows);
  Transpose(rows);
#pragma GCC unroll 4
  for (size_t y = 0; y < kBlockSide; y += 2) {
    // The signed shift leaves numbers that fit in 16 bits, so the pack's saturation changes
    // nothing. It works within 128-bit halves and mixes the two rows by quarters; the permute
    // takes quarters 0, 2, 1, 3 to separate them again.
    const __m256i packed = _mm256_packs_epi32(__m256i(SignedLanes(rows[y]) >> 16),
                                              __m256i(SignedLanes(rows[y + 1]) >> 16));
    const auto ordered = Samples(_mm256_permute4x64_epi64(packed, 0xd8));
    const auto limited =
        __m256i(Min(Max(ordered, Samples{} + kLowestSample), Samples{} + kHighestSample));
    Store(_mm256_castsi256_si128(limited), out + y * pitch);
    Store(_mm256_extracti128_si256(limited, 1), out + (y + 1) * pitch);
  }
}

ZOLF_AVX2 void Replicate(const int16_t* in, size_t count, int16_t* out) {
  // The last group is done whole: a count of 20 reads 32 samples and writes 64.
  for (size_t x = 0; x < count; x += kGroupSize)
    StoreAlternating(LoadSamples(in + x), LoadSamples(in + x), out + 2 * x);
}

ZOLF_AVX2 void Smooth(const int16_t* in, size_t count, int16_t* out) {
  for (size_t x = 0; x < count; x += kGroupSize) {
    const Samples centre = LoadSamples(in + x);
    const Samples before = centre - LoadSamples(in + x - 1);
    const Samples after = LoadSamples(in + x + 1) - centre;
    const Samples low = Min(before, after);
    const Samples high = Max(before, after);
    // The slope is the larger difference, held to twice the smaller, and zero where the two have
    // different signs, so a peak is not sharpened. Differences of 4 and 12 give a slope of 8 and a
    // step of 2; -4 and 12 give 0.
    const Samples slope = Max(Min(high, 2 * low), Samples{}) + Min(Max(low, 2 * high), Samples{});
    const Samples step = (slope + 2) >> 2;
    StoreAlternating(centre - step, centre + step, out + 2 * x);
  }
}

// Adding 3 rather than 4 rounds an exact half down: 4 gives level 128 and 5 gives 129. A sample of
// 77 gives 138.
ZOLF_AVX2 void ToLevels(const int16_t* in, size_t count, uint8_t* out) {
  for (size_t x = 0; x < count; x += kGroupSize)
    StoreLevels(((LoadSamples(in + x) + 3) >> 3) + 128, out + x);
}

ZOLF_AVX2 Samples LoadChroma(const int16_t* from) {
  const __m256i samples = Load256(from);
  // The comparison yields all ones or all zeros, so it works as a mask: 4 becomes 0, while 5
  // becomes 40. The factor of 8 brings the fraction to six bits.
  return (Samples(samples) & (Samples(_mm256_abs_epi16(samples)) > kNeutralChroma)) * 8;
}

ZOLF_AVX2 void StoreColor(Samples value, uint8_t* to) {
  // Rounds off six fractional bits, but anything below a whole level becomes 0: 63 gives 0, though
  // rounding alone would give 1, and 96 gives 2.
  StoreLevels(((value + 32) >> 6) & (value > 63), to);
}

ZOLF_AVX2 void YccToRgb(const SampleLines& in, size_t begin, size_t end, const LevelLines& out) {
  const SampleLines ycc = in;  // copies, which the stores cannot alias
  const LevelLines rgb = out;
  for (size_t x = begin; x < end; x += kGroupSize) {
    const Samples y = (LoadSamples(ycc[0] + x) - kLowestSample) * 8;
    const Samples cb = LoadChroma(ycc[1] + x);
    const Samples cr = LoadChroma(ycc[2] + x);
    // Red needs 1.402 of cr, taken as cr itself plus a fraction of 0.402. Green and blue likewise
    // subtract fractions from whole multiples, since 0.714 and 1.772 do not fit
    // MultiplyByFraction.
    StoreColor(y + cr + MultiplyByFraction(cr, kCrToRed - 65536), rgb[0] + x);
    StoreColor(
        y - MultiplyByFraction(cb, kCbToGreen) - cr + MultiplyByFraction(cr, 65536 - kCrToGreen),
        rgb[1] + x);
    StoreColor(y + (2 * cb - MultiplyByFraction(cb, 2 * 65536 - kCbToBlue)), rgb[2] + x);
  }
}

// For each 16 bytes of a group's pixels and each channel, the shuffle that puts that channel's
// bytes in their places and zeros elsewhere.
template <size_t kChannels>
constexpr auto kShuffles = [] {
  // A shuffle index with its top bit set writes a zero.
  constexpr uint8_t kZero = 0x80;
  std::array<std::array<std::array<uint8_t, kGroupSize>, kChannels>, kChannels> shuffles = {};
  for (size_t at = 0; at < kChannels * kGroupSize; ++at) {
    for (size_t k = 0; k < kChannels; ++k) {
      // With three channels, output byte 20 is byte 4 of piece 1 and takes channel 2 of pixel 6.
      shuffles[at / kGroupSize][k][at % kGroupSize] =
          at % kChannels == k ? static_cast<uint8_t>(at / kChannels) : kZero;
    }
  }
  return shuffles;
}();

template <size_t kChannels>
ZOLF_AVX2 void InterleaveChannels(LevelLines in, size_t count, uint8_t* out) {
  for (; count >= kGroupSize; count -= kGroupSize) {
    __m128i lines[kChannels];
#pragma GCC unroll 4
    for (size_t k = 0; k < kChannels; ++k) {
      lines[k] = Load128(in[k]);
      in[k] += kGroupSize;
    }
#pragma GCC unroll 4
    for (size_t piece = 0; piece < kChannels; ++piece, out += kGroupSize) {
      __m128i bytes = _mm_setzero_si128();
#pragma GCC unroll 4
      // Each shuffle leaves zeros where the other channels belong, so OR merges them without loss.
      for (size_t k = 0; k < kChannels; ++k)
        bytes |= _mm_shuffle_epi8(lines[k], Load128(kShuffles<kChannels>[piece][k].data()));
      Store(bytes, out);
    }
  }
  // Fewer than 16 pixels remain, such as 3 of 35. A whole group would write past the `count`
  // pixels allowed; `in` and `out` have already moved on to the first of them.
  kPortableKernels.interleave(LevelLines(in), kChannels, count, out);
}

// Any channel number but 3 is treated as 4.
void Interleave(const LevelLines& in, size_t channels, size_t count, uint8_t* out) {
  (channels == 3 ? InterleaveChannels<3> : InterleaveChannels<4>)(in, count, out);
}

// The order must follow the fields of Kernels. Replicate and Smooth have the same signature, so
// the compiler would not notice them exchanged.
constexpr Kernels kAvx2Kernels = {InverseDct, Replicate, Smooth, ToLevels, YccToRgb, Interleave};

constexpr uint32_t kOsSavesStateBit = 1u << 27;  // OSXSAVE, of ECX in leaf 1
constexpr uint32_t kAvx2Bit = 1u << 5;           // of EBX in leaf 7
constexpr uint32_t kVectorStates = 0x6;          // the SSE and AVX registers, in XCR0

// The processor must have the instructions and the system must save their registers.
bool HasAvx2() {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  // This has to come before xgetbv, which is an invalid instruction while the system has not
  // enabled OSXSAVE.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & kOsSavesStateBit) == 0) return false;
  uint32_t low = 0, high = 0;
  asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  // Both bits are required: with only the SSE state saved, the upper halves of the vectors could
  // be lost at a task switch.
  if ((low & kVectorStates) != kVectorStates) return false;
  // The call gives 0 when the processor has no leaf 7, and then `ebx` is not consulted.
  return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & kAvx2Bit) != 0;
}

}  // namespace

// Asked on first use, rather than by the compiler's processor probe, which runs while the library
// is being loaded.
const Kernels& FastestKernels() {
  // Initialised once, even when several threads arrive together. It refers to one of the two
  // constant tables, so the result stays valid for the whole run.
  static const Kernels& fastest = HasAvx2() ? kAvx2Kernels : kPortableKernels;
  return fastest;
}

}  // namespace zolf::jpeg

#else

const zolf::jpeg::Kernels& zolf::jpeg::FastestKernels() { return kPortableKernels; }

#endif

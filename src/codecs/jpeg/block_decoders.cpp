#include "codecs/jpeg/block_decoders.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zolf::jpeg {
namespace {

// The run of the symbol that stands for sixteen zeros; shorter runs without a value end the band.
constexpr uint8_t kZeroRun = 15;

// One bit for each zig-zag position of a block.
using Positions = uint64_t;

// For each row of a block, the positions of every subset of its eight columns.
constexpr auto kRowPositions = [] {
  std::array<std::array<Positions, 256>, kBlockSide> table = {};
  for (size_t k = 0; k < kNaturalOrder.size(); ++k) {
    const size_t row = kNaturalOrder[k] / kBlockSide;
    const size_t column = kNaturalOrder[k] % kBlockSide;
    for (size_t subset = 0; subset < 256; ++subset)
      table[row][subset] |= Positions{subset >> column & 1} << k;
  }
  return table;
}();

uint8_t NonZeroColumns(const int16_t* row) {
#if defined(__SSE2__)
  const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
  const __m128i zero = _mm_cmpeq_epi16(values, _mm_setzero_si128());
  return static_cast<uint8_t>(~_mm_movemask_epi8(_mm_packs_epi16(zero, zero)));
#else
  unsigned columns = 0;
  for (size_t i = 0; i < kBlockSide; ++i) columns |= unsigned{row[i] != 0} << i;
  return static_cast<uint8_t>(columns);
#endif
}

Positions NonZeroPositions(const Block& block) {
  Positions positions = 0;
#pragma GCC unroll 8
  for (size_t row = 0; row < kBlockSide; ++row)
    positions |= kRowPositions[row][NonZeroColumns(&block[row * kBlockSide])];
  return positions;
}

int16_t& FirstOf(Positions positions, Block& block) {
  return block[kNaturalOrder[static_cast<size_t>(std::countr_zero(positions))]];
}

// Takes a code that ends the band, and gives the number of blocks that it ends, this one included.
// A code that is not in the table ends this block alone.
[[gnu::always_inline]] inline uint32_t TakeEndOfBandRun(BitReader& bits, HuffmanCode code) {
  bits.Drop(code.total_bits);
  bits.Need(code.run);
  return (1u << code.run) + bits.Take(code.run);
}

// Each coefficient that is already non-zero gets one more bit of its magnitude.
[[gnu::always_inline]] inline void Correct(BitReader& bits, Positions positions, int low_bit,
                                           Block& block) {
  for (; positions != 0; positions &= positions - 1) {
    bits.Need(1);
    int16_t& coefficient = FirstOf(positions, block);
    const int sign = (coefficient >> 15) | 1;
    coefficient =
        static_cast<int16_t>(coefficient + sign * static_cast<int>(bits.Take(1) << low_bit));
  }
}

BlockResult DecodeDcFirst(BitReader& bits, const Scan& scan, const ScanComponent& component,
                          Predictions& predictions, Block& block) {
  if (!DecodeDc(bits, component, predictions)) return BlockResult::kBadDcCode;
  block[0] = static_cast<int16_t>(predictions.dc[component.index] << scan.low_bit);
  return BlockResult::kDecoded;
}

BlockResult DecodeDcRefinement(BitReader& bits, const Scan& scan, const ScanComponent&,
                               Predictions&, Block& block) {
  bits.Need(1);
  block[0] = static_cast<int16_t>(block[0] + static_cast<int>(bits.Take(1) << scan.low_bit));
  return BlockResult::kDecoded;
}

BlockResult DecodeAcFirst(BitReader& bits, const Scan& scan, const ScanComponent& component,
                          Predictions& predictions, Block& block) {
  if (predictions.end_of_band_run > 0) {
    --predictions.end_of_band_run;
    return BlockResult::kDecoded;
  }
  for (size_t k = scan.band_start; k <= scan.band_end; ++k) {
    bits.Refill();
    const HuffmanCode code = bits.Peek(*component.ac_table);
    if (code.value_mask == 0 && code.run != kZeroRun) {
      predictions.end_of_band_run = TakeEndOfBandRun(bits, code) - 1;
      break;
    }
    k += code.run;
    const int32_t value = bits.TakeValue(code);
    if (k <= scan.band_end) block[kNaturalOrder[k]] = static_cast<int16_t>(value << scan.low_bit);
  }
  return BlockResult::kDecoded;
}

BlockResult DecodeAcRefinement(BitReader& bits, const Scan& scan, const ScanComponent& component,
                               Predictions& predictions, Block& block) {
  const Positions band =
      (~Positions{0} << scan.band_start) & (~Positions{0} >> (63 - scan.band_end));
  Positions known = NonZeroPositions(block) & band;
  Positions zeros = band & ~known;
  while (predictions.end_of_band_run == 0 && (known | zeros) != 0) {
    bits.Refill();
    const HuffmanCode code = bits.Peek(*component.ac_table);
    if (code.value_mask == 0 && code.run != kZeroRun) {
      predictions.end_of_band_run = TakeEndOfBandRun(bits, code);
      break;
    }
    const int32_t value = bits.TakeValue(code);
    // The run counts zeros only; the known coefficients on the way are corrected.
    for (int run = code.run; run > 0; --run) zeros &= zeros - 1;
    const Positions target = zeros & (0 - zeros);
    Correct(bits, known & (target - 1), scan.low_bit, block);
    known &= ~(target - 1);
    zeros ^= target;
    if (target != 0)
      FirstOf(target, block) = static_cast<int16_t>(std::clamp(value, -1, 1) << scan.low_bit);
  }
  if (predictions.end_of_band_run > 0) {
    Correct(bits, known, scan.low_bit, block);
    --predictions.end_of_band_run;
  }
  return BlockResult::kDecoded;
}

}  // namespace

BlockDecoder* ChooseBlockDecoder(Process process, const Scan& scan) {
  if (process != Process::kProgressive) return DecodeSequential;
  if (scan.band_start == 0) return scan.refines ? DecodeDcRefinement : DecodeDcFirst;
  return scan.refines ? DecodeAcRefinement : DecodeAcFirst;
}

}  // namespace zolf::jpeg

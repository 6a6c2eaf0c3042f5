/*
 * Turns quantised blocks into samples with three fractional bits, centred on zero. The two 8x8
 * transforms multiply by the scaled quantisers and run the shared butterfly over columns and rows
 * in 32-bit or partly 16-bit arithmetic, after a short cut for blocks with only a DC coefficient.
 * The 6x6, 4x4 and 2x2 sizes share ReducedDct, which uses the plain quantisers, 64-bit arithmetic
 * and one small line transform for each size.
 */
#include "codecs/jpeg/inverse_dct.h"

#include <algorithm>

#include "codecs/jpeg/butterfly.h"

namespace zolf::jpeg {
namespace {

using WideArithmetic = ShiftArithmetic<uint32_t, int32_t>;

// Only the low 16 bits of each value count.
struct NarrowArithmetic {
  using Value = uint32_t;
  // The factor must itself fit in 16 signed bits, so the multipliers below are split into a whole
  // part and a fraction: M1 is 1 + 27146/65536, about 1.41421, and M2 is 2 - 9977/65536, about
  // 1.84776.
  static Value High(Value x, int32_t factor) {
    return static_cast<Value>(static_cast<int16_t>(x) * factor >> 16);
  }
  static Value M1(Value x) { return x + High(x, 27146); }
  static Value M2(Value x) { return 2 * x + High(x, -9977); }
  static Value M3(Value x) { return 3 * x - High(x, 25354); }
  static Value M4(Value x) { return x + High(x, 5400); }
};

using WorkBlock = std::array<uint32_t, 64>;

// Unsigned products wrap without undefined behaviour, and the low 32 bits are the same as for
// signed factors.
WorkBlock Dequantise(const Block& block, const QuantTableRecord& quant) {
  WorkBlock work;
  for (size_t z = 0; z < work.size(); ++z)
    work[z] = static_cast<uint32_t>(block[z]) * quant.scaled[z];
  return work;
}

int16_t Limit(uint32_t value) {
  return std::clamp(static_cast<int16_t>(value), kLowestSample, kHighestSample);
}

// Rounds away 16 fractional bits, with an exact half going down: 32768 gives 0 and 32769 gives 1.
// The shift is unsigned, but Limit reads the low half as signed, so negative values survive.
int16_t Descale(uint32_t value) { return Limit((value + 32767) >> 16); }

// With no AC coefficient all 64 samples are equal, so one is computed and copied. On false, `out`
// is untouched and the caller must do the full transform.
bool FillIfFlat(const Block& block, const QuantTableRecord& quant, int16_t* out, size_t pitch) {
  if (std::any_of(block.begin() + 1, block.end(), [](int16_t c) { return c != 0; })) return false;
  int16_t sample;
  InverseDct1x1(block, quant, &sample, 1);
  for (size_t y = 0; y < kBlockSide; ++y) std::fill_n(out + y * pitch, kBlockSide, sample);
  return true;
}

// The reduced transforms' constants are cosines with 13 fractional bits. Each result is scaled by
// 2^kScale, and the work block between the passes keeps two fractional bits.
struct Reduced2 {
  static constexpr int kScale = 15;
  using Line = std::array<int64_t, 2>;
  static Line Transform(const Line& z) {
    const int64_t even = z[0] << 15;
    const int64_t odd = z[1] * 29692;
    return {even + odd, even - odd};
  }
};

struct Reduced4 {
  static constexpr int kScale = 14;
  using Line = std::array<int64_t, 4>;
  static Line Transform(const Line& z) {
    const int64_t even0 = (z[0] << 14) + z[2] * 15137;
    const int64_t even1 = (z[0] << 14) - z[2] * 15137;
    const int64_t odd0 = z[1] * 20995 + z[3] * 7373;
    const int64_t odd1 = z[1] * 8697 - z[3] * 17799;
    // Even inputs add the same to mirrored outputs and odd inputs add opposite amounts, so half
    // the sums serve both ends of the line.
    return {even0 + odd0, even1 + odd1, even1 - odd1, even0 - odd0};
  }
};

struct Reduced6 {
  static constexpr int kScale = 13;
  using Line = std::array<int64_t, 6>;
  static Line Transform(const Line& z) {
    const int64_t base = (z[0] << 13) + z[4] * 5793;
    const int64_t even0 = base + z[2] * 10033;
    const int64_t even1 = (z[0] << 13) - 2 * z[4] * 5793;
    const int64_t even2 = base - z[2] * 10033;
    // 2998 is 0.366 with 13 fractional bits. Adding z[1] or z[5] once more below makes its factor
    // 1.366, so one product serves both outputs.
    const int64_t shared = (z[1] + z[5]) * 2998;
    const int64_t odd0 = shared + ((z[1] + z[3]) << 13);
    const int64_t odd1 = (z[1] - z[3] - z[5]) << 13;
    const int64_t odd2 = shared + ((z[5] - z[3]) << 13);
    return {even0 + odd0, even1 + odd1, even2 + odd2, even2 - odd2, even1 - odd1, even0 - odd0};
  }
};

int64_t ShiftRounding(int64_t value, int bits) {
  return (value + (int64_t{1} << (bits - 1))) >> bits;
}

// A whole level, as the sample that the colour conversion rounds back to it. Values far out of
// range wrap at 1024.
int16_t ReducedSample(int64_t centred) {
  // 300 stays and is clamped to 255, but 600 wraps to -424 and ends as 0.
  const int64_t level = std::clamp<int64_t>(((centred + 512) & 1023) - 512 + 128, 0, 255);
  return static_cast<int16_t>(8 * level - 1027);
}

template <typename Reduced>
void ReducedDct(const Block& block, const QuantTableRecord& quant, int16_t* out, size_t pitch) {
  using Line = typename Reduced::Line;
  constexpr size_t kSide = std::tuple_size_v<Line>;
  std::array<Line, kSide> work;
  for (size_t x = 0; x < kSide; ++x) {
    Line column;
    // Only the low-frequency corner of kSide by kSide coefficients is read, still at the full
    // block's stride of 8.
    for (size_t y = 0; y < kSide; ++y)
      column[y] = int64_t{block[y * kBlockSide + x]} * quant.plain[y * kBlockSide + x];
    column = Reduced::Transform(column);
    // A lone dequantised DC of 80 becomes 320 here, with its two fractional bits. The second pass
    // removes those and divides by 8, which gives 10, hence level 138 and sample 77.
    for (size_t y = 0; y < kSide; ++y) work[y][x] = ShiftRounding(column[y], Reduced::kScale - 2);
  }
  for (size_t y = 0; y < kSide; ++y) {
    const Line row = Reduced::Transform(work[y]);
    for (size_t x = 0; x < kSide; ++x)
      out[y * pitch + x] = ReducedSample(ShiftRounding(row[x], Reduced::kScale + 5));
  }
}

}  // namespace

void InverseDct8x8(const Block& block, const QuantTableRecord& quant, int16_t* out, size_t pitch) {
  if (FillIfFlat(block, quant, out, pitch)) return;
  WorkBlock work = Dequantise(block, quant);
  for (size_t x = 0; x < kBlockSide; ++x) Butterfly<WideArithmetic, kBlockSide>(&work[x]);
  for (size_t y = 0; y < kBlockSide; ++y) {
    uint32_t* row = &work[y * kBlockSide];
    Butterfly<WideArithmetic>(row);
    std::transform(row, row + kBlockSide, out + y * pitch, Descale);
  }
}

void InverseDct8x8Coarse(const Block& block, const QuantTableRecord& quant, int16_t* out,
                         size_t pitch) {
  if (FillIfFlat(block, quant, out, pitch)) return;
  WorkBlock work = Dequantise(block, quant);
  for (size_t y = 0; y < kBlockSide; ++y) Butterfly<WideArithmetic>(&work[y * kBlockSide]);
  // Drops the fraction and leaves a signed 16-bit number in the low half, the form
  // NarrowArithmetic expects. The column pass therefore ends in Limit, with nothing left to
  // descale.
  for (uint32_t& value : work) value >>= 16;
  for (size_t x = 0; x < kBlockSide; ++x) Butterfly<NarrowArithmetic, kBlockSide>(&work[x]);
  for (size_t y = 0; y < kBlockSide; ++y) {
    const uint32_t* row = &work[y * kBlockSide];
    std::transform(row, row + kBlockSide, out + y * pitch, Limit);
  }
}

void InverseDct6x6(const Block& block, const QuantTableRecord& quant, int16_t* out, size_t pitch) {
  ReducedDct<Reduced6>(block, quant, out, pitch);
}

void InverseDct4x4(const Block& block, const QuantTableRecord& quant, int16_t* out, size_t pitch) {
  ReducedDct<Reduced4>(block, quant, out, pitch);
}

void InverseDct2x2(const Block& block, const QuantTableRecord& quant, int16_t* out, size_t pitch) {
  ReducedDct<Reduced2>(block, quant, out, pitch);
}

void InverseDct1x1(const Block& block, const QuantTableRecord& quant, int16_t* out, size_t) {
  *out = Descale(static_cast<uint32_t>(block[0]) * quant.scaled[0]);
}

}  // namespace zolf::jpeg

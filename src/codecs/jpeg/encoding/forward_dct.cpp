/*
 * Turns a block of samples into quantised coefficients in integer arithmetic. The constructor
 * folds each quantiser and the scale factors that Transform leaves in its output into one
 * reciprocal, so that Apply needs no division. Apply runs Transform down the columns and then
 * along the rows of a working copy, and writes the results back to the block.
 */
#include "codecs/jpeg/encoding/forward_dct.h"

#include <algorithm>

namespace zolf::jpeg {
namespace {

// Not quite kAanScale: the bytes of existing files came from these.
constexpr double kScale[] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                             1.0, 0.785694958, 0.5411951,   0.275899379};

// In 13 fraction bits, with c(k) = cos(k * pi / 8).
constexpr int32_t kC2 = 5793;
constexpr int32_t kC3 = 3135;
constexpr int32_t kC1MinusC3 = 4433;
constexpr int32_t kC1PlusC3 = 10703;

// What eleven bits of a DC difference, and ten of an AC coefficient, can hold.
constexpr int32_t kLowestDc = -1024;
constexpr int32_t kLargestMagnitude = 1023;

// Rounds to the nearest, with exact halves going down: 4096 gives 0 and 4097 gives 1.
constexpr int32_t Descale(int32_t product) { return (product + 4095) >> 13; }

// Transforms the eight values that lie `kStride` apart.
template <size_t kStride>
void Transform(int32_t* d) {
  const auto at = [d](size_t i) -> int32_t& { return d[i * kStride]; };
  const int32_t t0 = at(0) + at(7), t7 = at(0) - at(7), t1 = at(1) + at(6), t6 = at(1) - at(6);
  const int32_t t2 = at(2) + at(5), t5 = at(2) - at(5), t3 = at(3) + at(4), t4 = at(3) - at(4);

  const int32_t t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
  const int32_t z1 = Descale((t12 + t13) * kC2);
  at(0) = t10 + t11;
  at(4) = t10 - t11;
  at(2) = t13 + z1;
  at(6) = t13 - z1;

  const int32_t a = t4 + t5, b = t5 + t6, c = t6 + t7;
  const int32_t z5 = (a - c) * kC3;
  const int32_t z2 = a * kC1MinusC3 + z5, z4 = c * kC1PlusC3 + z5, z3 = b * kC2;
  at(1) = t7 + Descale(z3 + z4);
  at(7) = t7 + Descale(z3 - z4);
  at(5) = t7 + Descale(z2 - z3);
  at(3) = t7 - Descale(z2 + z3);
}

}  // namespace

ForwardDct::ForwardDct(const QuantSpec& quantisers) {
  for (size_t k = 0; k < quantisers.size(); ++k) {
    // Quantisers come in zig-zag order, while reciprocals are kept in row-major order. No
    // quantiser may be 0.
    const size_t n = kNaturalOrder[k];
    const float divisor = static_cast<float>(kScale[n / 8] * kScale[n % 8] * 8) * quantisers[k];
    reciprocals_[n] = static_cast<int32_t>(double{65536 / divisor} + 0.5);
  }
}

void ForwardDct::Apply(Block& block) const {
  std::array<int32_t, 64> work;
  std::ranges::copy(block, work.begin());
  for (size_t column = 0; column < kBlockSide; ++column) Transform<kBlockSide>(&work[column]);
  for (size_t row = 0; row < kBlockSide; ++row) Transform<1>(&work[row * kBlockSide]);
  for (size_t n = 0; n < work.size(); ++n) {
    // The factor of 16 goes first. A block of samples that are all 0 has -131072 in work[0], which
    // becomes -8192; with a quantiser of 16 the reciprocal is 512 and the result -64.
    const int32_t value = (reciprocals_[n] * ((work[n] + 7) >> 4) + 32767) >> 16;
    block[n] = static_cast<int16_t>(
        std::clamp(value, n == 0 ? kLowestDc : -kLargestMagnitude, kLargestMagnitude));
  }
}

}  // namespace zolf::jpeg

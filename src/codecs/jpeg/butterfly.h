// The one-dimensional inverse DCT of Arai, Agui and Nakajima, for numbers and for vectors of them.
#pragma once

#include <cstdint>

namespace zolf::jpeg {

// Samples between the inverse transform and the colour conversion are 8 * (level - 128).
inline constexpr int16_t kLowestSample = -1024;
inline constexpr int16_t kHighestSample = 1016;

// The transform's four multiplications as shifts and additions. The sums are unsigned so that
// hostile coefficients wrap.
template <typename Unsigned, typename Signed>
struct ShiftArithmetic {
  using Value = Unsigned;

  [[gnu::always_inline]] static Value Shift(Value x, int bits) { return Value(Signed(x) >> bits); }

  // 1.414213562
  [[gnu::always_inline]] static Value M1(Value x) {
    const Value a = x + Shift(x, 2);
    return a + Shift(a, 5) + Shift(x, 3);
  }
  // 1.847759065
  [[gnu::always_inline]] static Value M2(Value x) {
    const Value u = Shift(x, 5) - Shift(x, 8);
    return x + x - Shift(x, 3) - u + Shift(u, 8);
  }
  // 2.613125930
  [[gnu::always_inline]] static Value M3(Value x) {
    const Value w = Shift(x, 8) + Shift(x, 1);
    return x + x + w + Shift(x, 3) - Shift(w, 5) - Shift(x, 15);
  }
  // 1.082392200
  [[gnu::always_inline]] static Value M4(Value x) {
    const Value g = x + Shift(x, 4);
    return g + Shift(g, 8) + Shift(x, 6) + Shift(x, 13);
  }
};

// Transforms x[0], x[kStride], ... x[7 * kStride] in place.
template <typename Arithmetic, int kStride = 1>
[[gnu::always_inline]] inline void Butterfly(typename Arithmetic::Value* x) {
  using Value = typename Arithmetic::Value;
  const Value t10 = x[0] + x[4 * kStride];
  const Value t11 = x[0] - x[4 * kStride];
  const Value t13 = x[2 * kStride] + x[6 * kStride];
  const Value t12 = Arithmetic::M1(x[2 * kStride] - x[6 * kStride]) - t13;
  const Value even0 = t10 + t13;
  const Value even1 = t11 + t12;
  const Value even2 = t11 - t12;
  const Value even3 = t10 - t13;

  const Value z13 = x[5 * kStride] + x[3 * kStride];
  const Value z10 = x[5 * kStride] - x[3 * kStride];
  const Value z11 = x[kStride] + x[7 * kStride];
  const Value z12 = x[kStride] - x[7 * kStride];
  const Value z5 = Arithmetic::M2(z10 + z12);
  const Value odd7 = z11 + z13;
  const Value odd6 = z5 - Arithmetic::M3(z10) - odd7;
  const Value odd5 = Arithmetic::M1(z11 - z13) - odd6;
  const Value odd4 = Arithmetic::M4(z12) - z5 + odd5;

  x[0] = even0 + odd7;
  x[kStride] = even1 + odd6;
  x[2 * kStride] = even2 + odd5;
  x[3 * kStride] = even3 - odd4;
  x[4 * kStride] = even3 + odd4;
  x[5 * kStride] = even2 - odd5;
  x[6 * kStride] = even1 - odd6;
  x[7 * kStride] = even0 - odd7;
}

}  // namespace zolf::jpeg

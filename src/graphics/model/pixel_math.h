// Arithmetic on 8-bit samples, where 255 stands for 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zolf::vexel {

inline constexpr int kOpaque = 255;

// The nearest whole number to value / 255, for a value of at most 255 x 255. It is worked in 16
// bits so that loops over it vectorise well.
inline uint8_t Div255(unsigned value) {
  const auto biased = static_cast<uint16_t>(value + 128);
  return static_cast<uint16_t>(biased + (biased >> 8)) >> 8;
}

inline uint8_t Multiply(uint8_t a, uint8_t b) { return Div255(a * b); }

// Null factors are all 1.
inline void MultiplyRow(uint8_t* row, const uint8_t* factors, int count) {
  if (!factors) return;
  for (int i = 0; i < count; ++i) row[i] = Multiply(row[i], factors[i]);
}

// The union of two shapes or opacities (ISO 32000-1, 11.3.7.3).
inline uint8_t Unite(uint8_t a, uint8_t b) { return a + b - Multiply(a, b); }

inline uint8_t Mix(uint8_t from, uint8_t to, uint8_t amount) {
  return Div255(from * (kOpaque - amount) + to * amount);
}

// What is not a number becomes 0.
inline uint8_t ToByte(float fraction) {
  if (!(fraction > 0)) return 0;
  return fraction >= 1 ? kOpaque : static_cast<uint8_t>(fraction * kOpaque + 0.5f);
}

inline float ToFraction(uint8_t byte) { return byte * (1.f / kOpaque); }

// Calls `body` with the channel count, as a constant for gray, RGB and CMYK so that its loops
// unroll.
template <typename Body>
void WithChannels(int channels, const Body& body) {
  switch (channels) {
    case 1:
      return body(std::integral_constant<int, 1>());
    case 3:
      return body(std::integral_constant<int, 3>());
    case 4:
      return body(std::integral_constant<int, 4>());
    default:
      return body(channels);
  }
}

// Replaces each index with its pixel from `table`.
template <typename Index>
void LookUpPixels(const Index* indexes, size_t count, const uint8_t* table, int channels,
                  uint8_t* out) {
  WithChannels(channels, [=](auto n) {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* entry = table + static_cast<size_t>(indexes[i]) * n;
      for (int c = 0; c < n; ++c) out[i * n + c] = entry[c];
    }
  });
}

}  // namespace zolf::vexel

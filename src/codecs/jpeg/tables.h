// The marker codes and constant tables of ITU-T T.81, for decoding and encoding alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zolf::jpeg {

// The byte that follows kMarkerPrefix (table B.1).
enum Marker : uint8_t {
  kStuffedZero = 0x00,
  kSof0 = 0xc0,
  kSof1 = 0xc1,
  kSof2 = 0xc2,
  kDht = 0xc4,
  kJpg = 0xc8,
  kDac = 0xcc,
  kSof15 = 0xcf,
  kRst0 = 0xd0,
  kRst7 = 0xd7,
  kSoi = 0xd8,
  kEoi = 0xd9,
  kSos = 0xda,
  kDqt = 0xdb,
  kDri = 0xdd,
  kApp0 = 0xe0,
  kApp14 = 0xee,
  kApp15 = 0xef,
  kMarkerPrefix = 0xff,
};

inline constexpr int kRestartMarkerCount = 8;

constexpr bool IsRestart(uint8_t marker) { return marker >= kRst0 && marker <= kRst7; }

// The row-major position of each coefficient, in zig-zag order (figure A.6).
inline constexpr std::array<uint8_t, 64> kNaturalOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The factors that the Arai-Agui-Nakajima transform leaves to the quantiser: 1, then
// sqrt(2) * cos(k * pi / 16).
inline constexpr std::array<double, 8> kAanScale = {
    1.0, 1.3870398453221475, 1.3065629648763766, 1.1758756024193588,
    1.0, 0.7856949583871023, 0.5411961001461971, 0.2758993792829431};

// Quantisers as a DQT segment has them, in zig-zag order.
using QuantSpec = std::array<uint16_t, 64>;

// A Huffman table as a DHT segment has it.
struct HuffmanSpec {
  std::array<uint8_t, 16> counts = {};  // of the codes of 1 to 16 bits
  std::array<uint8_t, 256> symbols = {};
};

}  // namespace zolf::jpeg

// Reads and writes the machine words of digests and ciphers at any alignment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolf::crypto {

inline uint32_t LoadLittleEndian(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

inline void StoreLittleEndian(uint32_t word, uint8_t* bytes) {
  for (size_t i = 0; i < sizeof word; ++i) bytes[i] = static_cast<uint8_t>(word >> (8 * i));
}

template <typename Word>
Word LoadBigEndian(const uint8_t* bytes) {
  Word word = 0;
#pragma GCC unroll 8
  for (size_t i = 0; i < sizeof word; ++i) word = word << 8 | bytes[i];
  return word;
}

}  // namespace zolf::crypto

// Unpredictable bytes for keys, salts and initialisation vectors. Any thread may ask for them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zolf {

// Draws from the system or, once the host has called ZolfLibraryRegisterRNG, from a generator that
// the host's procedure seeds. Raises kErrInternal when no entropy can be had.
void FillRandom(std::span<uint8_t> out);

template <size_t kSize>
std::array<uint8_t, kSize> RandomBytes() {
  std::array<uint8_t, kSize> bytes;
  FillRandom(bytes);
  return bytes;
}

// Wipes the host-seeded generator, if there is one; the next draw asks for a new seed.
void KSCryptTerm();

}  // namespace zolf

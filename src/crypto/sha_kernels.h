// The implementations behind Sha256Algorithm::Compress: plain code, and the processor's SHA
// instructions where it has them.
#pragma once

#include <array>
#include <cstdint>

namespace zolf::crypto {

void CompressSha256Portable(std::array<uint32_t, 8>& state, const uint8_t* block);

#if defined(__x86_64__)
bool HasShaInstructions();
void CompressSha256ShaNi(std::array<uint32_t, 8>& state, const uint8_t* block);
#endif

}  // namespace zolf::crypto

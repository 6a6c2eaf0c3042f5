// The two implementations behind AesKey: table look-ups, and the processor's AES instructions.
#pragma once

#include "crypto/aes.h"

namespace zolf::crypto {

// A decryption schedule has the form of the equivalent inverse cipher (FIPS 197, 5.3.5).
void ExpandAesKey(std::span<const uint8_t> key, CipherDirection direction, AesRoundKeys& schedule);

void EncryptCbcPortable(const AesRoundKeys& schedule, AesBlock& chain, std::span<const uint8_t> in,
                        uint8_t* out);
void DecryptCbcPortable(const AesRoundKeys& schedule, AesBlock& chain, std::span<const uint8_t> in,
                        uint8_t* out);

#if defined(__x86_64__)
bool HasAesInstructions();
void EncryptCbcAesNi(const AesRoundKeys& schedule, AesBlock& chain, std::span<const uint8_t> in,
                     uint8_t* out);
void DecryptCbcAesNi(const AesRoundKeys& schedule, AesBlock& chain, std::span<const uint8_t> in,
                     uint8_t* out);
#endif

}  // namespace zolf::crypto

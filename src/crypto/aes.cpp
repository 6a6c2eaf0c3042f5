/*
 * Chooses a kernel once, when the key is expanded, and sends both modes through it. The portable
 * kernel is the fallback for when the processor lacks AES instructions or the caller asks for it.
 */
#include "crypto/aes.h"

#include "crypto/aes_kernels.h"
#include "runtime/error.h"

namespace zolf {

AesKey::AesKey(std::span<const uint8_t> key, CipherDirection direction,
               [[maybe_unused]] Engine engine)
    : direction_(direction) {
  Require(key.size() == 16 || key.size() == 32, kErrBadParameter);
  crypto::ExpandAesKey(key, direction, schedule_);
  const bool encrypt = direction == CipherDirection::kEncrypt;
  kernel_ = encrypt ? crypto::EncryptCbcPortable : crypto::DecryptCbcPortable;
#if defined(__x86_64__)
  if (engine == Engine::kFastest && crypto::HasAesInstructions()) {
    kernel_ = encrypt ? crypto::EncryptCbcAesNi : crypto::DecryptCbcAesNi;
  }
#endif
}

void AesKey::Ecb(std::span<const uint8_t> in, uint8_t* out) const {
  Require(in.size() % kAesBlockSize == 0, kErrBadParameter);
  // PDF uses ECB for single blocks only, so it has no kernel of its own.
  for (size_t at = 0; at < in.size(); at += kAesBlockSize) {
    // CBC with a chain of zeros is ECB for one block, as the XOR changes nothing. The kernel
    // overwrites the chain, so each block needs a new one.
    AesBlock zeros = {};
    kernel_(schedule_, zeros, in.subspan(at, kAesBlockSize), out + at);
  }
}

void AesKey::Cbc(AesBlock& chain, std::span<const uint8_t> in, uint8_t* out) const {
  Require(in.size() % kAesBlockSize == 0, kErrBadParameter);
  kernel_(schedule_, chain, in, out);
}

}  // namespace zolf

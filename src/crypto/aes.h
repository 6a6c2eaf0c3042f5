// The AES block cipher (FIPS 197) over whole blocks, in the ECB and CBC modes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "crypto/wipe.h"

namespace zolf {

inline constexpr size_t kAesBlockSize = 16;
using AesBlock = std::array<uint8_t, kAesBlockSize>;

enum class CipherDirection { kEncrypt, kDecrypt };

struct AesRoundKeys {
  std::array<AesBlock, 15> keys;
  size_t rounds;
};

// A key expanded for one direction. It is not changed by use, so it can be kept and shared.
class AesKey {
 public:
  enum class Engine { kFastest, kPortable };

  // Raises kErrBadParameter unless the key has 16 or 32 bytes.
  AesKey(std::span<const uint8_t> key, CipherDirection direction, Engine engine = Engine::kFastest);
  AesKey(const AesKey&) = default;
  AesKey& operator=(const AesKey&) = default;
  ~AesKey() { Wipe(schedule_); }

  CipherDirection direction() const { return direction_; }

  // Both raise kErrBadParameter unless `in` is whole blocks. `out` may be `in` itself.
  void Ecb(std::span<const uint8_t> in, uint8_t* out) const;
  // `chain` holds the initialisation vector, and afterwards the one that continues the message.
  void Cbc(AesBlock& chain, std::span<const uint8_t> in, uint8_t* out) const;

 private:
  using CbcKernel = void(const AesRoundKeys&, AesBlock&, std::span<const uint8_t>, uint8_t*);

  AesRoundKeys schedule_;
  CipherDirection direction_;
  CbcKernel* kernel_;
};

}  // namespace zolf

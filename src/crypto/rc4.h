// The RC4 stream cipher, for the older PDF encryption methods.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "crypto/wipe.h"

namespace zolf {

class Rc4 {
 public:
  static constexpr size_t kMaxKeySize = 16;

  // Key bytes beyond the sixteenth are ignored. Raises kErrBadParameter for an empty key.
  explicit Rc4(std::span<const uint8_t> key);
  Rc4(const Rc4&) = default;
  Rc4& operator=(const Rc4&) = default;
  ~Rc4() { Wipe(permutation_); }

  // Encrypts or decrypts; consecutive calls continue the key stream. `out` may be `in` itself.
  void Crypt(std::span<const uint8_t> in, uint8_t* out);
  void Crypt(std::span<uint8_t> bytes) { Crypt(bytes, bytes.data()); }

 private:
  std::array<uint8_t, 256> permutation_;
  uint8_t i_ = 0;
  uint8_t j_ = 0;
};

}  // namespace zolf

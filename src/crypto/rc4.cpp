/*
 * Sets up a byte permutation from the key, then XORs data with the key stream drawn from it. The
 * constructor must run first, and Crypt saves both indices so that the next call carries on.
 */
#include "crypto/rc4.h"

#include <algorithm>
#include <numeric>

#include "runtime/error.h"

namespace zolf {

Rc4::Rc4(std::span<const uint8_t> key) {
  Require(!key.empty(), kErrBadParameter);
  const size_t key_size = std::min(key.size(), kMaxKeySize);
  std::iota(permutation_.begin(), permutation_.end(), uint8_t{0});
  uint8_t j = 0;
  size_t key_index = 0;
  for (uint8_t& entry : permutation_) {
    j = static_cast<uint8_t>(j + entry + key[key_index]);
    std::swap(entry, permutation_[j]);
    if (++key_index == key_size) key_index = 0;
  }
}

void Rc4::Crypt(std::span<const uint8_t> in, uint8_t* out) {
  // Local copies: a store through `out` could otherwise alias the members.
  uint8_t i = i_;
  uint8_t j = j_;
  for (const uint8_t byte : in) {
    // The index is a uint8_t, so it wraps from 255 to 0 and stays inside the permutation.
    const uint8_t at_i = permutation_[++i];
    j = static_cast<uint8_t>(j + at_i);
    const uint8_t at_j = permutation_[j];
    permutation_[i] = at_j;
    permutation_[j] = at_i;
    *out++ = byte ^ permutation_[static_cast<uint8_t>(at_i + at_j)];
  }
  i_ = i;
  j_ = j;
}

}  // namespace zolf

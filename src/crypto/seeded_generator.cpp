#include "crypto/seeded_generator.h"

namespace zolf {

void SeededGenerator::Seed(std::span<const uint8_t> seed) {
  if (seeded_ && !seed_pending_) pool_.Update(key_);
  pool_.Update(seed);
  seeded_ = seed_pending_ = true;
}

void SeededGenerator::Generate(std::span<uint8_t> out) {
  if (seed_pending_) key_ = pool_.Finish();
  seed_pending_ = false;
  for (size_t at = 0; at < out.size(); at += Sha1::kSize) {
    Sha1::Digest value = Step();
    std::copy_n(value.begin(), std::min(value.size(), out.size() - at), &out[at]);
    Wipe(value);
  }
}

// The value is one SHA-1 compression of the key; then key = key + value + 1, modulo 2^160.
Sha1::Digest SeededGenerator::Step() {
  std::array<uint8_t, Sha1Algorithm::kBlockSize> block = {};
  std::copy(key_.begin(), key_.end(), block.begin());
  Sha1Algorithm::State state = Sha1Algorithm::kInitialState;
  Sha1Algorithm::Compress(state, block.data());
  Wipe(block);

  Sha1::Digest value;
  unsigned carry = 1;
  for (size_t i = value.size(); i-- > 0;) {
    value[i] = static_cast<uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    carry += unsigned{key_[i]} + value[i];
    key_[i] = static_cast<uint8_t>(carry);
    carry >>= 8;
  }
  return value;
}

}  // namespace zolf

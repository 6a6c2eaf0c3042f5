// Stretches a seed into pseudo-random bytes (FIPS 186-2, appendices 3.1 and 3.3).
#pragma once

#include <vector>

#include "crypto/sha.h"

namespace zolf {

class SeededGenerator {
 public:
  SeededGenerator() = default;
  SeededGenerator(const SeededGenerator&) = delete;
  SeededGenerator& operator=(const SeededGenerator&) = delete;
  ~SeededGenerator() {
    Wipe(key_);
    WipeBytes(extra_seed_.data(), extra_seed_.size());
    WipeBytes(modulus_less_one_.data(), modulus_less_one_.size());
  }

  // The statuses of `Configure`, as the toolkit numbers them.
  static constexpr int kConfigured = 0;
  static constexpr int kBadParameter = 5;
  static constexpr int kBadExtraSeedLength = 513;
  static constexpr size_t kMinExtraSeed = Sha1::kSize;
  static constexpr size_t kMaxExtraSeed = Sha1Algorithm::kBlockSize;

  // Both big-endian byte strings; empty for none.
  struct Options {
    std::span<const uint8_t> modulus;
    std::span<const uint8_t> extra_seed;
  };

  // Copies the options into the generator. An extra seed of 1 to 19 or more than 64 bytes gives
  // kBadExtraSeedLength, and a modulus below 2 (which leaves no value to draw) kBadParameter; then
  // the generator is left as it was.
  int Configure(const Options& options);

  // Seeds given between two draws are joined; they add to the state and never replace it.
  void Seed(std::span<const uint8_t> seed);
  // With an extra seed, the draw runs on it (mixed with the state) and leaves the state as it
  // is; with a modulus q, the bytes read as one big-endian number v become v mod (q - 1) + 1.
  void Generate(std::span<uint8_t> out);

 private:
  static Sha1::Digest Step(std::span<uint8_t> value);
  void Reduce(std::span<uint8_t> out) const;

  Sha1::Digest key_ = {};
  std::vector<uint8_t> extra_seed_;
  std::vector<uint8_t> modulus_less_one_;  // big-endian, without leading zeros
  Sha1 pool_;
  bool seeded_ = false;
  bool seed_pending_ = false;
};

}  // namespace zolf

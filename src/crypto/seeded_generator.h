// Stretches a seed into pseudo-random bytes (FIPS 186-2, appendices 3.1 and 3.3).
#pragma once

#include "crypto/sha.h"

namespace zolf {

class SeededGenerator {
 public:
  SeededGenerator() = default;
  SeededGenerator(const SeededGenerator&) = delete;
  SeededGenerator& operator=(const SeededGenerator&) = delete;
  ~SeededGenerator() { Wipe(key_); }

  // Seeds given between two draws are joined; they add to the state and never replace it.
  void Seed(std::span<const uint8_t> seed);
  void Generate(std::span<uint8_t> out);

 private:
  Sha1::Digest Step();

  Sha1::Digest key_ = {};
  Sha1 pool_;
  bool seeded_ = false;
  bool seed_pending_ = false;
};

}  // namespace zolf

// The buffering and padding that MD5 and the SHA digests have in common.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "crypto/wipe.h"

namespace zolf {

// `Algorithm` supplies State, kInitialState, kBlockSize, kDigestSize, kByteOrder and
// Compress(state, block).
template <typename Algorithm>
class BlockDigest {
 public:
  static constexpr size_t kSize = Algorithm::kDigestSize;
  using Digest = std::array<uint8_t, kSize>;

  BlockDigest() = default;
  BlockDigest(const BlockDigest&) = default;
  BlockDigest& operator=(const BlockDigest&) = default;
  ~BlockDigest() { Reset(); }

  static Digest Of(std::span<const uint8_t> message) {
    return BlockDigest().Update(message).Finish();
  }

  BlockDigest& Update(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
      const size_t held = length_ % kBlockSize;
      const size_t taken = std::min(bytes.size(), kBlockSize - held);
      if (taken == kBlockSize) {
        Algorithm::Compress(state_, bytes.data());
      } else {
        std::copy_n(bytes.data(), taken, block_.data() + held);
        if (held + taken == kBlockSize) Algorithm::Compress(state_, block_.data());
      }
      length_ += taken;
      bytes = bytes.subspan(taken);
    }
    return *this;
  }

  // Gives the digest and starts a new, empty message.
  Digest Finish() {
    Pad();
    Digest digest;
    constexpr size_t kWordSize = sizeof state_[0];
    for (size_t i = 0; i < kSize; ++i) digest[i] = ByteOf(state_[i / kWordSize], i % kWordSize);
    Reset();
    return digest;
  }

 private:
  static constexpr size_t kBlockSize = Algorithm::kBlockSize;

  template <typename Word>
  static uint8_t ByteOf(Word word, size_t index) {
    if (Algorithm::kByteOrder == std::endian::big) index = sizeof word - 1 - index;
    return static_cast<uint8_t>(word >> (8 * index));
  }

  // A 1 bit, zeros, and the message's length in bits in the last eighth of a block.
  void Pad() {
    const uint64_t bits = length_ * 8;
    const size_t held = length_ % kBlockSize;
    const size_t blocks = held + 1 + kBlockSize / 8 <= kBlockSize ? 1 : 2;
    const size_t size = blocks * kBlockSize - held;
    std::array<uint8_t, 2 * kBlockSize> padding = {0x80};
    for (size_t i = 0; i < sizeof bits; ++i) padding[size - sizeof bits + i] = ByteOf(bits, i);
    Update({padding.data(), size});
  }

  void Reset() {
    Wipe(block_);
    Wipe(state_);
    state_ = Algorithm::kInitialState;
    length_ = 0;
  }

  typename Algorithm::State state_ = Algorithm::kInitialState;
  std::array<uint8_t, kBlockSize> block_ = {};
  uint64_t length_ = 0;
};

}  // namespace zolf

// Encrypts or decrypts a message of any length with AES, in pieces of any size.
#pragma once

#include <optional>

#include "crypto/aes.h"

namespace zolf {

enum class AesMode {
  kCbcPadded,  // with the padding of RFC 8018, as PDF strings and streams have it
  kCbc,
  kEcb,
};

// The size of a message of `size` bytes once it is encrypted with kCbcPadded.
constexpr uint64_t AesPaddedSize(uint64_t size) {
  return (size / kAesBlockSize + 1) * kAesBlockSize;
}

class AesCipher {
 public:
  // The direction is the key's. A short `iv` is filled up with zeros; an encrypting caller draws
  // one with RandomBytes<kAesBlockSize>().
  AesCipher(const AesKey& key, AesMode mode, std::span<const uint8_t> iv = {});
  AesCipher(const AesCipher&) = default;
  AesCipher& operator=(const AesCipher&) = default;
  ~AesCipher() { Wipe(held_); }

  // Gives the number of bytes written, which is a whole number of blocks and may be 0. Padded
  // decryption keeps the last block back for Finish. `out` must not overlap `in`, and room for
  // AesPaddedSize(in.size()) bytes is always enough; too little raises kErrBadParameter.
  size_t Update(std::span<const uint8_t> in, std::span<uint8_t> out);

  // Writes the end of the message, at most one block, and gives its size; the cipher then starts
  // over with the same IV. Gives nothing when the message was not whole blocks where it had to be,
  // or its padding is wrong.
  std::optional<size_t> Finish(std::span<uint8_t> out);

 private:
  void Process(std::span<const uint8_t> blocks, uint8_t* out);
  std::optional<size_t> ProcessLastBlock();

  AesKey key_;
  AesMode mode_;
  AesBlock iv_ = {};
  AesBlock chain_;
  AesBlock held_ = {};
  size_t held_size_ = 0;
};

}  // namespace zolf

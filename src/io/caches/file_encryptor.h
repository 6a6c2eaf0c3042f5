// Encrypts the library's temporary data under a random key that never leaves the process.
#pragma once

#include <array>

#include "crypto/aes.h"
#include "runtime/bytes.h"

namespace zolf {

// Marks a file as this process's own.
using SessionId = std::array<uint8_t, 32>;
// Null until the process has encrypted something.
const SessionId* FindSessionId();

class FileEncryptor {
 public:
  // With a new random initialisation vector, or with one that a file recorded.
  FileEncryptor();
  explicit FileEncryptor(const AesBlock& vector);

  const AesBlock& vector() const { return vector_; }

  // Whole cipher blocks; the data's position in its file makes equal blocks differ.
  void Encrypt(ByteSpan in, uint8_t* out, uint64_t position) const;
  void Decrypt(MutableByteSpan data, uint64_t position) const;

 private:
  AesBlock VectorAt(uint64_t position) const;

  AesBlock vector_;
};

}  // namespace zolf

// Encrypting and decrypting strings and streams with one key and one method.
#pragma once

#include "cos/encryption/keys.h"
#include "crypto/aes_cipher.h"
#include "io/streams/stream.h"

namespace zolf {

// Remembers the last key that it expanded, since an object's strings share one, and under AES-256
// all objects do.
class DataCipher {
 public:
  // A string that does not decrypt reads as empty.
  String DecryptString(uint32_t method, const Key& key, std::string_view bytes);
  String EncryptString(uint32_t method, const Key& key, std::string_view bytes);

  // Both take over the stream below. Bad padding fails a decrypter, after the bytes before it;
  // data of no bytes at all reads as empty.
  StmPtr OpenDecrypter(uint32_t method, const Key& key, StmPtr source, uint64_t length);
  StmPtr OpenEncrypter(uint32_t method, const Key& key, StmPtr sink);
  // What OpenEncrypter writes for `data`, made at once in a buffer of its final size.
  Bytes EncryptData(uint32_t method, const Key& key, ByteSpan data);

 private:
  const AesKey& Expanded(const Key& key, CipherDirection direction);

  struct Schedule {
    MaskedKey key;
    std::optional<AesKey> aes;
  };
  std::array<Schedule, 2> schedules_;  // by direction
};

}  // namespace zolf

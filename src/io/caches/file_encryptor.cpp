/*
 * Encrypts and decrypts with one random key, made together with the session id when the first
 * FileEncryptor is built, and starts each CBC chain from the file's vector plus the data's
 * position.
 */
#include "io/caches/file_encryptor.h"

#include <atomic>
#include <cstring>

#include "crypto/random.h"

namespace zolf {
namespace {

struct EncryptSession {
  explicit EncryptSession(AesBlock key)
      : encrypting(key, CipherDirection::kEncrypt), decrypting(key, CipherDirection::kDecrypt) {
    // Both key objects are built by now, so this copy of the raw key can go.
    Wipe(key);
  }

  SessionId id = RandomBytes<std::tuple_size_v<SessionId>>();
  AesKey encrypting;
  AesKey decrypting;
};

std::atomic<const SessionId*> session_id = nullptr;

const EncryptSession& Session() {
  static const EncryptSession session(RandomBytes<kAesBlockSize>());
  return session;
}

}  // namespace

const SessionId* FindSessionId() { return session_id; }

FileEncryptor::FileEncryptor() : FileEncryptor(RandomBytes<kAesBlockSize>()) {}

FileEncryptor::FileEncryptor(const AesBlock& vector) : vector_(vector) {
  session_id = &Session().id;
}

// Adds the position to the vector's last 8 bytes, wrapping on overflow, so that blocks at 0 and
// 4096 start from different vectors.
AesBlock FileEncryptor::VectorAt(uint64_t position) const {
  AesBlock vector = vector_;
  uint64_t half;
  std::memcpy(&half, &vector[sizeof half], sizeof half);
  half += position;
  std::memcpy(&vector[sizeof half], &half, sizeof half);
  return vector;
}

void FileEncryptor::Encrypt(ByteSpan in, uint8_t* out, uint64_t position) const {
  AesBlock chain = VectorAt(position);
  Session().encrypting.Cbc(chain, in, out);
}

void FileEncryptor::Decrypt(MutableByteSpan data, uint64_t position) const {
  AesBlock chain = VectorAt(position);
  Session().decrypting.Cbc(chain, data, data.data());
}

}  // namespace zolf

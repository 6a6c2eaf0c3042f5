// Keys and crypt filters, and the key of each object (ISO 32000-1, 7.6.2 and 7.6.5).
#pragma once

#include <array>
#include <optional>

#include "crypto/wipe.h"
#include "runtime/containers.h"
#include "syntax/parsed_object.h"
#include "zolf/security.h"

namespace zolf {

inline constexpr size_t kLongestKey = 32;
inline constexpr int32_t kFirstFilterVersion = 4;  // the first /V that has crypt filters
inline constexpr int32_t kNewestCryptVersion = 5;

// A key in use; it is wiped when it goes.
class Key {
 public:
  Key() = default;
  // Raises kErrBadParameter for more than kLongestKey bytes.
  explicit Key(ByteSpan bytes);
  Key(const Key&) = default;
  Key& operator=(const Key&) = default;
  ~Key() { Wipe(bytes_); }

  uint8_t* begin() { return bytes_.data(); }
  uint8_t* end() { return bytes_.data() + size_; }
  const uint8_t* begin() const { return bytes_.data(); }
  const uint8_t* end() const { return bytes_.data() + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool operator==(const Key&) const = default;

 private:
  std::array<uint8_t, kLongestKey> bytes_ = {};
  size_t size_ = 0;
};

// A key at rest, masked with bytes that are drawn once for the process.
class MaskedKey {
 public:
  MaskedKey() = default;
  explicit MaskedKey(const Key& key) : masked_(Toggle(key)) {}

  Key Reveal() const { return Toggle(masked_); }
  bool empty() const { return masked_.empty(); }
  bool operator==(const MaskedKey&) const = default;

 private:
  static Key Toggle(Key key);

  Key masked_;
};

struct CosCryptFilterInfoRec {
  uint32_t method = kCryptMethodNone;
  MaskedKey key = {};  // empty until the handler has given it
  uint32_t key_version = 0;

  bool operator==(const CosCryptFilterInfoRec&) const = default;
};
using CryptFilters = Map<KSAtom, CosCryptFilterInfoRec>;

inline bool IsAes(uint32_t method) {
  return method >= kCryptMethodAESV1 && method <= kCryptMethodAESV3;
}

// From the name in /CFM, and back.
std::optional<uint32_t> CryptMethodNamed(KSAtom name);
KSAtom NameOfCryptMethod(uint32_t method);

Key CosCryptDeriveKey(const Key& key, uint32_t key_version, FileObjNumAndGen id);

}  // namespace zolf

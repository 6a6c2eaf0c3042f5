#include "cos/encryption/keys.h"

#include "crypto/md5.h"
#include "crypto/random.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {
namespace {

constexpr std::pair<KSAtom, uint32_t> kMethods[] = {
    {atoms::None, kCryptMethodNone},   {atoms::V2, kCryptMethodV2},
    {atoms::V3, kCryptMethodV3},       {atoms::AESV1, kCryptMethodAESV1},
    {atoms::AESV2, kCryptMethodAESV2}, {atoms::AESV3, kCryptMethodAESV3}};

// The five bytes that make a key an object's own. Version 3 was never published, so its masks and
// order are this library's.
std::array<uint8_t, 5> ObjectBytes(uint32_t key_version, FileObjNumAndGen id) {
  const auto byte = [](uint32_t value, int index) {
    return static_cast<uint8_t>(value >> 8 * index);
  };
  if (key_version != 3) {
    return {byte(id.number, 0), byte(id.number, 1), byte(id.number, 2), byte(id.generation, 0),
            byte(id.generation, 1)};
  }
  const uint32_t number = id.number ^ 0x5A3C96;
  const uint32_t generation = id.generation ^ 0xC3A5;
  return {byte(generation, 1), byte(number, 2), byte(generation, 0), byte(number, 1),
          byte(number, 0)};
}

}  // namespace

Key::Key(ByteSpan bytes) : size_(bytes.size()) {
  Require(bytes.size() <= kLongestKey);
  std::ranges::copy(bytes, bytes_.begin());
}

Key MaskedKey::Toggle(Key key) {
  if (key.empty()) return key;
  static const auto mask = RandomBytes<kLongestKey>();
  std::ranges::transform(key, mask, key.begin(), std::bit_xor<uint8_t>());
  return key;
}

std::optional<uint32_t> CryptMethodNamed(KSAtom name) {
  for (const auto& [known, method] : kMethods) {
    if (known == name) return method;
  }
  return std::nullopt;
}

KSAtom NameOfCryptMethod(uint32_t method) {
  for (const auto& [name, known] : kMethods) {
    if (known == method) return name;
  }
  return KSAtomNull;
}

Key CosCryptDeriveKey(const Key& key, uint32_t key_version, FileObjNumAndGen id) {
  if (key_version < 1 || key_version > 4) return key;
  Md5 md5;
  md5.Update(key).Update(ObjectBytes(key_version, id));
  if (key_version >= 3) md5.Update(AsBytes("sAlT"));
  Md5::Digest digest = md5.Finish();
  const Key derived(ByteSpan(digest).first(std::min(key.size() + 5, digest.size())));
  Wipe(digest);
  return derived;
}

}  // namespace zolf

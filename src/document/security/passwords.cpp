#include "document/security/passwords.h"

#include <numeric>

#include "cos/encryption/keys.h"
#include "crypto/aes.h"
#include "crypto/md5.h"
#include "crypto/random.h"
#include "crypto/rc4.h"
#include "crypto/sha.h"
#include "runtime/error.h"
#include "runtime/workers.h"

namespace zolf {
namespace {

constexpr PDPermFlags kOwnerRights = kPDPermSecure | kPDPermOwner;

void ToggleMask(StdSecurityData& data) {
  const auto toggle = [&](PasswordField& field) {
    Rc4(data.pwMaskKey).Crypt({reinterpret_cast<uint8_t*>(field), sizeof field});
  };
  if (!data.newUserPW) toggle(data.userPW);
  if (!data.newOwnerPW) toggle(data.ownerPW);
}

bool IsZero(ByteSpan bytes) {
  return std::ranges::all_of(bytes, [](uint8_t byte) { return byte == 0; });
}

std::array<uint8_t, 4> LittleEndian(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// ---- Revisions 2 to 4

constexpr std::array<uint8_t, 32> kPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
constexpr int kRehashRounds = 50;
constexpr int kRc4Rounds = 20;

Key Padded(std::string_view password) {
  Key padded(kPadding);
  const size_t length = std::min(password.size(), kPadding.size());
  std::copy_n(kPadding.begin(), kPadding.size() - length,
              std::copy_n(password.begin(), length, padded.begin()));
  return padded;
}

std::string_view Unpadded(const Key& padded) {
  size_t length = 0;
  while (!std::equal(padded.begin() + length, padded.end(), kPadding.begin())) ++length;
  return AsChars(padded).substr(0, length);
}

// The owner's key too is rehashed over the key's length only, which stored files rely on.
Key Rehashed(const StdSecurityData& data, Md5& md5) {
  const size_t length = std::clamp<size_t>(data.keyLength, 1, Md5::kSize);
  Md5::Digest digest = md5.Finish();
  for (int round = 0; data.revision >= 3 && round < kRehashRounds; ++round) {
    digest = Md5::Of(ByteSpan(digest).first(length));
  }
  const Key key(ByteSpan(digest).first(length));
  Wipe(digest);
  return key;
}

// Each round only adds a key stream, so this both encrypts and decrypts.
Key Scrambled(const StdSecurityData& data, const Key& key, ByteSpan bytes) {
  Key result(bytes);
  for (int round = 0; round < (data.revision >= 3 ? kRc4Rounds : 1); ++round) {
    Key round_key = key;
    for (uint8_t& byte : round_key) byte ^= round;
    Rc4(round_key).Crypt(result);
  }
  return result;
}

// Algorithm 2.
Key FileKeyFor(const StdSecurityData& data, std::string_view id, const Key& padded_password) {
  Md5 md5;
  md5.Update(padded_password)
      .Update({data.O, kPadding.size()})
      .Update(LittleEndian(data.P))
      .Update(AsBytes(id));
  if (data.version >= kFirstFilterVersion && !data.encryptMetadata)
    md5.Update(LittleEndian(UINT32_MAX));
  return Rehashed(data, md5);
}

// Algorithm 3, steps a to d.
Key OwnerKeyFor(const StdSecurityData& data, std::string_view password) {
  Md5 md5;
  return Rehashed(data, md5.Update(Padded(password)));
}

// Algorithms 4 and 5: the part of /U that counts.
Key UserEntryFor(const StdSecurityData& data, std::string_view id, const Key& file_key) {
  if (data.revision < 3) return Scrambled(data, file_key, kPadding);
  return Scrambled(data, file_key, Md5().Update(kPadding).Update(AsBytes(id)).Finish());
}

void StoreFileKey(StdSecurityData& data, const Key& key) {
  std::ranges::copy(key, data.userKey);
  std::ranges::copy(key, data.fileKey);
}

// Algorithm 6.
bool TryRc4User(StdSecurityData& data, std::string_view id, const Key& padded_password) {
  const Key key = FileKeyFor(data, id, padded_password);
  const Key expected = UserEntryFor(data, id, key);
  if (!std::equal(expected.begin(), expected.end(), data.U)) return false;
  StoreFileKey(data, key);
  StorePassword(data.userPW, Unpadded(padded_password));
  data.hasUserPW = data.userPW[0] != '\0';
  return true;
}

// Algorithm 7.
bool TryRc4Owner(StdSecurityData& data, std::string_view id, std::string_view password) {
  const Key key = OwnerKeyFor(data, password);
  const Key user_password = Scrambled(data, key, {data.O, kPadding.size()});
  if (!TryRc4User(data, id, user_password)) return false;
  std::ranges::copy(key, data.ownerKey);
  data.hasOwnerPW = user_password != Padded(password);
  StorePassword(data.ownerPW, password);
  return true;
}

PDPermFlags AuthorizeRc4(StdSecurityData& data, std::string_view id, const char* password,
                         PDPermFlags request) {
  const std::string_view given = password ? password : "";
  PDPermFlags rights = 0;
  if (!(request & kPDPermSecure)) {
    if (TryRc4User(data, id, Padded(password ? given : PasswordIn(data.userPW))))
      rights = kPDPermOpen;
    if (given.empty()) return rights;
  }
  if (TryRc4Owner(data, id, password ? given : PasswordIn(data.ownerPW)))
    rights |= kOwnerRights | request;
  return rights;
}

// Some writers have turned the spaces and hyphens of a password into their no-break and soft forms.
PDPermFlags AuthorizeRc4Variant(StdSecurityData& data, std::string_view id,
                                std::string_view password, PDPermFlags request) {
  PasswordField variant;
  const ScopeExit wipe([&] { Wipe(variant); });
  StorePassword(variant, password.substr(0, kPadding.size()));
  if (PasswordIn(variant).find_first_of(" -") == std::string_view::npos) return 0;
  std::ranges::replace(variant, ' ', '\xA0');
  std::ranges::replace(variant, '-', '\xAD');
  return AuthorizeRc4(data, id, variant, request);
}

// ---- Revisions 5 and 6

constexpr size_t kLongestPassword = 127;
constexpr size_t kSaltSize = 8;
constexpr size_t kValidationSalt = 32;  // where the salts lie in /U and /O
constexpr size_t kKeySalt = 40;
constexpr size_t kEntrySize = 48;
constexpr std::string_view kPermsMarker = "adb";

// Algorithm 2.B.
Key Hardened(ByteSpan password, const Sha256::Digest& start, ByteSpan user_entry) {
  constexpr int kRepeats = 64;
  constexpr int kLeastRounds = 64;
  Bytes hash(start), text;
  text.reserve(kRepeats * (password.size() + Sha512::kSize + user_entry.size()));
  hash.reserve(Sha512::kSize);
  for (int rounds = 0; rounds < kLeastRounds || text.back() > rounds - 32; ++rounds) {
    text.clear();
    for (int i = 0; i < kRepeats; ++i) {
      for (const ByteSpan piece : {password, ByteSpan(hash), user_entry}) text.Append(piece);
    }
    AesBlock chain;
    std::copy_n(hash.begin() + kAesBlockSize, kAesBlockSize, chain.begin());
    AesKey(ByteSpan(hash).first(kAesBlockSize), CipherDirection::kEncrypt)
        .Cbc(chain, text, text.data());
    hash.clear();
    switch (std::accumulate(text.begin(), text.begin() + kAesBlockSize, 0) % 3) {
      case 0:
        hash.Append(Sha256::Of(text));
        break;
      case 1:
        hash.Append(Sha384::Of(text));
        break;
      default:
        hash.Append(Sha512::Of(text));
    }
  }
  const Key result(ByteSpan(hash).first(kLongestKey));
  WipeBytes(hash.data(), hash.capacity());
  return result;
}

// The user's /U and /UE, or the owner's /O and /OE.
class AesEntry {
 public:
  static AesEntry User(StdSecurityData& data) { return {data, data.U, data.userKey, {}}; }
  static AesEntry Owner(StdSecurityData& data) {
    return {data, data.O, data.ownerKey, {data.U, kEntrySize}};
  }

  // Algorithms 11, 12 and 2.A. The first password that fits gives the record its file key.
  bool Try(std::string_view password) const {
    if (Hash(password, kValidationSalt) != Key({entry_, kLongestKey})) return false;
    const Key file_key = Wrap(password, {wrapped_key_, kLongestKey}, CipherDirection::kDecrypt);
    if (IsZero(data_.fileKey)) std::ranges::copy(file_key, data_.fileKey);
    return file_key == Key(data_.fileKey);
  }

  // Algorithms 8 and 9.
  void Make(std::string_view password) const {
    FillRandom({entry_ + kValidationSalt, 2 * kSaltSize});
    // The two hashes are independent, and each is milliseconds of work.
    std::array<Key, 2> hashes;
    ParallelFor(hashes.size(),
                [&](size_t i) { hashes[i] = Hash(password, i == 0 ? kValidationSalt : kKeySalt); });
    std::ranges::copy(hashes[0], entry_);
    std::ranges::copy(Wrap(hashes[1], data_.fileKey, CipherDirection::kEncrypt), wrapped_key_);
  }

 private:
  AesEntry(StdSecurityData& data, uint8_t* entry, uint8_t* wrapped_key, ByteSpan user_entry)
      : data_(data), entry_(entry), wrapped_key_(wrapped_key), user_entry_(user_entry) {}

  Key Hash(std::string_view password, size_t salt) const {
    const ByteSpan bytes = AsBytes(password.substr(0, kLongestPassword));
    const Sha256::Digest start =
        Sha256().Update(bytes).Update({entry_ + salt, kSaltSize}).Update(user_entry_).Finish();
    return data_.revision == kFirstAes256Revision ? Key(start)
                                                  : Hardened(bytes, start, user_entry_);
  }

  Key Wrap(std::string_view password, ByteSpan key, CipherDirection direction) const {
    return Wrap(Hash(password, kKeySalt), key, direction);
  }

  static Key Wrap(const Key& hash, ByteSpan key, CipherDirection direction) {
    Key result(key);
    AesBlock zero_iv = {};
    AesKey(hash, direction).Cbc(zero_iv, result, result.begin());
    return result;
  }

  StdSecurityData& data_;
  uint8_t* const entry_;
  uint8_t* const wrapped_key_;
  const ByteSpan user_entry_;
};

// Algorithm 13. What /Perms says holds, since /P could have been altered.
void ReadPermsEntry(StdSecurityData& data) {
  AesBlock plain;
  AesKey(data.fileKey, CipherDirection::kDecrypt).Ecb(data.Perms, plain.data());
  Require(AsChars(plain).substr(9, kPermsMarker.size()) == kPermsMarker &&
              (plain[8] == 'T' || plain[8] == 'F'),
          kErrCannotDecrypt);
  data.encryptMetadata = plain[8] == 'T';
  data.P = plain[0] | plain[1] << 8 | plain[2] << 16 | uint32_t{plain[3]} << 24;
}

// With no password given, a stored one is tried only where the document has such a password.
std::string_view StoredPassword(const StdSecurityData& data) {
  if (data.hasUserPW && data.userPW[0]) return PasswordIn(data.userPW);
  if (data.hasOwnerPW && data.ownerPW[0]) return PasswordIn(data.ownerPW);
  return {};
}

PDPermFlags AuthorizeAes(StdSecurityData& data, const char* given, PDPermFlags request) {
  const std::string_view password = given ? given : StoredPassword(data);
  const bool owner_only = request & kPDPermSecure;
  if (owner_only && password.empty()) return 0;
  const bool is_user = AesEntry::User(data).Try(password);
  if (!is_user && password.empty()) return 0;
  // Where the owner password is empty, the user's is as good.
  const bool is_owner = AesEntry::Owner(data).Try(password) ||
                        (is_user && !password.empty() && AesEntry::Owner(data).Try(""));
  if (!is_owner && (owner_only || !is_user)) return 0;

  ReadPermsEntry(data);
  data.hasOwnerPW = !(is_user && is_owner);
  if (is_user || !owner_only)
    data.hasUserPW = is_user ? !password.empty() : !AesEntry::User(data).Try("");
  if (is_owner) StorePassword(data.ownerPW, password.substr(0, kLongestPassword));
  if (is_user) StorePassword(data.userPW, password.substr(0, kLongestPassword));
  return (is_user && !owner_only ? PDPermFlags{kPDPermOpen} : 0) |
         (is_owner ? kOwnerRights | request : 0);
}

}  // namespace

void MaskPasswords(StdSecurityData& data) {
  if (!IsZero(data.pwMaskKey)) return;
  FillRandom(data.pwMaskKey);
  ToggleMask(data);
}

void UnmaskPasswords(StdSecurityData& data) {
  if (IsZero(data.pwMaskKey)) return;
  ToggleMask(data);
  Wipe(data.pwMaskKey);
}

std::string_view PasswordIn(const PasswordField& field) {
  return {field, strnlen(field, sizeof field - 1)};
}

void StorePassword(PasswordField& field, std::string_view password) {
  const size_t length = std::min(password.size(), sizeof field - 1);
  if (length) std::memmove(field, password.data(), length);
  std::memset(field + length, 0, sizeof field - length);
}

PDPermFlags Authorize(StdSecurityData& data, std::string_view id, const char* password,
                      PDPermFlags request) {
  const bool is_aes =
      data.revision == kFirstAes256Revision || data.revision == kFirstAes256Revision + 1;
  PDPermFlags rights =
      is_aes ? AuthorizeAes(data, password, request) : AuthorizeRc4(data, id, password, request);
  if (!rights && !is_aes && password) rights = AuthorizeRc4Variant(data, id, password, request);
  if (!rights) return 0;
  data.permissions = data.P & ~(is_aes ? kOwnerRights : PDPermFlags{kPDPermOwner});
  return rights | (data.P & ~kOwnerRights);
}

void MakeRc4OwnerEntry(StdSecurityData& data) {
  const Key key = OwnerKeyFor(data, PasswordIn(data.ownerPW));
  std::ranges::copy(key, data.ownerKey);
  std::ranges::copy(Scrambled(data, key, Padded(PasswordIn(data.userPW))), data.O);
}

void MakeRc4KeyAndUserEntry(StdSecurityData& data, std::string_view id) {
  const Key key = FileKeyFor(data, id, Padded(PasswordIn(data.userPW)));
  StoreFileKey(data, key);
  std::ranges::copy(UserEntryFor(data, id, key), data.U);
}

void MakeAesKeyAndUserEntry(StdSecurityData& data) {
  FillRandom(data.fileKey);
  AesEntry::User(data).Make(PasswordIn(data.userPW));
}

void MakeAesOwnerEntry(StdSecurityData& data) {
  AesEntry::Owner(data).Make(PasswordIn(data.ownerPW));
}

// Algorithm 10.
void MakePermsEntry(StdSecurityData& data) {
  AesBlock plain = RandomBytes<kAesBlockSize>();
  std::fill_n(std::ranges::copy(LittleEndian(data.P), plain.begin()).out, 4, 0xFF);
  plain[8] = data.encryptMetadata ? 'T' : 'F';
  std::ranges::copy(kPermsMarker, plain.begin() + 9);
  AesKey(data.fileKey, CipherDirection::kEncrypt).Ecb(plain, data.Perms);
}

}  // namespace zolf

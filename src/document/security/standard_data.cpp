#include "document/security/standard_data.h"

#include "cos/encryption/encryption.h"
#include "cos/objects/document_access.h"
#include "cos/objects/version.h"
#include "document/document.h"
#include "document/security/handlers.h"
#include "document/security/passwords.h"
#include "runtime/error.h"

namespace zolf {
namespace {

static_assert(sizeof(StdSecurityData) == 1064);

constexpr int32_t kNewestRevision = 6;
constexpr int32_t k40Bits = 5;
constexpr int32_t k128Bits = 16;
constexpr int32_t k256Bits = 32;
constexpr uint32_t kAllRights = 0xFFFFFFFC;
constexpr uint32_t kFineRights = 0xFFFFFF00;  // which revision 2 cannot deny

bool IsAes256(const StdSecurityData& data) { return data.revision >= kFirstAes256Revision; }

struct Scheme {
  int32_t revision;
  int32_t version;
  uint32_t method;
  int32_t key_length;
};
constexpr Scheme kRc4Short = {2, 1, kCryptMethodV2, k40Bits};
constexpr Scheme kAes128 = {4, 4, kCryptMethodAESV2, k128Bits};

void Apply(const Scheme& scheme, StdSecurityData& data) {
  data.revision = scheme.revision;
  data.version = scheme.version;
  data.cryptMethod = scheme.method;
  data.keyLength = scheme.key_length;
}

// ---- Reading

void ReadString(CosDict dict, KSAtom key, MutableByteSpan field) {
  dict.FindString(key).value_or("").copy(reinterpret_cast<char*>(field.data()), field.size());
}

void ReadKeyLength(CosDict dict, StdSecurityData& data) {
  data.version = dict.FindInt(atoms::V).value_or(data.revision >= 4 ? 4 : 1);
  Require(data.version <= kNewestCryptVersion, kErrNeedsNewerVersionClass2);
  Require(data.version != 3, kErrUnsupportedCipher);
  data.keyLength =
      dict.FindInt(atoms::Length).value_or(8 * (data.revision >= 4 ? k128Bits : k40Bits)) / 8;
  if (IsAes256(data) && !dict.Has(atoms::Length)) data.keyLength = k256Bits;
  Require(data.keyLength >= k40Bits, kErrBadEncryptDictClass2);
  Require(data.keyLength <= MaxFileKeyBytes(data.version), kErrCannotDecrypt);
  Require(IsAes256(data) || data.keyLength <= k128Bits, kErrBadEncryptDictClass2);
}

void ReadCryptFilter(CosDict dict, StdSecurityData& data) {
  const KSAtom name = dict.FindDict(atoms::CF)
                          .FindDict(atoms::StdCF)
                          .FindName(atoms::CFM)
                          .value_or(atoms::Identity);
  if (name != atoms::Identity) {
    data.cryptMethod = CryptMethodNamed(name).value_or(kCryptMethodNone);
    Require(data.cryptMethod == kCryptMethodV2 || IsAes(data.cryptMethod), kErrUnsupportedCipher);
  }
  data.attachmentsOnly = dict.Get(atoms::EFF).IsName() && !dict.HasName(atoms::StmF, atoms::StdCF);
  data.encryptMetadata = dict.FindBool(atoms::EncryptMetadata).value_or(true);
}

void ReadDict(CosDict dict, StdSecurityData& data) {
  const CosValue revision = dict.Find(atoms::R).value_or(CosValue::Int(1));
  Require(revision.IsInteger() && revision.AsInt() >= 1, kErrCannotDecrypt);
  Require(revision.AsInt() <= kNewestRevision, kErrNeedsNewerVersionClass2);
  data.revision = *revision.AsInt();
  ReadString(dict, data.revision == 1 ? atoms::Owner : atoms::O, data.O);
  ReadString(dict, data.revision == 1 ? atoms::User : atoms::U, data.U);
  // Writers disagree on whether /P has a sign.
  data.permissions = data.P = static_cast<uint32_t>(dict.FindInt64(atoms::P).value_or(0));
  if (data.revision <= 2) return Apply(kRc4Short, data);
  ReadKeyLength(dict, data);
  if (data.revision >= 4) ReadCryptFilter(dict, data);
  if (!IsAes256(data)) return;
  ReadString(dict, atoms::OE, data.ownerKey);
  ReadString(dict, atoms::UE, data.userKey);
  ReadString(dict, atoms::Perms, data.Perms);
}

// ---- Preparing

Scheme ChooseScheme(const StdSecurityData& asked) {
  const bool is_short = asked.version == 1 || asked.keyLength == k40Bits;
  switch (asked.revision) {
    case 0:
      return kAes128;
    case 1:
      return kRc4Short;
    case 2:
      if (!is_short) return {3, 2, kCryptMethodV2, k128Bits};
      return (asked.permissions & kFineRights) == kFineRights
                 ? kRc4Short
                 : Scheme{3, 1, kCryptMethodV2, k40Bits};
    case 3:
      return {3, 2, kCryptMethodV2, is_short ? k40Bits : k128Bits};
    case 5:
    case 6:
      return {asked.revision, 5, kCryptMethodAESV3, k256Bits};
    default:
      const bool wants_rc4 =
          asked.cryptMethod == kCryptMethodV2 || asked.cryptMethod == kCryptMethodV3;
      return wants_rc4 ? Scheme{4, 4, kCryptMethodV2, k128Bits} : kAes128;
  }
}

PdfVersion VersionNeededFor(const StdSecurityData& data) {
  if (IsAes256(data)) return PdfVersion::Make(1, 7, data.revision == kNewestRevision ? 8 : 3);
  if (data.version == kFirstFilterVersion)
    return PdfVersion::Make(1, IsAes(data.cryptMethod) ? 6 : 5);
  return PdfVersion::Make(1, data.version == 1 ? 3 : 4);
}

void InheritPasswords(const StdSecurityData& present, StdSecurityData& data) {
  if (!data.newUserPW) {
    StorePassword(data.userPW, PasswordIn(present.userPW));
    data.hasUserPW = present.hasUserPW;
  }
  if (!data.newOwnerPW) {
    StorePassword(data.ownerPW, PasswordIn(present.ownerPW));
    data.hasOwnerPW = present.hasOwnerPW;
  }
}

// An AES-256 file that its owner opened does not tell its user password. That password lives on
// only in /U and /UE, which tie it to the revision and the file key.
void KeepUserEntry(const StdSecurityData& present, StdSecurityData& data) {
  Require(data.revision == present.revision, kErrNeedsPasswordClass2);
  std::ranges::copy(present.U, data.U);
  std::ranges::copy(present.userKey, data.userKey);
  std::ranges::copy(present.fileKey, data.fileKey);
  if (!data.hasOwnerPW) StorePassword(data.ownerPW, "");
  MakeAesOwnerEntry(data);
}

void MakeEntries(PDDoc doc, StdSecurityData& data) {
  if (!data.hasOwnerPW) StorePassword(data.ownerPW, PasswordIn(data.userPW));
  if (!IsAes256(data)) {
    MakeRc4OwnerEntry(data);
    return MakeRc4KeyAndUserEntry(data, PermanentId(doc));
  }
  if (data.hasOwnerPW && data.hasUserPW) {
    data.hasUserPW = !PasswordIn(data.userPW).empty();
    data.hasOwnerPW = !data.hasUserPW || PasswordIn(data.userPW) != PasswordIn(data.ownerPW);
  }
  MakeAesKeyAndUserEntry(data);
  MakeAesOwnerEntry(data);
}

// ---- Writing. An entry that is right already is left alone, so that an update need not hold it.

void Ensure(CosDict dict, KSAtom key, CosValue value) {
  if (dict.Get(key) != value) dict.Put(key, value);
}

void EnsureString(CosDict dict, KSAtom key, ByteSpan bytes) {
  if (dict.FindString(key) != AsChars(bytes)) dict.PutString(key, AsChars(bytes));
}

void WriteCommonEntries(PDDoc doc, CosDict dict, StdSecurityData& data) {
  const size_t entry_size = IsAes256(data) ? 127 : 32;
  if (IsAes256(data)) {
    MakePermsEntry(data);
    EnsureString(dict, atoms::Perms, data.Perms);
    EnsureString(dict, atoms::OE, data.ownerKey);
    EnsureString(dict, atoms::UE, data.userKey);
  } else {
    MakeRc4KeyAndUserEntry(data, PermanentId(doc));
    for (const KSAtom key : {atoms::Perms, atoms::OE, atoms::UE}) Ensure(dict, key, {});
  }
  Ensure(dict, atoms::R, CosValue::Int(data.revision));
  EnsureString(dict, atoms::O, {data.O, entry_size});
  EnsureString(dict, atoms::U, {data.U, entry_size});
  Ensure(dict, atoms::P, CosValue::Int(static_cast<int32_t>(data.P)));
  Ensure(dict, atoms::V, CosValue::Int(data.version));
  Ensure(dict, atoms::Length, CosValue::Int(8 * data.keyLength));
}

// An absent default filter is the Identity filter too (ISO 32000-1, 7.6.5, Table 20).
bool IsIdentity(CosValue filter) { return !filter || filter.AsName() == atoms::Identity; }

void WriteCryptFilter(PDDoc doc, CosDict dict, const StdSecurityData& data) {
  const CosValue filter_name = CosValue::Name(atoms::StdCF);
  const CosValue default_name =
      data.attachmentsOnly ? CosValue::Name(atoms::Identity) : filter_name;
  // Security that was not set anew keeps the document's own choice of data left in the clear, so
  // that a save enciphers nothing that the file did not.
  const bool keeps_clear_data = !data.attachmentsOnly && &data == CurrentStdData(doc);
  Ensure(dict, atoms::EFF, data.attachmentsOnly ? filter_name : CosValue());
  for (const KSAtom key : {atoms::StmF, atoms::StrF}) {
    if (!keeps_clear_data || !IsIdentity(dict.Get(key))) Ensure(dict, key, default_name);
  }
  Ensure(dict, atoms::EncryptMetadata, data.encryptMetadata ? CosValue() : CosValue::Bool(false));

  const uint32_t method = IsAes(data.cryptMethod) ? data.cryptMethod : uint32_t{kCryptMethodV2};
  const CosDict filter = dict.EnsureDict(atoms::CF).EnsureDict(atoms::StdCF);
  Ensure(filter, atoms::CFM, CosValue::Name(NameOfCryptMethod(method)));
  Ensure(filter, atoms::AuthEvent,
         CosValue::Name(data.attachmentsOnly ? atoms::EFOpen : atoms::DocOpen));
  Ensure(filter, atoms::Length, CosValue::Int(data.keyLength));
  // A filter for embedded files alone is not asked for its key when a save is prepared; without
  // its password the file's key is unknown, and no key is better than a wrong one.
  if (!data.attachmentsOnly || !HasFileKey(data)) return;
  CryptFiltersOf(doc->cos, CryptSide::kNextSave)[atoms::StdCF] = {
      method, MaskedKey(Key(ByteSpan(data.fileKey).first(data.keyLength))),
      IsAes(method) ? static_cast<uint32_t>(data.version) : method};
}

StdSecurityData* StdDataOf(const Security& security) {
  return security.handler && security.handler->IsStandard()
             ? static_cast<StdSecurityData*>(security.data)
             : nullptr;
}

}  // namespace

bool HasFileKey(const StdSecurityData& data) {
  return std::ranges::any_of(data.fileKey, [](uint8_t byte) { return byte != 0; });
}

void StdDataDeleter::operator()(StdSecurityData* data) const {
  WipeBytes(data, std::min<size_t>(data->size, sizeof *data));
  KSfree(data);
}

StdDataPtr CopyStdData(const void* data) {
  StdDataPtr copy(static_cast<StdSecurityData*>(KScallocOrRaise(1, sizeof(StdSecurityData))));
  if (data)
    std::memcpy(copy.get(), data,
                std::min<size_t>(*static_cast<const uint32_t*>(data), sizeof *copy));
  copy->size = sizeof *copy;
  return copy;
}

Unmasked::Unmasked(StdSecurityData& data)
    : data_(data), was_masked_(std::ranges::any_of(data.pwMaskKey, std::identity())) {
  UnmaskPasswords(data);
}

Unmasked::~Unmasked() {
  if (was_masked_) Try([&] { MaskPasswords(data_); });
}

StdSecurityData* CurrentStdData(PDDoc doc) { return StdDataOf(SecurityOf(doc).current()); }

StdSecurityData* NextStdData(PDDoc doc) { return StdDataOf(SecurityOf(doc).next()); }

String PermanentId(PDDoc doc) {
  String instance, permanent;
  CosDocCopyID(doc->cos, instance, permanent);
  return permanent;
}

StdDataPtr ReadStdData(PDDoc doc, CosDict dict) {
  StdDataPtr data = CopyStdData(nullptr);
  data->encryptMetadata = true;
  if (!dict.IsDict()) {
    // Data for a new encryption holds no password yet. Its fields stay as the empty text that a
    // host fills in, or leaves alone for a password it does not want.
    Apply(kAes128, *data);
    data->P = kAllRights;
    return data;
  }
  ReadDict(dict, *data);
  if (!data->attachmentsOnly) {
    const String id = PermanentId(doc);
    data->hasOwnerPW = !Authorize(*data, id, "", kPDPermSecure);
    data->hasUserPW = !Authorize(*data, id, "", kPDPermOpen);
  }
  MaskPasswords(*data);
  return data;
}

void PrepareStdData(PDDoc doc, StdSecurityData& given) {
  const StdDataPtr present = CopyStdData(NextStdData(doc));
  const StdDataPtr data = CopyStdData(&given);
  UnmaskPasswords(*present);
  UnmaskPasswords(*data);

  Apply(ChooseScheme(*data), *data);
  data->P = (data->permissions & kAllRights) | (data->revision >= 3 ? 0xFFFFF0C0 : 0xFFFFFFC0);
  if (NextStdData(doc)) InheritPasswords(*present, *data);
  if (!data->newUserPW && data->hasUserPW && PasswordIn(data->userPW).empty() &&
      IsAes256(*present)) {
    KeepUserEntry(*present, *data);
  } else {
    MakeEntries(doc, *data);
  }
  data->newUserPW = data->newOwnerPW = data->permBitsValid = false;
  CosDocRaiseVersion(doc->cos, VersionNeededFor(*data).Pack());

  MaskPasswords(*data);
  const uint32_t size = given.size;
  std::memcpy(&given, data.get(), std::min<size_t>(size, sizeof given));
  given.size = size;
}

void WriteStdDict(PDDoc doc, CosDict dict, StdSecurityData& data) {
  const Unmasked unmasked(data);
  if (data.revision < 4) {
    for (const KSAtom key :
         {atoms::EFF, atoms::CF, atoms::StmF, atoms::StrF, atoms::EncryptMetadata})
      Ensure(dict, key, {});
    return WriteCommonEntries(doc, dict, data);
  }
  // The password to the attachments was never given, so their key must stay what it is.
  if (data.attachmentsOnly && &data == CurrentStdData(doc) && PasswordIn(data.userPW).empty()) {
    return Require(!CosDocPermanentIDChanged(doc->cos), kErrNeedsPasswordClass2);
  }
  WriteCommonEntries(doc, dict, data);
  WriteCryptFilter(doc, dict, data);
}

}  // namespace zolf

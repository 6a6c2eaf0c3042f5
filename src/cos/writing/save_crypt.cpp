/*
 * Checks the encryption that a save asks for and builds the parameters that a full save writes.
 * The key and version come from the caller, the rest from the document's `next_crypt`, and both
 * are weighed against what the present file has. A file that is still locked keeps its own
 * encryption.
 */
#include "cos/writing/save_crypt.h"

#include "cos/encryption/encryption.h"
#include "cos/objects/document.h"
#include "cos/reading/file_context.h"
#include "cos/reading/warnings.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// The bare numbers of kErrInternal and kErrBadParameter, without a severity, as callers of the
// save have always had them.
constexpr KSErrorCode kErrStatedKeyLengthTooLong = kErrInternal & 0xFFFF;
constexpr KSErrorCode kErrOverlongFileKey = kErrBadParameter & 0xFFFF;

}  // namespace

int32_t MaxFileKeyBytes(int32_t version) {
  if (version == 1) return 5;
  if (version >= 2 && version <= 4) return 16;
  return version == 5 ? 32 : -1;
}

void CosSaveCheckCryptData(CosDoc doc) {
  const CosDict encrypt = doc->next_crypt.encrypt_dict;
  if (const int32_t version = encrypt.FindInt(atoms::V).value_or(0); version == 2 || version == 3) {
    // /Length counts bits: 128 gives 16 bytes and passes, 136 gives 17 and raises. A missing
    // /Length counts as 0 and passes.
    Require(encrypt.FindInt(atoms::Length).value_or(0) / 8 <= MaxFileKeyBytes(version),
            kErrStatedKeyLengthTooLong);
  }
}

CosSaveCrypt CosSaveCheckFileKey(CosDoc doc, CosSaveCrypt crypt) {
  const int32_t longest = MaxFileKeyBytes(crypt.version);
  // An unknown version has the limit -1, so any key that is not empty goes on to the check below
  // and raises. Version 1 is the tolerated case: a key of 16 bytes is cut to its first 5, with a
  // warning.
  if (crypt.key.empty() || std::ssize(crypt.key) <= longest) return crypt;
  Require(crypt.version == 1, kErrOverlongFileKey);
  crypt.key = crypt.key.first(longest);
  Warn(doc, StructureWarning::kKeyShortened);
  return crypt;
}

bool CosSaveCryptChanged(CosDoc doc, const CosSaveCrypt& crypt) {
  const CosCryptParams& file = Checked(doc).Backing().crypt;
  if (file.encrypt_dict == kCosNullObj) {
    return !crypt.key.empty() || doc->next_crypt.encrypt_dict != kCosNullObj;
  }
  // Without a new key, a locked file is carried over as it is, so nothing counts as changed.
  return IsStillLocked(file) && crypt.key.empty() ? false : CosCryptNewParamsDiffer(doc, crypt);
}

CosCryptParams CryptForFullSave(CosDoc doc, const CosSaveCrypt& crypt) {
  const CosCryptParams& file = doc->Backing().crypt;
  if (IsStillLocked(file)) {
    Require(crypt.key.empty(), kErrInvalidObject);
    return file;
  }
  CosCryptParams next = doc->next_crypt;
  // Crypt filters have keys of their own, so with them the file needs none.
  if (!crypt.key.empty() || CosDict(next.encrypt_dict).Has(atoms::CF)) {
    next.version = crypt.version;
    PrepareSaveCipher(doc, crypt, next);
  }
  // Either without the other makes a file that nobody can read.
  Require((next.encrypt_dict != kCosNullObj) == static_cast<bool>(next.cipher));
  return next;
}

bool CosDocEmbeddedFilesInClear(CosDoc doc) {
  const CosDict encrypt = Checked(doc).Backing().crypt.encrypt_dict;
  const std::optional<KSAtom> filter = encrypt.FindName(atoms::EFF);
  // With no filter named, or with Identity, there is no key to miss. A filter that cannot be
  // judged raises further down.
  if (!filter || *filter == atoms::Identity) return false;
  const std::optional<bool> has_key = CryptFilterHasKey(doc, *filter);
  Require(has_key.has_value(), kErrNoDecodeFilter);
  return !*has_key;
}

}  // namespace zolf

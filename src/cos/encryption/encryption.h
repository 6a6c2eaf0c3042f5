// A Cos document's encryption as the document layer sets it up: the key and crypt filters of its
// file, and the crypt filters of its next save.
#pragma once

#include <optional>

#include "cos/encryption/keys.h"
#include "cos/objects/cipher.h"
#include "cos/objects/views.h"
#include "cos/writing/save_crypt.h"
#include "runtime/hook.h"

namespace zolf {

// Null when that side is not encrypted.
CosDict EncryptDictOf(CosDoc doc, CryptSide side = CryptSide::kFile);
void CosDocSetNewEncryptDict(CosDoc doc, CosDict dict);

CryptFilters& CryptFiltersOf(CosDoc doc, CryptSide side);
// Null for an unknown name.
const CosCryptFilterInfoRec* CosCryptGetFilterInfo(CosDoc doc, KSAtom name, CryptSide side);
void CosDocClearNewCryptFilters(CosDoc doc);

// From now on the file's objects are decrypted as they are read. A long key is cut to size.
void CosDocSetCryptKey(CosDoc doc, int32_t version, ByteSpan key);
bool CosCryptHasFileKey(CosDoc doc);

// Whether the next save has another filter of that name than the file.
bool CosCryptFilterChanged(CosDoc doc, KSAtom name);

// What a save asks of the encryption (cos/writing/save_crypt.cpp).
// Gives the parameters of a full save the cipher for a key that is not empty.
void PrepareSaveCipher(CosDoc doc, const CosSaveCrypt& crypt, CosCryptParams& params);
// Whether the next save's key, version or crypt filters differ from those of an encrypted file.
bool CosCryptNewParamsDiffer(CosDoc doc, const CosSaveCrypt& crypt);
// Whether the file's crypt filter of that name has a key; nothing if it has no such filter.
std::optional<bool> CryptFilterHasKey(CosDoc doc, KSAtom name);

// The security handlers answer these. Each raises when it cannot.
namespace crypt_hooks {

// A filter that has not been authorised yet, with its key.
inline Hook<CosCryptFilterInfoRec(CosDoc doc, KSAtom name, bool for_writing)> authorize_filter;
// The work of a filter whose method is kCryptMethodNone.
inline Hook<StmPtr(CosDoc doc, KSAtom name, StmPtr below, CosDict stream, uint64_t length,
                   bool for_writing)>
    open_handler_stream;
inline Hook<CosStringCryptProc(CosDoc doc, bool for_writing)> handler_string_proc;

}  // namespace crypt_hooks
}  // namespace zolf

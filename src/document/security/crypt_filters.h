// Getting the keys of crypt filters from the security handler, and using its own procedures for the
// filters that have no method (ISO 32000-1, 7.6.5).
#pragma once

#include "cos/encryption/encryption.h"
#include "zolf/security.h"

namespace zolf {

// Records the filters that the dictionary defines on that side, with the keys of all but those for
// embedded files alone. False when the handler refuses one.
bool PDDocAuthorizeCryptFilters(PDDoc doc, CosDict encrypt, CryptSide side, bool interactive);

// Whether every filter of the file has its key; and the same after asking for the missing ones.
KSBool PDDocAreCryptFiltersAuthorized(PDDoc doc);
KSBool PDDocAuthorizeCryptFiltersInteractive(PDDoc doc);

bool PDDocHasNonAESCryptFilter(PDDoc doc, CosDict encrypt);

// Makes sure that the embedded-file filter of a save that keeps the file's security has a key
// before new data are written under it; raises kErrDecryptionDenied when the handler gives none.
void PDDocPrepareEmbeddedFileFilter(CosDoc cos);

// The answers to crypt_hooks.
CosCryptFilterInfoRec AuthorizeFilterOnUse(CosDoc cos, KSAtom name, bool for_writing);
StmPtr OpenHandlerStream(CosDoc cos, KSAtom name, StmPtr below, CosDict stream, uint64_t length,
                         bool for_writing);
CosStringCryptProc HandlerStringProc(CosDoc cos, bool for_writing);

}  // namespace zolf

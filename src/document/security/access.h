// What documents and pages ask of security.
#pragma once

#include "zolf/permissions.h"

namespace zolf {

// How the opener answers when a document needs a password. At most one procedure is set.
struct OpenAuthorization {
  PDAuthProc proc = nullptr;
  PDAuthProcEx proc_with_data = nullptr;
  void* data = nullptr;
};

// Binds the security handler and gives the objects their key, or raises. It runs before the catalog
// is read, which may itself be encrypted. Without a procedure, only a document that needs no
// password opens.
void PDDocAuthorizeOnOpen(PDDoc doc, const OpenAuthorization& authorization);
// Called as the document closes.
void PDDocReleaseSecurity(PDDoc doc);

inline bool IsPermitted(PDDoc doc, PDPermObject object, PDPermOperation operation) {
  return PDDocPermRequest(doc, object, operation, nullptr) == kPDPermGranted;
}
// Raises kErrNotPermitted unless it is.
void PDDocRequirePermission(PDDoc doc, PDPermObject object, PDPermOperation operation);
inline void RequireEditPermission(PDDoc doc) {
  PDDocRequirePermission(doc, kPDPermObjDoc, kPDPermOpModify);
}
// Whether any operation that changes the document is allowed.
bool PDDocCanBeModified(PDDoc doc);
// Withdraws the operations that the flags stand for.
void PDDocDenyPermFlags(PDDoc doc, PDPermFlags flags);

// False while the document is encrypted and has no key.
bool PDDocStringsInClear(PDDoc doc);
// Whether a security handler is chosen for the next save.
bool WillSaveEncrypted(PDDoc doc);

}  // namespace zolf

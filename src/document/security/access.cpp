// No security handler exists yet: encrypted documents are refused, and the others allow whatever
// has not been withdrawn.
#include "document/security/access.h"

#include "cos/objects/cipher.h"
#include "cos/objects/document_access.h"
#include "document/document.h"
#include "runtime/error.h"

using namespace zolf;

namespace zolf {
namespace {

CosDict EncryptDict(PDDoc doc) {
  const auto* params = static_cast<const CosCryptParams*>(CosDocGetCryptData(doc->cos));
  return params ? params->encrypt_dict : kCosNullObj;
}

PDPermFlags FlagOf(PDPermObject object, PDPermOperation operation) {
  switch (operation) {
    case kPDPermOpOpen:
      return kPDPermOpen;
    case kPDPermOpSecure:
      return kPDPermSecure;
    case kPDPermOpSave:
      return kPDPermSave;
    case kPDPermOpPrintHigh:
    case kPDPermOpPrintLow:
      return kPDPermPrint;
    case kPDPermOpCopy:
    case kPDPermOpAccessible:
    case kPDPermOpSelect:
    case kPDPermOpExport:
      return kPDPermCopy;
    default:
      return object == kPDPermObjAnnot ? kPDPermEditNotes : kPDPermEdit;
  }
}

}  // namespace

void PDDocAuthorizeOnOpen(PDDoc doc, const OpenAuthorization&) {
  Require(PDDocStringsInClear(doc), kErrNoSecurityHandler);
}

void PDDocReleaseSecurity(PDDoc doc) { doc->granted_permissions = 0; }

void PDDocRequirePermission(PDDoc doc, PDPermObject object, PDPermOperation operation) {
  Require(IsPermitted(doc, object, operation), kErrNotPermitted);
}

void PDDocDenyPermFlags(PDDoc doc, PDPermFlags flags) { doc->granted_permissions &= ~flags; }

bool PDDocStringsInClear(PDDoc doc) { return EncryptDict(doc).IsNull(); }

bool WillSaveEncrypted(PDDoc doc) { return !PDDocStringsInClear(doc); }

bool HasOpenEmbeddedFileFilter(PDDoc doc) { return EncryptDict(doc).Has(atoms::EFF); }

}  // namespace zolf

PDPermAnswer PDDocPermRequest(PDDoc doc, PDPermObject object, PDPermOperation operation, void*) {
  return Guard([&] {
    const bool granted = !doc || (Checked(doc).granted_permissions & FlagOf(object, operation));
    return granted ? kPDPermGranted : kPDPermDenied;
  });
}

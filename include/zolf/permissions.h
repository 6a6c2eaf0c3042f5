// What a document's security lets the user do.
#ifndef ZOLF_PERMISSIONS_H_
#define ZOLF_PERMISSIONS_H_

#include "zolf/document.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t PDPermObject;
enum {
  kPDPermObjDoc = 1,
  kPDPermObjPage = 2,
  kPDPermObjLink = 3,
  kPDPermObjBookmark = 4,
  kPDPermObjThumbnail = 5,
  kPDPermObjAnnot = 6,
  kPDPermObjForm = 7,
  kPDPermObjSignature = 8,
  kPDPermObjEmbeddedFile = 9
};

typedef uint32_t PDPermOperation;
enum {
  kPDPermOpAll = 1,
  kPDPermOpCreate = 2,
  kPDPermOpDelete = 3,
  kPDPermOpModify = 4,
  kPDPermOpCopy = 5,
  kPDPermOpAccessible = 6,
  kPDPermOpSelect = 7,
  kPDPermOpOpen = 8,
  kPDPermOpSecure = 9,
  kPDPermOpPrintHigh = 10,
  kPDPermOpPrintLow = 11,
  kPDPermOpFillIn = 12,
  kPDPermOpRotate = 13,
  kPDPermOpCrop = 14,
  kPDPermOpInsert = 16,
  kPDPermOpReplace = 17,
  kPDPermOpReorder = 18,
  kPDPermOpSave = 19,
  kPDPermOpImport = 20,
  kPDPermOpExport = 21,
  kPDPermOpAny = 22,
  kPDPermOpSpawnTemplate = 25
};

typedef int16_t PDPermAnswer;
enum {
  kPDPermDenied = -1,
  kPDPermGranted = 0,
  kPDPermUnknownObject = 1,
  kPDPermUnknownOperation = 2,
  kPDPermNotApplicable = 3,  // to that object
  kPDPermPending = 4         // the security handler cannot tell yet
};

// Broad rights, each a group of operations.
typedef uint32_t PDPermFlags;
enum {
  kPDPermOpen = 0x1,
  kPDPermSecure = 0x2,
  kPDPermPrint = 0x4,
  kPDPermEdit = 0x8,
  kPDPermCopy = 0x10,
  kPDPermEditNotes = 0x20,
  kPDPermSave = 0x40,
  kPDPermOwner = 0x8000
};

// Whether an operation is allowed. `auth_data`, such as a password, may be null.
ZOLF_API PDPermAnswer PDDocPermRequest(PDDoc doc, PDPermObject object, PDPermOperation operation,
                                       void* auth_data);
// The same request, with a cache of answers of its own.
ZOLF_API PDPermAnswer PDDocPermRequestNoUB(PDDoc doc, PDPermObject object,
                                           PDPermOperation operation, void* auth_data);
// The rights that the document grants. kPDPermSecure is among them only once it has been granted.
ZOLF_API PDPermFlags PDDocGetPermissions(PDDoc doc);
// Offers `auth_data`. Gives 0 if it fits nothing, `wanted` if all of that is granted, and else the
// rights that are.
ZOLF_API PDPermFlags PDDocAuthorize(PDDoc doc, PDPermFlags wanted, void* auth_data);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_PERMISSIONS_H_

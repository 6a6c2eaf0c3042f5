// The automatic permission handler "FileAttachment": a document opened from an embedded file
// gets restrictions unless the document that holds it lets its embedded files be changed.
#include "attachments/file_system/permissions.h"

#include "attachments/file_system/files.h"
#include "document/security/perm_handlers.h"
#include "runtime/startup_code.h"
#include "zolf/file.h"

namespace zolf::attachments::fs {
namespace {

// These bounds size the table and also guard the lookup in TableAnswer, so they must change
// together with the rows and columns.
constexpr int kOperations = 31;
constexpr int kObjects = 10;
constexpr int8_t N = kPDPermDenied;

// By operation, then object, from 1.
constexpr int8_t kAnswers[kOperations][kObjects] = {
    {N, N, N, N, N, N, N, N, N, 0}, {3, N, N, N, N, N, N, N, N, 0}, {3, N, N, N, N, N, N, N, N, 0},
    {N, N, N, N, 3, N, N, N, N, 0}, {0, 0, 0, 0, 3, 0, 0, 3, 0, 0}, {0, 3, 3, 3, 3, 3, 3, 3, 3, 0},
    {0, 3, 3, 3, 3, 3, 3, 3, 3, 0}, {0, 3, 3, 3, 3, 3, 3, 3, 3, 0}, {N, 3, 3, 3, 3, 3, 3, 3, 3, 0},
    {0, 3, 3, 3, 3, 3, 3, 3, 3, 0}, {0, 3, 3, 3, 3, 3, 3, 3, 3, 0}, {3, 3, 3, 3, 3, 3, 0, N, 3, 0},
    {3, N, 3, 3, 3, 3, 3, 3, 3, 0}, {3, N, 3, 3, 3, 3, 3, 3, 3, 0}, {3, 3, 3, 3, 3, 0, 3, 3, 3, 0},
    {3, N, 3, 3, 3, 3, 3, 3, 3, 0}, {3, N, 3, 3, 3, 3, 3, 3, 3, 0}, {3, N, 3, 3, 3, 3, 3, 3, 3, 0},
    {N, 3, 3, 3, 3, 3, 3, 3, 3, 0}, {N, 3, N, 3, 3, N, N, 3, N, 0}, {0, 0, 0, 0, 0, 0, 0, 3, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 0}, {3, 3, 3, 3, 3, 3, 0, 3, 3, 0},
    {3, 3, 3, 3, 3, 3, N, 3, 3, 0}, {3, 3, 3, 3, 3, 0, 0, 3, 3, 0}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 0},
    {3, 3, 3, 3, 3, 3, 0, 0, 3, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// Null when there is no document, when it has no file, or when ContainerOf finds no container for
// that file.
PDDoc ContainerOfDoc(PDDoc doc) {
  const KSFile file = doc ? PDDocGetFile(doc) : nullptr;
  return file ? ContainerOf(file) : nullptr;
}

bool Grants(PDDoc doc, PDPermOperation operation) {
  return PDDocPermRequest(doc, kPDPermObjEmbeddedFile, operation, nullptr) == kPDPermGranted;
}

// Asks the container first and the table last. Permission to modify or to replace embedded files
// is enough by itself; the table counts only when the container grants neither.
PDPermAnswer Request(PDDoc doc, PDPermObject object, PDPermOperation operation, CosObj, void*) {
  const PDDoc container = ContainerOfDoc(doc);
  if (!container || Grants(container, kPDPermOpModify) || Grants(container, kPDPermOpReplace)) {
    return kPDPermGranted;
  }
  return TableAnswer(object, operation);
}

// Applies the same container test as Request, so the handler asks for just the documents it could
// restrict.
KSBool WantsDocument(PDDoc doc, void*) { return ContainerOfDoc(doc) != nullptr; }

constexpr PDPermHandlerProcs kHandler = {.size = sizeof(PDPermHandlerProcs),
                                         .request = Request,
                                         .automatic = 1,
                                         .wantsDocument = WantsDocument};
// Stops the build if the record's layout changes size.
static_assert(sizeof(PDPermHandlerProcs) == 80);

}  // namespace

PDPermAnswer TableAnswer(PDPermObject object, PDPermOperation operation) {
  // Values outside the table are granted, and the test keeps both indexes inside the array.
  // Operation 1 on object 1 reads kAnswers[0][0], which is denied.
  if (object < 1 || object > kObjects || operation < 1 || operation > kOperations) {
    return kPDPermGranted;
  }
  return kAnswers[operation - 1][object - 1];
}

// The handler record is a constant with static storage, so the pointer given here stays valid for
// the whole run.
ZOLF_STARTUP_CODE void RegisterPermHandler() {
  PDCryptRegisterHandler(&kHandler, "FileAttachment", nullptr);
}

}  // namespace zolf::attachments::fs

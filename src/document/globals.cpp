/*
 * Holds the document layer's state for each thread, starts and ends the layer, and walks the open
 * documents. Start-up also hands ResolveFileSpec to the Cos layer, which can then find external
 * files by the rules used here.
 */
#include "document/globals.h"

#include "codecs/jbig2/globals_cache.h"
#include "cos/objects/globals.h"
#include "document/document.h"
#include "document/file_spec.h"
#include "document/purge.h"
#include "runtime/error.h"
#include "runtime/startup_code.h"
#include "zolf/date.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr int16_t kLibraryMajorVersion = 16;

}  // namespace

DocumentGlobals& PDGetGlobals() { return ThreadSlot<DocumentGlobals>(); }

Preferences& Prefs() { return PDGetGlobals().preferences; }

ZOLF_STARTUP_CODE void PDGlobalInit() {
  Prefs().start_time = KSSecs();
  CosGlobalsInit(ResolveFileSpec, nullptr);
  RegisterDocumentPurgeProcs();
}

ZOLF_SHUTDOWN_CODE void PDGlobalTerm() {
  PDCloseAllDocs();
  UnregisterDocumentPurgeProcs();
  PDJBIG2GlobalsCacheRelease();
}

void PDCloseAllDocs() {
  const Vector<PDDoc>& documents = PDGetGlobals().documents;
  while (!documents.empty() && !documents.front()->destroying) PDDocForceClose(documents.front());
}

void PDGetLibraryVersion(int16_t* major, int16_t* minor) {
  if (major) *major = kLibraryMajorVersion;
  if (minor) *minor = 0;
}

}  // namespace zolf

void PDEnumDocs(PDDocEnumProc proc, void* client_data) {
  Guard([&] {
    Require(proc != nullptr, kErrBadParameter);
    // The procedure may close any of them.
    const Vector<PDDoc> documents = PDGetGlobals().documents;
    // Documents opened meanwhile are not visited, and a false answer ends the walk.
    for (const PDDoc doc : documents) {
      if (PDDocIsOpen(doc) && !proc(doc, client_data)) break;
    }
  });
}

#include "document/purge.h"

#include <algorithm>

#include "document/document.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "document/pages/thumbnail.h"
#include "runtime/error.h"
#include "runtime/purge.h"
#include "runtime/startup_code.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr uint32_t kPagePurgePriority = 150;

KSBool PDPurgeMemoryProc(uint64_t wanted, void*) { return PDPurgeMemory(wanted) > 0; }

// Drops the drawing content of the pages not being drawn and, when asked to, unbinds the idle
// records. Returns whether any content went.
bool DropPageContent(PDDoc doc, bool unbind_idle) {
  const bool freed = doc->page_cache.PurgeContent();
  if (unbind_idle) doc->page_cache.UnbindIdle();
  return freed;
}

// As DropPageContent and then, if any content went, the resources that it used.
bool DropPageContentAndResources(PDDoc doc, bool unbind_idle) {
  if (!DropPageContent(doc, unbind_idle)) return false;
  document_hooks::purge_resource_cache(doc);
  return true;
}

}  // namespace

bool PurgeDrawingCaches(PDDoc doc) { return DropPageContentAndResources(doc, false); }

bool PDDocPurgePages(PDDoc doc) { return DropPageContent(doc, true); }

void PurgeIdlePages(PDDoc doc) { DropPageContentAndResources(doc, true); }

uint64_t PDPurgeMemory(uint64_t wanted) {
  const Vector<PDDoc>& documents = PDGetGlobals().documents;
  uint64_t freed = 0;
  // By index, since giving memory back may close a document.
  for (size_t i = 0; i < documents.size(); ++i) {
    const PDDoc doc = documents[i];
    if (doc->destroying) continue;
    const uint64_t before = KSGetMemoryFigure();
    Try([&] {
      PurgeIdlePages(doc);
      PDDocFreeThumbs(doc, 0);
    });
    freed += std::max(KSGetMemoryFigure(), before) - before;
    if (freed >= wanted) break;
  }
  return freed;
}

ZOLF_STARTUP_CODE void RegisterDocumentPurgeProcs() {
  KSMemoryRegisterPurgeProc(PDPurgeMemoryProc, nullptr, kPagePurgePriority);
}

ZOLF_SHUTDOWN_CODE void UnregisterDocumentPurgeProcs() {
  KSMemoryUnregisterPurgeProc(PDPurgeMemoryProc, nullptr);
}

}  // namespace zolf

uint64_t PDFreeMemory(uint64_t bytes) { return KSPurgeMemory(bytes); }

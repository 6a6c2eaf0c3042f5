#include "document/purge.h"

#include "document/document.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "document/pages/thumbnail.h"
#include "runtime/error.h"
#include "runtime/purge.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr uint32_t kPagePurgePriority = 150;
constexpr uint32_t kFontPurgePriority = 190;

template <typename Purge>
bool PurgeEachDocument(Purge purge) {
  const Vector<PDDoc>& documents = PDGetGlobals().documents;
  bool freed = false;
  for (size_t i = 0; i < documents.size(); ++i) {
    if (!documents[i]->destroying) Try([&] { freed |= purge(documents[i]); });
  }
  return freed;
}

KSBool PDPurgeMemoryProc(uint64_t, void*) {
  return PurgeEachDocument([](PDDoc doc) {
    const bool freed_content = PurgeDrawingCaches(doc);
    doc->page_cache.UnbindIdle();
    return PDDocFreeThumbs(doc) || freed_content;
  });
}

KSBool PurgeFontsProc(uint64_t bytes, void*) {
  return PurgeEachDocument([&](PDDoc doc) { return document_hooks::purge_font_cache(doc, bytes); });
}

}  // namespace

bool PurgeDrawingCaches(PDDoc doc) {
  if (!doc->page_cache.PurgeContent()) return false;
  document_hooks::purge_resource_cache(doc);
  return true;
}

void RegisterDocumentPurgeProcs() {
  KSMemoryRegisterPurgeProc(PDPurgeMemoryProc, nullptr, kPagePurgePriority);
  KSMemoryRegisterPurgeProc(PurgeFontsProc, nullptr, kFontPurgePriority);
}

void UnregisterDocumentPurgeProcs() {
  KSMemoryUnregisterPurgeProc(PDPurgeMemoryProc, nullptr);
  KSMemoryUnregisterPurgeProc(PurgeFontsProc, nullptr);
}

}  // namespace zolf

uint64_t PDFreeMemory(uint64_t bytes) { return KSPurgeMemory(bytes); }

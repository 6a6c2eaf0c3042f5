#include "document/pages/page.h"

#include "document/document.h"
#include "document/globals.h"
#include "document/pages/geometry.h"
#include "document/pages/page_errors.h"
#include "document/pages/page_tree.h"
#include "io/files/file.h"
#include "runtime/error.h"

using namespace zolf;

namespace zolf {
namespace {

bool IsPageRecord(PDPage page) { return PDGetGlobals().pages.contains(page); }

void AddReference(PDPage page) {
  page->doc->page_cache.Hold(page);
  PDDocAddRef(page->doc);
}

PDPage FindCachedPage(PDDoc doc, int32_t number) {
  Require(number >= 0 && number < PDDocGetNumPages(doc), kErrBadParameter);
  const PDPage page = doc->page_cache.Use(number);
  if (page) AddReference(page);
  return page;
}

// A page that cannot be read still gets a record, so that one bad page does not stop a walk over
// all of them.
PDPage CreatePageRecord(PDDoc doc, int32_t number) {
  const PDPage record = doc->page_cache.Take(number);
  AddReference(record);
  SmartPDPage page(record);
  const KSErrorCode error = Try([&] {
    page->dict = PDPageTreeGetPageObj(doc, number);
    Require(page->dict.IsDict(), kErrExpectedDictClass4);
    LoadGeometry(page);
  });
  if (error && !MayIgnorePageError(error)) {
    doc->page_cache.Unbind(page);
    Raise(error);
  }
  if (error) page->flags |= kPageUnreadable;
  return page.release();
}

}  // namespace

_t_PDPage& Checked(PDPage page) {
  Require(IsPageRecord(page), kErrBadParameter);
  return *page;
}

SmartPDPage::~SmartPDPage() {
  if (page_) Try([&] { PDPageRelease(page_); });
}

PDPage PDDocAcquirePageStrict(PDDoc doc, int32_t number) {
  PDPage page = FindCachedPage(doc, number);
  if (page) return page;
  // Neither waits for bytes nor asks for more.
  constexpr uint32_t kModes = kKSFileRaiseOnBytesNotReady | kKSFileNoReadAhead;
  const uint32_t modes = doc->file ? KSFileSetMode(doc->file, kModes, kModes) : 0;
  const ScopeExit restore([&] {
    if (doc->file) KSFileSetMode(doc->file, modes, kModes);
  });
  const StrictPageErrors strict;
  Try([&] { page = CreatePageRecord(doc, number); });
  return page;
}

PDPage PDDocAcquirePageFromCosObj(CosObj page_dict) {
  PDPage page = nullptr;
  Try([&] {
    const PDDoc doc = PDDocFromCosDoc(CosObjGetDoc(page_dict));
    page = PDDocAcquirePage(doc, PDPageNumFromCosObj(page_dict));
  });
  return page;
}

void DiscardDrawingContent(PDPage page) {
  if (page->drawing && page->drawing->ref_count() > 1) {
    page->drawing->Reset();
  } else {
    page->drawing = nullptr;
  }
  ForgetBoundingBoxes(page);
}

void PDPageClearFlags(PDPage page) { page->flags = 0; }

}  // namespace zolf

PDPage PDDocAcquirePage(PDDoc doc, int32_t number) {
  return Guard([&] {
    if (const PDPage page = FindCachedPage(doc, number)) return page;
    LinearizedReader* reader = ServingReader(doc);
    if (reader && !(doc->file && KSFileSetMode(doc->file, 0, 0) & kKSFileNoReadAhead)) {
      reader->ReadAheadPages(number, 1);
    }
    const WaitUnlessStrict waiting(doc);
    return CreatePageRecord(doc, number);
  });
}

void PDPageAcquirePage(PDPage page) {
  Guard([&] {
    if (!page) return KSAssertFailed(__FILE__, __LINE__, "page");
    AddReference(&Checked(page));
  });
}

void PDPageRelease(PDPage page) {
  Guard([&] {
    // A forced close takes the pages with it, whoever holds them.
    if (!IsPageRecord(page)) return;
    Require(page->ref_count > 0, kErrBadUnlock);
    page->doc->page_cache.Release(page);
    PDDocRelease(page->doc);
  });
}

PDDoc PDPageGetDoc(PDPage page) {
  return Guard([&] { return Checked(page).doc; });
}

int32_t PDPageGetNumber(PDPage page) {
  return Guard([&] { return Checked(page).number; });
}

CosObj PDPageGetCosObj(PDPage page) {
  return Guard([&] { return Checked(page).dict.handle(); });
}

#include "content/bridge/rewrite_documents.h"

#include "content/bridge/page_content_cache.h"
#include "document/open.h"
#include "runtime/error.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/page_edit.h"
#include "zolf/save.h"

namespace zolf {
namespace {

// Rewrites each page that can be acquired; false when some page could not be.
bool RewritePages(PDDoc doc) {
  bool every_page = true;
  const int32_t count = PDDocGetNumPages(doc);
  for (int32_t number = 0; number < count; ++number) {
    PDPage page = nullptr;
    if (Try([&] { page = PDDocAcquirePage(doc, number); }) != kNoError || !page ||
        CosValue(PDPageGetCosObj(page)).IsNull()) {
      if (page) PDPageRelease(page);
      every_page = false;
      continue;
    }
    ScopeExit release([&] { PDPageRelease(page); });
    PDPageAcquirePDEContent(page, nullptr);
    ScopeExit give_back([&] { PDPageReleasePDEContent(page, nullptr); });
    PDPageSetPDEContent(page, nullptr);
  }
  return every_page;
}

PDDoc OpenAndRewrite(PDDoc doc, bool* every_page) {
  ScopeExit close([&] { PDDocClose(doc); });
  *every_page = RewritePages(doc);
  close.Dismiss();
  return doc;
}

}  // namespace

PDDoc PDDocOpenAndRewriteContents(KSPathName path) {
  bool every_page = true;
  return OpenAndRewrite(PDDocOpenStrictly(path), &every_page);
}

void PDDocRewriteAndSave(KSPathName path) {
  bool every_page = true;
  // The file is written over, so a stream that the strict repair would give up is kept.
  PDDoc doc = OpenAndRewrite(PDDocOpen(path, nullptr, nullptr, true), &every_page);
  ScopeExit close([&] { PDDocClose(doc); });
  int16_t major = 0, minor = 0;
  PDDocGetVersion(doc, &major, &minor);
  if (!every_page) {
    // A page tree that hides pages is rebuilt; every page that can be found comes along.
    const PDDoc rebuilt = PDDocCreate();
    ScopeExit close_rebuilt([&] { PDDocClose(rebuilt); });
    PDDocInsertPages(rebuilt, kPDLastPage, doc, 0, kPDAllPages, PDInsertFlagAll, nullptr, nullptr,
                     nullptr, nullptr);
    close_rebuilt.Dismiss();
    PDDocClose(std::exchange(doc, rebuilt));
  }
  PDDocSaveParams params{};
  params.size = sizeof params;
  params.flags = kPDSaveFull | kPDSaveCollectGarbage;
  params.flags2 = kPDSaveThroughTempFile | kPDSaveVerify;
  params.targetPath = path;
  params.versionMajor = major;
  params.versionMinor = minor;
  PDDocSaveWithParams(doc, &params);
}

}  // namespace zolf

// Opens a file, walks its pages, merges it into another document and saves both.

#include "runtime/error.h"
#include "support/target.h"
#include "zolf/file_sys.h"
#include "zolf/page.h"
#include "zolf/page_edit.h"
#include "zolf/save.h"

namespace zolf::fuzz {
namespace {

constexpr int kMostPages = 20;
constexpr uint16_t kEverything = PDInsertFlagAll | PDInsertFlagBookmarks | PDInsertFlagThreads;

// Each save goes to a fresh temporary path in the RAM file system. A save that raises ends at this
// Try, so the steps after it in Run still happen.
void SaveCopy(PDDoc doc, PDSaveFlags flags) {
  const PathName target = PathName::Temporary(KSGetRamFileSys());
  Try([&] {
    PDDocSave(doc, flags | kPDSaveCopy, target.GetKSPathName(), target.GetFileSys(), nullptr,
              nullptr);
  });
}

}  // namespace

void Run(ByteSpan input) {
  const OpenDocument doc(input);
  SaveCopy(doc, kPDSaveFull);
  const int pages = std::min(PDDocGetNumPages(doc), kMostPages);
  // Each page has its own Try, so one that can't be acquired doesn't keep the rest from being
  // walked.
  for (int i = 0; i < pages; ++i) Try([&] { PDPageRelease(PDDocAcquirePage(doc, i)); });
  SaveCopy(doc, kPDSaveFull | kPDSaveLinearized);

  const PDDoc merged = PDDocCreate();
  // Declared after doc, so merged is closed before its source is, also when the insertion below
  // raises.
  const ScopeExit close([&] { PDDocClose(merged); });
  PDDocInsertPages(merged, kPDLastPage, doc, 0, pages, kEverything, nullptr, nullptr, nullptr,
                   nullptr);
  SaveCopy(merged, kPDSaveFull);
}

}  // namespace zolf::fuzz

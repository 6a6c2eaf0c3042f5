/*
 * Takes HTML alternates and dynamic views through failures and checks that nothing is left
 * allocated. The first test builds a site folder and a PDF once, then stores, reads and saves
 * inside a lambda whose handles must release themselves when a call raises. The second restarts
 * the library on its own allocator, so that blocks still live after shutdown can be counted.
 */
#include <sys/stat.h>

#include <string>

#include "document/fixtures.h"
#include "io/files/path_name.h"
#include "support/failing_allocator.h"
#include "values/text/text_ptr.h"
#include "zolf/alternates.h"
#include "zolf/dynamic_view.h"
#include "zolf/errors.h"
#include "zolf/save.h"

namespace zolf::test {
namespace {

// Storing a package, reading it back and saving it leak nothing when any allocation fails.
TEST(AlternatesFailures, SurviveEachFailedAllocation) {
  const TempFolder folder;
  ASSERT_EQ(mkdir((folder / "site").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((folder / "site/css").c_str(), 0700), 0);
  WriteFile(folder / "site/index.html", "<p>page</p>");
  WriteFile(folder / "site/css/a.css", "p {}");
  WriteFile(folder / "in.pdf", FlatPdf(1));
  const std::string in = folder / "in.pdf";
  const std::string main = folder / "site/index.html";
  const std::string out = folder / "out.pdf";
  FailEachAllocation([&] {
    const PDDoc doc =
        PDDocOpen(PathName::FromString(in.c_str()).GetKSPathName(), nullptr, nullptr, true);
    // Set up before any later call can raise, so the document is closed however the lambda ends.
    const ScopeExit close([&] { PDDocClose(doc); });
    const TextPtr name = TextFromUtf8("phone");
    const KSErrorCode stored = PDDocCreateHTMLAlternateFromFolder(
        doc, PathName::FromString(main.c_str()).GetKSPathName(), name.get(), nullptr, nullptr);
    // The store call returns its code, so a failure is raised here before alternate 0 is asked
    // for.
    RaiseIfError(stored);
    const PDAlt alt = PDDocGetAlternate(doc, 0);
    // The folder on disk holds css/a.css, so this lookup has to ignore case.
    const TextPtr resource = TextFromUtf8("CSS/A.CSS");
    const KSStm data = PDAltOpenResource(alt, resource.get(), nullptr, nullptr, nullptr);
    Require(data != nullptr, kErrNoMemory);
    KSStmClose(data);
    PDDocSave(doc, kPDSaveFull, PathName::FromString(out.c_str()).GetKSPathName(), nullptr, nullptr,
              nullptr);
  });
}

// A threaded start whose page set-up fails hands out no reader, and leaves none behind.
TEST(HtmlFailures, AThreadedStartThatFailsLeavesNothingBehind) {
  const TempFolder folder;
  // StructTreeRoot is the integer 5, not a reference; the start is expected to raise
  // kErrBadStructure for it.
  WriteFile(folder / "in.pdf", MakePdf({"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5>>",
                                        "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                                        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>"}));
  const std::string in = folder / "in.pdf";
  StopLibrary();
  FailingAllocator allocator;
  const ZolfMemProcs procs = allocator.procs();
  ZolfInitData data{sizeof(ZolfInitData)};
  data.memProcs = &procs;
  ASSERT_EQ(ZolfInit(&data), kNoError);
  const KSErrorCode code = Try([&] {
    const PDDoc doc =
        PDDocOpen(PathName::FromString(in.c_str()).GetKSPathName(), nullptr, nullptr, true);
    const ScopeExit close([&] { PDDocClose(doc); });
    const TextPtr name = TextFromUtf8("view");
    const PDDynamicView view = DVCreateView(doc, name.get());
    // Guards run in reverse order, so the view goes before its document.
    const ScopeExit destroy([&] { DVDestroyView(view); });
    DVOpenStreamThreaded(view, nullptr);
  });
  // Shut down before counting, or blocks the library still holds would count as live.
  ZolfTerm();
  EXPECT_EQ(code, kErrBadStructure);
  EXPECT_EQ(allocator.live_blocks(), 0);
}

}  // namespace
}  // namespace zolf::test

#include <sys/stat.h>

#include <string>

#include "document/fixtures.h"
#include "io/files/path_name.h"
#include "support/failing_allocator.h"
#include "values/text/text_ptr.h"
#include "zolf/alternates.h"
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
    const ScopeExit close([&] { PDDocClose(doc); });
    const TextPtr name = TextFromUtf8("phone");
    const KSErrorCode stored = PDDocCreateHTMLAlternateFromFolder(
        doc, PathName::FromString(main.c_str()).GetKSPathName(), name.get(), nullptr, nullptr);
    RaiseIfError(stored);
    const PDAlt alt = PDDocGetAlternate(doc, 0);
    const TextPtr resource = TextFromUtf8("CSS/A.CSS");
    const KSStm data = PDAltOpenResource(alt, resource.get(), nullptr, nullptr, nullptr);
    Require(data != nullptr, kErrNoMemory);
    KSStmClose(data);
    PDDocSave(doc, kPDSaveFull, PathName::FromString(out.c_str()).GetKSPathName(), nullptr, nullptr,
              nullptr);
  });
}

}  // namespace
}  // namespace zolf::test

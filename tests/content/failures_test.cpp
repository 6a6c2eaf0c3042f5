#include <string>

#include "document/fixtures.h"
#include "io/files/path_name.h"
#include "support/failing_allocator.h"
#include "zolf/page.h"
#include "zolf/page_content.h"

namespace zolf::test {
namespace {

// A page's elements made, cached and dropped with their document leak nothing and never stop
// the program when any allocation fails, also while the elements are destroyed.
TEST(ContentFailures, SurviveEachFailedAllocation) {
  const TempFolder folder;
  const std::string path = folder / "in.pdf";
  WriteFile(path, MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                           "<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents 4 0 R"
                           "/Resources<</ExtGState<</G<</LW 2>>>>>>>>",
                           StreamObject("", "q /G gs 0 0 10 9 re f 1 0 0 RG 2 2 m 8 8 l S Q")}));
  FailEachAllocation([&] {
    const PDDoc doc =
        PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), nullptr, nullptr, true);
    const ScopeExit close([&] { PDDocClose(doc); });
    const PDPage page = PDDocAcquirePage(doc, 0);
    const ScopeExit release([&] { PDPageRelease(page); });
    int client = 0;
    Require(PDPageAcquirePDEContent(page, &client) != nullptr, kErrNoMemory);
  });
}

}  // namespace
}  // namespace zolf::test

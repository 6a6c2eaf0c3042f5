#include <string>

#include "content/bridge/rewrite_documents.h"
#include "content/fixtures.h"
#include "io/files/path_name.h"
#include "runtime/atoms.h"
#include "zolf/page.h"

namespace zolf::test {
namespace {

// The decoded bytes of a page's single content stream.
std::string ContentOf(PDDoc doc, int32_t number) {
  PDPage page = PDDocAcquirePage(doc, number);
  const CosStream stream = CosDict(PDPageGetCosObj(page)).FindStream(atoms::Contents);
  PDPageRelease(page);
  return std::string(AsChars(stream.ReadAll()));
}

TEST_F(ContentTest, RewritesEveryPageOverItsFile) {
  const std::string path =
      Write(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 5 0 R]>>",
                     "<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents 4 0 R>>",
                     StreamObject("", "0 0 10   9 re\nf % a comment"),
                     "<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents 6 0 R>>",
                     StreamObject("", "1 0 0 RG 0 0 m 9 9 l S")}));
  const PathName target = PathName::FromString(path.c_str());
  {
    const PDDoc opened = PDDocOpenAndRewriteContents(target.GetKSPathName());
    // The writer's own spelling, without the comment.
    EXPECT_EQ(ContentOf(opened, 0).find("comment"), std::string::npos);
    PDDocClose(opened);
  }
  PDDocRewriteAndSave(target.GetKSPathName());
  const PDDoc saved = OpenPath(path);
  EXPECT_EQ(PDDocGetNumPages(saved), 2);
  EXPECT_EQ(ContentOf(saved, 0).find("comment"), std::string::npos);
  EXPECT_NE(ContentOf(saved, 1).find("RG"), std::string::npos);
}

}  // namespace
}  // namespace zolf::test

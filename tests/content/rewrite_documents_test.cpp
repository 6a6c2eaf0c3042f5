/*
 * Checks the two calls that rewrite page contents: one returns the rewritten document, the other
 * saves it over the file. Each test writes a small PDF and runs the saving call last, since it
 * replaces the file that the earlier steps read.
 */
#include <string>

#include "content/bridge/rewrite_documents.h"
#include "content/fixtures.h"
#include "document/document.h"
#include "io/files/path_name.h"
#include "runtime/atoms.h"
#include "zolf/page.h"

namespace zolf::test {
namespace {

// The decoded bytes of a page's single content stream.
std::string ContentOf(PDDoc doc, int32_t number) {
  PDPage page = PDDocAcquirePage(doc, number);
  // Finds a single stream only, not an array of streams, which suits the pages made here.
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
    // Closed before the save below, which replaces the file it was opened from.
    PDDocClose(opened);
  }
  PDDocRewriteAndSave(target.GetKSPathName());
  const PDDoc saved = OpenPath(path);
  EXPECT_EQ(PDDocGetNumPages(saved), 2);
  EXPECT_EQ(ContentOf(saved, 0).find("comment"), std::string::npos);
  EXPECT_NE(ContentOf(saved, 1).find("RG"), std::string::npos);
}

// The rewrite that stays in memory repairs strictly and gives up a stream whose /Length misses
// its "endstream"; the one that saves over the file keeps the stream.
TEST_F(ContentTest, OnlyTheRewriteInMemoryGivesUpAStreamOfAWrongLength) {
  std::string bytes = MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/Extra 5 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents 4 0 R>>",
       StreamObject("", "0 0 9 9 re f"), "<</Length 2>>\nstream\nthe user's bytes\nendstream"});
  // The replacement is as long as the word it covers, so no offset moves, but the cross-reference
  // table no longer reads and opening needs a repair.
  bytes.replace(bytes.find("xref"), 4, "junk");
  const std::string path = Write(bytes);
  const PathName target = PathName::FromString(path.c_str());
  // Closes the document it is given, so the answer is taken first.
  const auto has_extra = [](PDDoc doc) {
    const bool has = static_cast<bool>(doc->catalog.FindStream("Extra"));
    PDDocClose(doc);
    return has;
  };
  EXPECT_FALSE(has_extra(PDDocOpenAndRewriteContents(target.GetKSPathName())));
  // The same damaged bytes: the loss above comes from the strict repair, not from the file.
  EXPECT_TRUE(has_extra(PDDocOpen(target.GetKSPathName(), nullptr, nullptr, true)));
  PDDocRewriteAndSave(target.GetKSPathName());
  // Repair is refused here, so the saved file must have a table that reads.
  EXPECT_TRUE(has_extra(PDDocOpen(target.GetKSPathName(), nullptr, nullptr, false)));
}

}  // namespace
}  // namespace zolf::test

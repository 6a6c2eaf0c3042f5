#include "zolf/comments.h"

#include <vector>

#include "cos/objects/document_access.h"
#include "document/pages/page.h"
#include "interactive/show_object.h"

namespace zolf::test {
namespace {

class CommentsTest : public DocumentTest {
 protected:
  // The second page has a reply before its parent, which has a pop-up, and things that stay behind.
  PDDoc OpenCommented() {
    const std::string common = "/Rect[0 0 9 9]/P 4 0 R";
    return Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
         "<</Type/Page/Parent 2 0 R/Annots[<</Subtype/Text/Rect[0 0 9 9]/NM(first)>>]>>",
         "<</Type/Page/Parent 2 0 R/Annots[7 5 0 R 6 0 R 7 0 R 8 0 R]>>",
         "<</Subtype/Text/NM(reply)/IRT 6 0 R/RC(<body><p>Rich</p></body>)" + common + ">>",
         "<</Subtype/Text/NM(note)/Popup 7 0 R/AP<</N 9 0 R>>/StructParent 1/Dest[3 0 R/Fit]" +
             common + ">>",
         "<</Subtype/Popup/Parent 6 0 R" + common + ">>", "<</Subtype/Link" + common + ">>",
         StreamObject("", "0 g")}));
  }

  static CosArray AnnotsOf(CosDoc fdf) {
    return CosDict(CosDocGetRoot(fdf)).FindDict(atoms::FDF).FindArray(atoms::Annots);
  }

  static void ExpectComments(PDDoc doc) {
    const SmartPDPage page(doc, 1);
    ASSERT_EQ(PDPageGetNumAnnots(page), 3);
    const CosDict reply = PDPageGetAnnot(page, 0), popup = PDPageGetAnnot(page, 1);
    const CosDict note = PDPageGetAnnot(page, 2);
    EXPECT_EQ(note.FindString(atoms::NM), "note");
    EXPECT_EQ(reply.Get(atoms::IRT), note);
    EXPECT_EQ(popup.Get(atoms::Parent), note);
    EXPECT_EQ(note.Get(atoms::Popup), popup);
    for (const KSAtom key : {atoms::AP, atoms::Page, atoms::StructParent}) {
      EXPECT_FALSE(note.Has(key));
    }
  }
};

TEST_F(CommentsTest, RepliesAndPopupsSurviveExportAndImport) {
  int32_t count = 0;
  const CosDoc fdf =
      PDDocExportNotes(OpenCommented(), nullptr, nullptr, nullptr, nullptr, nullptr, &count);
  const ScopeExit close([&] { CosDocClose(fdf); });
  EXPECT_EQ(count, 4);
  const CosDict reply = AnnotsOf(fdf)[1];
  EXPECT_EQ(reply.FindString(atoms::IRT), "note");
  EXPECT_EQ(reply.FindInt(atoms::Page), 1);
  // A page that a destination names travels as its number.
  EXPECT_EQ(ShowObject(CosDict(AnnotsOf(fdf)[2]).Get(atoms::Dest)), "[0 Fit]");
  EXPECT_TRUE(reply.FindString(atoms::Contents).value_or("").starts_with("Rich"));
  // The catalog and the annotations, but no page and no appearance.
  EXPECT_EQ(CosDocCollectObjCount(fdf), 5u);

  const auto import = [&](PDDoc doc) {
    return PDDocImportCosDocNotes(doc, fdf, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  };
  const PDDoc doc = Open(FlatPdf(2));
  EXPECT_EQ(import(doc), 4);
  ExpectComments(doc);
  ExpectComments(OpenPath(SaveCopy(doc)));
  EXPECT_EQ(import(Open(FlatPdf(1))), 1);
}

TEST_F(CommentsTest, FiltersAndSelectionsChoose) {
  const PDDoc source = OpenCommented();
  const PDDoc doc = Open(FlatPdf(3));
  const PDImportFilterProc later_pages = [](PDDoc, PDPage page, PDAnnot) -> KSBool {
    return page->number > 0;
  };
  EXPECT_EQ(PDDocImportNotes(doc, source, nullptr, nullptr, later_pages), 3);
  ExpectComments(doc);
  // Between documents, a destination names the page of the same number.
  const CosArray dest = CosDict(PDPageGetAnnot(SmartPDPage(doc, 1), 2)).FindArray(atoms::Dest);
  EXPECT_EQ(dest[0], CosValue(PDDocGetPageObjByNum(doc, 0)));

  const PDAnnot chosen[] = {ObjectOf(source, 5), ObjectOf(source, 6), ObjectOf(source, 8)};
  const PDAnnotSelection selection[] = {{0, nullptr}, {3, chosen}};
  const PDExportFilterProc no_replies = [](PDDoc, PDPage, PDAnnot annot, PDAnnot) -> KSBool {
    return !CosDict(annot).Has(atoms::IRT);
  };
  // The first page is reported even when nothing on it is chosen.
  std::vector<int32_t> values;
  const KSProgressProcs monitor = {.size = sizeof(KSProgressProcs),
                                   .setDuration = [](int32_t, void*) {},
                                   .setCurrValue =
                                       [](int32_t value, void* data) {
                                         static_cast<std::vector<int32_t>*>(data)->push_back(value);
                                       }};
  const CosDoc fdf = PDDocExportSomeNotes(source, nullptr, nullptr, &monitor, &values, no_replies,
                                          selection, nullptr);
  EXPECT_EQ(AnnotsOf(fdf).size(), 2);
  EXPECT_EQ(values, (std::vector<int32_t>{0, 1}));
  CosDocClose(fdf);
}

// A page whose additions fail stops taking comments and logs why, and the count says only what was
// added, not what was kept out.
TEST_F(CommentsTest, AnImportCountsOnlyTheCommentsItAdded) {
  const CosDoc fdf =
      PDDocExportNotes(OpenCommented(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  const ScopeExit close([&] { CosDocClose(fdf); });
  // A name that is no string keeps the page's replies from being linked.
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
                    "<</Type/Page/Parent 2 0 R>>",
                    "<</Type/Page/Parent 2 0 R/Annots[<</Subtype/Text/Rect[0 0 9 9]/NM 5>>]>>"}));
  testing::internal::CaptureStderr();
  const int32_t count =
      PDDocImportCosDocNotes(doc, fdf, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("HANDLER comments.cpp line"),
            std::string::npos);
  const int32_t first = PDPageGetNumAnnots(SmartPDPage(doc, 0));
  const int32_t second = PDPageGetNumAnnots(SmartPDPage(doc, 1)) - 1;
  EXPECT_EQ(first, 1);
  EXPECT_LT(second, 3);
  EXPECT_EQ(count, first + second);
}

}  // namespace
}  // namespace zolf::test

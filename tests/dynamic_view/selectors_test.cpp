#include <cstdint>
#include <string>

#include "document/fixtures.h"
#include "zolf/dynamic_view.h"
#include "zolf/page.h"

namespace zolf::test {
namespace {

struct SelectorCase {
  const char* selector;  // the Selector entry, or empty for none
  uint32_t kind;
  bool element;  // DVStructInfoGetElement answers
  bool valid;    // DVStructInfoReadSelector's record is valid
  int32_t start, end;
  double left, bottom;
};

// 6 0 R is a paragraph, 7 0 R a span.
const SelectorCase kCases[] = {
    {"", 0, false, false, -1, -1, 0, 0},
    {"/Selector 3", 0, false, false, -1, -1, 0, 0},
    {"/Selector<<>>", 0, true, false, -1, -1, 0, 0},
    {"/Selector<</StartStructElem 6 0 R>>", 0, true, true, -1, -1, 0, 0},
    {"/Selector<</StartStructElem 6 0 R/EndStructElem 7 0 R/StartOffset 4/EndOffset 19>>", 1, false,
     true, 4, 19, 0, 0},
    {"/Selector<</StartStructElem 6 0 R/StartOffset 4/EndOffset 19>>", 1, false, false, 4, 19, 0,
     0},
    {"/Selector<</StartStructElem 6 0 R/StartOffset 4/LeftOffset 50>>", 2, false, true, 4, -1, 50,
     0},
    {"/Selector<</StartStructElem 6 0 R/LeftOffset 12.5/BottomOffset -40>>", 3, false, true, -1, -1,
     12.5, -40},
    {"/Selector<</StartOffset 4/EndOffset 9>>", 0, true, false, 4, 9, 0, 0},
    // Offsets past 32 bits, and percentages past what a fixed number holds, are read at the
    // nearest end.
    {"/Selector<</StartStructElem 6 0 R/EndStructElem 7 0 R/StartOffset 4/EndOffset 10000000000>>",
     1, false, true, 4, INT32_MAX, 0, 0},
    {"/Selector<</StartStructElem 6 0 R/LeftOffset 100000/BottomOffset -99999.5>>", 3, false, true,
     -1, -1, kKSFixedMax / 65536.0, kKSFixedMin / 65536.0},
};

class SelectorsTest : public DocumentTest {
 protected:
  PDDoc Make(const std::string& info) {
    return Open(
        MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                 "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Annots[4 0 R 8 0 R]>>",
                 "<</Type/Annot/Subtype/Highlight/Rect[0 0 9 9]/VRNL_FT-Annot 5 0 R>>",
                 "<<" + info + ">>", "<</Type/StructElem/S/P>>", "<</Type/StructElem/S/Span>>",
                 "<</Type/Annot/Subtype/Highlight/Rect[9 9 19 19]/VRNL_FT-Annot 5 0 R>>"}));
  }

  CosObj InfoOf(PDDoc doc, int index = 0) {
    const PDPage page = PDDocAcquirePage(doc, 0);
    const PDAnnot annot = PDPageGetAnnot(page, index);
    PDPageRelease(page);
    EXPECT_TRUE(DVAnnotHasStructInfo(annot));
    return DVAnnotGetStructInfo(annot);
  }
};

TEST_F(SelectorsTest, ReadsEachFormOfStoredSelector) {
  for (const SelectorCase& c : kCases) {
    SCOPED_TRACE(c.selector);
    const PDDoc doc = Make(std::string("/Annots[4 0 R 8 0 R]") + c.selector);
    const CosObj info = InfoOf(doc);
    EXPECT_EQ(DVStructInfoSelectorKind(info), c.kind);

    CosObj element = CosNewNull();
    EXPECT_EQ(static_cast<bool>(DVStructInfoGetElement(info, &element)), c.element);

    CosObj start = CosNewNull(), end = CosNewNull();
    int32_t from = -2, to = -2;
    EXPECT_EQ(static_cast<bool>(DVStructInfoGetTextRange(info, &start, &from, &end, &to)),
              c.kind == 1);
    if (c.kind == 1) {
      EXPECT_EQ(std::pair(from, to), std::pair(c.start, c.end));
    }

    KSFixed left = 1, bottom = 1;
    EXPECT_EQ(static_cast<bool>(DVStructInfoGetPoint(info, &element, &left, &bottom)), c.kind == 3);
    if (c.kind == 3) {
      EXPECT_EQ(left, static_cast<KSFixed>(c.left * 65536));
      EXPECT_EQ(bottom, static_cast<KSFixed>(c.bottom * 65536));
    }

    DVStructSelector record{};
    EXPECT_EQ(static_cast<bool>(DVStructInfoReadSelector(info, &record)), c.valid);
    EXPECT_EQ(static_cast<bool>(DVStructInfoReadSelector(info, nullptr)), c.valid);
    EXPECT_EQ(std::pair(record.start_offset, record.end_offset), std::pair(c.start, c.end));
    EXPECT_DOUBLE_EQ(record.left_offset, c.left);
    EXPECT_DOUBLE_EQ(record.bottom_offset, c.bottom);
  }
}

TEST_F(SelectorsTest, ListsTheAnnotationsThatShareTheDictionary) {
  const PDDoc doc = Make("/Annots[4 0 R 8 0 R]");
  const CosObj info = InfoOf(doc);
  ASSERT_EQ(DVStructInfoAnnotCount(info), 2u);
  const PDPage page = PDDocAcquirePage(doc, 0);
  const PDAnnot second = PDPageGetAnnot(page, 1);
  PDPageRelease(page);
  EXPECT_TRUE(
      CosObjEqual(PDAnnotGetCosObj(DVStructInfoGetAnnot(info, 1)), PDAnnotGetCosObj(second)));
  EXPECT_FALSE(PDAnnotIsValid(DVStructInfoGetAnnot(info, 2)));

  const PDDoc bare = Make("/Annots 4");
  EXPECT_EQ(DVStructInfoAnnotCount(InfoOf(bare)), 0u);
  EXPECT_FALSE(PDAnnotIsValid(DVStructInfoGetAnnot(InfoOf(bare), 0)));
  EXPECT_EQ(DVStructInfoAnnotCount(CosNewNull()), 0u);
  EXPECT_FALSE(DVAnnotHasStructInfo(CosNewNull()));
}

}  // namespace
}  // namespace zolf::test

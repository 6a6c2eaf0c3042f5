// Finding where annotations point inside the structure, and storing it.

#include <string>

#include "document/fixtures.h"
#include "zolf/annot.h"
#include "zolf/atom.h"
#include "zolf/cos.h"
#include "zolf/cos_doc.h"
#include "zolf/dynamic_view.h"
#include "zolf/notifications.h"
#include "zolf/page.h"
#include "zolf/word_finder.h"

namespace zolf::test {
namespace {

// One paragraph (7 0 R) of Helvetica 10 at (100, 700): "Hello" ends at 122.78, "Hello " at 125.56,
// "world" at 149.45, " again" at 176.69. The annotations are objects 9 on.
const char* const kAnnots[] = {
    "<</Type/Annot/Subtype/Square/Rect[130 698 142 710]/P 3 0 R>>",
    "<</Type/Annot/Subtype/Highlight/Rect[125 698 150 709]"
    "/QuadPoints[125.56 709 149.45 709 125.56 698 149.45 698]>>",
    "<</Type/Annot/Subtype/Text/Rect[500 100 520 120]>>",
    "<</Type/Annot/Subtype/Link/Rect[100 698 125 709]>>",
    "<</Type/Annot/Subtype/Popup/Rect[300 300 400 400]>>",
    // Two quads given in the reverse of reading order.
    "<</Type/Annot/Subtype/Highlight/Rect[100 698 177 709]/QuadPoints[152.23 709 176.69 709 "
    "152.23 698 176.69 698 100 709 125.56 709 100 698 125.56 698]>>",
    "<</Type/Annot/Subtype/Highlight/Rect[100 698 123 709]"
    "/QuadPoints[100 709 122.78 709 100 698 122.78 698]>>",
    "<</Type/Annot/Subtype/Highlight/Rect[152 698 177 709]"
    "/QuadPoints[152.23 709 176.69 709 152.23 698 176.69 698]>>",
};
constexpr int kAnnotCount = sizeof kAnnots / sizeof kAnnots[0];
// Annotations that the page does not list, the objects after those above: two on no page, and a
// square whose P names the page.
const char* const kUnlisted[] = {
    "<</Type/Annot/Subtype/Square/Rect[130 698 142 710]>>",
    ("<</Type/Annot/Subtype/Highlight/Rect[152 698 177 709]"
     "/QuadPoints[152.23 709 176.69 709 152.23 698 176.69 698]>>"),
    "<</Type/Annot/Subtype/Square/Rect[130 698 142 710]/P 3 0 R>>",
};

class AnchorsTest : public DocumentTest {
 protected:
  void SetUp() override {
    std::string annots;
    for (int i = 0; i < kAnnotCount; ++i) annots += std::to_string(9 + i) + " 0 R ";
    Strings objects{
        "<</Type/Catalog/Pages 2 0 R/StructTreeRoot 6 0 R>>",
        "<</Type/Pages/Count 1/Kids[3 0 R]>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
        "/Resources<</Font<</F1 5 0 R>>>>/StructParents 0/Annots[" +
            annots + "]>>",
        StreamObject("",
                     "/P <</MCID 0>> BDC BT /F1 10 Tf 100 700 Td (Hello world again) Tj ET EMC"),
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
        "<</Type/StructTreeRoot/K[7 0 R]/ParentTree 8 0 R>>",
        "<</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 0>>",
        "<</Nums[0[7 0 R]]>>",
    };
    for (const char* annot : kAnnots) objects.push_back(annot);
    for (const char* annot : kUnlisted) objects.push_back(annot);
    doc_ = Open(MakePdf(objects));
    page_ = PDDocAcquirePage(doc_, 0);
  }
  void TearDown() override { PDPageRelease(page_); }

  PDAnnot Annot(int index) { return PDPageGetAnnot(page_, index); }
  PDAnnot Unlisted(int index) {
    return PDAnnotFromCosObj(CosDocGetObjByID(PDDocGetCosDoc(doc_), 9 + kAnnotCount + index));
  }

  DVStructSelector Read(CosObj info) {
    DVStructSelector selector{};
    DVStructInfoReadSelector(info, &selector);
    return selector;
  }

  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
};

struct TextCase {
  int annot;
  int32_t start, end;
};

TEST_F(AnchorsTest, AnchorsTextRangesToTheCharactersUnderTheAnnotation) {
  // The square's centre lies right of the "o" of "world"; the highlights take their words, the
  // reversed quads in reading order.
  const TextCase cases[] = {{0, 8, 8}, {1, 6, 11}, {5, 0, 17}, {6, 0, 5}};
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.annot);
    const CosObj info = DVAnnotStructSelector(Annot(c.annot));
    ASSERT_EQ(CosObjGetType(info), kCosDict);
    EXPECT_TRUE(CosObjIsIndirect(info));
    EXPECT_EQ(DVStructInfoSelectorKind(info), 1u);
    CosObj start = CosNewNull(), end = CosNewNull();
    int32_t from = -1, to = -1;
    ASSERT_TRUE(DVStructInfoGetTextRange(info, &start, &from, &end, &to));
    EXPECT_EQ(CosObjGetID(start), 7u);
    EXPECT_EQ(CosObjGetID(end), 7u);
    EXPECT_EQ(std::pair(from, to), std::pair(c.start, c.end));
    ASSERT_EQ(DVStructInfoAnnotCount(info), 1u);
    EXPECT_TRUE(CosObjEqual(DVStructInfoGetAnnot(info, 0), Annot(c.annot)));
    EXPECT_TRUE(CosObjEqual(DVAnnotGetStructInfo(Annot(c.annot)), info));
  }
}

TEST_F(AnchorsTest, AGroupRunsFromItsFirstToItsLastAnnotation) {
  const PDAnnot members[] = {Annot(6), Annot(7)};
  const DVAnnotGroup group{2, members};
  const CosObj info = DVAnnotGroupStructSelector(&group);
  const DVStructSelector selector = Read(info);
  EXPECT_EQ(selector.kind, 1);
  EXPECT_EQ(std::pair(selector.start_offset, selector.end_offset), std::pair(0, 17));
  ASSERT_EQ(DVStructInfoAnnotCount(info), 2u);
  EXPECT_TRUE(CosObjEqual(DVAnnotGetStructInfo(Annot(7)), info));

  const DVAnnotGroup empty{0, members};
  EXPECT_EQ(CosObjGetType(DVAnnotGroupStructSelector(&empty)), kCosNull);
  const DVAnnotGroup no_list{2, nullptr};
  EXPECT_EQ(CosObjGetType(DVAnnotGroupStructSelector(&no_list)), kCosNull);
  EXPECT_EQ(CosObjGetType(DVAnnotGroupStructSelector(nullptr)), kCosNull);
}

TEST_F(AnchorsTest, ANoteAwayFromTheContentTakesTheNearestElementAsAPoint) {
  const CosObj info = DVAnnotStructSelector(Annot(2));
  EXPECT_EQ(DVStructInfoSelectorKind(info), 3u);
  CosObj element = CosNewNull();
  KSFixed left = 0, bottom = 0;
  ASSERT_TRUE(DVStructInfoGetPoint(info, &element, &left, &bottom));
  EXPECT_EQ(CosObjGetID(element), 7u);
  EXPECT_GT(left, 100 * kKSFixedOne);
  EXPECT_LT(bottom, 0);
}

TEST_F(AnchorsTest, AnnotationsWithoutAnchorsGetNoSelector) {
  const CosObj link = DVAnnotStructSelector(Annot(3));
  ASSERT_EQ(CosObjGetType(link), kCosDict);
  EXPECT_FALSE(CosDictKnownKeyString(link, "Selector"));
  EXPECT_EQ(DVStructInfoAnnotCount(link), 1u);
  EXPECT_EQ(CosObjGetType(DVAnnotStructSelector(Annot(4))), kCosNull);
  EXPECT_FALSE(DVAnnotHasStructInfo(Annot(4)));
  EXPECT_EQ(CosObjGetType(DVAnnotStructSelector(CosNewNull())), kCosNull);
}

// An annotation that belongs to no open document has nothing to point at: it gets no selector,
// alone or as the first of a group, and nothing is raised.
TEST(SelectorsWithoutDocumentTest, AnAnnotationOfNoDocumentGetsNoSelector) {
  const CosDoc cos = CosDocCreate(0);
  const CosObj square = CosNewDict(cos, true, 3);
  CosDictPutKeyString(square, "Type", CosNewName(cos, false, KSAtomFromString("Annot")));
  CosDictPutKeyString(square, "Subtype", CosNewName(cos, false, KSAtomFromString("Square")));
  const CosObj rect = CosNewArray(cos, false, 4);
  for (int32_t i = 0; i < 4; ++i) CosArrayInsert(rect, i, CosNewInteger(cos, false, 10 * i));
  CosDictPutKeyString(square, "Rect", rect);
  const PDAnnot annot = PDAnnotFromCosObj(square);
  EXPECT_EQ(CosObjGetType(DVAnnotStructSelector(annot)), kCosNull);
  const DVAnnotGroup group{1, &annot};
  EXPECT_EQ(CosObjGetType(DVAnnotGroupStructSelector(&group)), kCosNull);
  EXPECT_FALSE(CosDictKnownKeyString(square, "VRNL_FT-Annot"));
  CosDocClose(cos);
}

TEST_F(AnchorsTest, AnUnchangedSelectorIsNotWrittenAgain) {
  const CosObj first = DVAnnotStructSelector(Annot(1));
  const CosObj selector = CosDictGetKeyString(first, "Selector");
  int changes = 0;
  const Listener listen(
      kPDAnnotWillChange, [](PDAnnot, KSAtom, void* data) { ++*static_cast<int*>(data); },
      &changes);
  const CosObj second = DVAnnotStructSelector(Annot(1));
  EXPECT_TRUE(CosObjEqual(first, second));
  EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(second, "Selector"), selector));
  EXPECT_EQ(changes, 0);

  // Another selector in the dictionary is replaced, in the same dictionary.
  CosDictPutKeyString(selector, "StartOffset", CosNewInteger(PDDocGetCosDoc(doc_), false, 2));
  const CosObj third = DVAnnotStructSelector(Annot(1));
  EXPECT_TRUE(CosObjEqual(first, third));
  EXPECT_EQ(Read(third).start_offset, 6);
  EXPECT_EQ(changes, 1);
}

// A square's selector is that of its centre, so a group that a note joins says the same; the note
// must still join the stored group, and a second call with the same group changes nothing.
TEST_F(AnchorsTest, AnAnnotationJoiningAStoredGroupIsListed) {
  const CosObj alone = DVAnnotStructSelector(Annot(0));
  const PDAnnot members[] = {Annot(0), Annot(2)};
  const DVAnnotGroup group{2, members};
  const CosObj joined = DVAnnotGroupStructSelector(&group);
  EXPECT_TRUE(CosObjEqual(joined, alone));
  EXPECT_EQ(DVStructInfoAnnotCount(joined), 2u);
  EXPECT_TRUE(CosObjEqual(DVAnnotGetStructInfo(Annot(2)), joined));
  int changes = 0;
  const Listener listen(
      kPDAnnotWillChange, [](PDAnnot, KSAtom, void* data) { ++*static_cast<int*>(data); },
      &changes);
  EXPECT_TRUE(CosObjEqual(DVAnnotGroupStructSelector(&group), joined));
  EXPECT_EQ(changes, 0);
}

// A quad over words with a wide gap between them has no word at its centre: it takes its place in
// reading order from the words at its ends, so that a highlight over two lines runs from the first
// line to the second, whatever order its quads are given in.
using QuadOrderTest = DocumentTest;
TEST_F(QuadOrderTest, AQuadWhoseCentreFallsBetweenWordsIsOrderedByTheWordsAtItsEnds) {
  // "Hello", ten spaces and "world" end at 174.47; "second line" at 150.58.
  const std::string first = "100 709 174.47 709 100 698 174.47 698",
                    second = "100 689 150.58 689 100 678 150.58 678";
  for (const std::string& quads : {first + " " + second, second + " " + first}) {
    const PDDoc doc = Open(MakePdf({
        "<</Type/Catalog/Pages 2 0 R/StructTreeRoot 6 0 R>>",
        "<</Type/Pages/Count 1/Kids[3 0 R]>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
        "/Resources<</Font<</F1 5 0 R>>>>/StructParents 0/Annots[10 0 R]>>",
        StreamObject("",
                     "/P <</MCID 0>> BDC BT /F1 10 Tf 100 700 Td (Hello          world) Tj "
                     "ET EMC /P <</MCID 1>> BDC BT /F1 10 Tf 100 680 Td (second line) Tj ET "
                     "EMC"),
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
        "<</Type/StructTreeRoot/K[7 0 R 8 0 R]/ParentTree 9 0 R>>",
        "<</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 0>>",
        "<</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 1>>",
        "<</Nums[0[7 0 R 8 0 R]]>>",
        "<</Type/Annot/Subtype/Highlight/Rect[100 678 175 709]/QuadPoints[" + quads + "]>>",
    }));
    const PDPage page = PDDocAcquirePage(doc, 0);
    const CosObj info = DVAnnotStructSelector(PDPageGetAnnot(page, 0));
    PDPageRelease(page);
    CosObj start = CosNewNull(), end = CosNewNull();
    int32_t from = -1, to = -1;
    ASSERT_TRUE(DVStructInfoGetTextRange(info, &start, &from, &end, &to)) << quads;
    EXPECT_EQ(std::pair(CosObjGetID(start), from), std::pair(7u, 0)) << quads;
    EXPECT_EQ(std::pair(CosObjGetID(end), to), std::pair(8u, 11)) << quads;
  }
}

// A point is kept in the file to the digits that reals are written with: read back after a save,
// the same point is the same selector, and the document is not changed by asking for it.
TEST_F(AnchorsTest, AnUnchangedPointReadBackFromTheFileIsNotWrittenAgain) {
  const CosObj made = DVAnnotStructSelector(Annot(2));
  ASSERT_EQ(DVStructInfoSelectorKind(made), 3u);

  const PDDoc reopened = OpenPath(SaveCopy(doc_));
  const PDPage page = PDDocAcquirePage(reopened, 0);
  const CosObj info = DVAnnotGetStructInfo(PDPageGetAnnot(page, 2));
  const CosObj selector = CosDictGetKeyString(info, "Selector");
  // The file holds fewer digits than the point was worked out with.
  ASSERT_NE(Read(info).left_offset, Read(made).left_offset);
  ASSERT_EQ(PDDocGetFlags(reopened) & kPDDocNeedsSave, 0);
  int changes = 0;
  const Listener listen(
      kPDAnnotWillChange, [](PDAnnot, KSAtom, void* data) { ++*static_cast<int*>(data); },
      &changes);
  const CosObj again = DVAnnotStructSelector(PDPageGetAnnot(page, 2));
  EXPECT_TRUE(CosObjEqual(again, info));
  EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(again, "Selector"), selector));
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(PDDocGetFlags(reopened) & kPDDocNeedsSave, 0);
  PDPageRelease(page);
}

// A stored point past what a fixed number holds is read at its nearest end, so the selector is
// computed and stored again in the same dictionary.
TEST_F(AnchorsTest, AStoredPointOutOfRangeIsReplaced) {
  const CosDoc cos = PDDocGetCosDoc(doc_);
  const CosObj info = CosNewDict(cos, true, 2), selector = CosNewDict(cos, false, 3);
  CosDictPutKeyString(selector, "StartStructElem", CosDocGetObjByID(cos, 7));
  CosDictPutKeyString(selector, "LeftOffset", CosNewInteger(cos, false, 100000));
  CosDictPutKeyString(selector, "BottomOffset", CosNewInteger(cos, false, 5));
  CosDictPutKeyString(info, "Selector", selector);
  CosDictPutKeyString(PDAnnotGetCosObj(Annot(0)), "VRNL_FT-Annot", info);
  EXPECT_EQ(Read(info).left_offset, kKSFixedMax / 65536.0);

  const CosObj stored = DVAnnotStructSelector(Annot(0));
  EXPECT_TRUE(CosObjEqual(stored, info));
  EXPECT_EQ(DVStructInfoSelectorKind(stored), 1u);
}

// A quad point past what a fixed number holds is taken at its nearest end: the highlight still
// gets its selector.
TEST_F(AnchorsTest, AQuadPointOutOfRangeIsTakenAtItsEnd) {
  const CosObj annot = PDAnnotGetCosObj(Annot(1));
  const CosObj points = CosDictGetKeyString(annot, "QuadPoints");
  CosArrayPut(points, 2, CosNewInteger(PDDocGetCosDoc(doc_), false, 40000));
  const CosObj stored = DVAnnotStructSelector(Annot(1));
  EXPECT_EQ(CosObjGetType(stored), kCosDict);
}

// An annotation on no page has no content to be measured against: the call fails, for it alone or
// as the last of a group, and nothing is stored or announced.
TEST_F(AnchorsTest, AnAnnotationOnNoPageFailsTheCall) {
  int changes = 0;
  const Listener listen(
      kPDAnnotWillChange, [](PDAnnot, KSAtom, void* data) { ++*static_cast<int*>(data); },
      &changes);
  EXPECT_RAISES(0x40000003, DVAnnotStructSelector(Unlisted(0)));
  const PDAnnot members[] = {Annot(6), Unlisted(1)};
  const DVAnnotGroup group{2, members};
  EXPECT_RAISES(0x40000003, DVAnnotGroupStructSelector(&group));
  for (const PDAnnot annot : {Annot(6), Unlisted(0), Unlisted(1)}) {
    EXPECT_FALSE(DVAnnotHasStructInfo(annot));
  }
  EXPECT_EQ(changes, 0);
}

// An annotation's page is the one its P names, though that page does not list it.
TEST_F(AnchorsTest, TheAnnotationsPageIsTheOneItsPNames) {
  const CosObj info = DVAnnotStructSelector(Unlisted(2));
  CosObj start = CosNewNull(), end = CosNewNull();
  int32_t from = -1, to = -1;
  ASSERT_TRUE(DVStructInfoGetTextRange(info, &start, &from, &end, &to));
  EXPECT_EQ(CosObjGetID(start), 7u);
  EXPECT_EQ(std::pair(from, to), std::pair(8, 8));
}

// A direct annotation dictionary cannot join the shared dictionary's list of annotations: the call
// fails and leaves the stored selector, and the document, as they were.
TEST_F(DocumentTest, AFailedSelectorLeavesTheStoredOneAsItWas) {
  const PDDoc doc = Open(MakePdf({
      "<</Type/Catalog/Pages 2 0 R/StructTreeRoot 6 0 R>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
      "/Resources<</Font<</F1 5 0 R>>>>/StructParents 0"
      "/Annots[<</Type/Annot/Subtype/Square/Rect[130 698 142 710]/VRNL_FT-Annot 9 0 R>>"
      "<</Type/Annot/Subtype/Square/Rect[130 698 142 710]>>]>>",
      StreamObject("", "/P <</MCID 0>> BDC BT /F1 10 Tf 100 700 Td (Hello world again) Tj ET EMC"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
      "<</Type/StructTreeRoot/K[7 0 R]/ParentTree 8 0 R>>",
      "<</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 0>>",
      "<</Nums[0[7 0 R]]>>",
      "<</Selector<</StartStructElem 7 0 R/LeftOffset 1/BottomOffset 2>>>>",
  }));
  const PDPage page = PDDocAcquirePage(doc, 0);
  const auto objects = [&] { return IndirectObjectCount(PDDocGetCosDoc(doc)); };
  const int before = objects();
  EXPECT_RAISES(0x40010015, DVAnnotStructSelector(PDPageGetAnnot(page, 0)));
  DVStructSelector stored{};
  ASSERT_TRUE(DVStructInfoReadSelector(DVAnnotGetStructInfo(PDPageGetAnnot(page, 0)), &stored));
  EXPECT_EQ(stored.kind, 3);
  EXPECT_EQ(stored.left_offset, 1.0);
  EXPECT_EQ(DVStructInfoAnnotCount(DVAnnotGetStructInfo(PDPageGetAnnot(page, 0))), 0u);
  EXPECT_RAISES(0x40010015, DVAnnotStructSelector(PDPageGetAnnot(page, 1)));
  EXPECT_FALSE(DVAnnotHasStructInfo(PDPageGetAnnot(page, 1)));
  EXPECT_EQ(objects(), before);
  PDPageRelease(page);
}

// One paragraph over two pages, each showing the same line.
TEST_F(DocumentTest, AGroupOverTwoPagesCountsTheFirstPagesText) {
  const std::string line = "BT /F1 10 Tf 100 700 Td (Hello world again) Tj ET EMC";
  const PDDoc doc = Open(MakePdf({
      "<</Type/Catalog/Pages 2 0 R/StructTreeRoot 6 0 R>>",
      "<</Type/Pages/Count 2/Kids[3 0 R 10 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
      "/Resources<</Font<</F1 5 0 R>>>>/StructParents 0/Annots[9 0 R]>>",
      StreamObject("", "/P <</MCID 0>> BDC " + line),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
      "<</Type/StructTreeRoot/K[7 0 R]/ParentTree 8 0 R>>",
      "<</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K[0 <</Type/MCR/Pg 10 0 R/MCID 0>>]>>",
      "<</Nums[0[7 0 R] 1[7 0 R]]>>",
      "<</Type/Annot/Subtype/Highlight/Rect[125 698 150 709]"
      "/QuadPoints[125.56 709 149.45 709 125.56 698 149.45 698]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 11 0 R"
      "/Resources<</Font<</F1 5 0 R>>>>/StructParents 1/Annots[12 0 R]>>",
      StreamObject("", "/P <</MCID 0>> BDC " + line),
      "<</Type/Annot/Subtype/Highlight/Rect[152 698 177 709]"
      "/QuadPoints[152.23 709 176.69 709 152.23 698 176.69 698]>>",
  }));
  const PDPage first = PDDocAcquirePage(doc, 0), second = PDDocAcquirePage(doc, 1);
  const PDAnnot members[] = {PDPageGetAnnot(first, 0), PDPageGetAnnot(second, 0)};
  PDPageRelease(first);
  PDPageRelease(second);
  const DVAnnotGroup group{2, members};
  const CosObj info = DVAnnotGroupStructSelector(&group);
  CosObj start = CosNewNull(), end = CosNewNull();
  int32_t from = -1, to = -1;
  ASSERT_TRUE(DVStructInfoGetTextRange(info, &start, &from, &end, &to));
  EXPECT_EQ(CosObjGetID(start), 7u);
  EXPECT_EQ(std::pair(from, to), std::pair(6, 34));
  EXPECT_TRUE(CosObjEqual(DVAnnotGetStructInfo(members[1]), info));
}

// A point a third and two thirds into a 3 pt image: each percentage is a 16.16 ratio times 100,
// 0x5555 x 100 and 0xAAAB x 100, not the exact percentage rounded once.
TEST_F(DocumentTest, APointsPercentagesAreFixedRatiosTimesAHundred) {
  const PDDoc doc = Open(MakePdf({
      "<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/StructParents 0"
      "/Annots[8 0 R]>>",
      StreamObject("",
                   "/Figure <</MCID 0>> BDC q 3 0 0 3 100 100 cm "
                   "BI /W 1 /H 1 /CS /G /BPC 8 /F /AHx ID 80> EI Q EMC"),
      "<</Type/StructTreeRoot/K[6 0 R]/ParentTree 7 0 R>>",
      "<</Type/StructElem/S/Figure/P 5 0 R/Pg 3 0 R/K 0>>",
      "<</Nums[0[6 0 R]]>>",
      "<</Type/Annot/Subtype/Square/Rect[100.5 101.5 101.5 102.5]>>",
  }));
  const PDPage page = PDDocAcquirePage(doc, 0);
  const CosObj info = DVAnnotStructSelector(PDPageGetAnnot(page, 0));
  PDPageRelease(page);
  CosObj element = CosNewNull();
  KSFixed left = 0, bottom = 0;
  ASSERT_TRUE(DVStructInfoGetPoint(info, &element, &left, &bottom));
  EXPECT_EQ(CosObjGetID(element), 6u);
  EXPECT_EQ(left, 0x5555 * 100);
  EXPECT_EQ(bottom, 0xAAAB * 100);
}

TEST_F(AnchorsTest, FindsTheWordUnderAPoint) {
  PDWordFinder finder = PDDocGetWordFinder(doc_, kPDWordFinderLatestVersion);
  ASSERT_NE(finder, nullptr);
  int32_t word = -1, glyph = -1;
  ASSERT_TRUE(
      PDWordFinderWordAtPoint(finder, 0, {136 * kKSFixedOne, 703 * kKSFixedOne}, &word, &glyph));
  EXPECT_EQ(word, 1);
  EXPECT_EQ(glyph, 1);
  word = -7;
  EXPECT_FALSE(
      PDWordFinderWordAtPoint(finder, 0, {300 * kKSFixedOne, 300 * kKSFixedOne}, &word, nullptr));
  EXPECT_EQ(word, -7);
}

// A page without words holds no list: the next page's words can still be read.
TEST_F(DocumentTest, AWordlessPageLeavesTheWordFinderFree) {
  const PDDoc doc = Open(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Count 2/Kids[3 0 R 6 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>",
      StreamObject("", "100 100 50 50 re f"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 7 0 R"
      "/Resources<</Font<</F1 5 0 R>>>>>>",
      StreamObject("", "BT /F1 10 Tf 100 700 Td (Hello world) Tj ET"),
  }));
  PDWordFinder finder = PDDocGetWordFinder(doc, kPDWordFinderLatestVersion);
  int32_t word = -1;
  EXPECT_FALSE(
      PDWordFinderWordAtPoint(finder, 0, {110 * kKSFixedOne, 110 * kKSFixedOne}, &word, nullptr));
  EXPECT_TRUE(
      PDWordFinderWordAtPoint(finder, 1, {136 * kKSFixedOne, 703 * kKSFixedOne}, &word, nullptr));
  EXPECT_EQ(word, 1);
}

}  // namespace
}  // namespace zolf::test

/*
 * Builds a one-page PDF with two tagged squares and asks it two questions: which structure element
 * owns the tagged content nearest a point, and which element belongs to an annotation. Answers are
 * compared with the document's objects by number, so the expected values rest on the order of the
 * strings in kTaggedPage, the first of which is object 1. The point query is repeated after edits
 * to the content stream and to the parent tree, so an answer kept from before an edit would fail.
 */
#include <vector>

#include "content/fixtures.h"
#include "content/marked/struct_elems_at_points.h"
#include "runtime/atoms.h"
#include "zolf/page.h"

namespace zolf::test {
namespace {

// Two tagged squares: MCID 0 of a P (object 7) and MCID 1 of an element that the role map makes
// an Annot (object 8), both in a Sect (object 6). Annotations 9 to 12: one over each square, a
// pop-up and a reply.
const Strings kTaggedPage = {
    "<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R/MarkInfo<</Marked true>>>>",
    "<</Type/Pages/Count 1/Kids[3 0 R]>>",
    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/StructParents 0"
    "/Annots[9 0 R 10 0 R 11 0 R 12 0 R]>>",
    StreamObject("",
                 "/P <</MCID 0>> BDC 0 0 10 10 re f EMC "
                 "/MyAnnot <</MCID 1>> BDC 100 100 10 10 re f EMC"),
    "<</Type/StructTreeRoot/K[6 0 R]/ParentTree<</Nums[0[7 0 R 8 0 R]]>>"
    "/RoleMap<</MyAnnot/Annot>>>>",
    "<</Type/StructElem/S/Sect/P 5 0 R/K[7 0 R 8 0 R]>>",
    "<</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 0>>",
    "<</Type/StructElem/S/MyAnnot/P 6 0 R/Pg 3 0 R/K 1>>",
    "<</Type/Annot/Subtype/Square/Rect[0 0 12 12]>>",
    "<</Type/Annot/Subtype/Square/Rect[90 90 130 130]>>",
    "<</Type/Annot/Subtype/Popup/Rect[90 90 130 130]>>",
    "<</Type/Annot/Subtype/Text/Rect[0 0 20 20]/IRT 9 0 R>>",
};

// Whole units in 16.16 fixed point: F(12) is 786432.
constexpr KSFixed F(int value) { return value << 16; }

class StructElemsAtPointsTest : public ContentTest {};

TEST_F(StructElemsAtPointsTest, TheNearestTaggedContentGivesItsElement) {
  const PDDoc doc = Open(MakePdf(kTaggedPage));
  const PDPage page = PDDocAcquirePage(doc, 0);
  struct Case {
    int x, y;
    uint32_t element;
  };
  // The squares cover 0 to 10 and 100 to 110 both ways, so a point need not lie on one. (60, 40)
  // is 50 and 30 away from the first and 40 and 60 from the second: about 58 against 72, which
  // gives object 7.
  for (const Case c : {Case{1, 1, 7}, Case{60, 40, 7}, Case{200, 200, 8}, Case{90, 120, 8}}) {
    const CosValue found = PDPageFindStructElemAtPoint(page, F(c.x), F(c.y));
    EXPECT_EQ(found, Object(doc, c.element)) << c.x << " " << c.y;
  }
  PDPageRelease(page);

  const PDDoc plain = OpenObjects({});
  const PDPage untagged = PDDocAcquirePage(plain, 0);
  EXPECT_TRUE(CosValue(PDPageFindStructElemAtPoint(untagged, 0, 0)).IsNull());
  PDPageRelease(untagged);
}

TEST_F(StructElemsAtPointsTest, EditsOfContentOrStructureAreSeenAtOnce) {
  const PDDoc doc = Open(MakePdf(kTaggedPage));
  const PDPage page = PDDocAcquirePage(doc, 0);
  EXPECT_EQ(CosValue(PDPageFindStructElemAtPoint(page, F(1), F(1))), Object(doc, 7));
  // The squares trade places.
  CosDict(PDPageGetCosObj(page))
      .FindStream(atoms::Contents)
      .SetData(AsBytes("/MyAnnot <</MCID 1>> BDC 0 0 10 10 re f EMC "
                       "/P <</MCID 0>> BDC 100 100 10 10 re f EMC"));
  PDPageNotifyContentsDidChange(page);
  EXPECT_EQ(CosValue(PDPageFindStructElemAtPoint(page, F(1), F(1))), Object(doc, 8));
  // The parent tree gives both pieces to the Sect.
  const CosArray parents =
      CosDict(Object(doc, 5)).FindDict(atoms::ParentTree).FindArray(atoms::Nums)[1].AsArray();
  // Nums pairs key 0, the page's StructParents, with this array, whose slots are indexed by MCID.
  // The point now lies in the square of MCID 1, so slot 1 decides. The K entries of the elements
  // stay as they were, and no notice to the page follows.
  parents.Put(0, Object(doc, 6));
  parents.Put(1, Object(doc, 6));
  EXPECT_EQ(CosValue(PDPageFindStructElemAtPoint(page, F(1), F(1))), Object(doc, 6));
  // A page that loses its tagged content has no element near any point.
  CosDict(PDPageGetCosObj(page)).FindStream(atoms::Contents).SetData(AsBytes("0 0 10 10 re f"));
  PDPageNotifyContentsDidChange(page);
  EXPECT_TRUE(CosValue(PDPageFindStructElemAtPoint(page, F(1), F(1))).IsNull());
  PDPageRelease(page);
}

TEST_F(StructElemsAtPointsTest, AnnotationsGetTheNearestElementThatIsNoAnnot) {
  const PDDoc doc = Open(MakePdf(kTaggedPage));
  const PDPage page = PDDocAcquirePage(doc, 0);
  struct Call {
    CosObj annot, element;
    int32_t index;
  };
  std::vector<Call> calls;
  // A lambda without captures can serve as a plain callback; the vector travels through the data
  // pointer instead.
  const auto record = [](PDAnnot annot, PDSElement element, int32_t index, void* data) -> KSBool {
    static_cast<std::vector<Call>*>(data)->push_back({PDAnnotGetCosObj(annot), element, index});
    return true;
  };
  PDPageEnumAnnotStructElems(page, record, &calls);
  // Two calls for four annotations: the pop-up and the reply are passed over.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(CosValue(calls[0].annot), Object(doc, 9));
  EXPECT_EQ(CosValue(calls[0].element), Object(doc, 7));
  EXPECT_EQ(calls[0].index, -1);
  EXPECT_EQ(CosValue(calls[1].annot), Object(doc, 10));
  // Annotation 10 lies over object 8, whose role maps to Annot, so its parent, the Sect, is given
  // instead.
  EXPECT_EQ(CosValue(calls[1].element), Object(doc, 6));

  // A zero answer stops.
  calls.clear();
  const auto once = [](PDAnnot annot, PDSElement element, int32_t index, void* data) -> KSBool {
    static_cast<std::vector<Call>*>(data)->push_back({PDAnnotGetCosObj(annot), element, index});
    return false;
  };
  PDPageEnumAnnotStructElems(page, once, &calls);
  EXPECT_EQ(calls.size(), 1u);
  PDPageRelease(page);
}

}  // namespace
}  // namespace zolf::test

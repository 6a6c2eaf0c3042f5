/*
 * Exercises watermarks that a document shows without holding them. Adding one puts an annotation
 * into a scratch document and returns an id; screen drawing reads it from there, filtered by page
 * range and procedure. Printing works by notifications: the one before a page places copies on
 * that page and takes them off the page before, and the one after the job removes the last. The
 * tests check that the document then has the annotations and objects it had, and that it is not
 * marked as changed.
 */
#include <set>
#include <string>

#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "document/security/access.h"
#include "marking/virtual_watermarks.h"
#include "runtime/atoms.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"
#include "zolf/annot.h"
#include "zolf/document.h"
#include "zolf/layers.h"
#include "zolf/page.h"

namespace zolf::test {
namespace {

class VirtualWatermarksTest : public DocumentTest {
 protected:
  // Builds three pages and two annotations, objects 6 and 7. The square goes on the middle page as
  // an annotation of its own; the watermark annotation stays off the pages and serves as the
  // source of the copies.
  void SetUp() override {
    doc_ = Open(FlatPdf(3, "p", "",
                        {"<</Type/Annot/Subtype/Square/Rect[10 10 20 20]>>",
                         "<</Type/Annot/Subtype/Watermark/Rect[0 0 50 50]>>"}));
    annot_ = CosDocGetObjByID(doc_->cos, 6);
    PDPage page = PDDocAcquirePage(doc_, 1);
    PDPageAddAnnot(page, kPDAnnotAtEnd, annot_);
    PDPageRelease(page);
    // Adding the square changed the document. The flag is cleared so that the later checks of it
    // see just what the virtual watermarks do.
    PDDocClearFlags(doc_, kPDDocNeedsSave);
  }

  // The null range sets no limit on the pages, and with a null procedure nothing else is asked.
  // The watermark shows on screen in either case; the argument decides about print.
  uint16_t AddAnnot(bool print = true) {
    return PDDocAddVirtualWatermarkFromAnnot(doc_, CosDocGetObjByID(doc_->cos, 7), nullptr, true,
                                             print, nullptr, nullptr);
  }

  // The record starts with its own size and the other members start at zero, so scale, opacity and
  // both show flags have to be set here.
  static WatermarkParams FromPage(int32_t first) {
    WatermarkParams params = {sizeof params};
    params.firstPage = first;
    params.lastPage = kWatermarkLastPage;
    params.pageSelector = kWatermarkAllPages;
    params.onTop = params.showOnScreen = params.showOnPrint = true;
    params.scale = params.opacity = 1;
    return params;
  }

  // The record takes over the caller's text pointer, so the caller must hold the text for as long
  // as the record is used.
  static WatermarkTextParams InHelvetica(KSText words) {
    WatermarkTextParams text = {sizeof text};
    text.text = words;
    text.sysFontName = KSAtomFromString("Helvetica");
    text.fontSize = 20;
    return text;
  }

  // Counts what the page itself holds: a virtual watermark adds nothing here until printing places
  // a copy.
  int32_t Annots(int32_t index) {
    PDPage page = PDDocAcquirePage(doc_, index);
    const int32_t n = PDPageGetNumAnnots(page);
    PDPageRelease(page);
    return n;
  }

  PDDoc doc_ = nullptr;
  CosObj annot_ = kCosNullObj;
};

TEST_F(VirtualWatermarksTest, AnAnnotationCopyAppliesToEveryPageUntilRemoved) {
  const uint16_t id = AddAnnot();
  ASSERT_NE(id, kVirtualWatermarkNone);
  EXPECT_TRUE(PDDocHasUnplacedVirtualWatermarks(doc_));
  const CosDict copy = PDDocGetVirtualWatermarkAnnot(doc_, id);
  EXPECT_TRUE(copy.FindBool(atoms::VirtualWatermark).value_or(false));
  EXPECT_NE(copy.Doc(), doc_->cos);  // it lives in the scratch document

  PDPage page = PDDocAcquirePage(doc_, 1);
  // The page's own square and the virtual watermark; the virtual one follows the page's own, hence
  // index 1 below.
  EXPECT_EQ(PDPageGetNumAnnotsWithVirtualWatermarks(page), 2);
  EXPECT_EQ(PDPageGetAnnotWithVirtualWatermarks(page, 1), copy.handle());
  PDPageRelease(page);

  EXPECT_TRUE(PDDocRemoveVirtualWatermark(doc_, id));
  // The id is gone after the first removal, and a second one answers false instead of raising.
  EXPECT_FALSE(PDDocRemoveVirtualWatermark(doc_, id));
  EXPECT_FALSE(PDDocHasUnplacedVirtualWatermarks(doc_));
  EXPECT_FALSE(PDAnnotIsValid(PDDocGetVirtualWatermarkAnnot(doc_, id)));
}

TEST_F(VirtualWatermarksTest, PrintingPlacesCopiesPageByPageAndTakesThemAway) {
  AddAnnot();
  // This one shows on screen but does not print, so it must never turn up in the counts of Annots
  // below.
  AddAnnot(/*print=*/false);
  Broadcast(kPDDocWillPrintPage, doc_, int32_t{0}, static_cast<void*>(nullptr));
  EXPECT_EQ(Annots(0), 1);
  // One copy is placed, and the watermark that does not print is not reported as waiting for a
  // place.
  EXPECT_FALSE(PDDocHasUnplacedVirtualWatermarks(doc_));
  // Announcing the next page takes the copy off page 0 before or as page 1 gets its own, so the
  // copies do not pile up from page to page.
  Broadcast(kPDDocWillPrintPage, doc_, int32_t{1}, static_cast<void*>(nullptr));
  EXPECT_EQ(Annots(0), 0);
  EXPECT_EQ(Annots(1), 2);
  {
    PDPage page = PDDocAcquirePage(doc_, 1);
    // The page's own annotation stays first.
    EXPECT_EQ(PDPageGetAnnot(page, 0), annot_);
    // The placed copy prints as the page's annotation, not a second time as a virtual one; the
    // screen still shows both virtual watermarks.
    EXPECT_EQ(VirtualWatermarksToDraw(page, true).size(), 0u);
    EXPECT_EQ(VirtualWatermarksToDraw(page, false).size(), 2u);
    PDPageRelease(page);
  }
  // The end of the job takes the last copy away: page 1 is back to its own square, the watermark
  // counts as unplaced again, and the document is still not marked as changed.
  Broadcast(kPDDocDidPrintPages, doc_, int32_t{0}, int32_t{2}, int32_t{0});
  EXPECT_EQ(Annots(1), 1);
  EXPECT_TRUE(PDDocHasUnplacedVirtualWatermarks(doc_));
  EXPECT_EQ(PDDocGetFlags(doc_) & kPDDocNeedsSave, 0);
}

// The copies that print stack as the screen draws the virtual watermarks, each later one above
// the earlier, so a page prints as it shows; not each put first after the page's own annotations,
// which would stack them the other way round.
TEST_F(VirtualWatermarksTest, PrintedCopiesStackAsTheScreenDrawsThem) {
  // Adding takes a copy of the source at that moment, so changing one number between the calls
  // gives three copies labelled 1, 2 and 3. The number serves the test purely as a label for the
  // order.
  const CosDict source = CosDocGetObjByID(doc_->cos, 7);
  for (const int64_t order : {1, 2, 3}) {
    source.PutInt(atoms::StructParent, order);
    AddAnnot();
  }
  Broadcast(kPDDocWillPrintPage, doc_, int32_t{1}, static_cast<void*>(nullptr));
  PDPage page = PDDocAcquirePage(doc_, 1);
  std::vector<int64_t> screen, printed;
  for (const CosDict annot : VirtualWatermarksToDraw(page, false))
    screen.push_back(annot.FindInt(atoms::StructParent).value_or(0));
  // The page's own square at index 0 and the three placed copies after it, which is why the loop
  // below starts at 1.
  ASSERT_EQ(PDPageGetNumAnnots(page), 4);
  EXPECT_EQ(PDPageGetAnnot(page, 0), annot_);
  for (int32_t i = 1; i < 4; ++i)
    printed.push_back(CosDict(PDPageGetAnnot(page, i)).FindInt(atoms::StructParent).value_or(0));
  PDPageRelease(page);
  EXPECT_EQ(screen, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(printed, screen);
  Broadcast(kPDDocDidPrintPages, doc_, int32_t{0}, int32_t{2}, int32_t{0});
}

// An annotation names its page: neither its copy nor the copy that prints brings that page along,
// and after the job the document holds what it held before.
TEST_F(VirtualWatermarksTest, AnAnnotationsPageStaysBehind) {
  // Names the fixture's counting function; each difference below is the number of indirect objects
  // that a step added.
  const auto objects = IndirectObjectCount;
  PDPage page = PDDocAcquirePage(doc_, 1);
  CosDict(annot_).Put(atoms::P, CosValue(PDPageGetCosObj(page)));
  PDPageRelease(page);
  // The objects of the scratch document, and those that the document gains while the copy prints
  // and keeps after, for an annotation without a page and then for one with.
  std::vector<int32_t> counts[2];
  for (const CosObj annot : {CosDocGetObjByID(doc_->cos, 7), annot_}) {
    // The comparison is used as an index: 0 for the annotation without a page, 1 for the square,
    // which has just been given one.
    std::vector<int32_t>& seen = counts[annot == annot_];
    const int32_t start = objects(doc_->cos);
    const uint16_t id =
        PDDocAddVirtualWatermarkFromAnnot(doc_, annot, nullptr, true, true, nullptr, nullptr);
    const CosDict copy = PDDocGetVirtualWatermarkAnnot(doc_, id);
    EXPECT_FALSE(copy.Has(atoms::P));
    // Three numbers are kept in each round: the objects of the scratch document, those that the
    // document gained with the copy in place, and those that remain after the job.
    seen.push_back(objects(copy.Doc()));
    Broadcast(kPDDocWillPrintPage, doc_, int32_t{0}, static_cast<void*>(nullptr));
    seen.push_back(objects(doc_->cos) - start);
    Broadcast(kPDDocDidPrintPages, doc_, int32_t{0}, int32_t{0}, int32_t{0});
    seen.push_back(objects(doc_->cos) - start);
    // Emptied between the rounds, so that the first watermark does not raise the scratch count of
    // the second.
    PDDocRemoveAllVirtualWatermarks(doc_);
  }
  // Had the page come along with the square, its object and those it refers to would make the
  // second list larger.
  EXPECT_EQ(counts[1], counts[0]);
}

TEST_F(VirtualWatermarksTest, APrintedCopyGoesThoughDrawingStillHoldsPartOfIt) {
  WatermarkParams params = FromPage(0);
  const TextPtr words = TextFromUtf8("Draft");
  WatermarkTextParams text = InHelvetica(words.get());
  ASSERT_NE(PDDocAddVirtualWatermarkFromText(doc_, &text, &params, nullptr, nullptr),
            kVirtualWatermarkNone);
  Broadcast(kPDDocWillPrintPage, doc_, int32_t{0}, static_cast<void*>(nullptr));
  PDPage page = PDDocAcquirePage(doc_, 0);
  // Page 0 has no annotation of its own, so the placed copy is at index 0.
  const CosDict copy = PDPageGetAnnot(page, 0);
  PDPageRelease(page);
  // The number is taken while the copy exists, because the check after the job looks the object up
  // by it.
  const uint32_t id = CosObjGetID(copy.handle());
  // As drawing the page holds the appearance that it drew.
  const CosStream appearance = copy.FindDict(atoms::AP).FindStream(atoms::N);
  ASSERT_TRUE(appearance);
  // This hold lasts past the end of the job. It must keep neither the annotation in the document
  // nor its place on the page, and it is given back at the end of the test.
  CosObjAcquire(appearance.handle());
  Broadcast(kPDDocDidPrintPages, doc_, int32_t{0}, int32_t{0}, int32_t{0});
  EXPECT_EQ(CosObjGetType(CosDocGetObjByID(doc_->cos, id)), kCosNull);
  EXPECT_EQ(Annots(0), 0);
  EXPECT_EQ(PDDocGetFlags(doc_) & kPDDocNeedsSave, 0);
  CosObjRelease(appearance.handle());
}

TEST_F(VirtualWatermarksTest, TheStoreRefusesTheOneTooMany) {
  for (size_t i = 0; i < kMaxVirtualWatermarks; ++i) ASSERT_NE(AddAnnot(), kVirtualWatermarkNone);
  // A full store answers with kVirtualWatermarkNone and does not raise. The limit counts the
  // watermarks held at one time, so they are removed together afterwards.
  EXPECT_EQ(AddAnnot(), kVirtualWatermarkNone);
  PDDocRemoveAllVirtualWatermarks(doc_);
  EXPECT_FALSE(PDDocHasUnplacedVirtualWatermarks(doc_));
}

// Each string has one digit for each of the three pages, 1 where the watermark shows. Indices
// count from 0, so the ends 2 and 0 with odd indexes span pages 0 to 2 and leave just page 1,
// which gives 010.
TEST_F(VirtualWatermarksTest, ARangeHoldsThePagesBetweenItsEndsInEitherOrder) {
  const std::pair<WatermarkPageRange, std::string> cases[] = {
      {{2, 0, kWatermarkAllPages}, "111"},
      {{2, 0, kWatermarkOddIndexes}, "010"},
      {{0, 2, kWatermarkEvenIndexes}, "101"},
      {{1, kWatermarkLastPage, kWatermarkAllPages}, "011"},
      {{1, 1, kWatermarkAllPages}, "010"},
      // An open end: from the first page on, or, with the first page open, every page.
      {{1, -1, kWatermarkOddIndexes}, "010"},
      {{-1, 1, kWatermarkAllPages}, "111"},
      {{-1, 2, kWatermarkEvenIndexes}, "101"},
      // What the range parser makes of an empty item: no page.
      {{-1, -1, kWatermarkAllPages}, "000"}};
  for (const auto& [range, expected] : cases) {
    const uint16_t id = PDDocAddVirtualWatermarkFromAnnot(doc_, CosDocGetObjByID(doc_->cos, 7),
                                                          &range, true, true, nullptr, nullptr);
    std::string shown;
    for (int32_t i = 0; i < 3; ++i) {
      PDPage page = PDDocAcquirePage(doc_, i);
      shown += std::to_string(VirtualWatermarksToDraw(page, false).size());
      PDPageRelease(page);
    }
    EXPECT_EQ(shown, expected) << range.firstPage << " " << range.lastPage;
    // A watermark left over would add 1 to the digits of the next case.
    PDDocRemoveVirtualWatermark(doc_, id);
  }
}

TEST_F(VirtualWatermarksTest, AProcedureDecidesAndHearsTheEnd) {
  struct Seen {
    int pages = 0, ends = 0;
  } seen;
  // The procedure is called with a page to decide whether the watermark shows there, and once with
  // no page when the watermark goes. It reaches seen through the data pointer, so seen has to live
  // until the removal.
  const auto proc = [](PDPage page, uint32_t, CosObj, KSBool, void* data) -> KSBool {
    auto& s = *static_cast<Seen*>(data);
    // The comma expression counts the end and returns false in one statement.
    if (!page) return ++s.ends, false;
    ++s.pages;
    return PDPageGetNumber(page) == 2;
  };
  // Page 0 lies before the range, so the procedure is not asked about it. Of pages 1 and 2, both
  // asked once, it accepts the latter.
  const WatermarkPageRange range = {1, -1, kWatermarkAllPages};
  const uint16_t id = PDDocAddVirtualWatermarkFromAnnot(doc_, CosDocGetObjByID(doc_->cos, 7),
                                                        &range, true, true, proc, &seen);
  for (int32_t i = 0; i < 3; ++i) {
    PDPage page = PDDocAcquirePage(doc_, i);
    EXPECT_EQ(VirtualWatermarksToDraw(page, false).size(), i == 2 ? 1u : 0u) << i;
    PDPageRelease(page);
  }
  EXPECT_EQ(seen.pages, 2);  // page 0 is outside the range
  EXPECT_TRUE(PDDocRemoveVirtualWatermark(doc_, id));
  EXPECT_EQ(seen.ends, 1);
}

TEST_F(VirtualWatermarksTest, TextsAndPagesBecomeFixedPrintWatermarksOfTheScratchDocument) {
  WatermarkParams params = FromPage(1);
  params.horizontalAlign = params.verticalAlign = 1;
  const TextPtr words = TextFromUtf8("Copy 7");
  WatermarkTextParams text = InHelvetica(words.get());
  const WatermarkColorValue yellow = {1, {kKSFixedOne, kKSFixedOne, 0, 0}};

  const uint16_t plain = PDDocAddVirtualWatermarkFromText(doc_, &text, &params, nullptr, nullptr);
  const uint16_t lit =
      PDDocAddVirtualWatermarkFromTextHighlight(doc_, &text, &params, &yellow, nullptr, nullptr);
  // The page to stamp with belongs to a second document, which must also stay unchanged.
  const PDDoc stamp =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 50 50]/Contents 4 0 R>>",
                    StreamObject("", "0 0 5 5 re f")}));
  PDPage source = PDDocAcquirePage(stamp, 0);
  const uint16_t paged = PDDocAddVirtualWatermarkFromPage(doc_, source, &params, nullptr, nullptr);
  for (const uint16_t id : {plain, lit, paged}) {
    ASSERT_NE(id, kVirtualWatermarkNone);
    const CosDict annot = PDDocGetVirtualWatermarkAnnot(doc_, id);
    EXPECT_TRUE(annot.HasName(atoms::Subtype, CosName(atoms::Watermark))) << id;
    // In PDF's annotation flags 68 is 4 for Print and 64 for ReadOnly.
    EXPECT_EQ(annot.FindInt(atoms::F), 68) << id;
    EXPECT_TRUE(annot.FindDict(atoms::FixedPrint)) << id;
    EXPECT_TRUE(annot.FindBool(atoms::VirtualWatermark).value_or(false)) << id;
    EXPECT_NE(annot.Doc(), doc_->cos) << id;
  }
  EXPECT_EQ(CosDict(PDDocGetVirtualWatermarkAnnot(doc_, plain)).FindString(atoms::Contents),
            "Copy 7");
  EXPECT_EQ(std::set<uint16_t>({plain, lit, paged}).size(), 3u);
  // Nothing of it reaches the document: no layer, no change, and the range is the caller's.
  EXPECT_EQ(PDDocGetNumOCGs(doc_), 0u);
  EXPECT_EQ(PDDocGetFlags(doc_) & kPDDocNeedsSave, 0);
  EXPECT_EQ(PDDocGetFlags(stamp) & kPDDocNeedsSave, 0);
  // The range starts at index 1, so the first page shows none of the three and the last page shows
  // them all.
  PDPage first = PDDocAcquirePage(doc_, 0);
  EXPECT_EQ(PDPageGetNumAnnotsWithVirtualWatermarks(first), 0);
  PDPageRelease(first);
  PDPage last = PDDocAcquirePage(doc_, 2);
  EXPECT_EQ(PDPageGetNumAnnotsWithVirtualWatermarks(last), 3);
  PDPageRelease(last);

  // The asking form of the page entry refuses a page whose document may not be copied.
  PDDocDenyPermFlags(stamp, kPDPermCopy);
  // It is the document of the source page that is asked here, not the one that receives the
  // watermark.
  EXPECT_RAISES(kErrNotPermitted,
                PDDocAddVirtualWatermarkFromPageAsking(doc_, source, &params, nullptr, nullptr));
  PDPageRelease(source);
  PDDocClose(stamp);
}

}  // namespace
}  // namespace zolf::test

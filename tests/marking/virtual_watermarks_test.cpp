#include <string>

#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "marking/virtual_watermarks.h"
#include "runtime/atoms.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"
#include "zolf/annot.h"
#include "zolf/document.h"
#include "zolf/page.h"

namespace zolf::test {
namespace {

class VirtualWatermarksTest : public DocumentTest {
 protected:
  void SetUp() override {
    doc_ = Open(FlatPdf(3, "p", "",
                        {"<</Type/Annot/Subtype/Square/Rect[10 10 20 20]>>",
                         "<</Type/Annot/Subtype/Watermark/Rect[0 0 50 50]>>"}));
    annot_ = CosDocGetObjByID(doc_->cos, 6);
    PDPage page = PDDocAcquirePage(doc_, 1);
    PDPageAddAnnot(page, kPDAnnotAtEnd, annot_);
    PDPageRelease(page);
    PDDocClearFlags(doc_, kPDDocNeedsSave);
  }

  uint16_t AddAnnot(bool print = true) {
    return PDDocAddVirtualWatermarkFromAnnot(doc_, CosDocGetObjByID(doc_->cos, 7), nullptr, true,
                                             print, nullptr, nullptr);
  }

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
  EXPECT_EQ(PDPageGetNumAnnotsWithVirtualWatermarks(page), 2);
  EXPECT_EQ(PDPageGetAnnotWithVirtualWatermarks(page, 1), copy.handle());
  PDPageRelease(page);

  EXPECT_TRUE(PDDocRemoveVirtualWatermark(doc_, id));
  EXPECT_FALSE(PDDocRemoveVirtualWatermark(doc_, id));
  EXPECT_FALSE(PDDocHasUnplacedVirtualWatermarks(doc_));
  EXPECT_FALSE(PDAnnotIsValid(PDDocGetVirtualWatermarkAnnot(doc_, id)));
}

TEST_F(VirtualWatermarksTest, PrintingPlacesCopiesPageByPageAndTakesThemAway) {
  AddAnnot();
  AddAnnot(/*print=*/false);
  Broadcast(kPDDocWillPrintPage, doc_, int32_t{0}, static_cast<void*>(nullptr));
  EXPECT_EQ(Annots(0), 1);
  EXPECT_FALSE(PDDocHasUnplacedVirtualWatermarks(doc_));
  Broadcast(kPDDocWillPrintPage, doc_, int32_t{1}, static_cast<void*>(nullptr));
  EXPECT_EQ(Annots(0), 0);
  EXPECT_EQ(Annots(1), 2);
  {
    PDPage page = PDDocAcquirePage(doc_, 1);
    // The page's own annotation stays first.
    EXPECT_EQ(PDPageGetAnnot(page, 0), annot_);
    PDPageRelease(page);
  }
  Broadcast(kPDDocDidPrintPages, doc_, int32_t{0}, int32_t{2}, int32_t{0});
  EXPECT_EQ(Annots(1), 1);
  EXPECT_TRUE(PDDocHasUnplacedVirtualWatermarks(doc_));
  EXPECT_EQ(PDDocGetFlags(doc_) & kPDDocNeedsSave, 0);
}

TEST_F(VirtualWatermarksTest, TheStoreRefusesTheOneTooMany) {
  for (size_t i = 0; i < kMaxVirtualWatermarks; ++i) ASSERT_NE(AddAnnot(), kVirtualWatermarkNone);
  EXPECT_EQ(AddAnnot(), kVirtualWatermarkNone);
  PDDocRemoveAllVirtualWatermarks(doc_);
  EXPECT_FALSE(PDDocHasUnplacedVirtualWatermarks(doc_));
}

TEST_F(VirtualWatermarksTest, AProcedureDecidesAndHearsTheEnd) {
  struct Seen {
    int pages = 0, ends = 0;
  } seen;
  const auto proc = [](PDPage page, uint32_t, CosObj, KSBool, void* data) -> KSBool {
    auto& s = *static_cast<Seen*>(data);
    if (!page) return ++s.ends, false;
    ++s.pages;
    return PDPageGetNumber(page) == 2;
  };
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

}  // namespace
}  // namespace zolf::test

// The 3D module follows edits of annotations and pages through document notifications.
#include "threed/change_listeners.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/atoms.h"
#include "runtime/notifications.h"
#include "support/library.h"
#include "threed/document_maps.h"
#include "threed/markups.h"
#include "threed/scene_views.h"
#include "threed/viewport_binding.h"
#include "zolf/annot.h"
#include "zolf/document.h"
#include "zolf/notifications.h"
#include "zolf/page.h"
#include "zolf/page_edit.h"

namespace zolf::threed {
namespace {

class ChangeListeners : public testing::Test {
 protected:
  ChangeListeners() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    page = PDDocCreatePage(pd_doc, -1, KSFixedRect{0, 400 << 16, 400 << 16, 0});
    static constexpr uint8_t kModel[] = {'U', '3', 'D', 0};
    stream = PD3DCreate3DStream(doc, kModel, "U3D");
    front = CosDict::New(doc, CosKind::kIndirect);
    front.Put("XN", CosValue::NewString(doc, "Front"));
    front.Put("IN", CosValue::NewString(doc, "Front"));
    stream.Put("VA", CosArray::New(doc, {front}));
  }
  ~ChangeListeners() override {
    PDPageRelease(page);
    PDDocClose(pd_doc);
  }

  CosDict New(const char* subtype) {
    CosDict made = CosDict::New(doc, CosKind::kIndirect);
    made.PutName(atoms::Subtype, CosName::FromText(doc, subtype));
    made.Put(atoms::Rect, CosArray::NewNumbers(doc, std::vector<double>{0, 0, 100, 100}));
    made.Put(atoms::P, PDPageGetCosObj(page));
    return made;
  }
  CosDict Add(CosDict annot) {
    PDPageAddAnnot(page, kPDAnnotAtEnd, annot);
    return annot;
  }
  CosDict Add(const char* subtype) { return Add(New(subtype)); }
  CosDict Add3D() {
    CosDict added = Add("3D");
    added.Put("3DD", stream);
    return added;
  }
  // A comment on the Front view of `target`, not yet on a page.
  CosDict NewComment(CosDict target) {
    CosDict comment = New("Text");
    CosDict exdata = CosDict::New(doc);
    exdata.PutName(atoms::Type, CosName::FromText(doc, "ExData"));
    exdata.PutName(atoms::Subtype, CosName::FromText(doc, "Markup3D"));
    exdata.Put("3DA", target);
    exdata.Put("3DV", front);
    comment.Put("ExData", exdata);
    return comment;
  }
  CosDict Comment(CosDict target) { return Add(NewComment(target)); }

  PDDoc pd_doc;
  CosDoc doc;
  PDPage page;
  CosStream stream;
  CosDict front;
};

std::vector<int32_t> removed_at;
void HearRemoved(PDPage, int32_t index, int32_t, void*) { removed_at.push_back(index); }

// Comments listed before their 3D annotation go with it, and so does the annotation announced,
// although their removal moved it: listeners hear of it at the index that was asked for.
TEST_F(ChangeListeners, CommentsBeforeTheir3DAnnotationGoWithIt) {
  const CosDict square = Add("Square");
  const CosDict target = New("3D");
  target.Put("3DD", stream);
  Comment(target);
  Comment(target);
  Add(target);
  const CosDict after = Add("Circle");
  ASSERT_EQ(PDPageGetNumAnnots(page), 5);
  removed_at.clear();
  Subscribe(kPDPageDidRemoveAnnot, &HearRemoved);
  PDPageRemoveAnnot(page, 3);
  Unsubscribe(kPDPageDidRemoveAnnot, &HearRemoved);
  ASSERT_EQ(PDPageGetNumAnnots(page), 2);
  EXPECT_EQ(CosObj(PDPageGetAnnot(page, 0)), CosObj(square));
  EXPECT_EQ(CosObj(PDPageGetAnnot(page, 1)), CosObj(after));
  EXPECT_EQ(removed_at, (std::vector<int32_t>{1, 1, 3}));
  EXPECT_FALSE(PD3DAnnotGetViewPort(pd_doc, target, false));
}

// A new Rect or 3DB makes the viewport measure its drawing rectangle again.
TEST_F(ChangeListeners, ANewRectMovesTheDrawingRectangle) {
  const CosDict annot = Add3D();
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  ASSERT_TRUE(viewport);
  KSFixedRect rect{};
  PD3DViewPortGetViewRect(*viewport, &rect);
  EXPECT_EQ(rect.right, 100 << 16);
  const KSFixedRect wider{0, 100 << 16, 250 << 16, 0};
  PDAnnotSetRect(annot, &wider);
  PD3DViewPortGetViewRect(*viewport, &rect);
  EXPECT_EQ(rect.right, 250 << 16);
}

// A comment added to the page is filed under its view; a change of its ExData files it again.
TEST_F(ChangeListeners, AddedCommentsAreFiledUnderTheirView) {
  const CosDict annot = Add3D();
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  PD3DViewPortBuildMarkupMap(*viewport);
  EXPECT_FALSE(PD3DViewPortHasMarkups(*viewport));
  const CosDict comment = Comment(annot);
  EXPECT_TRUE(PD3DViewPortHasMarkups(*viewport));
  PDPageRemoveAnnot(page, PDPageGetAnnotIndex(page, comment));
  EXPECT_FALSE(PD3DViewPortHasMarkups(*viewport));
}

// A comment is filed from the page it was added to, even when its /P still names another page (a
// comment copied from elsewhere).
TEST_F(ChangeListeners, ACommentIsFiledFromThePageItWasAddedTo) {
  const CosDict annot = Add3D();
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  PD3DViewPortBuildMarkupMap(*viewport);
  const PDPage other = PDDocCreatePage(pd_doc, 0, KSFixedRect{0, 400 << 16, 400 << 16, 0});
  CosDict comment = NewComment(annot);
  comment.Put(atoms::P, PDPageGetCosObj(other));
  Add(comment);
  PDPageRelease(other);
  EXPECT_TRUE(PD3DViewPortHasMarkups(*viewport));
}

// Turning a page turns the viewports of its own 3D annotations only.
TEST_F(ChangeListeners, OnlyTheTurnedPagesViewportsTurn) {
  const CosDict here = Add3D();
  const PDPage second = PDDocCreatePage(pd_doc, 0, KSFixedRect{0, 400 << 16, 400 << 16, 0});
  const CosDict there = New("3D");
  there.Put("3DD", stream);
  there.Put(atoms::P, PDPageGetCosObj(second));
  PDPageAddAnnot(second, kPDAnnotAtEnd, there);
  const SmartPointer<_t_PD3DViewPort> first_viewport = PD3DAnnotGetViewPort(pd_doc, here, true);
  const SmartPointer<_t_PD3DViewPort> second_viewport = PD3DAnnotGetViewPort(pd_doc, there, true);
  ASSERT_TRUE(first_viewport && second_viewport);
  PDPageSetRotate(second, 90);
  PDPageRelease(second);
  EXPECT_EQ(first_viewport->mRotation, 0);
  EXPECT_EQ(second_viewport->mRotation, 90);
}

}  // namespace
}  // namespace zolf::threed

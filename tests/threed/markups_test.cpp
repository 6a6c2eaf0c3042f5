/*
 * Follows comments on 3D views from the page's annotations to the viewport that files them by
 * view. A comment is a Text annotation whose ExData names a 3D annotation in 3DA and a view in
 * 3DV; the viewport maps each view to its comments the first time it is asked for them. Setting a
 * view decides which comments are shown or left out of drawing, and listeners are told of the
 * change. Other tests remove or detach comments, resolve their targets, and add a comment's own
 * view to the scene. The fixture builds one page with one 3D annotation and two stored views.
 */
#include "threed/markups.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/atoms.h"
#include "support/library.h"
#include "threed/content_paths.h"
#include "threed/current_view.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "threed/runtime_views.h"
#include "zolf/document.h"
#include "zolf/hft.h"
#include "zolf/page.h"
#include "zolf/page_edit.h"

namespace zolf::threed {
namespace {

struct Heard {
  uint32_t kind;
  std::vector<CosObj> comments;  // of a change of visible comments
};
// Global because Listen is a plain function; it outlives each test, so the fixture empties it.
std::vector<Heard> heard;

void Listen(uint32_t kind, void* object, void*) {
  // The comments are copied out so that a test can compare them after the broadcast is over.
  // Changes of other kinds are dropped, so the counts below cover these two kinds only.
  if (kind == kChangeVisibleMarkups) {
    const auto* list = static_cast<const PD3DMarkupList*>(object);
    heard.push_back({kind, std::vector<CosObj>(list->begin(), list->end())});
  } else if (kind == kChangeMarkupView) {
    heard.push_back({kind, {}});
  }
}

class Markups : public testing::Test {
 protected:
  Markups() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    // The rectangle is in 16.16 fixed point, where 400 << 16 is 400. The page must exist before
    // Add puts annotations on it.
    page = PDDocCreatePage(pd_doc, -1, KSFixedRect{0, 400 << 16, 400 << 16, 0});
    static constexpr uint8_t kModel[] = {'U', '3', 'D', 0};
    stream = PD3DCreate3DStream(doc, kModel, "U3D");
    front = StoredView("Front");
    side = StoredView("Side");
    stream.Put("VA", CosArray::New(doc, {front, side}));
    annot = Add("3D");
    annot.Put("3DD", stream);
    heard.clear();
    // Registered last, so nothing from the set-up is heard.
    PD3DRegisterChangeCallback(Listen, nullptr);
  }
  ~Markups() override {
    PD3DUnregisterChangeCallback(Listen, nullptr);
    // The page is given back before its document closes.
    PDPageRelease(page);
    PDDocClose(pd_doc);
  }

  CosDict StoredView(const char* name) {
    CosDict view = CosDict::New(doc, CosKind::kIndirect);
    view.Put("XN", CosValue::NewString(doc, name));
    view.Put("IN", CosValue::NewString(doc, name));  // a comment's view is the same by its names
    return view;
  }
  CosDict Add(const char* subtype) {
    CosDict added = CosDict::New(doc, CosKind::kIndirect);
    added.PutName(atoms::Subtype, CosName::FromText(doc, subtype));
    added.Put(atoms::Rect, CosArray::NewNumbers(doc, std::vector<double>{0, 0, 100, 100}));
    PDPageAddAnnot(page, kPDAnnotAtEnd, added);
    // Annotations made here name their page in P; a test of a missing P removes it again.
    added.Put(atoms::P, PDPageGetCosObj(page));
    return added;
  }
  // The target is either the annotation's dictionary or a string with its NM. With the subtype
  // "Markup3D" the comment is filed under its view; with "3DM" it is not.
  CosDict Comment(CosValue target, CosDict view, const char* subtype = "Markup3D") {
    CosDict comment = Add("Text");
    CosDict exdata = CosDict::New(doc);
    exdata.PutName(atoms::Type, CosName::FromText(doc, "ExData"));
    exdata.PutName(atoms::Subtype, CosName::FromText(doc, subtype));
    exdata.Put("3DA", target);
    exdata.Put("3DV", view);
    comment.Put("ExData", exdata);
    return comment;
  }
  // The scene lists its views in the order of VA, so index 0 is front and 1 is side.
  SmartPointer<_t_PD3DView> SceneView(_t_PD3DViewPort& viewport, size_t index) {
    return PD3DViewPortGetSceneGraph(viewport)->mViews.at(index);
  }

  PDDoc pd_doc;
  CosDoc doc;
  PDPage page;
  CosStream stream;
  CosDict front, side, annot;
};

TEST_F(Markups, TheCommentsOfThePendingViewShowAndListenersHearOfThem) {
  const CosDict on_front = Comment(annot, front);
  const CosDict also_front = Comment(annot, front);
  const CosDict on_side = Comment(annot, side);
  Comment(Add("Square"), front);  // of another annotation
  Comment(annot, front, "3DM");   // not an ExData of a comment on a view here
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  // A new viewport has not filed comments yet. Asking whether it has any builds the map.
  EXPECT_FALSE(PD3DViewPortIsMarkupMapBuilt(*viewport));
  EXPECT_TRUE(PD3DViewPortHasMarkups(*viewport));
  EXPECT_TRUE(PD3DAnnotHasViewComments(annot));
  EXPECT_TRUE(PD3DAnnotHasViewComments(on_front));
  const PD3DMarkupList* listed =
      PD3DViewPortFindMarkupsForView(*viewport, SceneView(*viewport, 0).get());
  ASSERT_TRUE(listed);
  // Comments of one view are kept in the order they have on the page.
  EXPECT_EQ(std::vector<CosObj>(listed->begin(), listed->end()),
            (std::vector<CosObj>{on_front, also_front}));

  PD3DViewPortSetView(*viewport, SceneView(*viewport, 0), false, false, false);
  // No view was pending before, so there are no comments to take away and just one change is
  // heard.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].comments, (std::vector<CosObj>{on_front, also_front}));
  // This goes by the pending view, while the map still holds the comments of both views.
  EXPECT_TRUE(PD3DMarkupIsShown(on_front));
  EXPECT_FALSE(PD3DMarkupIsShown(on_side));
  // Drawing leaves out the comments of the views not shown, never the 3D annotation itself.
  EXPECT_FALSE(PD3DMarkupIsHidden(on_front));
  EXPECT_TRUE(PD3DMarkupIsHidden(on_side));
  EXPECT_FALSE(PD3DMarkupIsHidden(annot));

  heard.clear();
  PD3DViewPortSetView(*viewport, SceneView(*viewport, 1), false, false, false);
  ASSERT_EQ(heard.size(), 2u);  // those that go, then those that come
  EXPECT_EQ(heard[0].comments.size(), 2u);
  EXPECT_EQ(heard[1].comments, std::vector<CosObj>{on_side});
  heard.clear();
  PD3DViewPortSetView(*viewport, SceneView(*viewport, 1), false, false, false);
  ASSERT_EQ(heard.size(), 1u);  // the same view again: only its own
  EXPECT_EQ(heard[0].comments, std::vector<CosObj>{on_side});
  EXPECT_TRUE(PD3DMarkupIsShown(on_side));

  heard.clear();
  // Ending the change broadcasts the shown comments once more and clears the pending view, so
  // on_side no longer counts as shown.
  PD3DViewPortEndViewChange(*viewport);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].comments, std::vector<CosObj>{on_side});
  EXPECT_FALSE(PD3DMarkupIsShown(on_side));
}

// Through the "PD3D" table: a comment filed under another view is left out of drawing until a
// host goes to its view.
TEST_F(Markups, ACommentShowsOnceAHostGoesToItsView) {
  const CosDict on_front = Comment(annot, front);
  const CosDict on_side = Comment(annot, side);
  const HFT table = KSGetHFTByNameAndVersion(Intern("PD3D"), 0x80000);
  ASSERT_NE(table, nullptr);
  using GetView = _t_PD3DView* (*)(PDAnnot);
  using GoTo = void (*)(PDAnnot, _t_PD3DView*);
  using Release = void (*)(_t_PD3DView*);
  // The comments hide only once a viewport exists. The returned pointer is dropped at once, since
  // the document keeps the viewport.
  ASSERT_TRUE(PD3DAnnotGetViewPort(pd_doc, annot, true));
  EXPECT_TRUE(PD3DMarkupIsHidden(on_side));
  // Entry 14 finds the view that a comment names and hands the caller one use of it, which entry
  // 10 gives back below. The view stays in effect after that.
  _t_PD3DView* view = reinterpret_cast<GetView>(table[14])(on_side.handle());
  ASSERT_NE(view, nullptr);
  reinterpret_cast<GoTo>(table[15])(annot.handle(), view);
  reinterpret_cast<Release>(table[10])(view);
  EXPECT_FALSE(PD3DMarkupIsHidden(on_side));
  EXPECT_TRUE(PD3DMarkupIsHidden(on_front));
}

TEST_F(Markups, RemovingA3DAnnotationTakesItsCommentsAlong) {
  const CosDict square = Add("Square");
  const CosDict first = Comment(annot, front);
  Comment(annot, side);
  // A comment goes alone.
  PDPageRemoveAnnot(page, PDPageGetAnnotIndex(page, first));
  // Four annotations, the 3D one, the square and two comments, less the one removed.
  EXPECT_EQ(PDPageGetNumAnnots(page), 3);

  Comment(annot, front);
  // Makes a viewport, so that the last check can show that it went with its annotation.
  ASSERT_TRUE(PD3DAnnotGetViewPort(pd_doc, annot, true));
  PDPageRemoveAnnot(page, PDPageGetAnnotIndex(page, annot));
  // The 3D annotation leaves with both comments that target it. The square, which names no target,
  // stays.
  ASSERT_EQ(PDPageGetNumAnnots(page), 1);
  EXPECT_EQ(CosObj(PDPageGetAnnot(page, 0)), CosObj(square));
  EXPECT_FALSE(PD3DAnnotGetViewPort(pd_doc, annot, false));  // the document let it go
}

TEST_F(Markups, DetachingTheLastCommentOfAViewDropsItsEntry) {
  const CosDict on_side = Comment(annot, side);
  const CosDict elsewhere = Add("Text");
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  ASSERT_TRUE(PD3DViewPortHasMarkups(*viewport));

  // The comment is not filed under the given view, so even a call that would announce a change
  // stays silent.
  PD3DViewPortDetachMarkup(*viewport, elsewhere, SceneView(*viewport, 1), true, false);
  EXPECT_TRUE(heard.empty());  // not listed: nothing changes
  // An empty view means that it is taken from the comment's own ExData. The last argument false
  // leaves that ExData in place, which lets the comment be filed again below.
  PD3DViewPortDetachMarkup(*viewport, on_side, {}, true, false);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].kind, kChangeMarkupView);
  // The comment was the only one of its view, so the view's entry goes with it and the map is
  // empty.
  EXPECT_FALSE(PD3DViewPortHasMarkups(*viewport));
  EXPECT_TRUE(on_side.Has("ExData"));

  // Filed again, then detached with its ExData, which no longer names the view: it is given.
  PD3DViewPortAddMarkup(*viewport, on_side);
  EXPECT_TRUE(PD3DViewPortHasMarkups(*viewport));
  PD3DViewPortDetachMarkup(*viewport, on_side, SceneView(*viewport, 1), false, true);
  EXPECT_FALSE(on_side.Has("ExData"));
  EXPECT_FALSE(PD3DViewPortHasMarkups(*viewport));
}

TEST_F(Markups, AnUnbuiltMapOnlyLosesTheExData) {
  const CosDict on_front = Comment(annot, front);
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  // Nothing has asked for the comments yet, so there is no map to correct. The call removes the
  // ExData, does not build the map and tells no listener.
  PD3DViewPortDetachMarkup(*viewport, on_front, {}, true, true);
  EXPECT_FALSE(on_front.Has("ExData"));
  EXPECT_FALSE(PD3DViewPortIsMarkupMapBuilt(*viewport));
  EXPECT_TRUE(heard.empty());
}

TEST_F(Markups, ACommentNamesItsTargetByHandleOrByName) {
  const CosDict on_front = Comment(annot, front);
  annot.PutString(atoms::NM, "model");
  // Here 3DA is the string "model", which is looked up among the NM entries of the annotations on
  // the comment's page.
  const CosDict by_name = Comment(CosValue::NewString(doc, "model"), side);
  EXPECT_TRUE(CosObjEqual(PD3DMarkupGetTargetAnnot(on_front), annot));
  EXPECT_TRUE(CosObjEqual(PD3DMarkupGetTargetAnnot(by_name), annot));
  EXPECT_TRUE(by_name.FindDict("ExData").Get("3DA").IsString());  // no repair asked
  // With true the string in 3DA is replaced by the dictionary it was resolved to, so later lookups
  // need no search.
  PD3DMarkupGetTargetViewPort(by_name, true);
  EXPECT_TRUE(CosObjEqual(by_name.FindDict("ExData").Get("3DA"), annot));
  // An annotation without ExData has no target and gives null.
  EXPECT_TRUE(PD3DMarkupGetTargetAnnot(Add("Text")) == CosObj(CosValue()));
  // P is optional: a comment without it is found on its page by looking through the pages.
  const CosDict without_page = Comment(CosValue::NewString(doc, "model"), side);
  without_page.Remove(atoms::P);
  EXPECT_TRUE(CosObjEqual(PD3DMarkupGetTargetAnnot(without_page), annot));

  _t_PD3DView* view = PD3DMarkupGetView(on_front);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->mExternalName, u"Front");
  // The view was handed out with one use for the caller, which has to be given back.
  PD3DViewRelease(view);
}

// A comment that names its annotation by NM hides as one that holds its dictionary; given a page,
// a dictionary that is not on it stands for its NM there.
TEST_F(Markups, ACommentNamedByNameHidesAndATargetOffThePageIsFoundByName) {
  annot.PutString(atoms::NM, "the3d");
  Comment(annot, front);
  const CosDict by_name = Comment(CosValue::NewString(doc, "the3d"), side);
  EXPECT_FALSE(PD3DAnnotHasViewComments(by_name));  // asking makes no viewport
  ASSERT_TRUE(PD3DAnnotGetViewPort(pd_doc, annot, true));
  EXPECT_TRUE(PD3DAnnotHasViewComments(by_name));
  // The comment belongs to the side view, which is not shown, so it hides although it names its
  // target only by a string.
  EXPECT_TRUE(PD3DMarkupIsHidden(by_name));

  CosDict elsewhere = CosDict::New(doc, CosKind::kIndirect);  // on no page
  elsewhere.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
  elsewhere.PutString(atoms::NM, "the3d");
  const CosDict off_page = Comment(elsewhere, side);
  // The dictionary in 3DA is not on the given page, so its NM "the3d" is searched for there. That
  // finds annot, and 3DA is rewritten to it.
  const SmartPointer<_t_PD3DViewPort> on_page = PD3DMarkupGetTargetViewPort(off_page, true, page);
  ASSERT_TRUE(on_page);
  EXPECT_TRUE(CosObjEqual(on_page->mAnnot, annot));
  EXPECT_TRUE(CosObjEqual(off_page.FindDict("ExData").Get("3DA"), annot));
  CosDict kept = Comment(elsewhere, side);  // without a page the dictionary stands
  const SmartPointer<_t_PD3DViewPort> as_given = PD3DMarkupGetTargetViewPort(kept, false);
  // Passes when there is no viewport as well as when there is one for another annotation; what it
  // rules out is a match by name when no page is given.
  EXPECT_TRUE(!as_given || !CosObjEqual(as_given->mAnnot, annot));
}

// A 3D annotation without P is found on the page whose annotations hold it, and its comments are
// filed from there.
TEST_F(Markups, TheCommentsOfAnAnnotationWithoutAPageEntryAreFiled) {
  // Removed before the viewport is made, so its page has to be found by searching the pages.
  annot.Remove(atoms::P);
  const CosDict on_side = Comment(annot, side);
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  EXPECT_TRUE(CosObjEqual(PD3DViewPortGetPageDict(*viewport), PDPageGetCosObj(page)));
  EXPECT_TRUE(PD3DViewPortHasMarkups(*viewport));
  EXPECT_TRUE(PD3DMarkupIsHidden(on_side));
}

TEST_F(Markups, ACommentsOwnNamedViewJoinsTheScene) {
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  _t_PD3DSceneGraph& scene = *PD3DViewPortGetSceneGraph(*viewport);
  CosDict exdata = Comment(annot, front, "3DM").FindDict("ExData");
  // An empty answer means that there is nothing to add: 3DV already is the dictionary of a scene
  // view.
  EXPECT_FALSE(PD3DSceneGraphViewForMarkup(scene, exdata));  // already a scene view

  const CosDict own = StoredView("Own");
  exdata.Put("3DV", own);
  // The view "Own" is not in the scene, so one is made from it and appended to mViews and to VA.
  // Its dictionary is a new one, and 3DV is changed from own to that.
  const SmartPointer<_t_PD3DView> added = PD3DSceneGraphViewForMarkup(scene, exdata);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->mExternalName, u"Own");
  ASSERT_EQ(scene.mViews.size(), 3u);
  EXPECT_EQ(scene.mViews[2], added);
  const CosDict written = exdata.FindDict("3DV");
  EXPECT_TRUE(CosObjEqual(written, added->mCosObj));
  EXPECT_FALSE(CosObjEqual(written, own));
  EXPECT_EQ(stream.FindArray("VA").size(), 3);

  // A copy of that view's dictionary finds the scene view and is pointed back to it.
  exdata.Put("3DV", StoredView("Own"));
  // The match goes by the names in the dictionary, not by its identity. The existing view is
  // returned and no second "Own" is added.
  EXPECT_EQ(PD3DSceneGraphViewForMarkup(scene, exdata), added);
  EXPECT_TRUE(CosObjEqual(exdata.FindDict("3DV"), written));

  CosDict unnamed = CosDict::New(doc, CosKind::kIndirect);
  exdata.Put("3DV", unnamed);
  // Without a name the view can be neither matched nor added.
  EXPECT_FALSE(PD3DSceneGraphViewForMarkup(scene, exdata));
  exdata.PutName(atoms::Subtype, CosName::FromText(doc, "Other"));
  EXPECT_FALSE(PD3DSceneGraphViewForMarkup(scene, exdata));
}

}  // namespace
}  // namespace zolf::threed

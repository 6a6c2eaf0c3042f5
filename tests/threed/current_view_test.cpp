/*
 * Checks how a viewport chooses, merges, announces and stores its current view. The first two
 * tests work on bare views: one merges a view into another, the other fills a view from a camera.
 * The rest use a fixture with one 3D annotation on a page and a listener that records each notice
 * of a changed annotation view. Tests that start from stored views add them before they ask for
 * the viewport, so that the choice of a default can see them. The last two tests go through
 * functions that take the annotation's dictionary and hand out counted view handles.
 */
#include "threed/current_view.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "runtime/atoms.h"
#include "runtime/notifications.h"
#include "support/library.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "threed/on_page.h"
#include "threed/runtime_callbacks.h"
#include "threed/runtime_views.h"
#include "zolf/document.h"

namespace zolf::threed {
namespace {

// Listen fills this and it outlives a single test, so the fixture empties it each time. A test
// empties it again where only the notices from that point on are to count.
std::vector<uint32_t> heard;

// The annotation's view changes; the scene's own notices do not count here.
void Listen(uint32_t kind, void*, void*) {
  if (kind == kChangeAnnotView) heard.push_back(kind);
}

// Each test builds and closes a document of its own, so the next test does not meet its views and
// dictionaries.
class CurrentView : public testing::Test {
 protected:
  CurrentView() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    static constexpr uint8_t kModel[] = {'U', '3', 'D', 0};
    annot = CosDict::New(doc, CosKind::kIndirect);
    annot.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
    stream = PD3DCreate3DStream(doc, kModel, "U3D");
    annot.Put("3DD", stream);
    const double rect[] = {0, 0, 200, 100};
    annot.Put(atoms::Rect, CosArray::NewNumbers(doc, rect));
    // A viewport makes no scene for an annotation that no page holds, and the tests read stored
    // views through the viewport's scene.
    PutOnPage(pd_doc, annot);
    heard.clear();
    PD3DRegisterChangeCallback(Listen, nullptr);
  }
  ~CurrentView() override {
    // Taken off with the same function and data pointer as it was registered with, and before the
    // close, so that nothing announced during the close reaches Listen.
    PD3DUnregisterChangeCallback(Listen, nullptr);
    PDDocClose(pd_doc);
  }

  // A view dictionary named `name` in the stream's VA.
  CosDict AddStoredView(const char* name, double background) {
    CosDict view = CosDict::New(doc, CosKind::kIndirect);
    view.PutName(atoms::Type, CosName::FromText(doc, "3DView"));
    view.Put("XN", CosValue::NewString(doc, name));
    CosDict bg = CosDict::New(doc);
    // Only the first component varies. It is read back as 16.16 fixed point, so 0.5 becomes 0.5 *
    // 65536 = 32768 and 0.25 becomes 16384.
    bg.Put("C", CosArray::NewNumbers(doc, std::vector<double>{background, 0, 0}));
    view.Put("BG", bg);
    CosArray views = stream.FindArray("VA");
    if (!views) {
      views = CosArray::New(doc, {});
      stream.Put("VA", views);
    }
    // Writing at the index equal to the size appends. The order of the calls therefore gives the
    // index that an integer 3DV refers to: the first view added is 0, the second 1.
    views.Put(static_cast<int32_t>(views.size()), view);
    return view;
  }
  // The viewport is made on the first call and the same one comes back later, so a test may call
  // this again to reach the state it already set up.
  SmartPointer<_t_PD3DViewPort> Viewport() { return PD3DAnnotGetViewPort(pd_doc, annot, true); }

  // Declared before doc, because members are initialised in this order and doc is derived from
  // pd_doc.
  PDDoc pd_doc;
  CosDoc doc;
  CosDict annot;
  CosStream stream;
};

// The target starts with lighting and measurements that the source lacks, and the source with a
// background that the target lacks, so both directions of the merge show.
TEST(ViewMerge, CopiesOnlyTheBlocksTheSourceSets) {
  _t_PD3DView target;
  target.mExternalName = u"Old";
  target.mHasLighting = true;
  target.mLighting = 3;
  target.mHasMeasurements = true;
  target.mMeasurements.emplace_back();
  target.mCenterOfOrbit = 7;

  _t_PD3DView source;
  source.mExternalName = u"New";
  source.mHasBackground = true;
  source.mBackgroundColor.value = {0, 65536, 0, 0};
  source.mBackgroundEntire = true;
  source.mMatrixSpecifier = "M";
  source.mC2W.m[9] = 5;
  source.mProjection = PD3DProjection::kOrthographic;
  source.mOrthoScale = 2;

  // Kept from before the merge, because the external name is replaced while the internal name has
  // to stay the target's own.
  const U16String internal = target.mInternalName;
  PD3DViewMerge(target, source);
  EXPECT_EQ(target.mExternalName, u"New");
  EXPECT_EQ(target.mInternalName, internal);
  EXPECT_TRUE(target.mHasBackground);
  EXPECT_TRUE(target.mBackgroundEntire);
  EXPECT_EQ(target.mBackgroundColor.value[1], 65536);
  EXPECT_EQ(target.mLighting, 3);  // the source sets no lighting
  EXPECT_EQ(target.mMatrixSpecifier, "M");
  EXPECT_EQ(target.mC2W.m[9], 5);
  EXPECT_EQ(target.mProjection, PD3DProjection::kOrthographic);
  EXPECT_EQ(target.mOrthoScale, 2);
  EXPECT_EQ(target.mCenterOfOrbit, 7);  // a negative centre of orbit is none
  // Measurements differ from lighting here: the source has none, yet the target's are removed
  // instead of kept.
  EXPECT_FALSE(target.mHasMeasurements);
  EXPECT_TRUE(target.mMeasurements.empty());

  // With source and target the same object, a merge that cleared a field before copying it would
  // lose the value.
  PD3DViewMerge(target, target);  // onto itself: nothing is lost
  EXPECT_EQ(target.mExternalName, u"New");
  EXPECT_EQ(target.mBackgroundColor.value[1], 65536);
}

TEST(ViewFromCamera, TakesTheMatrixAngleAndScaleModeForTheRotation) {
  XyvoCameraInfo camera;
  // C2W holds three numbers for each of the four rows, so row 3, column 0 lands at 3 * 3 + 0 = 9.
  camera.matrix[3][0] = 4;
  // Copied straight through, this would end up at index 3, which belongs to row 1, column 0. The
  // test expects 0 there.
  camera.matrix[0][3] = 99;  // the last column is not part of C2W
  // The camera's angle is in radians and the view's in degrees: pi / 6 is 30.
  camera.field_of_view = std::numbers::pi / 6;
  camera.clipping_given = 1;
  camera.near_distance = 2;
  camera.far_distance = 9;
  // A quarter turn swaps width and height: mode 2 gives kW at 0 but kH at 270, and mode 3 gives kW
  // at 90. Mode 4 depends on the projection instead, kNumber for perspective and kAbsolute for
  // orthographic.
  const struct {
    uint32_t projection;
    uint32_t mode;
    uint16_t rotation;
    PD3DScaleMode expected;
  } cases[] = {
      {0, 2, 0, PD3DScaleMode::kW},        {0, 3, 90, PD3DScaleMode::kW},
      {0, 2, 270, PD3DScaleMode::kH},      {0, 0, 0, PD3DScaleMode::kMin},
      {0, 1, 180, PD3DScaleMode::kMax},    {0, 4, 0, PD3DScaleMode::kNumber},
      {1, 4, 0, PD3DScaleMode::kAbsolute},
  };
  for (const auto& c : cases) {
    camera.projection = c.projection;
    camera.scale_mode = c.mode;
    _t_PD3DView view;
    PD3DViewSetFromCamera(view, camera, c.rotation);
    EXPECT_EQ(view.mScaleMode, c.expected) << c.mode << " at " << c.rotation;
    EXPECT_EQ(view.mProjection,
              c.projection ? PD3DProjection::kOrthographic : PD3DProjection::kPerspective);
    EXPECT_EQ(view.mMatrixSpecifier, "M");
    EXPECT_EQ(view.mC2W.m[9], 4);
    EXPECT_EQ(view.mC2W.m[3], 0);
    EXPECT_NEAR(view.mFieldOfView, 30, 1e-9);
    EXPECT_TRUE(view.mHasClipping);
    EXPECT_EQ(view.mNear, 2);
    EXPECT_EQ(view.mFar, 9);
  }
  // The distances 2 and 9 are still in the camera, so the -1 in both fields shows that they are
  // ignored unless the camera says clipping is given.
  camera.clipping_given = 0;
  _t_PD3DView view;
  PD3DViewSetFromCamera(view, camera, 0);
  EXPECT_EQ(view.mNear, -1);
  EXPECT_EQ(view.mFar, -1);
}

// With no stored view to start from, the uncached default turns on lighting but no background. The
// cached one has all the listed blocks on, so merging it replaces even those blocks that a sparser
// view would leave alone.
TEST_F(CurrentView, WithoutAnyViewTheDefaultIsFreshAndCachedWithEveryBlock) {
  const SmartPointer<_t_PD3DViewPort> viewport = Viewport();
  const SmartPointer<_t_PD3DView> found = PD3DViewPortGetDefaultView(*viewport, false);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->mHasLighting);
  EXPECT_EQ(found->mLighting, kLightingHeadlamp);
  EXPECT_FALSE(found->mHasBackground);

  const SmartPointer<_t_PD3DView> cached = PD3DViewPortGetDefaultView(*viewport, true);
  ASSERT_TRUE(cached);
  EXPECT_NE(cached, found);
  for (const bool flag :
       {cached->mHasLighting, cached->mHasRenderMode, cached->mHasNodeParams, cached->mResetNodes,
        cached->mHasBackground, cached->mHasCrossSection, cached->mHasProjection}) {
    EXPECT_TRUE(flag);
  }
  // Comparing pointers shows that the cached view is made once and handed out again, not built
  // anew for each request.
  EXPECT_EQ(PD3DViewPortGetDefaultView(*viewport, true), cached);
}

// The scene's views are named views, not a default: without 3DV and DV an annotation that is not
// active starts at a fresh view, not at the first of VA.
TEST_F(CurrentView, StoredViewsAreNoDefaultOfTheirOwn) {
  AddStoredView("Front", 0.5);
  const SmartPointer<_t_PD3DViewPort> viewport = Viewport();
  // Activation would allow another choice of view, so the test makes sure that its case really is
  // the inactive one.
  ASSERT_FALSE(viewport->mActivated);
  const SmartPointer<_t_PD3DView> current = PD3DViewPortGetCurrentView(*viewport);
  ASSERT_TRUE(current);
  EXPECT_TRUE(current->mExternalName.empty());
  // Compared with a newly made view instead of a fixed number; had Front been taken, the value
  // would be 32768.
  EXPECT_EQ(current->mBackgroundColor.value[0], _t_PD3DView().mBackgroundColor.value[0]);
  // The scene did read the stored view, so the fresh view comes from the choice of default and not
  // from an empty list.
  EXPECT_EQ(viewport->mSceneGraph->mViews.size(), 1u);
}

TEST_F(CurrentView, TheCurrentViewStartsAtTheNamedDefaultAndIsAnnounced) {
  AddStoredView("Front", 0);
  const CosDict side = AddStoredView("Side", 0.5);
  // An integer 3DV is a zero-based index into VA, so 1 picks Side.
  annot.Put("3DV", CosValue::Int(1));
  const SmartPointer<_t_PD3DViewPort> viewport = Viewport();

  const SmartPointer<_t_PD3DView> current = PD3DViewPortGetCurrentView(*viewport);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->mExternalName, u"Side");
  EXPECT_EQ(current->mBackgroundColor.value[0], 32768);
  // Exactly one notice: the choice of the first current view is announced once.
  EXPECT_EQ(heard, std::vector<uint32_t>{kChangeAnnotView});
  EXPECT_FALSE(viewport->mViewDirty);
  // The default view came through the cache, a copy without a dictionary: nothing is pending.
  EXPECT_FALSE(PD3DViewPortGetPendingView(*viewport));
  EXPECT_FALSE(viewport->mViewChanged);

  // A second call keeps the view and says nothing.
  EXPECT_EQ(PD3DViewPortGetCurrentView(*viewport), current);
  EXPECT_EQ(heard.size(), 1u);

  // A stored view by its name becomes pending; the current view stays the viewport's own.
  const SmartPointer<_t_PD3DView> stored = viewport->mSceneGraph->mViews.at(1);
  EXPECT_EQ(PD3DViewPortSetView(*viewport, stored, true, true, false), 0);
  EXPECT_EQ(PD3DViewPortGetPendingView(*viewport), stored);
  // A view from the scene's list keeps the dictionary it was read from, which the cached copy does
  // not. That is how it can become pending.
  EXPECT_TRUE(CosObjEqual(stored->mCosObj, side));
  EXPECT_TRUE(viewport->mViewChanged);
  // The stored view is merged into the existing object, so a pointer to the current view stays
  // good across a change of view.
  EXPECT_EQ(PD3DViewPortGetCurrentView(*viewport), current);
  // One notice from the first request and one from the set; the repeated request in between added
  // none.
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(CurrentView, AnUnnamedViewMergesButKeepsThePendingView) {
  AddStoredView("Front", 0.25);
  annot.Put("3DV", CosValue::Int(0));
  const SmartPointer<_t_PD3DViewPort> viewport = Viewport();
  const SmartPointer<_t_PD3DView> current = PD3DViewPortGetCurrentView(*viewport);
  const SmartPointer<_t_PD3DView> pending = viewport->mSceneGraph->mViews.at(0);
  // Makes the stored view pending first, so that the unnamed view below has something it could
  // wrongly replace.
  PD3DViewPortSetView(*viewport, pending, false, false, false);
  ASSERT_EQ(PD3DViewPortGetPendingView(*viewport), pending);

  // It has no external name and no dictionary, and lighting is its only block, so whatever else
  // the current view shows afterwards was there before.
  SmartPointer<_t_PD3DView> unnamed(new _t_PD3DView);
  unnamed->mHasLighting = true;
  unnamed->mLighting = 4;
  heard.clear();
  // No instance: the view is merged into the current one and nothing is pushed.
  EXPECT_EQ(PD3DViewPortSetView(*viewport, unnamed, true, false, false), 0);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(PD3DViewPortGetCurrentView(*viewport), current);
  EXPECT_EQ(current->mLighting, 4);
  // The change flag and the pending view are separate: the unnamed view ends the change, but the
  // pending view stays recorded.
  EXPECT_FALSE(viewport->mViewChanged);
  EXPECT_EQ(PD3DViewPortGetPendingView(*viewport), pending);
  EXPECT_EQ(current->mBackgroundColor.value[0], 16384);  // kept from the first view

  PD3DViewPortEndViewChange(*viewport);
  EXPECT_FALSE(current->mHasNodeParams);
  // Only the viewport's own reference goes; the local pointer still holds the view.
  PD3DViewPortDropCurrentView(*viewport);
  EXPECT_FALSE(viewport->mCurrentView);
}

// Once an unnamed view has ended the named view's change, a node change leaves the node
// parameters that the unnamed view brought.
TEST_F(CurrentView, AnEndedViewChangeIsNoLongerPending) {
  CosDict stored = AddStoredView("Front", 0.25);
  // One empty dictionary in NA is enough to give the view node parameters. It goes in before the
  // scene reads its views, or the entry in mViews would lack them.
  stored.Put("NA", CosArray::New(doc, {CosDict::New(doc)}));
  const SmartPointer<_t_PD3DViewPort> viewport = Viewport();
  PD3DViewPortGetCurrentView(*viewport);
  const SmartPointer<_t_PD3DView> named = viewport->mSceneGraph->mViews.at(0);
  ASSERT_TRUE(named->mHasNodeParams);
  PD3DViewPortSetView(*viewport, named, false, false, false);
  ASSERT_TRUE(viewport->mViewChanged);

  SmartPointer<_t_PD3DView> unnamed(new _t_PD3DView);
  unnamed->mHasNodeParams = true;
  PD3DViewPortSetView(*viewport, unnamed, false, false, false);
  ASSERT_FALSE(viewport->mViewChanged);
  const SmartPointer<_t_PD3DView> current = PD3DViewPortGetCurrentView(*viewport);
  ASSERT_TRUE(current->mHasNodeParams);
  // Names the viewport's own scene, so if the notice has no effect, it is because no change is
  // pending and not because the scene differs.
  PD3DNodeParamChangedData changed{viewport->mSceneGraph.get(), nullptr, 0};
  PD3DBroadcastChange(kChangeNodeParam, &changed);
  EXPECT_TRUE(current->mHasNodeParams);

  // While the named view is pending, a node change ends its change, whichever scene it is in.
  PD3DViewPortSetView(*viewport, named, false, false, false);
  // Set by hand just before the notice, so that finding it off afterwards can only be the work of
  // the broadcast.
  current->mHasNodeParams = true;
  const SmartPointer<_t_PD3DSceneGraph> other(new _t_PD3DSceneGraph);
  PD3DNodeParamChangedData elsewhere{other.get(), nullptr, 0};
  PD3DBroadcastChange(kChangeNodeParam, &elsewhere);
  EXPECT_FALSE(viewport->mViewChanged);
  EXPECT_FALSE(current->mHasNodeParams);
}

// A viewport follows the run time's view changes of any scene, and a moved annotation whatever the
// outcome its notification reports.
TEST_F(CurrentView, ViewportsFollowEveryRuntimeViewChangeAndMove) {
  const SmartPointer<_t_PD3DViewPort> viewport = Viewport();
  PD3DViewPortGetCurrentView(*viewport);
  const SmartPointer<_t_PD3DSceneGraph> other(new _t_PD3DSceneGraph);
  // Cleared so that the flag can only come from the broadcast below, which names a scene the
  // viewport does not use.
  viewport->mViewDirty = false;
  PD3DRuntimeEvent changed{other.get(), 3, nullptr};
  PD3DBroadcastChange(kChangeRuntimeEvent, &changed);
  EXPECT_TRUE(viewport->mViewDirty);

  for (const int32_t error : {0, 1}) {
    // Set again in each round, because the round before has already cleared it.
    viewport->mViewBoxComputed = true;
    Broadcast(kPDAnnotDidChange, PDAnnotFromCosObj(annot), KSAtom{atoms::Rect}, error);
    EXPECT_FALSE(viewport->mViewBoxComputed) << error;
  }
}

TEST_F(CurrentView, TheSavedInitialViewBecomes3DVAndIsShown) {
  const SmartPointer<_t_PD3DViewPort> viewport = Viewport();
  SmartPointer<_t_PD3DView> view(new _t_PD3DView);
  view->mExternalName = u"Saved";
  view->mHasBackground = true;
  view->mBackgroundColor.value = {0, 0, 65536, 0};
  heard.clear();
  // Writes the view into the annotation without showing it, so no notice is heard. The current
  // view changes only with the reset below.
  PD3DViewPortSaveInitialView(*viewport, view);
  EXPECT_TRUE(heard.empty());
  const CosDict stored = annot.FindDict("3DV");
  ASSERT_TRUE(stored.IsDict());
  EXPECT_EQ(stored.FindString("XN"), "Saved");
  EXPECT_TRUE(stored.FindDict("BG").IsDict());
  EXPECT_FALSE(view->mCosObj.IsDict());  // the view itself keeps no dictionary

  PD3DViewPortResetToDefaultView(*viewport);
  const SmartPointer<_t_PD3DView> current = PD3DViewPortGetCurrentView(*viewport);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->mExternalName, u"Saved");
  // Full intensity, 1.0 or 65536, comes back the same after being written to BG as a number and
  // read again.
  EXPECT_EQ(current->mBackgroundColor.value[2], 65536);
  EXPECT_EQ(heard, std::vector<uint32_t>{kChangeAnnotView});

  PD3DViewPortSaveInitialView(*viewport, {});  // reported; nothing changes
  EXPECT_TRUE(CosObjEqual(annot.FindDict("3DV"), stored));
}

TEST_F(CurrentView, ARichMediaViewIsStoredOnlyUnderAnActivation) {
  CosDict rich = CosDict::New(doc, CosKind::kIndirect);
  rich.PutName(atoms::Subtype, CosName::FromText(doc, "RichMedia"));
  rich.Put(atoms::Rect, CosArray::NewNumbers(doc, std::vector<double>{0, 0, 10, 10}));
  CosDict content = CosDict::New(doc);
  rich.Put("RichMediaContent", content);
  content.Put("Views", CosArray::New(doc, {}));
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, rich, true);
  ASSERT_TRUE(viewport);
  SmartPointer<_t_PD3DView> view(new _t_PD3DView);
  view->mExternalName = u"Only";
  // Without RichMediaSettings there is no activation to hold the view. The save then does nothing
  // and does not create the settings.
  PD3DViewPortSaveInitialView(*viewport, view);
  EXPECT_FALSE(rich.Has("RichMediaSettings"));

  CosDict activation = CosDict::New(doc);
  CosDict settings = CosDict::New(doc);
  settings.Put("Activation", activation);
  rich.Put("RichMediaSettings", settings);
  PD3DViewPortSaveInitialView(*viewport, view);
  // The local still refers to the dictionary inside the settings, so what the save wrote there can
  // be read through it.
  ASSERT_TRUE(activation.FindDict("View").IsDict());
  EXPECT_EQ(activation.FindDict("View").FindString("XN"), "Only");
  // Its configuration shows no 3D model, so the default view has no run-time state.
  const SmartPointer<_t_PD3DView> found = PD3DViewPortGetDefaultView(*viewport, false);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->mExternalName, u"Only");
  EXPECT_FALSE(found->mHasStateInfo);
}

TEST_F(CurrentView, ViewportsWithScenesOfTheirOwnNeverShare) {
  const SmartPointer<_t_PD3DViewPort> first = Viewport();
  CosDict other = CosDict::New(doc, CosKind::kIndirect);
  other.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
  other.Put("3DD", stream);
  other.Put(atoms::Rect, CosArray::NewNumbers(doc, std::vector<double>{0, 0, 10, 10}));
  const SmartPointer<_t_PD3DViewPort> second = PD3DAnnotGetViewPort(pd_doc, other, true);
  // Both are active and use the same stream, so neither inactivity nor different data can explain
  // why no sharing is marked.
  first->mActivated = second->mActivated = true;
  PD3DViewPortMarkSharedScene(*first);
  PD3DViewPortMarkSharedScene(*second);
  EXPECT_FALSE(first->mSharesScene);
  EXPECT_FALSE(second->mSharesScene);
}

TEST_F(CurrentView, TheTableHandsOutTheCurrentViewAndTakesOnlyItsOwnHandles) {
  AddStoredView("Front", 0);
  annot.Put("3DV", CosValue::Int(0));
  // Each successful request counts as one use of the handle and needs a release of its own. A null
  // result needs none.
  _t_PD3DView* handle = PD3DAnnotGetCurrentView(annot);
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->mExternalName, u"Front");
  EXPECT_EQ(PD3DAnnotGetCurrentView(annot), handle);  // one more use of the same view
  EXPECT_EQ(PD3DAnnotGetCurrentView(CosDict::New(doc)), nullptr);

  _t_PD3DView stranger;
  stranger.mExternalName = u"Stranger";
  PD3DAnnotGoToView(annot, &stranger);  // not a handle of the thread: nothing
  EXPECT_EQ(handle->mExternalName, u"Front");

  handle->mHasLighting = true;
  handle->mLighting = 2;
  // Replaces the index in 3DV with a dictionary written from the view as it now is, including the
  // lighting changed just above.
  PD3DAnnotSetDefaultView(annot, handle);
  EXPECT_EQ(annot.FindDict("3DV").FindString("XN"), "Front");
  EXPECT_EQ(PD3DLightingSchemeFromName(
                annot.FindDict("3DV").FindDict("LS").Get(atoms::Subtype).AsCosName()->Text()),
            2);
  // Two releases for the two successful requests above.
  PD3DViewRelease(handle);
  PD3DViewRelease(handle);
}

TEST_F(CurrentView, TheTableAddsViewsAndSetsTheAnimation) {
  AddStoredView("Front", 0);
  annot.Put("3DV", CosValue::Int(0));
  _t_PD3DView* handle = PD3DAnnotGetCurrentView(annot);
  ASSERT_TRUE(handle);
  heard.clear();
  // The view goes both into VA and into the scene's own list, so the two have to stay equally long
  // and in the same order.
  PD3DAnnotAddView(annot, handle);
  const CosArray views = stream.FindArray("VA");
  ASSERT_EQ(views.size(), 2);
  EXPECT_EQ(views.Get(1).AsDict().FindString("XN"), "Front");
  const SmartPointer<_t_PD3DViewPort> viewport = Viewport();
  ASSERT_EQ(viewport->mSceneGraph->mViews.size(), 2u);
  EXPECT_NE(viewport->mSceneGraph->mViews[1].get(), handle);  // a copy went in

  _t_PD3DView stranger;
  PD3DAnnotAddView(annot, &stranger);  // not a handle of the thread: nothing
  EXPECT_EQ(stream.FindArray("VA").size(), 2);
  PD3DViewRelease(handle);

  // Style 2 is written as Oscillating, the 3 goes to PC and the 0.5 to TM. As 0.5 is exact in
  // single precision, it can be compared without a tolerance.
  PD3DAnnotSetAnimationStyle(annot, 2, 3, 0.5f);
  const CosDict style = stream.FindDict("AN");
  ASSERT_TRUE(style.IsDict());
  EXPECT_EQ(style.Get(atoms::Subtype).AsCosName()->Text(), "Oscillating");
  EXPECT_EQ(style.FindNumber("PC"), 3);
  EXPECT_EQ(style.FindNumber("TM"), 0.5);
  PD3DAnnotSetAnimationStyle(CosDict::New(doc), 1, 1, 1);  // no annotation: nothing
}

}  // namespace
}  // namespace zolf::threed

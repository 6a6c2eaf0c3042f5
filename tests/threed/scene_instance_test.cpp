#include "threed/scene_instance.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numbers>
#include <thread>
#include <vector>

#include "document/document.h"
#include "io/streams/stream.h"
#include "runtime/atoms.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "threed/annot_handlers.h"
#include "threed/annot_procs.h"
#include "threed/current_view.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "threed/on_page.h"
#include "threed/runtime_callbacks.h"
#include "threed/runtime_loader.h"
#include "threed/runtime_nodes.h"
#include "threed/runtime_views.h"
#include "threed/scene_views.h"
#include "threed/viewport_binding.h"
#include "threed_runtime/scripted_instance.h"
#include "values/encoding/pdf_text.h"
#include "zolf/annot.h"
#include "zolf/document.h"
#include "zolf/file_sys.h"
#include "zolf/hft.h"
#include "zolf/page.h"
#include "zolf/page_edit.h"
#include "zolf/trees.h"

namespace zolf::threed {
namespace {

std::vector<uint32_t> heard;
// What a test sets on each instance as soon as it is made.
bool load_answer = false;
uint32_t load_flags = 0;

void Listen(uint32_t kind, void* object, void*) {
  heard.push_back(kind);
  if (kind == kChangeInstanceCreated && object) {
    auto* instance = static_cast<scripted::ScriptedInstance*>(object);
    instance->load_answer = load_answer;
    instance->load_result_flags = load_flags;
  }
}

// Each test starts and ends with no run time loaded.
struct Unloaded {
  Unloaded() { test::RestartLibrary(test::InitData()); }
  ~Unloaded() { test::RestartLibrary(test::InitData()); }
};

class SceneInstance : public testing::Test, private Unloaded {
 protected:
  SceneInstance() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    heard.clear();
    load_answer = false;
    load_flags = 0;
    PD3DRegisterChangeCallback(Listen, nullptr);
  }
  ~SceneInstance() override {
    PD3DUnregisterChangeCallback(Listen, nullptr);
    PDDocClose(pd_doc);
  }

  CosDict NewAnnot() {
    static constexpr uint8_t kModel[] = {'U', '3', 'D', 0};
    CosDict annot = CosDict::New(doc, CosKind::kIndirect);
    annot.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
    annot.Put("3DD", PD3DCreate3DStream(doc, kModel, "U3D"));
    const double rect[] = {0, 0, 200, 100};
    annot.Put(atoms::Rect, CosArray::NewNumbers(doc, rect));
    return PutOnPage(pd_doc, annot);
  }
  // Loads the scripted run time; each instance it makes then says that its model loaded.
  [[nodiscard]] bool LoadRunTime() {
    load_answer = true;
    return PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME);
  }
  SmartPointer<_t_PD3DViewPort> Viewport(CosDict annot) {
    return PD3DAnnotGetViewPort(pd_doc, annot, true);
  }
  size_t Logged(KSErrorCode code) {
    size_t count = 0;
    for (const ErrorLog::Entry& entry : Checked(pd_doc).errors.entries) count += entry.code == code;
    return count;
  }

  PDDoc pd_doc;
  CosDoc doc;
};

// The scripted instance that the viewport makes when one is needed, or null.
template <class ViewPort>
scripted::ScriptedInstance* NeededInstance(ViewPort& viewport) {
  return static_cast<scripted::ScriptedInstance*>(PD3DViewPortGetInstance(viewport, true, 0));
}

TEST_F(SceneInstance, AMissingRunTimeIsLoggedOncePerScene) {
  const auto first = Viewport(NewAnnot());
  const auto second = Viewport(NewAnnot());
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(PD3DViewPortGetInstance(*first, true, 0), nullptr);
    EXPECT_EQ(PD3DViewPortGetInstance(*second, true, 0), nullptr);
  }
  EXPECT_EQ(Logged(kErrNeeds3DSupport), 2u);
  // The entry is the code alone, without the loader's text.
  for (const ErrorLog::Entry& entry : Checked(pd_doc).errors.entries) {
    if (entry.code == kErrNeeds3DSupport) {
      EXPECT_FALSE(entry.text.has_value());
    }
  }
  // Without the create flag nothing is tried, and nothing logged.
  EXPECT_EQ(PD3DViewPortGetInstance(*Viewport(NewAnnot())), nullptr);
  EXPECT_EQ(Logged(kErrNeeds3DSupport), 2u);
  bool created = true;
  bool failed = false;
  EXPECT_EQ(PD3DSceneGraphGetInstance(*first->mSceneGraph, true, &created, &failed, 1), nullptr);
  EXPECT_FALSE(created);
  EXPECT_TRUE(failed);
  EXPECT_EQ(first->mSceneGraph->mInstanceFlags, 1u);
}

TEST_F(SceneInstance, HandlersDrawTheAppearanceWithoutARunTime) {
  PDAnnotHandler* handler = PDGetAnnotHandlerByName(atoms::_3D);
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(PDGetAnnotHandlerByName(Intern("RichMedia")), nullptr);
  const CosDict annot = NewAnnot();
  const CosStream normal = CosStream::New(doc, std::string_view("0 0 m"));
  CosDict appearances = CosDict::New(doc);
  appearances.Put(atoms::N, normal);
  annot.Put(atoms::AP, appearances);
  // No viewport: the normal appearance, and nothing is made.
  EXPECT_EQ(handler->GetAppearance(handler, annot, nullptr, 0), CosObj(normal));
  EXPECT_FALSE(PD3DAnnotGetViewPort(pd_doc, annot, false));

  const auto viewport = Viewport(annot);
  PDAnnotInfoRec* info = handler->GetAnnotInfo(handler, annot, nullptr);
  EXPECT_EQ(info->size, 48u);
  EXPECT_EQ(info->flags, kPD3DInfoInactive);
  handler->DeleteAnnotInfo(handler, info);
  viewport->mActivated = true;
  info = handler->GetAnnotInfo(handler, annot, nullptr);
  EXPECT_EQ(info->flags, 0u);
  handler->DeleteAnnotInfo(handler, info);
  // Live, but no run time: the normal appearance again, and the log has it once.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(handler->GetAppearance(handler, annot, nullptr, 0), CosObj(normal));
  }
  EXPECT_EQ(Logged(kErrNeeds3DSupport), 1u);
}

TEST_F(SceneInstance, AnAnnotationShowsItsAppearanceUntilItsSceneRuns) {
  CosDict annot = NewAnnot();
  const CosStream normal = CosStream::New(doc, std::string_view("q Q"));
  annot.Put(atoms::AP, CosDict::New(doc, {{atoms::N, normal}}));
  const auto info_flags = [&] {
    PDAnnotInfoRec* info = PD3DAnnotGetInfo(nullptr, annot, nullptr);
    const uint32_t flags = info->flags;
    EXPECT_EQ(info->size, sizeof(PDAnnotInfoRec));
    PD3DAnnotDeleteInfo(nullptr, info);
    return flags;
  };
  // No viewport yet: the appearance, and none is made by asking.
  EXPECT_EQ(info_flags(), kPD3DInfoInactive);
  EXPECT_TRUE(CosObjEqual(PD3DAnnotGetAppearance(nullptr, annot, nullptr, 0), normal));
  EXPECT_FALSE(PD3DAnnotGetViewPort(pd_doc, annot, false));

  ASSERT_TRUE(LoadRunTime());
  const auto viewport = Viewport(annot);
  EXPECT_TRUE(CosObjEqual(PD3DAnnotGetAppearance(nullptr, annot, nullptr, 0), normal));
  PD3DViewPortSetActive(*viewport, true, true);
  ASSERT_TRUE(PD3DViewPortIsActivated(*viewport));
  EXPECT_EQ(info_flags(), 0u);
  // A running scene is drawn from its instance, not from the appearance stream.
  EXPECT_TRUE(CosObjEqual(PD3DAnnotGetAppearance(nullptr, annot, nullptr, 0), kCosNullObj));
  EXPECT_NE(viewport->mSceneGraph->mRuntimeInstance, nullptr);
  PD3DViewPortSetActive(*viewport, false, true);
  EXPECT_EQ(info_flags(), kPD3DInfoInactive);
}

// Switching a viewport to the state it is in tells nobody; nested dirty locks all end.
TEST_F(SceneInstance, ActivatingTwiceBroadcastsOnce) {
  ASSERT_TRUE(LoadRunTime());
  const auto viewport = Viewport(NewAnnot());
  const auto count = [&](uint32_t kind) { return std::count(heard.begin(), heard.end(), kind); };
  PD3DViewPortSetActive(*viewport, false, true);
  EXPECT_EQ(count(kChangeDeactivated), 0);
  PD3DViewPortSetActive(*viewport, true, true);
  PD3DViewPortSetActive(*viewport, true, true);
  EXPECT_EQ(count(kChangeActivated), 1);
  EXPECT_TRUE(viewport->mViewReadable);
  PD3DViewPortSetActive(*viewport, false, true);
  PD3DViewPortSetActive(*viewport, false, true);
  EXPECT_EQ(count(kChangeDeactivated), 1);
  {
    const _t_PD3DViewPort::DirtyLock outer(*viewport);
    {
      const _t_PD3DViewPort::DirtyLock inner(*viewport);
      EXPECT_EQ(viewport->mDirtyLockCount, 2);
    }
    EXPECT_EQ(viewport->mDirtyLockCount, 1);
  }
  EXPECT_EQ(viewport->mDirtyLockCount, 0);
}

TEST_F(SceneInstance, AFreshInstanceIsLoadedAndStarted) {
  ASSERT_TRUE(LoadRunTime());
  const auto viewport = Viewport(NewAnnot());
  XyvoInstance* instance = PD3DViewPortGetInstance(*viewport, true, 0);
  ASSERT_NE(instance, nullptr);
  const std::vector<std::string> calls = static_cast<scripted::ScriptedInstance*>(instance)->calls;
  const std::vector<std::string> start(calls.begin(), calls.begin() + 4);
  EXPECT_EQ(start, (std::vector<std::string>{"Initialize", "SetupRenderSurface", "SetHostQueryProc",
                                             "LoadModel"}));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetResolveReferenceProc"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetProperty 79"), calls.end());
  EXPECT_TRUE(viewport->mSceneGraph->mInstanceReady);
  EXPECT_TRUE(viewport->mSceneGraph->mModelDigestKnown);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), kChangeInstanceCreated), 1);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), kChangeSceneLoading), 1);
  // Asked again, the same instance.
  EXPECT_EQ(PD3DViewPortGetInstance(*viewport, true, 0), instance);
  // Switched on, and off again when the instance is retired through the table: the scene
  // drops it, and the next need makes another.
  PD3DViewPortSetActive(*viewport, true, true);
  EXPECT_TRUE(viewport->mActivated);
  PD3DRuntimeInstanceRetire(instance);
  EXPECT_EQ(viewport->mSceneGraph->mRuntimeInstance, nullptr);
  EXPECT_FALSE(viewport->mActivated);
  EXPECT_FALSE(viewport->mCurrentView);
  instance = PD3DViewPortGetInstance(*viewport, true, 0);
  ASSERT_NE(instance, nullptr);

  // The tool is told to the instance and to listeners.
  heard.clear();
  EXPECT_TRUE(PD3DToolChangedProc(u"rotate", viewport->mSceneGraph.get()));
  EXPECT_EQ(viewport->mSceneGraph->mCurrentTool, u"rotate");
  EXPECT_TRUE(viewport->mSceneGraph->mDefaultTool.empty());  // the instance said no
  EXPECT_EQ(static_cast<scripted::ScriptedInstance*>(instance)->calls.back(), "SetTool");
  EXPECT_EQ(heard, std::vector<uint32_t>{kChangeTool});
  EXPECT_FALSE(PD3DToolChangedProc(u"rotate", nullptr));

  // Released, the scene is idle again, and listeners heard of it once.
  heard.clear();
  PD3DSceneGraphReleaseInstance(*viewport->mSceneGraph, true);
  PD3DSceneGraphReleaseInstance(*viewport->mSceneGraph, true);
  EXPECT_EQ(heard, (std::vector<uint32_t>{kChangeInstanceReleasing, kChangeInstanceRetiring}));
  EXPECT_EQ(viewport->mSceneGraph->mRuntimeInstance, nullptr);
  EXPECT_TRUE(viewport->mSceneGraph->mCurrentTool.empty());
  EXPECT_FALSE(viewport->mSceneGraph->mInstanceReady);
}

// A listener that retires the instance through the table while the scene releases it leaves the
// release nothing to retire: the instance is retired once.
void RetireOnRelease(uint32_t kind, void* object, void*) {
  if (kind != kChangeInstanceReleasing) return;
  auto* scene = static_cast<_t_PD3DSceneGraph*>(object);
  if (scene->mRuntimeInstance) PD3DRuntimeInstanceRetire(scene->mRuntimeInstance);
}

TEST_F(SceneInstance, AnInstanceRetiredByAListenerDuringReleaseIsRetiredOnce) {
  ASSERT_TRUE(LoadRunTime());
  const auto viewport = Viewport(NewAnnot());
  ASSERT_NE(PD3DViewPortGetInstance(*viewport, true, 0), nullptr);
  heard.clear();
  PD3DRegisterChangeCallback(RetireOnRelease, nullptr);
  PD3DSceneGraphReleaseInstance(*viewport->mSceneGraph, true);
  PD3DUnregisterChangeCallback(RetireOnRelease, nullptr);
  EXPECT_EQ(heard, (std::vector<uint32_t>{kChangeInstanceReleasing, kChangeInstanceRetiring}));
  EXPECT_EQ(viewport->mSceneGraph->mRuntimeInstance, nullptr);
  EXPECT_FALSE(viewport->mSceneGraph->mInstanceReady);
  // The scene is idle, and the next need makes another instance.
  EXPECT_NE(PD3DViewPortGetInstance(*viewport, true, 0), nullptr);
}

// The current view of an annotation without a view of its own is made once the instance runs,
// from the camera the new instance answers for the scene's default view, and then pushed to it.
TEST_F(SceneInstance, AFreshInstanceGivesTheDefaultViewOfASceneWithoutOne) {
  ASSERT_TRUE(LoadRunTime());
  const auto viewport = Viewport(NewAnnot());
  auto* instance = NeededInstance(*viewport);
  ASSERT_NE(instance, nullptr);
  const std::vector<std::string>& calls = instance->calls;
  const auto loaded = std::find(calls.begin(), calls.end(), "LoadModel");
  const auto asked = std::find(loaded, calls.end(), "GetProperty 11");
  EXPECT_NE(asked, calls.end());
  EXPECT_NE(std::find(asked, calls.end(), "SetProperty 10"), calls.end());
  ASSERT_TRUE(viewport->mCurrentView);
  EXPECT_TRUE(viewport->mViewReadable);
  EXPECT_TRUE(viewport->mKeepMeasurements);
  EXPECT_FALSE(viewport->mViewDirty);

  // A default view that the file gives is the current view as the file has it: the new instance
  // is not asked for its own background and camera.
  const CosDict annot = NewAnnot();
  CosDict background = CosDict::New(doc);
  const double blue[] = {0, 0, 1};
  background.Put("C", CosArray::NewNumbers(doc, blue));
  CosDict stored = CosDict::New(doc, CosKind::kIndirect);
  stored.PutName(atoms::Type, CosName::FromText(doc, "3DView"));
  stored.Put("XN", CosValue::NewString(doc, "Stored"));
  stored.Put("BG", background);
  annot.Get("3DD").AsDict().Put("DV", stored);
  const auto viewed = Viewport(annot);
  instance = static_cast<scripted::ScriptedInstance*>(PD3DViewPortGetInstance(*viewed, true, 0));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(std::count(instance->calls.begin(), instance->calls.end(), "GetProperty 11"), 0);
  ASSERT_TRUE(viewed->mCurrentView);
  EXPECT_EQ(viewed->mCurrentView->mBackgroundColor.value,
            (std::array<KSFixed, 4>{0, 0, kKSFixedOne, 0}));
}

// The run time learns the model's format from the stream's name: only U3D and PRC are named,
// others report the unnamed stream's "model.rh".
TEST_F(SceneInstance, TheModelStreamIsNamedByItsSubtype) {
  ASSERT_TRUE(LoadRunTime());
  const CosDict annot = NewAnnot();
  const auto viewport = Viewport(annot);
  auto* instance = NeededInstance(*viewport);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->model_name, u"model.u3d");
  const struct {
    const char* subtype;
    std::u16string_view name;
  } cases[] = {
      {"PRC", u"model.prc"}, {"OBJ", u"model.rh"}, {nullptr, u"model.rh"}, {"U3D", u"model.u3d"}};
  const CosDict stream = annot.Get("3DD").AsDict();
  for (const auto& c : cases) {
    if (c.subtype) {
      stream.PutName(atoms::Subtype, CosName::FromText(doc, c.subtype));
    } else {
      stream.Remove(atoms::Subtype);
    }
    EXPECT_TRUE(PD3DSceneGraphLoadModel(*viewport->mSceneGraph, true));
    EXPECT_EQ(instance->model_name, c.name) << (c.subtype ? c.subtype : "none");
  }
}

// Turning the page turns the scene's view: the viewport takes the rotation and its current view
// goes to the instance again.
TEST_F(SceneInstance, RotatingThePageAppliesTheViewAgain) {
  ASSERT_TRUE(LoadRunTime());
  const auto viewport = Viewport(NewAnnot());
  auto* instance = NeededInstance(*viewport);
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(PD3DViewPortGetCurrentView(*viewport));
  const size_t before = instance->calls.size();
  const PDPage page = PDDocAcquirePage(pd_doc, 0);
  PDPageSetRotate(page, 90);
  PDPageRelease(page);
  EXPECT_EQ(viewport->mRotation, 90);
  EXPECT_GT(instance->calls.size(), before);
}

// On a turned page the run time still works in the page's own orientation, as it renders there
// and the page's drawing turns its picture: a view goes to it, and comes back, unturned, when it
// is set, read back and applied again after the page turns once more.
TEST_F(SceneInstance, OnATurnedPageTheRunTimeSeesViewsInThePagesOwnOrientation) {
  ASSERT_TRUE(LoadRunTime());
  const CosDict annot = NewAnnot();
  const PDPage page = PDDocAcquirePage(pd_doc, 0);
  PDPageSetRotate(page, 90);
  const auto viewport = Viewport(annot);
  ASSERT_EQ(viewport->mRotation, 90);
  auto* instance = NeededInstance(*viewport);
  ASSERT_NE(instance, nullptr);
  instance->camera_stays = true;
  const auto sent = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(instance->last_camera.view_width, 200);
    EXPECT_EQ(instance->last_camera.view_height, 100);
    EXPECT_EQ(instance->last_camera.scale_mode, 2u);  // bound to the width
  };
  SmartPointer<_t_PD3DView> view(new _t_PD3DView);
  view->mHasProjection = true;
  view->mProjection = PD3DProjection::kPerspective;
  view->mScaleMode = PD3DScaleMode::kW;
  view->mFieldOfView = 30;
  PD3DViewPortSetView(*viewport, view, true, false, false);
  sent("set");
  viewport->mViewDirty = true;
  const SmartPointer<_t_PD3DView> current = PD3DViewPortGetCurrentView(*viewport);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->mScaleMode, PD3DScaleMode::kW);
  const auto applied = [&] {
    return std::count(instance->calls.begin(), instance->calls.end(), "SetProperty 10");
  };
  const auto before = applied();
  PDPageSetRotate(page, 270);
  PDPageRelease(page);
  EXPECT_EQ(viewport->mRotation, 270);
  EXPECT_GT(applied(), before);
  sent("turned again");
  EXPECT_EQ(PD3DViewPortGetCurrentView(*viewport)->mScaleMode, PD3DScaleMode::kW);
}

// A camera that the run time reports moved while a view is being pushed to it is the pushed
// view's own move: the current view stays as pushed and is not read back.
TEST_F(SceneInstance, AViewPushLeavesTheCurrentViewClean) {
  ASSERT_TRUE(LoadRunTime());
  const auto viewport = Viewport(NewAnnot());
  auto* instance = NeededInstance(*viewport);
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(PD3DViewPortGetCurrentView(*viewport));
  instance->event_on_view_applied = true;
  instance->view_applied_event = 3;  // the camera moved
  PD3DViewPortResetToDefaultView(*viewport);
  EXPECT_FALSE(viewport->mViewDirty);
  const auto view = SmartPointer<_t_PD3DView>(new _t_PD3DView);
  view->mExternalName = u"Pushed";
  PD3DViewPortSetView(*viewport, view, true, false, false);
  EXPECT_FALSE(viewport->mViewDirty);
  // Outside a push the same report marks the view for reading back.
  XyvoInstance* running = instance;
  const int32_t one = 1;
  running->SetProperty(kXyvoViewApplied, &one);
  EXPECT_TRUE(viewport->mViewDirty);
}

// A side of the drawing rectangle is counted in whole points toward zero: a view box a fraction of
// a point the wrong way round is no side at all, not a number out of range.
TEST_F(SceneInstance, AViewBoxSideUnderAPointTheWrongWayIsZero) {
  ASSERT_TRUE(LoadRunTime());
  const CosDict annot = NewAnnot();
  annot.Put("3DB", CosArray::NewNumbers(doc, std::vector<double>{10, 10, 9.5, 50}));
  const auto viewport = Viewport(annot);
  auto* instance = NeededInstance(*viewport);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(Try([&] { PD3DViewPortGetCurrentView(*viewport); }), kNoError);
  EXPECT_EQ(instance->last_camera.view_width, 0);
  EXPECT_EQ(instance->last_camera.view_height, 40);
}

// A media asset gets its StrobixVars percent-escaped, up to the first NUL, and none when empty.
TEST_F(SceneInstance, MediaVariablesAreEscapedUpToTheirFirstNul) {
  const std::pair<std::string_view, std::u16string_view> cases[] = {
      {std::string_view("\xFE\xFF\0a\0 \0%\0"
                        "4",
                        10),
       u"a%20%254"},
      {"100%\xE9", u"100%25%C3%A9"},
      {std::string_view("\xFE\xFF\0a\0\0\0b", 8), u"a"},
      {std::string_view("a\0b", 3), u"a"},
      {std::string_view("\0b", 2), u"(none)"},
      {"", u"(none)"}};
  for (const auto& [vars, escaped] : cases) {
    _t_PD3DSceneGraph scene;
    scripted::ScriptedInstance instance;
    scene.mRuntimeInstance = &instance;
    const CosDict content = CosDict::New(doc);
    content.PutName(atoms::Type, CosName::FromText(doc, "RichMediaContent"));
    const CosDict configuration = CosDict::New(doc);
    content.EnsureArray("Configurations").Append(configuration);
    const CosDict first = CosDict::New(doc);
    configuration.EnsureArray("Instances").Append(first);
    first.EnsureDict("Asset").PutString("UF", "movie.qvb");
    first.EnsureDict("Params").PutString("StrobixVars", vars);
    scene.mSceneObj = content;
    EXPECT_FALSE(PD3DSceneGraphLoadRichMedia(scene, true));  // the script loads no asset
    EXPECT_EQ(instance.asset_variables, std::vector<std::u16string>{std::u16string(escaped)});
    scene.mRuntimeInstance = nullptr;
  }
}

TEST_F(SceneInstance, AFailedLoadRaisesUnlessItWarns) {
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  const auto viewport = Viewport(NewAnnot());
  EXPECT_RAISES(kErrSyntaxClass0, PD3DViewPortGetInstance(*viewport, true, 0));
  EXPECT_EQ(viewport->mSceneGraph->mRuntimeInstance, nullptr);
  EXPECT_EQ(viewport->mSceneGraph->mLoadStatus, 1);
  EXPECT_EQ(Logged(kErrSyntaxClass0), 0u);
  // Bits 2 and 4 give a warning: no raise, even though the load said it failed.
  load_flags = 4 | 16;
  EXPECT_EQ(PD3DViewPortGetInstance(*viewport, true, 0), nullptr);
  EXPECT_EQ(viewport->mSceneGraph->mLoadStatus, 258);
  EXPECT_EQ(PD3DLoadStatusOf(8), 257);
  EXPECT_EQ(PD3DLoadStatusOf(4 | 8), 256);
}

TEST_F(SceneInstance, AViewIsPushedBlockByBlock) {
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  auto* instance = static_cast<scripted::ScriptedInstance*>(PD3DCreateRuntimeInstance());
  ASSERT_NE(instance, nullptr);
  const ScopeExit retire([&] { PD3DRetireRuntimeInstance(instance); });
  const auto count = [&](const std::string& call) {
    return std::count(instance->calls.begin(), instance->calls.end(), call);
  };

  // Only a centre of orbit: the camera still goes, with the run time's matrix.
  _t_PD3DView orbit;
  orbit.mCenterOfOrbit = 4;
  EXPECT_EQ(PD3DViewApplyToRuntime(orbit, instance, 0, 300, 150, true, nullptr), 1);
  EXPECT_EQ(count("SetProperty 10"), 1);
  EXPECT_EQ(instance->last_camera.center_of_orbit, 4);
  EXPECT_EQ(instance->last_camera.flags, 1);

  // A perspective view scaled by width on a page turned a quarter.
  _t_PD3DView turned;
  turned.mHasProjection = true;
  turned.mProjection = PD3DProjection::kPerspective;
  turned.mScaleMode = PD3DScaleMode::kW;
  turned.mFieldOfView = 30;
  turned.mMatrixSpecifier = "M";
  turned.mC2W.m[9] = 7;
  EXPECT_EQ(PD3DViewApplyToRuntime(turned, instance, 90, 300, 150, false, nullptr), 0);
  EXPECT_EQ(instance->last_camera.scale_mode, 3u);
  EXPECT_NEAR(instance->last_camera.field_of_view, std::numbers::pi / 6, 1e-12);
  EXPECT_EQ(instance->last_camera.matrix[3][0], 7);
  EXPECT_EQ(instance->last_camera.view_width, 150);
  EXPECT_EQ(instance->last_camera.view_height, 300);
  _t_PD3DView back;
  PD3DViewSetFromCamera(back, instance->last_camera, 90);
  EXPECT_EQ(back.mScaleMode, PD3DScaleMode::kW);
  EXPECT_NEAR(back.mFieldOfView, 30, 1e-9);

  // A projection of another kind leaves the run time's projection as it was and sends the rest.
  const CosDoc cos = CosDocCreate(0);
  const ScopeExit close([&] { CosDocClose(cos); });
  const CosDict projection = CosDict::New(cos);
  projection.Put(atoms::Subtype, CosValue::Name(CosName::FromText(cos, "Oblique")));
  projection.Put("FOV", CosValue::Real(45));
  projection.Put("OS", CosValue::Real(2));
  const CosDict oblique_dict = CosDict::New(cos);
  oblique_dict.Put(atoms::P, projection);
  _t_PD3DView oblique;
  PD3DViewReadFromCosObj(oblique, oblique_dict, false);
  EXPECT_EQ(PD3DViewApplyToRuntime(oblique, instance, 0, 300, 150, false, nullptr), 0);
  EXPECT_EQ(instance->last_camera.projection, XyvoCameraInfo{}.projection);
  EXPECT_NEAR(instance->last_camera.field_of_view, std::numbers::pi / 4, 1e-12);
  EXPECT_EQ(instance->last_camera.ortho_scale, -1);  // OS is read for kind O only

  // A new measurement is added once; after that its id is sent, and only then can the
  // transition be taken.
  _t_PD3DView measured = orbit;
  measured.mHasMeasurements = true;
  measured.mMeasurements.emplace_back();
  EXPECT_EQ(PD3DViewApplyToRuntime(measured, instance, 0, 300, 150, true, nullptr), 0);
  EXPECT_EQ(PD3DViewApplyToRuntime(measured, instance, 0, 300, 150, true, nullptr), 1);
  EXPECT_EQ(count("AddMeasurement"), 1);
  EXPECT_EQ(count("SetProperty 50"), 1);
  EXPECT_EQ(PD3DViewApplyToRuntime(orbit, nullptr, 0, 1, 1, true, nullptr), 0);
}

TEST_F(SceneInstance, ManyNodesAreFoundThroughAnIndex) {
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  auto* instance = static_cast<scripted::ScriptedInstance*>(PD3DCreateRuntimeInstance());
  ASSERT_NE(instance, nullptr);
  const ScopeExit retire([&] { PD3DRetireRuntimeInstance(instance); });
  PD3DNodeParamsMap map;
  for (int i = 0; i < 10; ++i)
    map[U16String(1, static_cast<char16_t>(u'a' + i))].mHasVisibility = true;
  for (const int32_t nodes : {999, 1000}) {
    instance->calls.clear();
    instance->node_count = nodes;
    PD3DRuntimeApplyNodeParams(instance, map, nullptr);
    const auto lookups =
        std::count(instance->calls.begin(), instance->calls.end(), "FindNodeByUtf8Name");
    const auto indexed =
        std::count(instance->calls.begin(), instance->calls.end(), "GetNodeByIndex");
    EXPECT_EQ(lookups, nodes < 1000 ? 10 : 0) << nodes;
    EXPECT_EQ(indexed, nodes < 1000 ? 0 : nodes) << nodes;
  }
}

TEST_F(SceneInstance, CustomItemsToolsAndMeasurementsFromTheRunTime) {
  _t_PD3DSceneGraph scene;
  static std::vector<uint32_t> told;
  told.clear();
  scene.mCustomItemCallbacks.push_back(
      {[](uint32_t kind, SmartPointer<PD3DCustomItem>, void*) { told.push_back(kind); }, nullptr});
  EXPECT_TRUE(
      PD3DRuntimeToolButtonProc(1, nullptr, u"spin", u"Spin", u"Tool Button", nullptr, &scene));
  ASSERT_EQ(scene.mCustomItems.size(), 1u);
  EXPECT_FALSE(scene.mCustomItems[0]->mState);  // the type text must match exactly
  EXPECT_TRUE(PD3DRuntimeCheckedItemProc(1, nullptr, u"grid", u"Grid", u"checked", 1, &scene));
  EXPECT_TRUE(scene.mCustomItems[1]->mState);
  EXPECT_TRUE(scene.mCustomItems[1]->mChecked);
  // Without a label nothing is kept or told.
  EXPECT_FALSE(PD3DRuntimeToolButtonProc(1, nullptr, u"x", u"", u"tool button", nullptr, &scene));
  EXPECT_EQ(told, (std::vector<uint32_t>{1, 1}));
  EXPECT_FALSE(PD3DRuntimeToolButtonProc(0, nullptr, u"spi", nullptr, nullptr, nullptr, &scene));
  EXPECT_TRUE(PD3DRuntimeCheckedItemProc(0, nullptr, u"spin", nullptr, nullptr, 0, &scene));
  EXPECT_EQ(scene.mCustomItems.size(), 1u);
  EXPECT_EQ(told, (std::vector<uint32_t>{1, 1, 0}));
  EXPECT_FALSE(PD3DRuntimeToolButtonProc(1, nullptr, u"a", u"A", u"tool button", nullptr, nullptr));
  // A callback without procedure is reported, by the way the item went, and passed over.
  static std::vector<std::string> reported;
  reported.clear();
  scene.mCustomItemCallbacks.insert(scene.mCustomItemCallbacks.begin(), {nullptr, nullptr});
  current_thread->globals->assert_hook = [](const char*, int32_t, const char* expression) {
    reported.emplace_back(expression);
  };
  EXPECT_TRUE(PD3DRuntimeToolButtonProc(1, nullptr, u"zoom", u"Zoom", u"", nullptr, &scene));
  EXPECT_TRUE(PD3DRuntimeToolButtonProc(0, nullptr, u"zoom", nullptr, nullptr, nullptr, &scene));
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(reported,
            (std::vector<std::string>{"iter->mCallback != NULL", "iter2->mCallback != NULL"}));
  EXPECT_EQ(told, (std::vector<uint32_t>{1, 1, 0, 1, 0}));
  scene.mCustomItemCallbacks.erase(scene.mCustomItemCallbacks.begin());

  // Losing the current tool switches to none; getting it back does not switch back.
  PD3DSceneGraphSetCurrentTool(scene, u"pan", false);
  EXPECT_TRUE(PD3DRuntimeToolSelectedProc(0, u"pan", &scene));
  EXPECT_EQ(scene.mCurrentTool, kNoTool);
  EXPECT_EQ(scene.mDefaultTool, kNoTool);
  EXPECT_TRUE(PD3DRuntimeToolSelectedProc(1, u"pan", &scene));
  EXPECT_EQ(scene.mCurrentTool, kNoTool);
  EXPECT_TRUE(scene.mTools.empty());

  // A measurement that no view holds is still announced, with the last view.
  scene.mViews.emplace_back(new _t_PD3DView);
  scene.mViews.emplace_back(new _t_PD3DView);
  heard.clear();
  static _t_PD3DView* announced;
  announced = nullptr;
  PD3DRegisterChangeCallback(
      [](uint32_t kind, void* object, void*) {
        if (kind == kChangeMeasurement) {
          announced = static_cast<PD3DMeasurementChangedData*>(object)->mView.get();
        }
      },
      nullptr);
  PD3DRuntimeMeasurementChangedProc(7, &scene);
  EXPECT_EQ(announced, scene.mViews[1].get());

  // Two measurements of one name share their run-time id: the first one's dictionary follows.
  for (int copy = 0; copy < 2; ++copy) {
    _t_PD3DMeasurement& measurement = scene.mViews[0]->mMeasurements.emplace_back();
    measurement.mData.id = 7;
    measurement.mCosObj = CosDict::New(doc, CosKind::kIndirect);
  }
  PD3DRuntimeMeasurementChangedProc(7, &scene);
  EXPECT_EQ(announced, scene.mViews[0].get());
  EXPECT_TRUE(scene.mViews[0]->mMeasurements[0].mCosObj.AsDict().Has("TP"));
  EXPECT_FALSE(scene.mViews[0]->mMeasurements[1].mCosObj.AsDict().Has("TP"));
}

TEST_F(SceneInstance, ModelsAndScriptsComeFromFiles) {
  const std::string file = testing::TempDir() + "threed_script.js";
  const std::string bytes = "host.console.println('hello');";
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  const KSFileSys disk = KSGetDefaultFileSys();
  const KSPathName path = KSFileSysCreatePathName(disk, Intern("Cstring"), file.c_str(), nullptr);
  const KSPathName missing =
      KSFileSysCreatePathName(disk, Intern("Cstring"), (file + ".none").c_str(), nullptr);

  const CosStream model = PD3DStreamCreateFromFile(doc, path, disk, Intern("PRC"));
  ASSERT_TRUE(model.IsStream());
  EXPECT_EQ(model.Get(atoms::Subtype).AsCosName()->Text(), "PRC");
  EXPECT_EQ(PD3DStreamCreateFromFile(doc, missing, disk, Intern("U3D")), kCosNullObj);

  const CosDict annot = NewAnnot();
  const HFT table = KSGetHFTByNameAndVersion(Intern("PD3D"), 0x80000);
  reinterpret_cast<void (*)(PDAnnot, KSPathName, KSFileSys)>(table[29])(annot, path, disk);
  const CosStream script = annot.FindStream("3DD").FindStream("OnInstantiate");
  ASSERT_TRUE(script.IsStream());
  StmPtr read(CosStreamOpenStm(script, kCosOpenFiltered));
  Bytes got;
  read->ReadAll(got);
  EXPECT_EQ(std::string(got.begin(), got.end()), bytes);
  EXPECT_EQ(PD3DSceneAddScriptFile(*Viewport(annot), missing, disk), 0);

  // With a name the script joins the scene's named resources instead, replacing one of that name.
  const std::u16string name = u"start\u00e9";
  ASSERT_EQ(PD3DSceneAddScriptFile(*Viewport(annot), path, disk, name), 1);
  const CosStream stream3d = annot.FindStream("3DD");
  const CosValue tree = stream3d.Get("Resources");
  ASSERT_TRUE(tree.IsDict());
  EXPECT_TRUE(tree.IsIndirect());
  const String key = EncodePdfText(name);
  const CosValue named =
      PDNameTreeLookup(CosObj(tree), key.data(), static_cast<int32_t>(key.size()));
  ASSERT_TRUE(named.IsStream());
  EXPECT_NE(named, CosValue(script));
  _t_PD3DSceneGraph& scene = *PD3DViewPortGetSceneGraph(*Viewport(annot));
  EXPECT_EQ(PD3DSceneAddNamedResource(scene, name, CosValue::Int(7)), 1);
  EXPECT_EQ(CosValue(PDNameTreeLookup(CosObj(tree), key.data(), static_cast<int32_t>(key.size())))
                .AsInt(),
            std::optional<int32_t>(7));
  EXPECT_EQ(PD3DSceneAddNamedResource(scene, u"", CosValue::Int(8)), 0);
  EXPECT_EQ(PD3DSceneAddScriptFile(*Viewport(annot), path, disk, u""), 0);
  KSFileSysReleasePathName(disk, path);
  KSFileSysReleasePathName(disk, missing);
  std::remove(file.c_str());
}

TEST_F(SceneInstance, APageBecomesTheAppearance) {
  const PDPage page = PDDocCreatePage(pd_doc, -1, KSFixedRect{0, 200 << 16, 300 << 16, 0});
  CosDict page_dict(PDPageGetCosObj(page));
  page_dict.Put(atoms::Contents,
                CosStream::New(doc, std::string_view("0 0 1 rg 0 0 300 200 re f")));
  const CosDict annot = NewAnnot();
  const HFT table = KSGetHFTByNameAndVersion(Intern("PD3D"), 0x80000);
  using FromPage = void (*)(PDAnnot, PDPage);
  reinterpret_cast<FromPage>(table[27])(annot, page);
  const CosStream form = annot.FindDict(atoms::AP).FindStream(atoms::N);
  ASSERT_TRUE(form.IsStream());
  EXPECT_EQ(form.Get(atoms::Subtype).AsCosName()->Text(), "Form");
  EXPECT_EQ(annot.FindInt(atoms::F), 68);
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) {};
  reinterpret_cast<FromPage>(table[27])(annot, nullptr);
  current_thread->globals->assert_hook = nullptr;
  PDPageRelease(page);
}

TEST_F(SceneInstance, TableSelectorsRebuildViewsAndFindResources) {
  const HFT table = KSGetHFTByNameAndVersion(Intern("PD3D"), 0x80000);
  ASSERT_NE(table, nullptr);
  const CosDict annot = NewAnnot();
  const CosStream stream = annot.FindStream("3DD");
  CosDict view = CosDict::New(doc, CosKind::kIndirect);
  view.Put("XN", CosValue::NewString(doc, "First"));
  stream.Put("VA", CosArray::New(doc, {view}, CosKind::kIndirect));
  const PDNameTree resources = PDNameTreeNew(pd_doc);
  const CosStream texture = CosStream::New(doc, std::string_view("texture"));
  PDNameTreePut(resources, CosValue::NewString(doc, "wood"), texture);
  stream.Put("Resources", resources);
  using SetActiveProc = void (*)(PDAnnot, uint16_t);
  reinterpret_cast<SetActiveProc>(table[1])(annot, 0);  // switching off makes no viewport
  EXPECT_FALSE(PD3DAnnotGetViewPort(pd_doc, annot, false));

  // Mode 0 without a run time still removes the views; the missing run time is logged once.
  using RebuildProc = uint16_t (*)(PDAnnot, uint32_t);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(reinterpret_cast<RebuildProc>(table[30])(annot, 0), 1);
  }
  EXPECT_FALSE(stream.Has("VA"));
  EXPECT_EQ(Logged(kErrNeeds3DSupport), 1u);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), kChangeViews), 0);
  EXPECT_EQ(reinterpret_cast<RebuildProc>(table[30])(annot, 1), 0);  // standard views need one
  EXPECT_EQ(reinterpret_cast<RebuildProc>(table[30])(0, 0), 0);

  using ResourceProc = CosObj (*)(PDAnnot, KSText);
  KSText name = KSTextFromUnicode("wood", kKSUTF8);
  EXPECT_EQ(reinterpret_cast<ResourceProc>(table[33])(annot, name), CosObj(texture));
  EXPECT_EQ(reinterpret_cast<ResourceProc>(table[33])(annot, nullptr), kCosNullObj);
  KSTextDestroy(name);

  using InstanceProc = XyvoInstance* (*)(PDAnnot);
  EXPECT_EQ(reinterpret_cast<InstanceProc>(table[7])(annot), nullptr);
  using CaptureProc = _t_PD3DView* (*)(PDAnnot);
  EXPECT_EQ(reinterpret_cast<CaptureProc>(table[11])(annot), nullptr);
  EXPECT_RAISES(kErrNeeds3DSupport, reinterpret_cast<XyvoInstance* (*)()>(table[17])());
  heard.clear();
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) {};
  reinterpret_cast<void (*)(XyvoInstance*)>(table[18])(nullptr);
  current_thread->globals->assert_hook = nullptr;
  EXPECT_TRUE(heard.empty());
}

// Two threads, each with its document, scene and instance of the one module loaded for both.
TEST_F(SceneInstance, TwoThreadsRunTheirOwnInstances) {
  const auto run = [] {
    const test::StartedLibrary library;
    ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
    PDDoc pd_doc = PDDocCreate();
    const CosDoc doc = PDDocGetCosDoc(pd_doc);
    for (int round = 0; round < 20; ++round) {
      static constexpr uint8_t kModel[] = {'U', '3', 'D', 0};
      CosDict annot = CosDict::New(doc, CosKind::kIndirect);
      annot.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
      annot.Put("3DD", PD3DCreate3DStream(doc, kModel, "U3D"));
      const double rect[] = {0, 0, 200, 100};
      annot.Put(atoms::Rect, CosArray::NewNumbers(doc, rect));
      PutOnPage(pd_doc, annot);
      const auto viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
      // The load answers no: each round raises and retires its instance.
      EXPECT_RAISES(kErrSyntaxClass0, PD3DViewPortGetInstance(*viewport, true, 0));
      EXPECT_EQ(viewport->mSceneGraph->mRuntimeInstance, nullptr);
    }
    PDDocClose(pd_doc);
  };
  std::thread first(run);
  std::thread second(run);
  first.join();
  second.join();
}

}  // namespace
}  // namespace zolf::threed

// Every allocation of reading, editing and writing a scene's views fails in turn: nothing leaks,
// and the failure comes back as a raise.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "support/failing_allocator.h"
#include "support/library.h"
#include "threed/animation_style.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "threed/on_page.h"
#include "threed/scene_instance.h"
#include "threed/scene_views.h"
#include "threed/view_list.h"

namespace zolf::threed {
namespace {

// Builds a view with node parameters and a measurement, so that reading, copying and writing each
// pass through nested objects.
TEST(ThreeDFailures, EachAllocationOfAViewRoundTrip) {
  // Everything is made inside the function, because it runs again for each allocation that is to
  // fail and must start from nothing.
  test::FailEachAllocation([] {
    const PDDoc pd_doc = PDDocCreate();
    // Closes the document also when a raise leaves the function early; otherwise the document
    // itself would count as a leak.
    const ScopeExit close([&] { PDDocClose(pd_doc); });
    const CosDoc doc = PDDocGetCosDoc(pd_doc);
    static constexpr uint8_t kModel[] = {'U', '3', 'D'};
    const CosStream stream = PD3DCreate3DStream(doc, kModel, "U3D");
    const CosDict view = CosDict::New(doc, CosKind::kIndirect);
    view.PutString("XN", "Front");
    view.Put("NA", CosArray::New(doc, {CosDict::New(doc)}));
    const CosDict measure = CosDict::New(doc);
    measure.PutName(atoms::Subtype, CosName::FromText(doc, "3DC"));
    const double point[3] = {1, 2, 3};
    measure.Put("A1", CosArray::NewNumbers(doc, point));
    measure.Put("TP", CosArray::NewNumbers(doc, point));
    measure.PutString("UT", "note");
    view.Put("MA", CosArray::New(doc, {measure}));
    stream.FindArray("VA").Append(view);
    const CosDict annot = CosDict::New(doc, CosKind::kIndirect);
    annot.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
    annot.Put("3DD", stream);
    PutOnPage(pd_doc, annot);

    const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
    // An empty result becomes a raise, as the dereference below needs a viewport and a failed run
    // has to end in an error.
    Require(viewport, kErrNoMemory);
    const SmartPointer<_t_PD3DSceneGraph> scene = PD3DViewPortGetSceneGraph(*viewport);
    Require(scene && scene->mViews.size() == 1, kErrNoMemory);
    // A copy, so the list can be replaced below without editing the view that the scene still
    // holds.
    SmartPointer<_t_PD3DView> added(new _t_PD3DView(*scene->mViews[0]));
    PD3DViewSetExternalName(*added, u"Copy", nullptr);
    PD3DSceneGraphSetViews(*scene, {added}, true, true);
    PD3DSceneGraphSetAnimationStyle(*scene, kAnimationOscillating, 3, 0.5, true);
    // Registered before the broadcast so that it has a callback to reach, and inside the run so
    // that its own allocation is tried as well.
    PD3DRegisterChangeCallback([](uint32_t, void*, void*) {}, nullptr);
    PD3DBroadcastChange(6, scene.get());
  });
}

TEST(ThreeDFailures, EachAllocationOfAnInstanceThatFailsToLoad) {
  test::FailEachAllocation([] {
    Require(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME), kErrNoMemory);
    const PDDoc pd_doc = PDDocCreate();
    const ScopeExit close([&] { PDDocClose(pd_doc); });
    const CosDoc doc = PDDocGetCosDoc(pd_doc);
    static constexpr uint8_t kModel[] = {'U', '3', 'D'};
    const CosDict annot = CosDict::New(doc, CosKind::kIndirect);
    annot.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
    annot.Put("3DD", PD3DCreate3DStream(doc, kModel, "U3D"));
    const double rect[] = {0, 0, 200, 100};
    annot.Put(atoms::Rect, CosArray::NewNumbers(doc, rect));
    PutOnPage(pd_doc, annot);
    const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
    Require(viewport, kErrNoMemory);
    // The stand-in's load answers no, which is a raise of its own once memory lasts.
    for (const auto& step :
         {std::function<void()>([&] { PD3DViewPortGetInstance(*viewport, true, 0); }),
          std::function<void()>(
              [&] { PD3DSceneGraphRebuildViews(*viewport->mSceneGraph, 0, true, true); })}) {
      // Try turns the raise into a code, so the second step also runs after the first has failed
      // as expected.
      const KSErrorCode error = Try(step);
      // Only kErrSyntaxClass0 is the expected refusal. An error from a failed allocation is raised
      // again for the caller to see, and kNoError, a load that went through, becomes kErrInternal
      // so that it cannot pass for success.
      if (error != kErrSyntaxClass0) Raise(error == kNoError ? kErrInternal : error);
    }
  });
}

}  // namespace
}  // namespace zolf::threed

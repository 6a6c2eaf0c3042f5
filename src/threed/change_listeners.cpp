/*
 * Keeps viewports, scenes and views in step with two sources of events: document notifications
 * about annotations and pages, and the module's own change broadcasts. The document handlers find
 * the viewport from the annotation each time. The change procedures receive the listening object
 * as their data pointer, so an object has to stop listening before it is gone; scenes and
 * viewports do this in their destructors. The document notifications are subscribed once for all
 * threads, under a lock and a count.
 */
#include "threed/change_listeners.h"

#include <mutex>

#include "document/document.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "runtime/startup_code.h"
#include "threed/current_view.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "threed/markups.h"
#include "threed/runtime_callbacks.h"
#include "threed/runtime_views.h"
#include "threed/scene_instance.h"
#include "threed/scene_views.h"
#include "threed/viewport_binding.h"
#include "zolf/notifications.h"
#include "zolf/page.h"

namespace zolf::threed {
namespace {

constexpr uint16_t kPagesRotated = 4;

SmartPointer<_t_PD3DViewPort> ViewPortOf(CosDict annot, bool create) {
  return PD3DAnnotGetViewPort(FindDocument(annot), annot, create);
}

// Files a comment under the view its ExData names. A comment just added to a page is looked for
// on that page, whatever its /P says.
void AttachComment(CosDict comment, PDPage added_to = nullptr) {
  // Only a comment with external data can target a 3D annotation; finding the page of one that
  // has no /P walks every page, which each annotation a redaction adds would pay for.
  if (!comment.FindDict("ExData").IsDict()) return;
  // A page found here is acquired and must be released below; one passed in stays the caller's.
  const PDPage found = added_to ? nullptr : PD3DAnnotAcquirePage(comment);
  const PDPage page = added_to ? added_to : found;
  // The error is kept until the page has been released, and raised only then.
  const KSErrorCode error = Try([&] {
    const SmartPointer<_t_PD3DViewPort> viewport = PD3DMarkupGetTargetViewPort(comment, true, page);
    if (!viewport) return;
    if (const SmartPointer<_t_PD3DSceneGraph> scene = PD3DViewPortGetSceneGraph(*viewport)) {
      PD3DSceneGraphViewForMarkup(*scene, comment.FindDict("ExData"));
    }
    PD3DViewPortAddMarkup(*viewport, comment);
  });
  if (found) PDPageRelease(found);
  RaiseIfError(error);
}

// Moving or resizing the annotation marks the cached view box as out of date. A new ExData is the
// second half of a pair: AnnotWillChange has detached the comment from its old target, and this
// attaches it to the new one.
void AnnotDidChange(PDAnnot annot, KSAtom key, int32_t, void*) {
  const CosDict dict(annot);
  if (key == atoms::Rect || key == Intern("3DB")) {
    if (const SmartPointer<_t_PD3DViewPort> viewport = ViewPortOf(dict, false)) {
      viewport->mViewBoxComputed = false;
    }
  } else if (key == Intern("ExData")) {
    AttachComment(dict);
  }
}

// The target is found through the comment's present ExData, so detaching has to happen before the
// change; afterwards the old target could no longer be found.
void AnnotWillChange(PDAnnot annot, KSAtom key, void*) {
  if (key != Intern("ExData")) return;
  if (const SmartPointer<_t_PD3DViewPort> viewport = PD3DMarkupGetTargetViewPort(annot, false)) {
    PD3DViewPortDetachMarkup(*viewport, annot, {}, true, false);
  }
}

void PageDidAddAnnot(PDPage page, PDAnnot annot, int32_t error, void*) {
  if (error == 0 && PDAnnotIsValid(annot)) AttachComment(CosDict(annot), page);
}

void PageWillRemoveAnnot(PDPage page, int32_t index, void*) {
  if (!page || index < 0) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  const CosDict annot(PDPageGetAnnot(page, index));
  // A viewport is asked for even if none exists yet, because the comments are matched below by
  // comparing their target with it.
  if (const SmartPointer<_t_PD3DViewPort> viewport = ViewPortOf(annot, true)) {
    // The 3D annotation goes with its comments.
    for (bool removed = true; removed;) {
      // A removal shifts the later indexes, so the search starts again from 0 with a new count.
      // With comments at 1 and 3, the first pass removes 1, the second finds the other at 2, and
      // the third finds none and ends the loop.
      removed = false;
      const int32_t count = PDPageGetNumAnnots(page);
      for (int32_t at = 0; at < count && !removed; ++at) {
        const PDAnnot other = PDPageGetAnnot(page, at);
        if (PD3DMarkupGetTargetViewPort(other, false) == viewport) {
          PDPageRemoveAnnot(page, at);
          removed = true;
        }
      }
    }
    return;
  }
  if (const SmartPointer<_t_PD3DViewPort> viewport = PD3DMarkupGetTargetViewPort(annot, false)) {
    PD3DViewPortDetachMarkup(*viewport, annot, PD3DMarkupReadView(annot, viewport), true, true);
  }
}

// The viewport is dropped only after a removal that succeeded; a failed one leaves the annotation
// on its page with its viewport.
void PageDidRemoveAnnot(PDPage, PDAnnot annot, int32_t error, void*) {
  if (error == 0) PD3DDocRemoveViewPort(CosDict(annot));
}

// The rotated pages' 3D annotations take the new rotation and push their views to their
// instances again; the picture itself turns with the page.
void DocDidChangePages(PDDoc doc, uint16_t operation, int32_t first, int32_t last, int32_t error,
                       void*) {
  if (operation != kPagesRotated || error != 0 || !doc) return;
  // Both ends are included: 2 to 4 covers three pages.
  for (int32_t number = first; number <= last; ++number) {
    const PDPage page = PDDocAcquirePage(doc, number);
    // The page is released at the end of each pass, also when a step below raises.
    const ScopeExit release([&] { PDPageRelease(page); });
    const uint16_t rotation = static_cast<uint16_t>(PDPageGetRotate(page));
    const int32_t count = PDPageGetNumAnnots(page);
    for (int32_t at = 0; at < count; ++at) {
      const CosDict annot(PDPageGetAnnot(page, at));
      const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(doc, annot, false);
      if (!viewport) continue;
      KSFixedRect rect{};
      // The rectangle is asked for while the viewport still holds its old rotation; its sides give
      // the width and height passed on below.
      PD3DViewPortGetViewRect(*viewport, &rect);
      viewport->mRotation = rotation;
      XyvoInstance* instance = PD3DViewPortGetInstance(*viewport);
      const uint32_t width = PD3DRectSidePoints(rect.left, rect.right);
      const uint32_t height = PD3DRectSidePoints(rect.bottom, rect.top);
      const SmartPointer<_t_PD3DSceneGraph> scene = viewport->mSceneGraph;
      const PD3DNodeParamsMap* nodes = scene ? &scene->mNodeParams : nullptr;
      // A pending view is pushed as it stands. Otherwise the current view first takes its state
      // from the instance and is then pushed back, so that what the user has turned or moved since
      // is not reset.
      if (PD3DViewPortHasPendingView(*viewport)) {
        if (instance) {
          PD3DViewApplyToRuntime(*viewport->mPendingView, instance, kFrameRotation, width, height,
                                 false, nodes);
        }
      } else if (const SmartPointer<_t_PD3DView> view = PD3DViewPortGetCurrentView(*viewport);
                 view && instance) {
        PD3DViewReadFromRuntime(*view, instance, kFrameRotation, false);
        PD3DViewApplyToRuntime(*view, instance, kFrameRotation, width, height, false, nodes);
      }
    }
  }
}

std::mutex subscription_lock;
// Guarded by the lock above. Only the steps from 0 to 1 and from 1 to 0 change the subscriptions.
int32_t subscribed_threads = 0;

}  // namespace

void PD3DSceneGraphChangeProc(uint32_t kind, void* object, void* data) {
  if (kind != kChangeInstanceRetiring) return;
  auto* scene = static_cast<_t_PD3DSceneGraph*>(data);
  if (!object || !scene) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  // Each listening scene hears of every retirement, so one that concerns another scene's instance
  // is passed over.
  if (object != scene->mRuntimeInstance) return;
  // Retired while the scene is releasing it: the release must not retire it again.
  if (scene->mReleasing) {
    scene->mRuntimeInstance = nullptr;
  } else {
    PD3DSceneGraphReleaseInstance(*scene, false);
  }
}

void PD3DViewChangeProc(uint32_t kind, void* object, void* data) {
  auto* view = static_cast<_t_PD3DView*>(data);
  if (!view) {
    KSAssertFailed(__FILE__, __LINE__, "view3D != NULL");
    return;
  }
  if (kind != kChangeMeasurementAdded || !object) return;
  const auto& measurement = *static_cast<const _t_PD3DMeasurement*>(object);
  // The broadcast reaches every listening view; the internal name picks out the owner.
  if (measurement.mOwningView != view->mInternalName) return;
  for (_t_PD3DMeasurement& own : view->mMeasurements) {
    // The view may hold its own copy of the measurement, matched by label. If one labelled M1 is
    // announced with id 7, each other M1 in this view becomes registered with id 7; the announced
    // object itself is left alone.
    if (&own == &measurement || own.mLabel != measurement.mLabel) continue;
    own.mRegistered = true;
    own.mData.id = measurement.mData.id;
  }
}

void PD3DViewPortChangeProc(uint32_t kind, void* object, void* data) {
  auto* viewport = static_cast<_t_PD3DViewPort*>(data);
  if (!viewport) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  if (kind == kChangeRuntimeEvent && object) {
    const auto& event = *static_cast<const PD3DRuntimeEvent*>(object);
    // A viewport that shares its scene is left out of this step.
    if (event.mCode == 0 && !PD3DViewPortSharesScene(*viewport)) {
      XyvoInstance* instance = PD3DViewPortGetInstance(*viewport);
      const SmartPointer<_t_PD3DView> current =
          instance ? PD3DViewPortGetCurrentView(*viewport) : SmartPointer<_t_PD3DView>();
      if (current && current->mHasRenderMode && !current->mFaceColorIsBackground) {
        // A temporary view carries just the render mode and its colours and values. Applying the
        // whole current view instead would also push the rest of its state to the instance.
        _t_PD3DView render_mode;
        render_mode.mHasRenderMode = true;
        render_mode.mRenderMode = current->mRenderMode;
        render_mode.mAuxColor = current->mAuxColor;
        render_mode.mFaceColor = current->mFaceColor;
        render_mode.mFaceColorIsBackground = false;
        render_mode.mRenderOpacity = current->mRenderOpacity;
        render_mode.mCreaseValue = current->mCreaseValue;
        PD3DViewApplyToRuntime(render_mode, instance, 0, 0, 0, false, nullptr);
      }
    } else if (event.mCode == 3) {
      PD3DViewPortOnRuntimeViewChange(*viewport, false);
    }
  } else if (kind == kChangeNodeParam) {
    // A pending view without node parameters of its own is not affected by the change and stays
    // pending.
    if (PD3DViewPortHasPendingView(*viewport) && viewport->mPendingView->mHasNodeParams) {
      PD3DViewPortEndViewChange(*viewport);
    }
  } else if (kind == kChangeInstanceReleasing) {
    // For this kind `object` is the scene, not the instance. The viewport is deactivated before
    // its current view is dropped.
    if (object && object == viewport->mSceneGraph.get()) {
      PD3DViewPortSetActive(*viewport, false, true);
      PD3DViewPortDropCurrentView(*viewport);
    }
  }
}

_t_PD3DSceneGraph::_t_PD3DSceneGraph() { PD3DListen(PD3DSceneGraphChangeProc, this); }

_t_PD3DSceneGraph::~_t_PD3DSceneGraph() {
  // The scene still listens during the release, so the retirement this causes can clear its
  // pointer. Try keeps an error from leaving the destructor, which would end the program.
  Try([&] { PD3DSceneGraphReleaseInstance(*this, true); });
  PD3DStopListening(PD3DSceneGraphChangeProc, this);
}

_t_PD3DViewPort::_t_PD3DViewPort() { PD3DListen(PD3DViewPortChangeProc, this); }

_t_PD3DViewPort::~_t_PD3DViewPort() {
  // Listening stops first, so that no broadcast reaches a viewport that is being torn down.
  PD3DStopListening(PD3DViewPortChangeProc, this);
  // The scene may outlive this viewport and must not keep a dangling pointer to it. The comparison
  // spares a pointer that has since passed to another viewport.
  if (mSceneGraph && mSceneGraph->mViewPort == this) mSceneGraph->mViewPort = nullptr;
}

void PD3DListen(void (*proc)(uint32_t, void*, void*), void* object) {
  PD3DRegisterChangeCallback(proc, object);
}

// The procedure and the object together identify the registration, so both must be the ones given
// to PD3DListen.
void PD3DStopListening(void (*proc)(uint32_t, void*, void*), void* object) {
  PD3DUnregisterChangeCallback(proc, object);
}

ZOLF_STARTUP_CODE void PD3DSubscribeNotifications() {
  const std::lock_guard hold(subscription_lock);
  // The first thread sees 0 and goes on to subscribe; later ones only raise the count.
  if (subscribed_threads++ > 0) return;
  Subscribe(kPDAnnotDidChange, &AnnotDidChange);
  Subscribe(kPDDocDidChangePages, &DocDidChangePages);
  Subscribe(kPDAnnotWillChange, &AnnotWillChange);
  Subscribe(kPDPageDidAddAnnot, &PageDidAddAnnot);
  Subscribe(kPDPageWillRemoveAnnot, &PageWillRemoveAnnot);
  Subscribe(kPDPageDidRemoveAnnotEx, &PageDidRemoveAnnot);
}

ZOLF_SHUTDOWN_CODE void PD3DUnsubscribeNotifications() {
  const std::lock_guard hold(subscription_lock);
  // A call at 0 is ignored, so the count cannot go negative. With two threads, the first call
  // lowers it to 1 and returns, and the second reaches 0 and unsubscribes.
  if (subscribed_threads == 0 || --subscribed_threads > 0) return;
  Unsubscribe(kPDDocDidChangePages, &DocDidChangePages);
  Unsubscribe(kPDAnnotDidChange, &AnnotDidChange);
  Unsubscribe(kPDAnnotWillChange, &AnnotWillChange);
  Unsubscribe(kPDPageDidAddAnnot, &PageDidAddAnnot);
  Unsubscribe(kPDPageWillRemoveAnnot, &PageWillRemoveAnnot);
  Unsubscribe(kPDPageDidRemoveAnnotEx, &PageDidRemoveAnnot);
}

}  // namespace zolf::threed

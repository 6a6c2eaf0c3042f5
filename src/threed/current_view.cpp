/*
 * Keeps each viewport's current view and moves it between annotation, viewport and run-time
 * instance. The current view is the viewport's own copy: incoming views are merged into it, it is
 * then pushed into the instance, and it is read back when camera moves have marked it dirty. The
 * default view comes from the annotation, then from the scene, then from a new view filled from
 * the instance, and is cached per viewport. The PD3DAnnot functions at the end exchange views with
 * callers as handles, which are looked up in the calling thread's table.
 */
#include "threed/current_view.h"

#include <cmath>

#include "document/document.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "threed/animation_style.h"
#include "threed/content_paths.h"
#include "threed/dict_helpers.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "threed/markups.h"
#include "threed/model_streams.h"
#include "threed/runtime_views.h"
#include "threed/scene_instance.h"
#include "threed/scene_views.h"
#include "threed/view_list.h"
#include "threed/view_references.h"
#include "threed/viewport_binding.h"
#include "values/encoding/pdf_text.h"
#include "values/numbers/checked.h"

namespace zolf::threed {
namespace {

SmartPointer<_t_PD3DView> Resolve(const _t_PD3DSceneGraph* scene, CosValue reference) {
  // An absent entry gives no view, which sends callers on to their next fallback.
  if (reference.IsNull()) return {};
  return PD3DSceneGraphResolveView(scene, reference, -1, false);
}

// Run-time property 1 above 0 (the model brings lights) gives Artwork, else Headlamp.
void LightingFromRuntime(_t_PD3DView& view, XyvoInstance* instance) {
  // Starts at 0 because the call's result is not examined; a property that is not filled in gives
  // Headlamp.
  int32_t lights = 0;
  instance->GetProperty(kXyvoLightCount, &lights);
  view.mLighting = lights > 0 ? 0 : kLightingHeadlamp;
}

SmartPointer<_t_PD3DView> CopyOf(const _t_PD3DView& view) {
  return SmartPointer<_t_PD3DView>(new _t_PD3DView(view));
}

// Pushes the current view into the instance and tells it the view is applied; the result is the
// push's. Camera moves that the instance reports meanwhile are the push's own, so they leave the
// current view clean.
uint16_t ApplyToInstance(_t_PD3DViewPort& viewport, XyvoInstance* instance, bool shared_scene) {
  // The flag is cleared before the push, and the lock then covers everything up to the return.
  viewport.mViewDirty = false;
  const _t_PD3DViewPort::DirtyLock lock(viewport);
  const SmartPointer<_t_PD3DSceneGraph> scene = PD3DViewPortGetSceneGraph(viewport);
  KSFixedRect rect{};
  PD3DViewPortGetViewRect(viewport, &rect);
  const uint32_t width = PD3DRectSidePoints(rect.left, rect.right);
  const uint32_t height = PD3DRectSidePoints(rect.bottom, rect.top);
  _t_PD3DView& view = *viewport.mCurrentView;
  uint16_t result = 0;
  {
    // Measurements are switched off only for the push; the guard puts the flag back at the end of
    // this block, so the current view still records that it has them.
    const bool hide_measurements = !viewport.mKeepMeasurements && view.mHasMeasurements;
    if (hide_measurements) view.mHasMeasurements = false;
    const ScopeExit restore([&] {
      if (hide_measurements) view.mHasMeasurements = true;
    });
    result = PD3DViewApplyToRuntime(view, instance, kFrameRotation, width, height,
                                    shared_scene && !viewport.mSharesScene,
                                    scene ? &scene->mNodeParams : nullptr);
  }
  PD3DViewPortSetProperty3(viewport);
  return result;
}

}  // namespace

uint32_t PD3DRectSidePoints(KSFixed from, KSFixed to) {
  // Fractions are dropped, not rounded, so a side of 612.75 points gives 612. The lower edge has
  // to come first, since a negative side fails the range check.
  const double points = std::trunc(KSFixedToFloat(to - from));
  if (!(points >= 0 && points <= 4294967295.0)) {
    KSAssertFailed(__FILE__, __LINE__, "rangecheck::in_range<_DstType>(v)");
  }
  return KSDoubleToUns32Trunc(points);
}

CosDict PD3DViewGetCosDict(_t_PD3DView& view, CosDoc doc) {
  // A view that already has a dictionary returns it as it stands; nothing is written into it here.
  if (view.mCosObj.IsDict()) return view.mCosObj.AsDict();
  const CosValue own = view.mCosObj;
  CosDict written;
  // Writing may attach a dictionary to the view. The error is caught so that the view's own
  // mCosObj can be put back on either outcome before the error is raised again.
  const KSErrorCode error = Try([&] { written = PD3DViewToCosObj(view, doc, false, true); });
  view.mCosObj = own;
  if (error != kNoError) Raise(error);
  return written;
}

SmartPointer<_t_PD3DView> PD3DSceneGraphGetDefaultView(_t_PD3DSceneGraph& scene) {
  SmartPointer<_t_PD3DView> view;
  if (scene.mIsRichMedia) {
    if (scene.mViewPort) {
      const CosDict dict = PD3DAnnotGetRichMediaDefaultViewDict(scene.mViewPort->mAnnot.AsDict());
      if (dict.IsDict()) view = Resolve(&scene, dict);
    }
  } else if (scene.mSceneObj.IsStream()) {
    view = Resolve(&scene, scene.mSceneObj.AsDict().Get("DV"));
  }
  // Guarantees a result: if neither the annotation nor the stream names a view that resolves, a
  // new one is used.
  if (!view) view = SmartPointer<_t_PD3DView>(new _t_PD3DView);
  if (scene.mRuntimeInstance) PD3DViewReadFromRuntime(*view, scene.mRuntimeInstance, 0, true);
  return view;
}

SmartPointer<_t_PD3DView> PD3DViewPortGetDefaultView(_t_PD3DViewPort& viewport, bool use_cache) {
  // The cached object itself is handed out, so a caller that wants to change it must copy it
  // first, as PD3DViewPortSetView does.
  if (use_cache && viewport.mDefaultViewCache) return viewport.mDefaultViewCache;
  if (!viewport.mSceneGraph) PD3DViewPortGetSceneGraph(viewport);
  _t_PD3DSceneGraph* scene = viewport.mSceneGraph.get();
  const CosDict annot = viewport.mAnnot.AsDict();
  SmartPointer<_t_PD3DView> view;
  if (PD3DAnnotIsRichMedia(annot)) {
    const CosDict dict = PD3DAnnotGetRichMediaDefaultViewDict(annot);
    if (dict.IsDict()) {
      view = Resolve(scene, dict);
      // State information is kept only for content kind 1; for the other kinds it is switched off
      // on the resolved view itself.
      if (view && PD3DRichMediaContentKind(PD3DAnnotGetRichMediaConfiguration(annot)) != 1)
        view->mHasStateInfo = false;
    }
    if (!view && scene) view = PD3DSceneGraphGetDefaultView(*scene);
  } else if (scene) {
    view = Resolve(scene, annot.Get("3DV"));
    if (!view) view = PD3DSceneGraphGetDefaultView(*scene);
    // A view that says nothing about lighting takes it from the model. Without an instance the
    // flag is still set and mLighting keeps its present value.
    if (view && !view->mHasLighting) {
      view->mHasLighting = true;
      if (XyvoInstance* instance = PD3DViewPortGetInstance(viewport)) {
        LightingFromRuntime(*view, instance);
      }
    }
  }
  if (!use_cache || !view) return view;
  if (viewport.mDefaultViewCache) {
    KSAssertFailed(__FILE__, __LINE__, "!mDefaultViewCache.IsValid()");
  }
  // Copied before the flags are forced on, so the resolved view keeps its own. The cached copy
  // states each part listed below, whereas mHasMeasurements and mHasStateInfo stay as the view had
  // them.
  SmartPointer<_t_PD3DView> cache = CopyOf(*view);
  cache->mHasLighting = cache->mHasRenderMode = cache->mHasNodeParams = cache->mResetNodes = true;
  cache->mHasBackground = cache->mHasCrossSection = cache->mHasProjection = true;
  viewport.mDefaultViewCache = cache;
  return cache;
}

bool PD3DViewPortHasStoredDefaultView(_t_PD3DViewPort& viewport) {
  // Takes the scene as it is and does not make one; for a 3D annotation without a scene the answer
  // is therefore false.
  const _t_PD3DSceneGraph* scene = viewport.mSceneGraph.get();
  const CosDict annot = viewport.mAnnot.AsDict();
  if (PD3DAnnotIsRichMedia(annot)) {
    const CosDict dict = PD3DAnnotGetRichMediaDefaultViewDict(annot);
    // Having the dictionary is not enough; it must also resolve to a view.
    return dict.IsDict() && Resolve(scene, dict);
  }
  if (!scene) return false;
  if (Resolve(scene, annot.Get("3DV"))) return true;
  return scene->mSceneObj.IsStream() && Resolve(scene, scene->mSceneObj.AsDict().Get("DV"));
}

uint16_t PD3DViewPortSetView(_t_PD3DViewPort& viewport, SmartPointer<_t_PD3DView> view, bool apply,
                             bool notify, bool shared_scene) {
  // The lists are collected while the view changes but announced only at the end. Going from view
  // A to view B announces A's list and then B's.
  const PD3DMarkupList* old_markups = nullptr;
  const PD3DMarkupList* new_markups = nullptr;
  if (view) {
    // Must come before mPendingView is replaced below, or the outgoing view's markups could no
    // longer be looked up.
    if (viewport.mMarkupMapBuilt && viewport.mViewChanged) {
      old_markups = PD3DViewPortFindMarkupsForView(viewport, viewport.mPendingView.get());
    }
    // Only a view with an external name and a dictionary is looked up for markups. Any other view
    // clears mViewChanged, so the pending view left behind is ignored next time.
    if (!view->mExternalName.empty() && view->mCosObj.IsDict()) {
      if (!viewport.mMarkupMapBuilt) PD3DViewPortBuildMarkupMap(viewport);
      // Setting the same view again does not announce its list as the old one; only the new list
      // is sent.
      if (viewport.mPendingView && CosObjEqual(viewport.mPendingView->mCosObj, view->mCosObj)) {
        old_markups = nullptr;
      }
      new_markups = PD3DViewPortFindMarkupsForView(viewport, view.get());
      viewport.mPendingView = view;
      viewport.mViewChanged = true;
    } else {
      viewport.mViewChanged = false;
    }
    if (viewport.mCurrentView) {
      // Merging changes the viewport's copy and not the view passed in, which may be the shared
      // default.
      PD3DViewMerge(*viewport.mCurrentView, *view);
    } else {
      viewport.mCurrentView = CopyOf(*view);
    }
    // Without this, node parameters merged from an earlier view would still count as part of the
    // current one.
    if (viewport.mViewChanged && !viewport.mPendingView->mHasNodeParams) {
      viewport.mCurrentView->mHasNodeParams = false;
    }
  }
  uint16_t result = 0;
  if (apply) {
    // Reached only when no view was passed and none was set before; the default is copied because
    // the cache must not change with the current view.
    if (!viewport.mCurrentView) {
      const SmartPointer<_t_PD3DView> fallback = PD3DViewPortGetDefaultView(viewport, true);
      if (!fallback) return 0;
      viewport.mCurrentView = CopyOf(*fallback);
    }
    // Without an instance the result is 0, but the merged view is kept and can be applied later.
    if (XyvoInstance* instance = PD3DViewPortGetInstance(viewport)) {
      result = ApplyToInstance(viewport, instance, shared_scene);
    }
  }
  // Sent after the merge and the push, so a listener that asks for the current view gets the new
  // one.
  if (notify) {
    PDAnnot annot = viewport.mAnnot;
    PD3DBroadcastChange(kChangeAnnotView, &annot);
  }
  for (const PD3DMarkupList* markups : {old_markups, new_markups}) {
    if (markups) PD3DBroadcastChange(kChangeVisibleMarkups, const_cast<PD3DMarkupList*>(markups));
  }
  return result;
}

SmartPointer<_t_PD3DView> PD3DViewPortGetCurrentView(_t_PD3DViewPort& viewport) {
  // The first call does more than read: it applies the default view to the instance and broadcasts
  // the change.
  if (!viewport.mCurrentView) {
    PD3DViewPortSetView(viewport, PD3DViewPortGetDefaultView(viewport, true), true, true, false);
  } else if (viewport.mViewDirty && viewport.mViewReadable) {
    // Reads back with the same kFrameRotation that the push uses, so the view returns in the frame
    // it was sent in.
    if (XyvoInstance* instance = PD3DViewPortGetInstance(viewport)) {
      PD3DViewReadFromRuntime(*viewport.mCurrentView, instance, kFrameRotation, false);
    }
  }
  viewport.mViewDirty = false;
  return viewport.mCurrentView;
}

void PD3DViewPortResetToDefaultView(_t_PD3DViewPort& viewport) {
  SmartPointer<_t_PD3DView> view = PD3DViewPortGetDefaultView(viewport, true);
  if (!view) return;
  PD3DViewPortSetView(viewport, std::move(view), true, true, false);
  // Without an instance ApplyToInstance does not run and would not clear the flag, so it is
  // cleared here too.
  viewport.mViewDirty = false;
}

void PD3DViewPortSaveInitialView(_t_PD3DViewPort& viewport, const SmartPointer<_t_PD3DView>& view) {
  if (!view) {
    KSAssertFailed(__FILE__, __LINE__, "view3D.IsValid()");
    return;
  }
  // Built in a local view from the current view first and the given one second, so the given one
  // wins where both state a part and neither is changed.
  _t_PD3DView initial;
  if (viewport.mCurrentView) PD3DViewMerge(initial, *viewport.mCurrentView);
  PD3DViewMerge(initial, *view);
  // With these flags on, the stored view states each of these parts and does not depend on what
  // was shown before.
  initial.mHasProjection = initial.mHasLighting = initial.mHasRenderMode = true;
  initial.mHasNodeParams = initial.mResetNodes = initial.mHasBackground = true;
  initial.mHasCrossSection = initial.mHasMeasurements = true;
  // Lighting 0 relies on lights in the model, so the instance is asked; a model without lights is
  // stored with Headlamp instead.
  if (initial.mLighting == 0) {
    if (XyvoInstance* instance = PD3DViewPortGetInstance(viewport)) {
      LightingFromRuntime(initial, instance);
    }
  }
  const CosDict annot = viewport.mAnnot.AsDict();
  if (annot.Type() != kCosDict) {
    KSAssertFailed(__FILE__, __LINE__, "CosObjGetType( cosAnnot ) == CosDict");
  }
  const CosDict dict = PD3DViewGetCosDict(initial, annot.Doc());
  if (PD3DAnnotIsRichMedia(annot)) {
    const CosDict content = annot.FindDict("RichMediaContent");
    const CosDict activation = PD3DAnnotGetRichMediaActivation(annot);
    // Nothing is written for a RichMedia annotation that lacks either its content or its
    // activation.
    if (content.IsDict() && activation.IsDict()) activation.Put("View", dict);
  } else {
    annot.Put("3DV", dict);
  }
  // Updates the cache in place, so a reset that follows shows the new default. An empty cache
  // needs nothing, because the next request resolves the stored entry.
  if (viewport.mDefaultViewCache) PD3DViewMerge(*viewport.mDefaultViewCache, initial);
}

void PD3DViewPortMarkSharedScene(_t_PD3DViewPort& viewport) {
  viewport.mSharesScene = false;
  const SmartPointer<_t_PD3DSceneGraph> scene = PD3DViewPortGetSceneGraph(viewport);
  if (!scene || !scene->mReferenceDict.IsDict()) return;
  const PDDoc doc = PDDocFromCosDoc(scene->mReferenceDict.Doc());
  Vector<SmartPointer<_t_PD3DViewPort>> sharing;
  for (const SmartPointer<_t_PD3DViewPort>& other : PD3DDocViewPorts(doc)) {
    // Viewports that are not activated are passed over and keep their flag: with three on one
    // scene and two activated, only those two are marked.
    if (!other || !other->mActivated) continue;
    if (PD3DViewPortGetSceneGraph(*other) == scene) {
      other->mSharesScene = false;
      sharing.push_back(other);
    }
  }
  // A scene shown by a single activated viewport is not shared, and its flag stays false from the
  // loop above.
  if (sharing.size() < 2) return;
  for (const SmartPointer<_t_PD3DViewPort>& other : sharing) {
    other->mSharesScene = true;
    // Drops the dirty mark, so PD3DViewPortGetCurrentView does not read the instance back until
    // the viewport is marked again.
    other->mViewDirty = false;
  }
}

namespace {

SmartPointer<_t_PD3DViewPort> ViewPortOf(PDAnnot annot) {
  const CosDict dict(annot);
  return PD3DAnnotGetViewPort(FindDocument(dict), dict, true);
}

SmartPointer<_t_PD3DView> ThreadView(const _t_PD3DView* handle) {
  // Looks for the thread's globals without creating them; a thread that has none gets an empty
  // view for any handle.
  const PD3DLazyGlobals* globals = FindThreadSlot<PD3DLazyGlobals>();
  return globals && handle ? PD3DViewFromHandle(globals->mViewRefs, handle)
                           : SmartPointer<_t_PD3DView>();
}

}  // namespace

_t_PD3DView* PD3DAnnotGetCurrentView(PDAnnot annot) {
  if (!PDAnnotIsValid(annot)) return nullptr;
  const SmartPointer<_t_PD3DViewPort> viewport = ViewPortOf(annot);
  if (!viewport) return nullptr;
  const SmartPointer<_t_PD3DView> view = PD3DViewPortGetCurrentView(*viewport);
  if (!view) return nullptr;
  PD3DLazyGlobals* globals = PD3DGetGlobals(true);
  // The table entry is what lets the other functions turn this pointer back into a view, so a
  // handle has to be used on the thread that got it.
  return globals ? globals->mViewRefs.Add(view) : nullptr;
}

void PD3DAnnotSetDefaultView(PDAnnot annot, _t_PD3DView* handle) {
  if (!PDAnnotIsValid(annot)) return;
  const SmartPointer<_t_PD3DView> view = ThreadView(handle);
  if (!view) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  const SmartPointer<_t_PD3DViewPort> viewport = ViewPortOf(annot);
  if (!viewport) return;
  // The order matters: saving refreshes the stored entry and the cache, and the reset then shows
  // what was saved.
  PD3DViewPortSaveInitialView(*viewport, view);
  PD3DViewPortResetToDefaultView(*viewport);
}

void PD3DAnnotGoToView(PDAnnot annot, _t_PD3DView* handle) {
  if (!PDAnnotIsValid(annot)) return;
  SmartPointer<_t_PD3DView> view = ThreadView(handle);
  if (!view) return;
  const SmartPointer<_t_PD3DViewPort> viewport = ViewPortOf(annot);
  // Shows the view without PD3DViewPortSaveInitialView, so the stored default view is not
  // rewritten.
  if (viewport) PD3DViewPortSetView(*viewport, std::move(view), true, true, false);
}

void PD3DAnnotAddView(PDAnnot annot, _t_PD3DView* handle) {
  if (!PDAnnotIsValid(annot) || !handle) {
    KSAssertFailed(__FILE__, __LINE__, "PDAnnotIsValid(pdAnnot) && (view != NULL)");
    return;
  }
  const SmartPointer<_t_PD3DView> view = ThreadView(handle);
  if (!view) return;
  const SmartPointer<_t_PD3DViewPort> viewport = ViewPortOf(annot);
  if (!viewport) return;
  if (const SmartPointer<_t_PD3DSceneGraph> scene = PD3DViewPortGetSceneGraph(*viewport)) {
    // The scene gets its own copy, so later changes through the handle do not reach the added
    // view.
    PD3DSceneGraphAddView(*scene, CopyOf(*view), -1, true);
  }
}

void PD3DAnnotSetAnimationStyle(PDAnnot annot, uint32_t kind, uint32_t play_count, float speed) {
  if (!PDAnnotIsValid(annot)) return;
  const SmartPointer<_t_PD3DViewPort> viewport = ViewPortOf(annot);
  if (!viewport) return;
  if (const SmartPointer<_t_PD3DSceneGraph> scene = PD3DViewPortGetSceneGraph(*viewport)) {
    // The count becomes signed here, so 4294967295 arrives as -1.
    PD3DSceneGraphSetAnimationStyle(*scene, kind, static_cast<int32_t>(play_count), speed, true);
  }
}

}  // namespace zolf::threed

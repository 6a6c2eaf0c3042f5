#include "threed/runtime_views.h"

#include <numbers>
#include <utility>

#include "runtime/error.h"
#include "threed/globals.h"
#include "threed/markups.h"
#include "threed/render_modes.h"
#include "threed/view_references.h"
#include "values/geometry/fixed.h"

namespace zolf::threed {
namespace {

bool Turned(uint16_t rotation) { return rotation == 90 || rotation == 270; }

PD3DColorValue RgbFromFractions(const double (&components)[3]) {
  PD3DColorValue color;
  color.space = kColorRgb;
  for (int i = 0; i < 3; ++i) color.value[i] = KSDoubleToFixed(components[i]);
  color.value[3] = 0;
  return color;
}

void PutFractions(const PD3DColorValue& color, double (&components)[3]) {
  for (int i = 0; i < 3; ++i) components[i] = KSFixedToDouble(color.value[i]);
}

}  // namespace

void PD3DViewMerge(_t_PD3DView& target, const _t_PD3DView& source) {
  const bool same = &target == &source;
  if (source.mHasBackground) {
    target.mHasBackground = true;
    target.mBackgroundColor = source.mBackgroundColor;
    target.mBackgroundEntire = source.mBackgroundEntire;
  }
  if (source.mHasCrossSection) {
    target.mHasCrossSection = true;
    if (!same) target.mCrossSection = source.mCrossSection;
    target.mCrossSectionRead = source.mCrossSectionRead;
  }
  if (source.mHasRenderMode) {
    target.mHasRenderMode = true;
    target.mRenderMode = source.mRenderMode;
    target.mAuxColor = source.mAuxColor;
    target.mFaceColor = source.mFaceColor;
    target.mFaceColorIsBackground = source.mFaceColorIsBackground;
    target.mRenderOpacity = source.mRenderOpacity;
    target.mCreaseValue = source.mCreaseValue;
  }
  if (source.mHasLighting) {
    target.mHasLighting = true;
    target.mLighting = source.mLighting;
  }
  const bool has_matrix = !source.mMatrixSpecifier.empty();
  if (source.mHasProjection || has_matrix) {
    target.mHasProjection = target.mHasProjection || source.mHasProjection;
    target.mProjection = source.mProjection;
    target.mHasClipping = source.mHasClipping;
    target.mNear = source.mNear;
    target.mFar = source.mFar;
    target.mFieldOfView = source.mFieldOfView;
    target.mOrthoScale = source.mOrthoScale;
    target.mProjectionScale = source.mProjectionScale;
    target.mScaleMode = source.mScaleMode;
    target.mOtherScaleName = source.mOtherScaleName;
    if (has_matrix) {
      target.mMatrixSpecifier = source.mMatrixSpecifier;
      target.mU3DPath = source.mU3DPath;
      target.mC2W = source.mC2W;
    }
    if (source.mCenterOfOrbit >= 0) target.mCenterOfOrbit = source.mCenterOfOrbit;
  }
  if (source.mHasNodeParams) {
    target.mHasNodeParams = true;
    if (!same) target.mNodeParams = source.mNodeParams;
    target.mResetNodes = source.mResetNodes;
  }
  if (source.mHasStateInfo) {
    target.mHasStateInfo = true;
    if (!same) target.mStateInfo = source.mStateInfo;
  }
  if (!same) {
    target.mMeasurements.clear();
    if (source.mHasMeasurements) target.mMeasurements = source.mMeasurements;
  }
  target.mHasMeasurements = source.mHasMeasurements;
  if (!same) target.mExternalName = source.mExternalName;
}

void PD3DViewSetFromCamera(_t_PD3DView& view, const XyvoCameraInfo& camera, uint16_t rotation) {
  view.mMatrixSpecifier = "M";
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) {
      view.mC2W.m[static_cast<size_t>(row * 3 + column)] = camera.matrix[row][column];
    }
  }
  const bool orthographic = camera.projection > 0;
  view.mProjection = orthographic ? PD3DProjection::kOrthographic : PD3DProjection::kPerspective;
  view.mHasClipping = camera.clipping_given != 0;
  view.mNear = view.mHasClipping ? camera.near_distance : -1;
  view.mFar = view.mHasClipping ? camera.far_distance : -1;
  view.mFieldOfView = camera.field_of_view * 180 / std::numbers::pi;
  view.mOrthoScale = camera.ortho_scale;
  view.mCenterOfOrbit = camera.center_of_orbit;
  view.mProjectionScale = camera.projection_scale;
  view.mOtherScaleName.clear();
  switch (camera.scale_mode) {
    case 0:
      view.mScaleMode = PD3DScaleMode::kMin;
      break;
    case 1:
      view.mScaleMode = PD3DScaleMode::kMax;
      break;
    case 2:
      view.mScaleMode = Turned(rotation) ? PD3DScaleMode::kH : PD3DScaleMode::kW;
      break;
    case 3:
      view.mScaleMode = Turned(rotation) ? PD3DScaleMode::kW : PD3DScaleMode::kH;
      break;
    default:
      view.mScaleMode = orthographic ? PD3DScaleMode::kAbsolute : PD3DScaleMode::kNumber;
      break;
  }
}

void PD3DViewReadFromRuntime(_t_PD3DView& view, XyvoInstance* instance, uint16_t rotation,
                             bool alternative) {
  if (!instance) return;
  XyvoCameraInfo camera;
  instance->GetProperty(alternative ? kXyvoCameraAlternative : kXyvoCamera, &camera);
  PD3DViewSetFromCamera(view, camera, rotation);

  double background[3] = {};
  if (instance->GetProperty(kXyvoBackground, background) == 0) {
    view.mHasBackground = true;
    view.mBackgroundColor = RgbFromFractions(background);
  }

  view.mHasCrossSection = instance->GetProperty(kXyvoCrossSectionProp, &view.mCrossSection) == 0;

  XyvoRenderModeRecord render;
  render.mode = static_cast<int32_t>(PD3DRenderModeToRuntime(view.mRenderMode));
  PutFractions(view.mAuxColor, render.aux_color);
  PutFractions(view.mFaceColorIsBackground ? view.mBackgroundColor : view.mFaceColor,
               render.face_color);
  render.opacity = view.mRenderOpacity;
  render.crease = view.mCreaseValue;
  view.mHasRenderMode = instance->GetProperty(kXyvoRenderMode, &render) == 0;
  if (view.mHasRenderMode) {
    view.mRenderMode = render.mode;
    view.mAuxColor = RgbFromFractions(render.aux_color);
    view.mFaceColor = RgbFromFractions(render.face_color);
    view.mRenderOpacity = render.opacity;
    view.mCreaseValue = render.crease;
  }

  int32_t lighting = -2;
  if (instance->GetProperty(kXyvoLighting, &lighting) == 0) {
    view.mHasLighting = true;
    view.mLighting = PD3DLightingFromRuntime(lighting);
  }
}

XyvoInstance* PD3DViewPortGetInstance(const _t_PD3DViewPort& viewport) {
  return viewport.mSceneGraph ? viewport.mSceneGraph->mRuntimeInstance : nullptr;
}

void PD3DViewPortSetProperty3(_t_PD3DViewPort& viewport) {
  if (XyvoInstance* instance = PD3DViewPortGetInstance(viewport)) {
    const int32_t one = 1;
    instance->SetProperty(kXyvoViewApplied, &one);
  }
}

void PD3DViewPortOnRuntimeViewChange(_t_PD3DViewPort& viewport, bool read_now) {
  if (viewport.mDirtyLockCount > 0) return;
  if (!viewport.mSharesScene) {
    viewport.mViewDirty = true;
    return;
  }
  if (!read_now || !viewport.mCurrentView || !viewport.mViewReadable) return;
  if (XyvoInstance* instance = PD3DViewPortGetInstance(viewport)) {
    PD3DViewReadFromRuntime(*viewport.mCurrentView, instance, viewport.mRotation, false);
  }
}

void PD3DViewPortEndViewChange(_t_PD3DViewPort& viewport) {
  const bool changed = std::exchange(viewport.mViewChanged, false);
  if (changed && viewport.mMarkupMapBuilt) {
    const PD3DMarkupList* markups =
        PD3DViewPortFindMarkupsForView(viewport, viewport.mPendingView.get());
    if (markups) PD3DBroadcastChange(kChangeVisibleMarkups, const_cast<PD3DMarkupList*>(markups));
  }
  if (viewport.mCurrentView) viewport.mCurrentView->mHasNodeParams = false;
}

void PD3DViewPortDropCurrentView(_t_PD3DViewPort& viewport) {
  if (!viewport.mCurrentView) return;
  PD3DViewPortEndViewChange(viewport);
  viewport.mCurrentView.Reset();
}

}  // namespace zolf::threed

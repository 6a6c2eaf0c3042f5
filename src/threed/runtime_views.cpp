/*
 * Carries a view's settings between the stored record and a run-time instance.
 * PD3DViewReadFromRuntime fills a record from the instance, PD3DViewApplyToRuntime pushes one into
 * it, and PD3DViewMerge lays one record over another. On the way colours change between fixed
 * point and fractions, angles between degrees and radians, and the two fitted scale modes trade
 * places on a page turned by 90 or 270. An mHas flag beside a block tells whether it counts,
 * though the camera is also pushed on other signs, such as a matrix. The viewport functions decide
 * whether a camera change is read back at once or only marked.
 */
#include "threed/runtime_views.h"

#include <numbers>
#include <utility>

#include "runtime/error.h"
#include "threed/current_view.h"
#include "threed/globals.h"
#include "threed/markups.h"
#include "threed/render_modes.h"
#include "threed/runtime_nodes.h"
#include "threed/scene_instance.h"
#include "threed/view_references.h"
#include "values/encoding/code_pages.h"
#include "values/geometry/fixed.h"
#include "zolf/host_text.h"

namespace zolf::threed {
namespace {

// Only the exact values 90 and 270 count as a quarter turn; 180 leaves width and height where they
// are, and so does a value such as 450 that was not brought into range first.
bool Turned(uint16_t rotation) { return rotation == 90 || rotation == 270; }

PD3DColorValue RgbFromFractions(const double (&components)[3]) {
  PD3DColorValue color;
  color.space = kColorRgb;
  for (int i = 0; i < 3; ++i) color.value[i] = KSDoubleToFixed(components[i]);
  // Only three components come in, so the fourth slot gets a fixed value of its own.
  color.value[3] = 0;
  return color;
}

// Takes the first three components whatever the colour space, so the caller has to hold an RGB
// colour.
void PutFractions(const PD3DColorValue& color, double (&components)[3]) {
  for (int i = 0; i < 3; ++i) components[i] = KSFixedToDouble(color.value[i]);
}

}  // namespace

void PD3DViewMerge(_t_PD3DView& target, const _t_PD3DView& source) {
  // Target and source may be one view. The containers are then not copied, and the measurements
  // are not cleared, since that would empty the very list to be kept.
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
  // A matrix alone brings the whole projection block over, even when mHasProjection is unset. The
  // target's flag can only go from false to true here, while the values are overwritten either
  // way.
  const bool has_matrix = !source.mMatrixSpecifier.empty();
  if (source.mHasProjection || has_matrix) {
    target.mHasProjection = target.mHasProjection || source.mHasProjection;
    target.mProjection = source.mProjection;
    target.mOtherProjectionName = source.mOtherProjectionName;
    target.mHasClipping = source.mHasClipping;
    target.mNear = source.mNear;
    target.mFar = source.mFar;
    target.mFieldOfView = source.mFieldOfView;
    target.mOrthoScale = source.mOrthoScale;
    target.mProjectionScale = source.mProjectionScale;
    target.mScaleMode = source.mScaleMode;
    target.mOtherScaleName = source.mOtherScaleName;
    // The specifier decides whether the path or mC2W is used on applying, so the three move
    // together. A source with a projection but no matrix leaves the target's camera position as it
    // was.
    if (has_matrix) {
      target.mMatrixSpecifier = source.mMatrixSpecifier;
      target.mU3DPath = source.mU3DPath;
      target.mC2W = source.mC2W;
    }
    // A negative value means that no centre of orbit is given; 0 is a real distance and is taken.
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
  // Unlike the blocks above, a source without measurements still acts: the target's list is
  // emptied and its flag goes false.
  if (!same) {
    target.mMeasurements.clear();
    if (source.mHasMeasurements) target.mMeasurements = source.mMeasurements;
  }
  target.mHasMeasurements = source.mHasMeasurements;
  if (!same) target.mExternalName = source.mExternalName;
}

// Sets the camera fields but not mHasProjection; the "M" specifier is enough for PD3DViewMerge and
// PD3DViewApplyToRuntime to treat the camera as given.
void PD3DViewSetFromCamera(_t_PD3DView& view, const XyvoCameraInfo& camera, uint16_t rotation) {
  view.mMatrixSpecifier = "M";
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) {
      // The four rows of three are laid out one after another: row 3, column 1 goes to index 10.
      view.mC2W.m[static_cast<size_t>(row * 3 + column)] = camera.matrix[row][column];
    }
  }
  const bool orthographic = camera.projection > 0;
  view.mProjection = orthographic ? PD3DProjection::kOrthographic : PD3DProjection::kPerspective;
  view.mOtherProjectionName.clear();
  view.mHasClipping = camera.clipping_given != 0;
  // Without clipping both planes become -1, which is outside the ranges that
  // PD3DViewApplyToRuntime accepts for a plane.
  view.mNear = view.mHasClipping ? camera.near_distance : -1;
  view.mFar = view.mHasClipping ? camera.far_distance : -1;
  // The run time counts in radians and the view in degrees: pi/6 becomes 30.
  view.mFieldOfView = camera.field_of_view * 180 / std::numbers::pi;
  view.mOrthoScale = camera.ortho_scale;
  view.mCenterOfOrbit = camera.center_of_orbit;
  view.mProjectionScale = camera.projection_scale;
  view.mOtherScaleName.clear();
  // Modes 2 and 3 are relative to the unturned page. At rotation 90, mode 2 is kept as kH, and
  // PD3DViewApplyToRuntime turns kH at 90 back into 2, so both directions must swap alike.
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

  // A refusal clears this flag, whereas a background or lighting that is not answered keeps what
  // the view had before the call.
  view.mHasCrossSection = instance->GetProperty(kXyvoCrossSectionProp, &view.mCrossSection) == 0;

  XyvoRenderModeRecord render;
  // The record starts from the view's own values, so a field that the run time leaves alone comes
  // back unchanged. The background has been read by now, and a face colour that follows it is
  // therefore sent with the new value.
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

void PD3DViewPortSetProperty3(_t_PD3DViewPort& viewport) {
  if (XyvoInstance* instance = PD3DViewPortGetInstance(viewport)) {
    const int32_t one = 1;
    instance->SetProperty(kXyvoViewApplied, &one);
  }
}

void PD3DViewPortOnRuntimeViewChange(_t_PD3DViewPort& viewport, bool read_now) {
  if (viewport.mDirtyLockCount > 0) return;
  // A scene of one viewport is only marked and read later. A shared scene gets no mark, so a
  // change that fails one of the tests below leaves no trace.
  if (!viewport.mSharesScene) {
    viewport.mViewDirty = true;
    return;
  }
  // PD3DViewPortGetInstance holds mViewReadable false while it pushes the first view into a new
  // instance, so notices raised by that push do not overwrite the view.
  if (!read_now || !viewport.mCurrentView || !viewport.mViewReadable) return;
  if (XyvoInstance* instance = PD3DViewPortGetInstance(viewport)) {
    PD3DViewReadFromRuntime(*viewport.mCurrentView, instance, kFrameRotation, false);
  }
}

void PD3DViewPortEndViewChange(_t_PD3DViewPort& viewport) {
  // The flag is cleared before the broadcast, so a listener that ends the change again does not
  // set off a second one.
  const bool changed = std::exchange(viewport.mViewChanged, false);
  if (changed && viewport.mMarkupMapBuilt) {
    const PD3DMarkupList* markups =
        PD3DViewPortFindMarkupsForView(viewport, viewport.mPendingView.get());
    if (markups) PD3DBroadcastChange(kChangeVisibleMarkups, const_cast<PD3DMarkupList*>(markups));
  }
  // Only the flag goes; the overrides stay in mNodeParams, but merging and applying pass them
  // over.
  if (viewport.mCurrentView) viewport.mCurrentView->mHasNodeParams = false;
}

void PD3DViewPortDropCurrentView(_t_PD3DViewPort& viewport) {
  if (!viewport.mCurrentView) return;
  // The change is ended before the view is let go, so listeners still find the current view in
  // place.
  PD3DViewPortEndViewChange(viewport);
  viewport.mCurrentView.Reset();
}

}  // namespace zolf::threed

namespace zolf::threed {

// The view is not const because measurements added here are marked as registered in it. A result
// of 0 covers a missing instance, a camera that was not pushed or was refused, and a transition
// that was not wanted or was switched off below.
uint16_t PD3DViewApplyToRuntime(_t_PD3DView& view, XyvoInstance* instance, uint16_t rotation,
                                uint32_t width, uint32_t height, bool transition,
                                const PD3DNodeParamsMap* scene_nodes) {
  if (!instance) {
    KSAssertFailed(__FILE__, __LINE__, "runtimeInstance != NULL");
    return 0;
  }
  // One measurement that the run time has not been given yet switches the transition off for the
  // whole view, so camera.flags goes out as 0 and the result is 0 even when the camera is taken.
  if (view.mHasMeasurements) {
    for (const _t_PD3DMeasurement& measurement : view.mMeasurements) {
      if (!measurement.mRegistered) transition = false;
    }
  }
  if (view.mHasBackground) {
    if (view.mBackgroundColor.space != kColorRgb) {
      KSAssertFailed(__FILE__, __LINE__, "mBackgroundColor.space == PDDeviceRGB");
    }
    double background[3];
    for (int i = 0; i < 3; ++i) background[i] = KSFixedToFloat(view.mBackgroundColor.value[i]);
    instance->SetProperty(kXyvoBackground, background);
  }
  if (view.mHasCrossSection) {
    if (view.mCrossSection.filled) {
      instance->SetProperty(kXyvoCrossSectionProp, &view.mCrossSection);
    } else {
      // To switch the section off, the run time's own record is read and only `filled` is changed,
      // so its other settings survive for the next time it is switched on.
      XyvoCrossSection off;
      instance->GetProperty(kXyvoCrossSectionProp, &off);
      off.filled = 0;
      instance->SetProperty(kXyvoCrossSectionProp, &off);
    }
  }
  if (view.mHasRenderMode) {
    XyvoRenderModeRecord render;
    render.mode = static_cast<int32_t>(PD3DRenderModeToRuntime(view.mRenderMode));
    PutFractions(view.mAuxColor, render.aux_color);
    PutFractions(view.mFaceColorIsBackground ? view.mBackgroundColor : view.mFaceColor,
                 render.face_color);
    render.opacity = view.mRenderOpacity;
    render.one = 1.0;
    render.crease = view.mCreaseValue;
    instance->SetProperty(kXyvoRenderMode, &render);
  }
  if (view.mHasLighting) {
    const int32_t lighting = PD3DLightingToRuntime(view.mLighting);
    instance->SetProperty(kXyvoLighting, &lighting);
  }
  if (view.mHasNodeParams) {
    PD3DRuntimeApplyNodeParams(instance, view.mNodeParams,
                               view.mResetNodes ? scene_nodes : nullptr);
  }
  if (view.mHasStateInfo) view.mStateInfo.Apply(instance);
  bool camera_set = false;
  const bool has_matrix = !view.mMatrixSpecifier.empty();
  if (view.mHasProjection || has_matrix || view.mProjection != PD3DProjection::kNone ||
      view.mCenterOfOrbit >= 0) {
    XyvoCameraInfo camera;
    // The run time's present camera is the starting point, so what the view leaves open, such as
    // clipping planes that are not given, goes back as it came.
    instance->GetProperty(kXyvoCamera, &camera);
    if (view.mMatrixSpecifier == "U3D") {
      const String path = Utf16ToHost(PDGetHostEncoding(), view.mU3DPath);
      // When no node has that name, the matrix just read from the run time stays.
      if (void* node = instance->FindNodeByName(XyvoString(path.c_str()))) {
        instance->GetNodeAttribute(node, kXyvoNodeViewCamera, &camera);
        // Negating two of the three axis rows is a half turn about the remaining one and keeps the
        // handedness; negating a single row would mirror the scene.
        for (const int row : {0, 2}) {
          for (int column = 0; column < 3; ++column) camera.matrix[row][column] *= -1;
        }
      }
    } else {
      for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
          camera.matrix[row][column] = view.mC2W.m[row * 3 + column];
        }
      }
    }
    if (view.mProjection != PD3DProjection::kNone) {
      // Another kind leaves the run time's projection as it is.
      if (view.mProjection == PD3DProjection::kOrthographic) camera.projection = 1;
      if (view.mProjection == PD3DProjection::kPerspective) camera.projection = 0;
      camera.ortho_scale = view.mOrthoScale;
      camera.projection_scale = view.mProjectionScale;
      camera.field_of_view = view.mFieldOfView * std::numbers::pi / 180;
      switch (view.mScaleMode) {
        case PD3DScaleMode::kW:
          camera.scale_mode = Turned(rotation) ? 3 : 2;
          break;
        case PD3DScaleMode::kH:
          camera.scale_mode = Turned(rotation) ? 2 : 3;
          break;
        case PD3DScaleMode::kMax:
          camera.scale_mode = 1;
          break;
        case PD3DScaleMode::kMin:
          camera.scale_mode = 0;
          break;
        default:
          // kNumber, kAbsolute and the rest all go out as 4. Reading back tells the first two
          // apart by the projection: absolute for orthographic, number for perspective.
          camera.scale_mode = 4;
          break;
      }
      if (view.mHasClipping) {
        // A near plane at 0 counts, but a far plane must lie beyond 0; one that fails its test
        // leaves the run time's distance alone.
        if (view.mNear >= 0) camera.near_distance = view.mNear;
        if (view.mFar > 0) camera.far_distance = view.mFar;
      }
    }
    if (view.mCenterOfOrbit >= 0) camera.center_of_orbit = view.mCenterOfOrbit;
    // An area of 800 by 600 at rotation 90 is given as 600 by 800.
    camera.view_width = Turned(rotation) ? height : width;
    camera.view_height = Turned(rotation) ? width : height;
    camera.flags = transition ? 1 : 0;
    const _t_PD3DView copy(view);
    // camera.view points at this record, so it has to live until SetProperty has returned.
    XyvoViewRecord record;
    PD3DViewToRuntimeView(&record, &copy);
    camera.view = &record;
    camera_set = instance->SetProperty(kXyvoCamera, &camera) == 0;
  }
  // Done even for a view without measurements, so those of the view shown before do not linger.
  instance->SetProperty(kXyvoClearMeasurements, nullptr);
  if (view.mHasMeasurements) {
    for (_t_PD3DMeasurement& measurement : view.mMeasurements) {
      if (!measurement.mRegistered) {
        instance->AddMeasurement(measurement.mData);
        PD3DBroadcastChange(kChangeMeasurementAdded, &measurement);
        measurement.mRegistered = true;
      } else {
        // A measurement added earlier is named by its id alone, and the id travels in the pointer
        // argument itself, not behind an address as the lighting value does.
        instance->SetProperty(kXyvoMeasurementId, reinterpret_cast<const void*>(
                                                      static_cast<intptr_t>(measurement.mData.id)));
      }
    }
  }
  return camera_set && transition ? 1 : 0;
}

}  // namespace zolf::threed

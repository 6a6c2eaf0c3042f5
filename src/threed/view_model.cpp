/*
 * Compares and copies view records. Equality walks the fields group by group and stops at the
 * first difference, and several groups leave out values that a flag or mode switches off. A copy
 * takes over the field values but gets its own identity: no dictionary, no snapshot and a new
 * internal name. The copy constructor registers the view as a change listener under its own
 * address, and the destructor takes that registration back.
 */
#include <cstring>

#include "threed/change_listeners.h"
#include "threed/view.h"
#include "zolf/cos.h"

namespace zolf::threed {
namespace {

// Every value of the record but the capping, which the run time alone reads.
bool SameCrossSection(const XyvoCrossSection& a, const XyvoCrossSection& b) {
  // Compares as doubles, not as bytes, so 0.0 matches -0.0 and a NaN makes two sections differ.
  const auto same = [](const double* x, const double* y, int count) {
    return std::equal(x, x + count, y);
  };
  return same(a.plane_color, b.plane_color, 3) &&
         same(a.intersection_color, b.intersection_color, 3) && same(a.center, b.center, 3) &&
         same(a.reserved, b.reserved, 7) && same(a.orientation, b.orientation, 2) &&
         a.plane_opacity == b.plane_opacity && a.null_element == b.null_element &&
         a.filled == b.filled && a.flip == b.flip && a.plane_visible == b.plane_visible &&
         a.intersection_visible == b.intersection_visible &&
         a.show_transparent == b.show_transparent;
}

bool SameProjection(const PD3DViewFields& a, const PD3DViewFields& b) {
  if (a.mHasProjection != b.mHasProjection || a.mProjection != b.mProjection ||
      a.mOtherProjectionName != b.mOtherProjectionName) {
    return false;
  }
  // Values of the other projection do not count: two orthographic views of scale 2 match even if
  // one has a field of view of 30 and the other of 60.
  if (a.mProjection == PD3DProjection::kOrthographic) return a.mOrthoScale == b.mOrthoScale;
  if (a.mProjection == PD3DProjection::kPerspective) {
    return a.mFieldOfView == b.mFieldOfView && a.mScaleMode == b.mScaleMode &&
           (a.mScaleMode != PD3DScaleMode::kNumber || a.mProjectionScale == b.mProjectionScale);
  }
  // The remaining kinds have no numbers to compare; their names were compared above.
  return true;
}

bool SameRenderMode(const PD3DViewFields& a, const PD3DViewFields& b) {
  if (a.mHasRenderMode != b.mHasRenderMode) return false;
  // Two views without a render mode match whatever their stale colours and opacity say.
  if (!a.mHasRenderMode) return true;
  return a.mRenderMode == b.mRenderMode && a.mAuxColor == b.mAuxColor &&
         a.mFaceColorIsBackground == b.mFaceColorIsBackground &&
         (a.mFaceColorIsBackground || a.mFaceColor == b.mFaceColor) &&
         a.mRenderOpacity == b.mRenderOpacity && a.mCreaseValue == b.mCreaseValue;
}

}  // namespace

// The copied dictionary is let go at once, as two views on one dictionary would write over each
// other's entries. The new internal name keeps a lookup by name from confusing the copy with its
// source; since operator== compares that name, the copy equals its source only if the names match.
_t_PD3DView::_t_PD3DView(const _t_PD3DView& other) : KSAlloc(), PD3DViewFields(other) {
  mCosObj = CosValue();
  mSnapshot = CosValue();
  mInternalName = PD3DNewInternalName();
  PD3DListen(PD3DViewChangeProc, this);
}

// Without this the listener list would keep the address of a destroyed view, and a handle lookup
// that goes by that list would take it for a living one.
_t_PD3DView::~_t_PD3DView() { PD3DStopListening(PD3DViewChangeProc, this); }

bool _t_PD3DView::operator==(const _t_PD3DView& other) const {
  const PD3DViewFields& a = *this;
  const PD3DViewFields& b = other;
  if (a.mInternalName != b.mInternalName || a.mMatrixSpecifier != b.mMatrixSpecifier) return false;
  // The matrix counts for specifier M and the path for U3D; under another specifier, leftovers in
  // these fields do not make views differ.
  if (a.mMatrixSpecifier == "M" && !(a.mC2W == b.mC2W)) return false;
  if (a.mMatrixSpecifier == "U3D" && a.mU3DPath != b.mU3DPath) return false;
  if (!SameProjection(a, b)) return false;
  if (a.mHasClipping != b.mHasClipping || a.mFar != b.mFar || a.mNear != b.mNear) return false;
  if (a.mHasBackground != b.mHasBackground) return false;
  if (a.mHasBackground &&
      (!(a.mBackgroundColor == b.mBackgroundColor) || a.mBackgroundEntire != b.mBackgroundEntire)) {
    return false;
  }
  if (a.mCenterOfOrbit != b.mCenterOfOrbit || !CosObjEqual(a.mOverlay, b.mOverlay)) return false;
  // Unlike the background, the section's values count even when both views are flagged as having
  // none.
  if (a.mHasCrossSection != b.mHasCrossSection ||
      !SameCrossSection(a.mCrossSection, b.mCrossSection)) {
    return false;
  }
  if (!SameRenderMode(a, b)) return false;
  if (a.mHasLighting != b.mHasLighting || a.mLighting != b.mLighting) return false;
  if (a.mHasNodeParams != b.mHasNodeParams) return false;
  if (a.mHasNodeParams && (a.mResetNodes != b.mResetNodes || a.mNodeParams != b.mNodeParams)) {
    return false;
  }
  return a.mHasStateInfo == b.mHasStateInfo && !a.mStateInfo.NotEquals(b.mStateInfo);
}

}  // namespace zolf::threed

// The view-parameter record through which hosts make, read and change views, and the operations
// of the "PD3D" table that take a view handle.
#pragma once

#include <cstdint>

#include "threed/dict_helpers.h"
#include "threed/view.h"
#include "zolf/text.h"

namespace zolf::threed {

// Atoms are -1 where the view has no name for the field.
struct PD3DViewParams {
  uint32_t mReserved;  // neither read nor written
  int32_t mMatrixSpecifier;
  double mMatrix[12];
  int32_t mProjection;
  uint16_t mHasProjection;
  uint16_t mHasClipping;
  double mFar;
  double mNear;
  double mFieldOfView;
  double mScale;  // the orthographic scale for projection O, the projection scale otherwise
  int32_t mScaleMode;
  uint16_t mHasBackground;
  PD3DColorValue mBackgroundColor;
  uint16_t mBackgroundEntire;
  double mCenterOfOrbit;
  int32_t mRenderMode;
  int32_t mLighting;
};

// A new view from the record, the matrix whatever the specifier; null after a report when the
// record is null.
_t_PD3DView* PD3DViewCreate(const PD3DViewParams* params);
// A handle the thread did not hand out, or a null one, changes nothing.
void PD3DViewGetParams(_t_PD3DView* handle, PD3DViewParams* params);
void PD3DViewSetParams(_t_PD3DView* handle, const PD3DViewParams* params);
void PD3DViewGetXN(_t_PD3DView* handle, KSText text);
// Changes the name and the XN of the view's own dictionary; nobody hears of it.
void PD3DViewSetXN(_t_PD3DView* handle, KSText text);
void PD3DViewCopyU3DPath(_t_PD3DView* handle, KSText text);
// The U3D path as a text that the view owns; null for a handle the thread did not hand out.
KSText PD3DViewGetU3DPath(_t_PD3DView* handle);

}  // namespace zolf::threed

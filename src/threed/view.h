// One 3D view as read from or written to a 3D view dictionary (ISO 32000-1 13.6.4): so far its
// names, its projection group and its cross section.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "threed/node_params.h"
#include "threed/runtime_interface.h"

namespace zolf::threed {

// The Subtype of a view's P dictionary.
enum class PD3DProjection : int8_t { kNone = -1, kOrthographic, kPerspective };
// OB of an orthographic or PS of a perspective projection, when a name; kNumber for a number.
enum class PD3DScaleMode : int8_t { kNumber = -1, kW, kH, kMin, kMax, kAbsolute, kOther };

struct _t_PD3DView : KSAlloc {
  virtual ~_t_PD3DView() = default;

  CosValue mCosObj;
  U16String mExternalName;  // XN
  U16String mInternalName;  // IN
  PD3DMatrixRec mC2W;
  double mCenterOfOrbit = -1;
  bool mHasProjection = false;
  PD3DProjection mProjection = PD3DProjection::kNone;
  bool mHasClipping = false;
  double mFar = -1;
  double mNear = -1;
  double mFieldOfView = -1;  // degrees
  double mOrthoScale = -1;
  double mProjectionScale = 1.0;  // PS as a number
  PD3DScaleMode mScaleMode = PD3DScaleMode::kW;
  bool mHasCrossSection = false;   // SA given
  XyvoCrossSection mCrossSection;  // its filled byte is whether the section is on
  bool mCrossSectionRead = false;
};

// The factor by which a view's projection scales an overlay drawn in a box of that width and
// height: half the chosen side of a perspective view, an orthographic view's scale; never 0 or
// less, which gives 1.
double PD3DViewGetProjectionScale(const _t_PD3DView& view, double width, double height);

// SA (ISO 32000-1 13.6.4.7): only the last cross section is read; an empty array is a section
// switched off. A number key of another type raises kErrExpectedNumber.
void PD3DViewReadCrossSections(_t_PD3DView& view, CosValue sa);
// Null without SA; else a new indirect array of at most one cross section, in single precision
// (kErrNumberOutOfRange beyond it).
CosArray PD3DViewCrossSectionsToCosObj(const _t_PD3DView& view, CosDoc doc);

}  // namespace zolf::threed

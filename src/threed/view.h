// One 3D view as read from or written to a 3D view dictionary (ISO 32000-1 13.6.4): its names,
// camera, projection, background, render mode, lighting, cross section, node overrides,
// measurements, snapshot and run-time state.
#pragma once

#include <cstdint>
#include <memory>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "threed/dict_helpers.h"
#include "threed/measurement.h"
#include "threed/node_params.h"
#include "threed/runtime_interface.h"
#include "threed/runtime_stream.h"
#include "zolf/text.h"

namespace zolf::threed {

// The Subtype of a view's P dictionary; kOther keeps a name other than O and P in
// mOtherProjectionName.
enum class PD3DProjection : int8_t { kNone = -1, kOrthographic, kPerspective, kOther };
// OB of an orthographic or PS of a perspective projection, when a name; kNumber for a number.
// kNone before a projection gives one; kOther keeps its name in mOtherScaleName.
enum class PD3DScaleMode : int8_t {
  kNone = -2,
  kNumber = -1,
  kW,
  kH,
  kMin,
  kMax,
  kAbsolute,
  kOther
};

inline constexpr int32_t kLightingHeadlamp = 11;

// The fields of a view, which copy member by member.
struct PD3DViewFields {
  CosValue mCosObj;
  CosValue mOverlay;        // O, kept as it stands
  U16String mExternalName;  // XN
  U16String mInternalName;  // IN
  String mMatrixSpecifier;  // MS: M, U3D or another name; empty for none
  U16String mU3DPath;
  PD3DMatrixRec mC2W;
  double mCenterOfOrbit = -1;
  bool mHasProjection = false;
  PD3DProjection mProjection = PD3DProjection::kNone;
  String mOtherProjectionName;
  bool mHasClipping = false;
  double mFar = -1;
  double mNear = -1;
  double mFieldOfView = -1;  // degrees
  double mOrthoScale = -1;
  double mProjectionScale = 1.0;  // PS as a number
  PD3DScaleMode mScaleMode = PD3DScaleMode::kW;
  String mOtherScaleName;
  bool mHasBackground = false;
  PD3DColorValue mBackgroundColor = {kColorRgb, {65536, 65536, 65536, 0}};
  bool mBackgroundEntire = false;  // EA
  bool mHasRenderMode = false;
  int32_t mRenderMode = 8;   // Solid
  PD3DColorValue mAuxColor;  // AC
  PD3DColorValue mFaceColor = {kColorRgb, {65536, 65536, 65536, 0}};
  bool mFaceColorIsBackground = true;
  double mRenderOpacity = 0.5;
  double mCreaseValue = 45;  // degrees
  bool mHasLighting = false;
  int32_t mLighting = kLightingHeadlamp;
  bool mHasNodeParams = false;
  bool mResetNodes = false;
  PD3DNodeParamsMap mNodeParams;
  bool mHasStateInfo = false;
  PD3DStateInfo mStateInfo;
  bool mHasMeasurements = false;
  Vector<_t_PD3DMeasurement> mMeasurements;
  CosValue mSnapshot;
  bool mHasCrossSection = false;   // SA given
  XyvoCrossSection mCrossSection;  // its filled byte is whether the section is on
  bool mCrossSectionRead = false;
};

struct _t_PD3DView : KSAlloc, PD3DViewFields {
  // A new view's internal name is a fresh UUID; empty when none can be made.
  _t_PD3DView();
  // A copy is another view: it has no dictionary or snapshot of its own, and a fresh internal
  // name.
  _t_PD3DView(const _t_PD3DView& other);
  _t_PD3DView& operator=(const _t_PD3DView&) = delete;
  // Listens to the thread's 3D changes while it lives.
  virtual ~_t_PD3DView();

  // Equal internal names and equal settings; the dictionary, the snapshot, the measurements and
  // a cross section's capping do not count.
  bool operator==(const _t_PD3DView& other) const;

  // The U3D path as a text that the view owns, made when first asked for.
  struct TextDeleter {
    void operator()(KSText text) const { KSTextDestroy(text); }
  };
  std::unique_ptr<_t_KSTextRec, TextDeleter> mU3DPathText;
};

// The factor by which a view's projection scales an overlay drawn in a box of that width and
// height: half the chosen side of a perspective view, an orthographic view's scale; never 0 or
// less, which gives 1.
double PD3DViewGetProjectionScale(const _t_PD3DView& view, double width, double height);

// The pixels of the view's snapshot, or of `source` when that is not null: Width x Height x 4
// bytes of its decoded stream into a new buffer that the caller frees (KSfree), zeros past a
// short stream. Width and height are set to 0 first and take the source's integers; a buffer
// that cannot be had, or whose size is negative or past its limit, leaves `*pixels` null. A
// source that is no stream is reported and reads nothing.
void PD3DViewGetSnapshotPixels(const _t_PD3DView& view, uint8_t** pixels, int32_t* width,
                               int32_t* height, CosValue source = {});

// A fresh UUID in its text form; empty when the system has no entropy.
U16String PD3DNewInternalName();

// The lighting schemes of LS (ISO 32000-1 13.6.4.9), codes 0 Artwork to 11 Headlamp.
std::optional<std::string_view> PD3DLightingSchemeName(int32_t code);
// An unknown name is Artwork after a report.
int32_t PD3DLightingSchemeFromName(std::string_view name);

// Fills a view from a 3D view dictionary (keeping the dictionary when `keep` is set). A number
// key of another type raises kErrExpectedNumber and abandons the view.
void PD3DViewReadFromCosObj(_t_PD3DView& view, CosDict dict, bool keep);
// Writes the view into its own dictionary when that belongs to `doc`, emptied first, or into a
// new indirect one, which becomes its own. `extended` adds Snapshot (with `include_snapshot`)
// and Params. Reals are single precision (kErrNumberOutOfRange beyond it) except C2W.
CosDict PD3DViewToCosObj(_t_PD3DView& view, CosDoc doc, bool extended, bool include_snapshot);

// SA (ISO 32000-1 13.6.4.7): only the last cross section is read; an empty array is a section
// switched off. A number key of another type raises kErrExpectedNumber.
void PD3DViewReadCrossSections(_t_PD3DView& view, CosValue sa);
// Null without SA; else a new indirect array of at most one cross section, in single precision
// (kErrNumberOutOfRange beyond it).
CosArray PD3DViewCrossSectionsToCosObj(const _t_PD3DView& view, CosDoc doc);

}  // namespace zolf::threed

/*
 * Carries views between the flat record that hosts see and the view objects, and serves the host
 * calls that take a view handle. A handle is looked up in the thread's own tables before the view
 * behind it is touched; null arguments are reported through KSAssertFailed, while an unknown
 * handle is passed over silently. Names cross the border as atoms, with -1 standing for an empty
 * name. The parameter calls accept handles still in the reference table, the name and path calls
 * also views that merely still listen.
 */
#include "threed/view_params.h"

#include <algorithm>
#include <cstddef>

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "threed/change_listeners.h"
#include "threed/globals.h"
#include "threed/view_list.h"
#include "zolf/threed.h"

namespace zolf::threed {
namespace {

// Hosts see the record as the public header lays it out.
static_assert(sizeof(PD3DViewParams) == sizeof(PD3DViewParamsRec));
static_assert(sizeof(PD3DColorValue) == sizeof(PD3DColorValueRec));
// Equal sizes would not reveal fields that had moved within the record, so offsets are checked at
// several places along it as well.
static_assert(offsetof(PD3DViewParams, mScaleMode) == offsetof(PD3DViewParamsRec, mScaleMode));
static_assert(offsetof(PD3DViewParams, mBackgroundColor) ==
              offsetof(PD3DViewParamsRec, mBackgroundColor));
static_assert(offsetof(PD3DViewParams, mLighting) == offsetof(PD3DViewParamsRec, mLighting));

constexpr KSAtom kNoAtom = -1;

// An empty name becomes -1 without being interned, which NameOf turns back into an empty name; the
// two must stay inverse for a record to survive a get and a set.
KSAtom AtomOr(std::string_view name) { return name.empty() ? kNoAtom : Intern(name); }

std::string_view NameOf(KSAtom atom) {
  return atom == kNoAtom ? std::string_view() : AtomName(atom);
}

KSAtom ProjectionAtom(const _t_PD3DView& view) {
  switch (view.mProjection) {
    case PD3DProjection::kOrthographic:
      return Intern("O");
    case PD3DProjection::kPerspective:
      return Intern("P");
    case PD3DProjection::kOther:
      return AtomOr(view.mOtherProjectionName);
    case PD3DProjection::kNone:
      break;
  }
  return kNoAtom;
}

// O and P are matched by their text, an empty name means no projection, and another name is kept
// as it is so that ProjectionAtom can hand it back. For the first three the stored name is
// emptied, so none is left over from an earlier projection.
void SetProjection(_t_PD3DView& view, KSAtom atom) {
  const std::string_view name = NameOf(atom);
  view.mProjection = name == "O"    ? PD3DProjection::kOrthographic
                     : name == "P"  ? PD3DProjection::kPerspective
                     : name.empty() ? PD3DProjection::kNone
                                    : PD3DProjection::kOther;
  view.mOtherProjectionName.assign(view.mProjection == PD3DProjection::kOther ? name : "");
}

// The position of a name must equal the numeric value of its PD3DScaleMode, because the functions
// below cast between the two. "Min" stands at 2, so it is read as mode 2 and mode 2 is written as
// "Min".
constexpr std::string_view kScaleNames[] = {"W", "H", "Min", "Max", "Absolute"};

KSAtom ScaleModeAtom(const _t_PD3DView& view) {
  if (view.mScaleMode == PD3DScaleMode::kOther) return AtomOr(view.mOtherScaleName);
  const auto index = static_cast<int>(view.mScaleMode);
  // A mode outside 0 to 4 has no name here and gives -1; the range test also guards the array
  // access.
  return index >= 0 && index < 5 ? Intern(kScaleNames[index]) : kNoAtom;
}

// The free name is cleared first and filled again just for a name outside the table. An empty name
// chooses kNumber, the mode in which the plain scale number counts.
void SetScaleMode(_t_PD3DView& view, KSAtom atom) {
  const std::string_view name = NameOf(atom);
  view.mOtherScaleName.clear();
  if (name.empty()) {
    view.mScaleMode = PD3DScaleMode::kNumber;
    return;
  }
  const auto* found = std::find(std::begin(kScaleNames), std::end(kScaleNames), name);
  if (found != std::end(kScaleNames)) {
    view.mScaleMode = static_cast<PD3DScaleMode>(found - std::begin(kScaleNames));
  } else {
    view.mScaleMode = PD3DScaleMode::kOther;
    view.mOtherScaleName = String(name);
  }
}

// Copies the record into the view. With any_matrix the twelve matrix values are taken under
// whatever specifier; otherwise just under M, so that the other specifiers keep the matrix the
// view already has.
void Fill(_t_PD3DView& view, const PD3DViewParams& params, bool any_matrix) {
  view.mMatrixSpecifier = String(NameOf(params.mMatrixSpecifier));
  if (any_matrix || view.mMatrixSpecifier == "M")
    std::copy_n(params.mMatrix, 12, view.mC2W.m.begin());
  // Must come before the scale is stored, since the new projection picks its field: a scale of 2
  // goes to mOrthoScale under O and to mProjectionScale otherwise, and the field not picked keeps
  // its value.
  SetProjection(view, params.mProjection);
  view.mHasProjection = params.mHasProjection != 0;
  view.mHasClipping = params.mHasClipping != 0;
  view.mFar = params.mFar;
  view.mNear = params.mNear;
  view.mFieldOfView = params.mFieldOfView;
  (view.mProjection == PD3DProjection::kOrthographic ? view.mOrthoScale : view.mProjectionScale) =
      params.mScale;
  SetScaleMode(view, params.mScaleMode);
  view.mHasBackground = params.mHasBackground != 0;
  view.mBackgroundColor = params.mBackgroundColor;
  view.mBackgroundEntire = params.mBackgroundEntire != 0;
  view.mCenterOfOrbit = params.mCenterOfOrbit;
  view.mRenderMode = params.mRenderMode;
  view.mLighting = params.mLighting;
}

// The view of a handle that the thread handed out; null for any other.
_t_PD3DView* Live(_t_PD3DView* handle) {
  PD3DLazyGlobals* globals = FindThreadSlot<PD3DLazyGlobals>();
  if (!globals || !handle) return nullptr;
  // The smart pointer ends with this statement, so the raw pointer is good only as long as
  // something else, such as the table, holds the view.
  return PD3DViewFromHandle(globals->mViewRefs, handle).get();
}

// As Live, and also a view whose uses were all given back while its scene or viewport still
// holds it: every living view of the thread listens for changes under its own address.
_t_PD3DView* LiveOrHeld(_t_PD3DView* handle) {
  if (_t_PD3DView* view = Live(handle)) return view;
  const PD3DLazyGlobals* globals = FindThreadSlot<PD3DLazyGlobals>();
  if (!globals || !handle) return nullptr;
  const auto& listeners = globals->mChangeCallbacks;
  // The handle is compared as an address and not read, so a stale one can be asked about. The
  // view's destructor removes its pair, which is what makes a match mean a living view.
  const PD3DChangeCallbackPair own{PD3DViewChangeProc, handle};
  return std::find(listeners.begin(), listeners.end(), own) != listeners.end() ? handle : nullptr;
}

// The length is passed in bytes, not in UTF-16 units: a name of 3 units gives 6.
void SetText(KSText text, const U16String& value) {
  KSTextSetSizedUnicode(text, value.data(), kKSUTF16HostEndian,
                        static_cast<int32_t>(value.size() * sizeof(char16_t)));
}

}  // namespace

_t_PD3DView* PD3DViewCreate(const PD3DViewParams* params) {
  if (!params) {
    KSAssertFailed(__FILE__, __LINE__, "viewParams != NULL");
    return nullptr;
  }
  PD3DLazyGlobals* globals = PD3DGetGlobals(true);
  if (!globals) return nullptr;
  // The smart pointer owns the view until the table has taken it, so it is not lost if the
  // function is left before that.
  SmartPointer<_t_PD3DView> view(new _t_PD3DView);
  Fill(*view, *params, true);
  return globals->mViewRefs.Add(view);
}

void PD3DViewGetParams(_t_PD3DView* handle, PD3DViewParams* params) {
  if (!handle || !params) {
    KSAssertFailed(__FILE__, __LINE__, "(view != NULL) && (viewParams != NULL)");
    return;
  }
  const _t_PD3DView* view = Live(handle);
  if (!view) return;
  params->mMatrixSpecifier = AtomOr(view->mMatrixSpecifier);
  // Without M the caller's matrix is left as it was. PD3DViewSetParams ignores the matrix in the
  // same case, so a get followed by a set does not put stray numbers into the view.
  if (view->mMatrixSpecifier == "M") std::copy_n(view->mC2W.m.begin(), 12, params->mMatrix);
  params->mProjection = ProjectionAtom(*view);
  params->mHasProjection = view->mHasProjection;
  params->mHasClipping = view->mHasClipping;
  params->mFar = view->mFar;
  params->mNear = view->mNear;
  params->mFieldOfView = view->mFieldOfView;
  // Picks the field by the same test as Fill, so the scale goes back to where it came from.
  params->mScale = view->mProjection == PD3DProjection::kOrthographic ? view->mOrthoScale
                                                                      : view->mProjectionScale;
  params->mScaleMode = ScaleModeAtom(*view);
  params->mHasBackground = view->mHasBackground;
  params->mBackgroundColor = view->mBackgroundColor;
  params->mBackgroundEntire = view->mBackgroundEntire;
  params->mCenterOfOrbit = view->mCenterOfOrbit;
  params->mRenderMode = view->mRenderMode;
  params->mLighting = view->mLighting;
}

void PD3DViewSetParams(_t_PD3DView* handle, const PD3DViewParams* params) {
  if (!handle || !params) {
    KSAssertFailed(__FILE__, __LINE__, "(view != NULL) && (viewParams != NULL)");
    return;
  }
  if (_t_PD3DView* view = Live(handle)) Fill(*view, *params, false);
}

void PD3DViewGetXN(_t_PD3DView* handle, KSText text) {
  if (!handle || !text) {
    KSAssertFailed(__FILE__, __LINE__, "(view != NULL) && (text != NULL)");
    return;
  }
  if (const _t_PD3DView* view = LiveOrHeld(handle)) SetText(text, view->mExternalName);
}

void PD3DViewSetXN(_t_PD3DView* handle, KSText text) {
  if (!handle) {
    KSAssertFailed(__FILE__, __LINE__, "view != NULL");
    return;
  }
  _t_PD3DView* view = LiveOrHeld(handle);
  if (!view) return;
  // A null text, or one without Unicode, sets an empty name. The name is read up to its first zero
  // unit.
  const char16_t* name = text ? KSTextGetUnicode(text) : nullptr;
  PD3DViewSetExternalName(*view, name ? std::u16string_view(name) : std::u16string_view(), nullptr);
}

void PD3DViewCopyU3DPath(_t_PD3DView* handle, KSText text) {
  if (!handle || !text) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  if (const _t_PD3DView* view = LiveOrHeld(handle)) SetText(text, view->mU3DPath);
}

KSText PD3DViewGetU3DPath(_t_PD3DView* handle) {
  if (!handle) {
    KSAssertFailed(__FILE__, __LINE__, "view != NULL");
    return nullptr;
  }
  _t_PD3DView* view = LiveOrHeld(handle);
  if (!view) return nullptr;
  // The text is made at the first call and refilled at later ones. A pointer from an earlier call
  // therefore shows the newer path, and it must not be freed by the caller.
  if (!view->mU3DPathText) view->mU3DPathText.reset(KSTextNew());
  SetText(view->mU3DPathText.get(), view->mU3DPath);
  return view->mU3DPathText.get();
}

}  // namespace zolf::threed

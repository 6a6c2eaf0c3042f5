/*
 * Turns a 3D view dictionary into a view in memory and back. Reading fills the view key by key and
 * hands the nested blocks (render mode, lighting, projection, background, parameters) to readers
 * that set a flag in the view when they accept one. Writing runs the other way: a block writer
 * returns a null object when its flag is clear or its value has no written form, and the key is
 * then left out. The two directions share name tables and default values, so a change to one side
 * needs the same change in the other. Within a read the order matters: MS decides which camera key
 * is looked at, and IN must be known before the measurements are read.
 */
#include <array>

#include "cos/objects/object_services.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "threed/change_listeners.h"
#include "threed/render_modes.h"
#include "threed/view.h"
#include "values/encoding/pdf_text.h"
#include "values/geometry/fixed.h"
#include "values/numbers/checked.h"
#include "zolf/cos_file.h"
#include "zolf/uuid.h"

namespace zolf::threed {
namespace {

// The position in this table is the code held in mLighting, so kLightingNames[11] has to stay
// Headlamp to match kLightingHeadlamp. Moving an entry would change the meaning of codes already
// set.
constexpr std::array<std::string_view, 12> kLightingNames = {
    "Artwork", "None", "White", "Day",  "Hard", "Primary",
    "Night",   "Blue", "Red",   "Cube", "CAD",  "Headlamp"};
// Stands in for an empty XN, and for IN when no UUID can be made.
constexpr char16_t kUnnamed[] = u"Unnamed";

// One row serves both directions: SetScaleFromName looks up the name and ScaleModeName the mode.
// kNone, kNumber and kOther have no row because they stand for no fixed name.
struct ScaleName {
  std::string_view name;
  PD3DScaleMode mode;
};
constexpr ScaleName kScaleNames[] = {{"W", PD3DScaleMode::kW},
                                     {"H", PD3DScaleMode::kH},
                                     {"Min", PD3DScaleMode::kMin},
                                     {"Max", PD3DScaleMode::kMax},
                                     {"Absolute", PD3DScaleMode::kAbsolute}};

// A value that is no name gives an empty text, so a missing key and one of the wrong type look the
// same here. Callers that must tell them apart test IsNull or IsName first.
std::string_view NameText(CosValue value) {
  const std::optional<CosName> name = value.AsCosName();
  return name ? name->Text() : std::string_view();
}

// Absent, or the name `type`.
bool TypeIsAbsentOr(CosDict dict, std::string_view type) {
  // A Type that is present but is no name fails the test; only a missing one is forgiven.
  const CosValue value = dict.Get(atoms::Type);
  return value.IsNull() || (value.IsName() && NameText(value) == type);
}

double NumberOrRaise(CosValue value) {
  const std::optional<double> number = value.AsNumber();
  Require(number.has_value(), kErrExpectedNumber);
  return *number;
}

// Separates a missing key from a wrong one: nothing for a missing key, so that the caller picks
// the default, and an error for a string or a name in its place.
std::optional<double> OptionalNumber(CosDict dict, CosKey key) {
  const CosValue value = dict.Get(key);
  if (value.IsNull()) return std::nullopt;
  return NumberOrRaise(value);
}

CosValue SingleReal(double value) { return CosValue::Real(KSDoubleToFloatChecked(value)); }
CosValue Name(CosDoc doc, std::string_view text) {
  return CosValue::Name(CosName::FromText(doc, text));
}

// A name outside the table is no error. It is kept as kOther with its text, so that ScaleModeName
// can write the same name back.
void SetScaleFromName(_t_PD3DView& view, std::string_view name) {
  for (const auto& [text, mode] : kScaleNames) {
    if (text == name) {
      view.mScaleMode = mode;
      return;
    }
  }
  view.mScaleMode = PD3DScaleMode::kOther;
  view.mOtherScaleName.assign(name);
}

// The table is searched first, so a text left in mOtherScaleName by an earlier read does no harm
// once the mode is one of the table's.
std::string_view ScaleModeName(const _t_PD3DView& view) {
  for (const auto& [text, mode] : kScaleNames) {
    if (mode == view.mScaleMode) return text;
  }
  return view.mOtherScaleName;
}

// ---- Block readers

void ReadRenderMode(_t_PD3DView& view, CosValue value) {
  // Cleared before any test, so that a missing or rejected block leaves the view without a render
  // mode even if it had one before.
  view.mHasRenderMode = false;
  const CosDict mode = value.AsDict();
  if (!mode) return;
  if (!TypeIsAbsentOr(mode, "3DRenderMode") || !mode.Get(atoms::Subtype).IsName()) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  view.mRenderMode = PD3DRenderModeFromName(NameText(mode.Get(atoms::Subtype)));
  view.mHasRenderMode = true;
  if (!PD3DColorValueFromCosObj(view.mAuxColor, mode.Get("AC"))) view.mAuxColor = {};
  // The flag is the inverse of the result: the face colour follows the background unless FC yields
  // a colour. RenderModeToCosObj writes FC only when the flag is false, so a missing FC stays
  // missing.
  view.mFaceColorIsBackground = !PD3DColorValueFromCosObj(view.mFaceColor, mode.Get("FC"));
  // The defaults 0.5 and 45 are also the values at which RenderModeToCosObj leaves O and CV out.
  // If they differed, a view would change by being written and read again.
  view.mRenderOpacity = OptionalNumber(mode, "O").value_or(0.5);
  view.mCreaseValue = OptionalNumber(mode, "CV").value_or(45);
}

void ReadLighting(_t_PD3DView& view, CosValue value) {
  view.mHasLighting = false;
  const CosDict scheme = value.AsDict();
  if (!scheme) return;
  if (!TypeIsAbsentOr(scheme, "3DLightingScheme") || !scheme.Get(atoms::Subtype).IsName()) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  view.mLighting = PD3DLightingSchemeFromName(NameText(scheme.Get(atoms::Subtype)));
  view.mHasLighting = true;
}

void ReadBackground(_t_PD3DView& view, CosValue value) {
  const CosDict background = value.AsDict();
  if (!background) return;
  // A missing Subtype counts as SC. A background of another type or subtype is passed over without
  // the report that a bad render mode or lighting scheme gets.
  const CosValue subtype = background.Get(atoms::Subtype);
  if (!TypeIsAbsentOr(background, "3DBG") ||
      !(subtype.IsNull() || (subtype.IsName() && NameText(subtype) == "SC"))) {
    return;
  }
  const CosValue space = background.Get("CS");
  // A missing CS counts as DeviceRGB. With another colour space the colour is not taken, but EA
  // below is still read.
  if (space.IsNull() || (space.IsName() && NameText(space) == "DeviceRGB")) {
    view.mBackgroundColor.space = kColorRgb;
    if (const CosArray color = background.FindArray("C"); color.size() == 3) {
      for (int index = 0; index < 3; ++index) {
        // Components are kept as fixed point numbers in which 65536 is 1, so 0.5 becomes 32768. A
        // component that is no number raises.
        view.mBackgroundColor.value[index] = KSDoubleToFixed(NumberOrRaise(color[index]));
      }
      view.mBackgroundColor.value[3] = 0;
      view.mHasBackground = true;
    }
  }
  view.mBackgroundEntire = background.FindBool("EA").value_or(false);
}

void ReadProjection(_t_PD3DView& view, CosValue value) {
  view.mHasProjection = false;
  const CosDict projection = value.AsDict();
  if (!projection) return;
  const std::string_view kind = NameText(projection.Get(atoms::Subtype));
  // A missing Subtype gives an empty kind and so kNone, while a name such as X gives kOther and is
  // kept in mOtherProjectionName. Both are reported further down, and ProjectionToCosObj writes
  // neither.
  view.mProjection = kind == "O"    ? PD3DProjection::kOrthographic
                     : kind == "P"  ? PD3DProjection::kPerspective
                     : kind.empty() ? PD3DProjection::kNone
                                    : PD3DProjection::kOther;
  view.mOtherProjectionName.assign(view.mProjection == PD3DProjection::kOther ? kind : "");
  view.mHasProjection = true;
  const bool orthographic = view.mProjection == PD3DProjection::kOrthographic;
  // The planes F and N count only under XNF; otherwise both are set to -1, the value for none.
  // Under XNF a missing N is 0 for an orthographic view and 1 for a perspective one.
  if (NameText(projection.Get("CS")) == "XNF") {
    view.mHasClipping = true;
    view.mFar = OptionalNumber(projection, "F").value_or(-1);
    view.mNear = OptionalNumber(projection, "N").value_or(orthographic ? 0 : 1);
  } else {
    view.mHasClipping = false;
    view.mFar = -1;
    view.mNear = -1;
  }
  if (const auto fov = OptionalNumber(projection, "FOV")) view.mFieldOfView = *fov;
  // Reset first, so that a mode from an earlier projection does not survive in a view whose new
  // projection is of neither known kind.
  view.mScaleMode = PD3DScaleMode::kNone;
  if (orthographic) {
    view.mOrthoScale = OptionalNumber(projection, "OS").value_or(1);
    const CosValue scale = projection.Get("OB");
    if (scale.IsName()) {
      SetScaleFromName(view, NameText(scale));
    } else {
      // A missing OB means Absolute, and the writer leaves OB out for Absolute, so the two agree.
      view.mScaleMode = PD3DScaleMode::kAbsolute;
    }
  } else if (view.mProjection == PD3DProjection::kPerspective) {
    // -1 says that PS is not a number, which ProjectionToCosObj tests with its comparison to 0. PS
    // /Min leaves -1 with kMin and is written as a name again; PS 2.5 gives 2.5 with kNumber and
    // is written as a number.
    view.mProjectionScale = -1;
    const CosValue scale = projection.Get("PS");
    if (scale.IsName()) {
      SetScaleFromName(view, NameText(scale));
    } else if (scale.IsNull()) {
      view.mScaleMode = PD3DScaleMode::kW;
    } else {
      // What is neither a name nor missing has to be a number, or the read ends with an error.
      view.mProjectionScale = NumberOrRaise(scale);
      view.mScaleMode = PD3DScaleMode::kNumber;
    }
  } else {
    KSAssertFailed(__FILE__, __LINE__, "false");
    view.mProjectionScale = 1;
  }
}

void ReadParams(_t_PD3DView& view, CosValue value) {
  for (const CosValue element : value.AsArray()) {
    const CosDict entry = element.AsDict();
    const std::optional<std::string_view> data = entry.FindString("Data");
    const CosValue uid = entry.Get("UID");
    // An entry without a Data string or with an unusable UID is skipped and the others are still
    // read. The test of AsInt also covers the dereference below.
    if (!data || !uid.IsInteger() || !uid.AsInt()) continue;
    // The text ends at the first zero byte, so the bytes A, 0, B give A. Without a zero byte find
    // returns npos and substr takes the whole string.
    const String text(data->substr(0, data->find('\0')));
    const XyvoString string(text.c_str());
    if (string.IsEmpty()) continue;
    view.mStateInfo.SetString(*uid.AsInt(), string);
    // Set only once a string has been stored, so an array with nothing usable in it does not turn
    // the state on.
    view.mHasStateInfo = true;
  }
}

// ---- Block writers

CosDict RenderModeToCosObj(const _t_PD3DView& view, CosDoc doc) {
  if (!view.mHasRenderMode) return {};
  // A mode for which no dictionary can be made drops the whole block, colours and opacity
  // included.
  const CosDict mode = PD3DRenderModeToCosObj(doc, view.mRenderMode);
  if (!mode) return {};
  const PD3DColorValue& aux = view.mAuxColor;
  if (aux.space != kColorRgb) {
    KSAssertFailed(__FILE__, __LINE__, "false");
  } else if (aux.value[0] || aux.value[1] || aux.value[2]) {
    mode.Put("AC", PD3DColorValueToCosObj(aux, doc, false));
  }
  if (!view.mFaceColorIsBackground) {
    if (view.mFaceColor.space == kColorRgb) {
      mode.Put("FC", PD3DColorValueToCosObj(view.mFaceColor, doc, false));
    } else {
      KSAssertFailed(__FILE__, __LINE__, "false");
    }
  }
  // Exact comparison is enough, because the reader stores these very constants when the keys are
  // missing.
  if (view.mRenderOpacity != 0.5) mode.Put("O", SingleReal(view.mRenderOpacity));
  if (view.mCreaseValue != 45) mode.Put("CV", SingleReal(view.mCreaseValue));
  return mode;
}

CosDict LightingToCosObj(const _t_PD3DView& view, CosDoc doc) {
  if (!view.mHasLighting) return {};
  const std::optional<std::string_view> name = PD3DLightingSchemeName(view.mLighting);
  // A code outside the table has been reported by the lookup; the view is then written without LS.
  if (!name) return {};
  const CosDict scheme = CosDict::New(doc, CosKind::kIndirect);
  scheme.Put(atoms::Subtype, Name(doc, *name));
  scheme.Put(atoms::Type, Name(doc, "3DLightingScheme"));
  return scheme;
}

CosDict BackgroundToCosObj(const _t_PD3DView& view, CosDoc doc) {
  if (!view.mHasBackground || view.mBackgroundColor.space != kColorRgb) return {};
  const CosDict background = CosDict::New(doc, CosKind::kIndirect);
  background.Put(atoms::Subtype, Name(doc, "SC"));
  const auto& value = view.mBackgroundColor.value;
  // The reverse of the reader's conversion: 65536 goes out as 1 and 32768 as 0.5.
  background.Put("C", CosArray::New(doc, {CosValue::Real(KSFixedToDouble(value[0])),
                                          CosValue::Real(KSFixedToDouble(value[1])),
                                          CosValue::Real(KSFixedToDouble(value[2]))}));
  if (view.mBackgroundEntire) background.PutBool("EA", true);
  return background;
}

// The view is not const because an orthographic view without a usable scale name has its mode set
// to kAbsolute here, and it keeps that mode after the write.
CosDict ProjectionToCosObj(_t_PD3DView& view, CosDoc doc) {
  if (!view.mHasProjection || (view.mProjection != PD3DProjection::kOrthographic &&
                               view.mProjection != PD3DProjection::kPerspective)) {
    return {};
  }
  const CosDict projection = CosDict::New(doc, CosKind::kIndirect);
  if (view.mProjection == PD3DProjection::kOrthographic) {
    projection.Put(atoms::Subtype, Name(doc, "O"));
    projection.Put("OS", SingleReal(view.mOrthoScale));
    // No name (a view read as perspective with a numeric PS, or made without one) is the default.
    if (view.mScaleMode == PD3DScaleMode::kNone || view.mScaleMode == PD3DScaleMode::kNumber) {
      view.mScaleMode = PD3DScaleMode::kAbsolute;
    }
    // Absolute is what the reader assumes without OB, so only the other modes are spelled out.
    if (view.mScaleMode != PD3DScaleMode::kAbsolute) {
      projection.Put("OB", Name(doc, ScaleModeName(view)));
    }
  } else {
    projection.Put(atoms::Subtype, Name(doc, "P"));
    // A positive number wins over the mode. The -1 that ReadProjection leaves for a named or
    // missing PS leads to the name instead, so a view read without PS is written with PS /W.
    if (view.mProjectionScale > 0) {
      projection.Put("PS", SingleReal(view.mProjectionScale));
    } else {
      projection.Put("PS", Name(doc, ScaleModeName(view)));
    }
  }
  if (view.mHasClipping) {
    projection.Put("CS", Name(doc, "XNF"));
    projection.Put("F", SingleReal(view.mFar));
    projection.Put("N", SingleReal(view.mNear));
  }
  projection.Put("FOV", SingleReal(view.mFieldOfView));
  return projection;
}

CosArray ParamsToCosObj(const _t_PD3DView& view, CosDoc doc) {
  std::vector<XyvoStateInfo::Entry> entries;
  view.mStateInfo.GetEntries(entries);
  if (entries.empty()) return {};
  const CosArray params = CosArray::New(doc, CosKind::kIndirect);
  for (const auto& [uid, string] : entries) {
    if (string.IsEmpty()) continue;
    // The narrow copy belongs to this function and has to go back through FreeNarrow. It is copied
    // into a String and released at once, before any dictionary is made for it.
    char* narrow = string.ToNarrow();
    Require(narrow, kErrNoMemory);
    const String data(narrow);
    XyvoString::FreeNarrow(narrow);
    const CosDict entry = CosDict::New(doc, CosKind::kIndirect);
    entry.PutString("Data", data);
    entry.PutInt("UID", uid);
    params.Append(entry);
  }
  return params;
}

// Empties the view's own dictionary when it belongs to `doc`; else makes a new one. A direct
// dictionary that lies in a container is not reused: a file may keep its views directly in VA,
// and the new array the view is written into could not take one still in the old array.
CosDict TargetDictionary(const _t_PD3DView& view, CosDoc doc) {
  const CosDict own = view.mCosObj.AsDict();
  if (own && !own.IsStream() && own.Doc() == doc &&
      (own.IsIndirect() || CosObjGetContainer(own) == kCosNullObj)) {
    // Reusing the object keeps references to it pointing at this view. Emptying it first removes
    // keys that no longer apply, such as RM after the render mode was switched off, but also keys
    // that the writer does not know.
    for (const CosEntry& entry : own.Entries()) own.Remove(entry.key);
    return own;
  }
  return CosDict::New(doc, CosKind::kIndirect);
}

}  // namespace

_t_PD3DView::_t_PD3DView() {
  mInternalName = PD3DNewInternalName();
  // The listener is registered with this object's address, so the view has to stay in place until
  // it is destroyed.
  PD3DListen(PD3DViewChangeProc, this);
}

U16String PD3DNewInternalName() {
  KSUUID uuid;
  char text[kKSUUIDStringSize];
  // Either call can fail: the first when no UUID can be made, the second when it writes no
  // characters.
  if (!KSUUIDGenUnique(&uuid) || KSUUIDToCString(text, &uuid) <= 0) return {};
  // The text form of a UUID is plain ASCII, so widening it character by character gives correct
  // UTF-16.
  return U16String(text, text + std::char_traits<char>::length(text));
}

std::optional<std::string_view> PD3DLightingSchemeName(int32_t code) {
  if (code >= 0 && code < static_cast<int32_t>(kLightingNames.size())) return kLightingNames[code];
  KSAssertFailed(__FILE__, __LINE__, "false");
  return std::nullopt;
}

int32_t PD3DLightingSchemeFromName(std::string_view name) {
  for (int32_t code = 0; code < static_cast<int32_t>(kLightingNames.size()); ++code) {
    if (kLightingNames[code] == name) return code;
  }
  KSAssertFailed(__FILE__, __LINE__, "false");
  return 0;
}

// Fields are set as the keys are met and nothing is rolled back, so an error halfway leaves the
// view partly filled. Many missing keys leave their fields as they were, which suits a newly made
// view.
void PD3DViewReadFromCosObj(_t_PD3DView& view, CosDict dict, bool keep) {
  if (keep) view.mCosObj = dict;
  if (const auto name = dict.FindString("XN")) view.mExternalName = DecodePdfText(*name);
  if (const auto name = dict.FindString("IN")) view.mInternalName = DecodePdfText(*name);
  if (const CosValue source = dict.Get("MS"); source.IsName()) {
    view.mMatrixSpecifier.assign(NameText(source));
  }
  if (view.mMatrixSpecifier == "M") {
    // A matrix needs exactly 12 numbers; an array of another length leaves mC2W as it was.
    if (dict.FindArray("C2W").size() == 12) view.mC2W = PD3DMatrixFromCosObj(dict.Get("C2W"));
  } else if (view.mMatrixSpecifier == "U3D") {
    const CosValue path = dict.Get("U3DPath");
    if (const auto text = path.AsString()) {
      view.mU3DPath = DecodePdfText(*text);
    } else if (const CosArray paths = path.AsArray(); !paths.empty()) {
      // Of an array of paths only the last counts: (A) (B) gives B, and a last element that is no
      // string gives an empty path. The writer puts out a single string in either case.
      view.mU3DPath = DecodePdfText(paths[paths.size() - 1].AsString().value_or(""));
    }
  }
  view.mOverlay = dict.Get(atoms::O);
  if (const auto orbit = OptionalNumber(dict, "CO")) view.mCenterOfOrbit = *orbit;
  ReadRenderMode(view, dict.Get("RM"));
  ReadLighting(view, dict.Get("LS"));
  ReadProjection(view, dict.Get(atoms::P));
  ReadBackground(view, dict.Get("BG"));
  PD3DViewReadCrossSections(view, dict.Get("SA"));
  // The measurements are matched with the view's internal name, so IN has to be read before this;
  // otherwise they would get the UUID made by the constructor.
  PD3DViewReadMeasurements(dict.Get("MA"), view.mInternalName, view.mMeasurements,
                           view.mHasMeasurements);
  if (const CosValue snapshot = dict.Get("Snapshot"); !snapshot.IsNull()) {
    view.mSnapshot = snapshot;
  }
  if (const CosArray params = dict.FindArray("Params"); !params.empty()) ReadParams(view, params);
  if (const CosValue nodes = dict.Get("NA"); nodes.IsArray()) {
    view.mHasNodeParams = true;
    view.mNodeParams = PD3DNodeParamsMapFromCosObj(nodes);
  }
  if (const auto reset = dict.FindBool("NR")) view.mResetNodes = *reset;
}

CosDict PD3DViewToCosObj(_t_PD3DView& view, CosDoc doc, bool extended, bool include_snapshot) {
  // The target may be the very dictionary the view was read from, and it comes back empty. From
  // here on only what the view's fields hold can be written.
  const CosDict dict = TargetDictionary(view, doc);
  view.mCosObj = dict;
  dict.Put(atoms::Type, Name(doc, "3DView"));
  dict.PutString("XN", EncodePdfText(view.mExternalName.empty() ? kUnnamed : view.mExternalName));
  U16String internal = view.mInternalName;
  // IN is written even for a view without an internal name: a fresh UUID, or Unnamed when that
  // fails too.
  if (internal.empty()) internal = PD3DNewInternalName();
  dict.PutString("IN", EncodePdfText(internal.empty() ? kUnnamed : internal));
  if (!view.mMatrixSpecifier.empty()) dict.Put("MS", Name(doc, view.mMatrixSpecifier));
  // Only the key that belongs to the specifier goes out. A specifier with another name is written
  // in MS alone, without a camera key.
  if (view.mMatrixSpecifier == "U3D") {
    dict.PutString("U3DPath", EncodePdfText(view.mU3DPath));
  } else if (view.mMatrixSpecifier == "M") {
    dict.Put("C2W", PD3DMatrixToCosObj(doc, view.mC2W));
  }
  // -1 stands for no centre of orbit, and 0 is left out as well.
  if (view.mCenterOfOrbit > 0) dict.Put("CO", SingleReal(view.mCenterOfOrbit));
  // The reader keeps O whatever it is; only a stream is written back.
  if (view.mOverlay.IsStream()) dict.Put(atoms::O, view.mOverlay);
  if (const CosDict mode = RenderModeToCosObj(view, doc)) dict.Put("RM", mode);
  if (const CosDict scheme = LightingToCosObj(view, doc)) dict.Put("LS", scheme);
  if (const CosDict projection = ProjectionToCosObj(view, doc)) dict.Put(atoms::P, projection);
  if (const CosDict background = BackgroundToCosObj(view, doc)) dict.Put("BG", background);
  if (const CosArray sections = PD3DViewCrossSectionsToCosObj(view, doc)) dict.Put("SA", sections);
  if (const CosArray measures = PD3DViewMeasurementsToCosObj(view.mMeasurements, doc)) {
    dict.Put("MA", measures);
  }
  if (view.mHasNodeParams) {
    const CosObjCollection collection = CosNewObjCollection(doc);
    const CosArray nodes = PD3DNodeParamsMapToCosObj(view.mNodeParams, doc);
    for (const CosValue node : nodes) CosObjAddToCollection(collection, node);
    dict.Put("NA", nodes);
    // NR goes out only beside NA and only when true, as a missing NR leaves a new view's flag
    // false.
    if (view.mResetNodes) dict.PutBool("NR", true);
  }
  if (extended) {
    if (include_snapshot && !view.mSnapshot.IsNull()) dict.Put("Snapshot", view.mSnapshot);
    if (view.mHasStateInfo) {
      if (const CosArray params = ParamsToCosObj(view, doc)) dict.Put("Params", params);
    }
  }
  return dict;
}

}  // namespace zolf::threed

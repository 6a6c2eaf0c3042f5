/*
 * Reads and writes a scene's animation style in three places: the fields cached in the scene, its
 * run-time instance, and a style dictionary in the document. The dictionary comes in two forms
 * with different keys, chosen by whether the scene's object is a plain dictionary or a stream, and
 * one reader and one writer serve both through a table of keys. Setting fills the cache, then the
 * instance, then the document; the writer takes its values from the cache, so that order has to
 * stay.
 */
#include "threed/animation_style.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/numbers/checked.h"

namespace zolf::threed {
namespace {

// The keys of the two stored forms.
struct StyleKeys {
  std::string_view plays;
  std::string_view speed;
};
constexpr StyleKeys k3DKeys = {"PC", "TM"};
constexpr StyleKeys kRichMediaKeys = {"PlayCount", "Speed"};
constexpr std::string_view kStyleType = "3DAnimationStyle";
constexpr std::string_view kLinear = "Linear";
constexpr std::string_view kOscillating = "Oscillating";

bool IsRichMedia(const _t_PD3DSceneGraph& scene) {
  return scene.mSceneObj.IsDict();  // a stream is a 3D annotation's
}

// The result may be empty. The setter tests for that and then stores nothing, as it does not
// create the activation dictionary itself.
CosDict RichMediaActivation(CosValue annot) {
  return annot.AsDict().FindDict("RichMediaSettings").FindDict("Activation");
}

// A missing or unknown Subtype returns kind 0 before the out values are touched, so a caller that
// reads them regardless must set them beforehand.
uint32_t ReadStyle(CosDict style, const StyleKeys& keys, int32_t* play_count, double* speed) {
  const std::optional<CosName> subtype = style.Get(atoms::Subtype).AsCosName();
  if (!subtype) return kAnimationNone;
  const uint32_t kind = subtype->Text() == kLinear        ? kAnimationLinear
                        : subtype->Text() == kOscillating ? kAnimationOscillating
                                                          : kAnimationNone;
  if (kind == kAnimationNone) return kind;
  if (play_count) {
    // Anything but an integer that AsInt can deliver becomes -1, so a missing count and a mistyped
    // one read alike.
    const CosValue plays = style.Get(keys.plays);
    *play_count = plays.IsInteger() ? plays.AsInt().value_or(-1) : -1;
  }
  if (speed) {
    // The speed is kept as a float; a stored one that no float holds is no speed, and takes the
    // default as a mistyped one does, so that the scene still loads.
    const std::optional<double> number = style.FindNumber(keys.speed);
    // The sign does not matter here, only the size: -2 passes, while 1e39 lies beyond the largest
    // float, about 3.4e38, and gives 1.0.
    const bool fits = number && std::fabs(*number) <= std::numeric_limits<float>::max();
    *speed = fits ? static_cast<double>(static_cast<float>(*number)) : 1.0;
  }
  return kind;
}

void WriteStyle(CosDict style, const StyleKeys& keys, const _t_PD3DSceneGraph& scene) {
  const CosDoc doc = style.Doc();
  // A kind other than 1 and 2, say 7, is stored as None. Kind 0 does not get this far, because the
  // setter removes the dictionary instead.
  const std::string_view subtype = scene.mAnimationStyle == kAnimationLinear ? kLinear
                                   : scene.mAnimationStyle == kAnimationOscillating
                                       ? kOscillating
                                       : std::string_view("None");
  style.PutName(atoms::Subtype, CosName::FromText(doc, subtype));
  style.PutInt(keys.plays, scene.mPlayCount);
  style.PutNumber(keys.speed, KSDoubleToFloatChecked(scene.mSpeed));
}

// The style dictionary under `key` of `parent`, made indirect when there is none.
CosDict EnsureStyle(CosDict parent, CosKey key) {
  // An existing dictionary is reused, so entries that WriteStyle does not set survive a change of
  // style.
  CosDict style = parent.FindDict(key);
  if (!style) {
    style = CosDict::New(parent.Doc(), CosKind::kIndirect);
    parent.Put(key, style);
  }
  return style;
}

}  // namespace

uint32_t PD3DSceneGraphGetAnimationStyle(const _t_PD3DSceneGraph& scene, CosValue annot,
                                         int32_t* play_count, double* speed, bool from_document) {
  if (!from_document) {
    // The cached values are handed out whatever the kind, even for kind 0.
    if (play_count) *play_count = scene.mPlayCount;
    if (speed) *speed = scene.mSpeed;
    return scene.mAnimationStyle;
  }
  if (IsRichMedia(scene)) {
    // Without an annotation dictionary there is no stored form to read: the cached kind answers
    // and the out values stay as they were.
    if (!annot.AsDict()) return scene.mAnimationStyle;
    const CosDict style = RichMediaActivation(annot).FindDict("Animation");
    return style ? ReadStyle(style, kRichMediaKeys, play_count, speed) : kAnimationNone;
  }
  if (!scene.mSceneObj.IsStream()) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return kAnimationNone;
  }
  const CosDict style = scene.mSceneObj.AsDict().FindDict(atoms::AN);
  if (!style) return kAnimationNone;
  // A dictionary without a Type is accepted, but a Type that is present must be the expected name,
  // or the style counts as absent.
  if (const CosValue type = style.Get(atoms::Type); !type.IsNull()) {
    const std::optional<CosName> name = type.AsCosName();
    if (!name || name->Text() != kStyleType) return kAnimationNone;
  }
  return ReadStyle(style, k3DKeys, play_count, speed);
}

void PD3DSceneGraphSetAnimationStyle(_t_PD3DSceneGraph& scene, uint32_t kind, int32_t play_count,
                                     double speed, bool write) {
  scene.mSpeed = speed;
  scene.mAnimationStyle = kind;
  scene.mPlayCount = play_count;
  if (scene.mRuntimeInstance) {
    XyvoAnimationRecord record;
    // The instance is given 0, 1 or 2 only. A kind of 7 reaches it as 0, while the cache above
    // keeps the 7.
    record.mode = kind == kAnimationLinear || kind == kAnimationOscillating ? kind : 0;
    record.speed = speed;
    record.play_count = play_count;
    scene.mRuntimeInstance->SetProperty(kXyvoAnimation, &record);
  }
  if (!write) return;
  if (IsRichMedia(scene)) {
    // This form is stored in the annotation, not in the scene's object, and the viewport is the
    // way to it.
    if (!scene.mViewPort) return;
    const CosDict activation = RichMediaActivation(scene.mViewPort->mAnnot);
    if (!activation) return;
    if (kind == kAnimationNone) return activation.Remove("Animation");
    WriteStyle(EnsureStyle(activation, "Animation"), kRichMediaKeys, scene);
    return;
  }
  if (!scene.mSceneObj.IsStream()) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  const CosDict stream = scene.mSceneObj.AsDict();
  if (kind == kAnimationNone) return stream.Remove(atoms::AN);
  const CosDict style = EnsureStyle(stream, atoms::AN);
  // Only this form carries a Type, which the getter checks when it reads the style back.
  style.PutName(atoms::Type, CosName::FromText(stream.Doc(), kStyleType));
  WriteStyle(style, k3DKeys, scene);
}

}  // namespace zolf::threed

/*
 * Fills a scene from its annotation and writes single views back into the document. A load first
 * lets go of the run-time instance and empties the scene, then settles which object holds the
 * content, reads that object's view list and last caches the animation style. Adding a view
 * changes the document's array and the scene's own list together, so a scene must have its content
 * object before views can be added.
 */
#include "threed/scene_views.h"

#include <array>
#include <utility>

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "threed/animation_style.h"
#include "threed/globals.h"
#include "threed/runtime_loader.h"
#include "zolf/cos.h"

namespace zolf::threed {
namespace {

constexpr std::array<std::string_view, 6> kStreamTypes = {
    "3D", "RichMedia", "RichMedia3D", "RichMediaStrobix", "RichMediaSound", "RichMediaVideo"};

std::string_view NameText(CosValue value) {
  const std::optional<CosName> name = value.AsCosName();
  return name ? name->Text() : std::string_view();
}

void ReadViews(_t_PD3DSceneGraph& scene, CosArray views) {
  for (const CosValue element : views) {
    const CosDict dict = element.AsDict();
    // AsDict takes streams too, so they are ruled out by name. Skipped entries can leave mViews
    // shorter than the array.
    if (!dict || dict.IsStream()) continue;
    SmartPointer<_t_PD3DView> view(new _t_PD3DView);
    PD3DViewReadFromCosObj(*view, dict, true);
    scene.mViews.push_back(std::move(view));
  }
}

void ReadAnimation(_t_PD3DSceneGraph& scene, CosDict annot) {
  // The locals start from the cached values and are stored after the call, so a raise leaves the
  // count and speed as they were.
  int32_t plays = scene.mPlayCount;
  double speed = scene.mSpeed;
  scene.mAnimationStyle = PD3DSceneGraphGetAnimationStyle(scene, annot, &plays, &speed, true);
  scene.mPlayCount = plays;
  scene.mSpeed = speed;
}

// The list under `key` of `holder`, as an indirect array of the document.
CosArray IndirectList(CosDict holder, CosKey key) {
  const CosDoc doc = holder.Doc();
  const CosArray list = holder.FindArray(key);
  if (list && list.IsIndirect()) return list;
  const CosArray made = CosArray::New(doc, CosKind::kIndirect);
  for (const CosValue entry : list) {
    // Indirect entries stay shared with the old array; direct ones are copied.
    made.Append(entry.IsIndirect() ? entry : CosValue(CosObjCopy(entry, doc, false)));
  }
  // Stored only once filled: a raise while copying leaves the holder with its old list.
  holder.Put(key, made);
  return made;
}

}  // namespace

bool PD3DIsValid3DStream(CosValue object) {
  const CosDict stream = object.AsStream();
  if (!stream) return false;
  const CosValue type = stream.Get(atoms::Type);
  // A missing Type is accepted, but one that is present and not a name is refused.
  if (!type.IsNull()) {
    const std::string_view text = NameText(type);
    if (!type.IsName() ||
        std::find(kStreamTypes.begin(), kStreamTypes.end(), text) == kStreamTypes.end()) {
      return false;
    }
  }
  const std::string_view subtype = NameText(stream.Get(atoms::Subtype));
  return subtype == "U3D" || subtype == "PRC";
}

void PD3DSceneGraphReleaseInstance(_t_PD3DSceneGraph& scene, bool retire) {
  // Listeners run during the release and may call back in; the nested call returns at once.
  if (scene.mReleasing) return;
  scene.mReleasing = true;
  const ScopeExit done([&] { scene.mReleasing = false; });
  Try([&] {
    if (scene.mRuntimeInstance) {
      // Sent while the scene still holds the instance, so listeners can reach it from the scene.
      PD3DBroadcastChange(kChangeInstanceReleasing, &scene);
      // A listener may have retired the instance meanwhile; retire only one still held.
      XyvoInstance* instance = std::exchange(scene.mRuntimeInstance, nullptr);
      if (retire && instance) {
        // The scene's pointer is already null here, so listeners are handed the instance itself.
        PD3DBroadcastChange(kChangeInstanceRetiring, instance);
        PD3DRetireRuntimeInstance(instance);
      }
    }
    scene.mInstanceReady = false;
    scene.mCustomItems.clear();
    scene.mCurrentTool.clear();
    for (const SmartPointer<_t_PD3DView>& view : scene.mViews) {
      for (_t_PD3DMeasurement& measurement : view->mMeasurements) measurement.mRegistered = false;
    }
  });
}

bool PD3DSceneGraphLoadViews(_t_PD3DSceneGraph& scene, CosDict annot) {
  PD3DSceneGraphReleaseInstance(scene, true);
  scene.mSceneObj = CosValue();
  scene.mReferenceDict = CosValue();
  scene.mViews.clear();
  if (NameText(annot.Get(atoms::Subtype)) == "RichMedia") {
    const CosDict content = annot.FindDict("RichMediaContent");
    if (!content || content.IsStream()) return false;
    scene.mSceneObj = content;
    scene.mIsRichMedia = true;
    ReadViews(scene, content.FindArray("Views"));
    ReadAnimation(scene, annot);
    return true;
  }
  const CosValue data = annot.Get("3DD");
  // Must come before the dictionary test, which a stream would pass as well.
  if (PD3DIsValid3DStream(data)) {
    scene.mSceneObj = data;
  } else if (data.AsDict()) {
    // A 3D reference dictionary names the stream of another annotation.
    const CosValue stream = data.AsDict().Get("3DD");
    if (!PD3DIsValid3DStream(stream)) return false;
    scene.mReferenceDict = data;
    scene.mSceneObj = stream;
  } else if (!data.IsNull()) {
    return false;
  }
  // An annotation without 3DD loads successfully as an empty scene.
  if (scene.mSceneObj.IsNull()) {
    scene.mAnimationStyle = kAnimationNone;
    return true;
  }
  ReadViews(scene, scene.mSceneObj.AsDict().FindArray("VA"));
  ReadAnimation(scene, annot);
  return true;
}

bool PD3DSceneGraphAddView(_t_PD3DSceneGraph& scene, SmartPointer<_t_PD3DView> view, int32_t index,
                           bool notify) {
  if (!view) return false;
  const bool rich_media = scene.mSceneObj.IsDict();
  if (!rich_media && !scene.mSceneObj.IsStream()) return false;
  const CosDict holder = scene.mSceneObj.AsDict();
  const CosArray list = IndirectList(holder, rich_media ? CosKey("Views") : CosKey("VA"));
  // Converted before either list grows, so a raise here adds the view to neither.
  const CosDict dict = PD3DViewToCosObj(*view, holder.Doc(), rich_media, true);
  // The index must fit both lists, whose lengths can differ: with 3 array entries and 2 views,
  // index 2 appends to both.
  if (index < 0 || index >= list.size() || static_cast<size_t>(index) >= scene.mViews.size()) {
    list.Append(dict);
    scene.mViews.push_back(std::move(view));
  } else {
    list.Insert(index, dict);
    scene.mViews.insert(scene.mViews.begin() + index, std::move(view));
  }
  if (notify) PD3DBroadcastChange(kChangeViews, &scene);
  return true;
}

// Two views without any names count as the same.
bool PD3DViewIsSameView(const _t_PD3DView& a, const _t_PD3DView& b) {
  return a.mExternalName == b.mExternalName && a.mInternalName == b.mInternalName;
}

}  // namespace zolf::threed

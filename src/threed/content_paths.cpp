/*
 * Finds the parts of 3D and RichMedia annotations by walking fixed key paths in their
 * dictionaries. Small helpers return an empty dictionary for a missing or mistyped step, so
 * lookups can be nested without a check between them. The annotation lookups pass through one gate
 * that tests the Subtype, while scene lookups first have to find the annotation through the
 * document's viewports. The page and the RichMediaContent are kept in the viewport and the scene
 * after the first successful search.
 */
#include "threed/content_paths.h"

#include "document/document.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "threed/document_maps.h"
#include "threed/model_streams.h"
#include "values/encoding/pdf_text.h"
#include "zolf/page.h"
#include "zolf/trees.h"

namespace zolf::threed {
namespace {

// The entry when it is a dictionary proper, not a stream.
CosDict DictIn(CosDict dict, CosKey key) {
  // An empty parent is answered here, which lets callers nest calls such as settings, then
  // activation, then view.
  const CosValue value = dict ? dict.Get(key) : CosValue();
  return value.IsDict() ? value.AsDict() : CosDict();
}

CosDict FirstDictOf(CosArray array) {
  // Only element 0 counts: an array whose first element is null gives nothing, even if a
  // dictionary follows.
  if (array.size() < 1) return {};
  const CosValue first = array.Get(0);
  return first.IsDict() ? first.AsDict() : CosDict();
}

// RichMediaSettings / Activation without the Subtype test.
CosDict ActivationOf(CosDict annot) {
  return DictIn(DictIn(annot, "RichMediaSettings"), "Activation");
}

CosDict DefaultViewDictOf(CosDict annot) {
  // The fallback to the content's Views applies even without an activation, unlike
  // ConfigurationOf, which stops there.
  if (const CosDict view = DictIn(ActivationOf(annot), "View")) return view;
  return FirstDictOf(DictIn(annot, "RichMediaContent").FindArray("Views"));
}

CosDict ConfigurationOf(CosDict annot) {
  const CosDict activation = ActivationOf(annot);
  if (!activation) return {};
  if (const CosDict configuration = DictIn(activation, "Configuration")) return configuration;
  return FirstDictOf(DictIn(annot, "RichMediaContent").FindArray("Configurations"));
}

CosDict OfRichMedia(CosDict annot, CosDict (*lookup)(CosDict)) {
  // The Subtype is tested once here, so the lookups handed in read their keys without testing it
  // again. They must be plain functions or lambdas without captures to convert to the pointer
  // type.
  return annot.IsDict() && PD3DAnnotIsRichMedia(annot) ? lookup(annot) : CosDict();
}

}  // namespace

bool PD3DAnnotIsRichMedia(CosDict annot) {
  if (!annot.IsDict()) return false;
  const std::optional<CosName> subtype = annot.Get(atoms::Subtype).AsCosName();
  return subtype && subtype->Text() == "RichMedia";
}

CosDict PD3DAnnotGetRichMediaActivation(CosDict annot) { return OfRichMedia(annot, ActivationOf); }

CosDict PD3DAnnotGetRichMediaContent(CosDict annot) {
  return OfRichMedia(annot, [](CosDict dict) { return DictIn(dict, "RichMediaContent"); });
}

CosDict PD3DAnnotGetRichMediaDefaultViewDict(CosDict annot) {
  return OfRichMedia(annot, DefaultViewDictOf);
}

CosDict PD3DAnnotGetRichMediaPresentation(CosDict annot) {
  return OfRichMedia(annot,
                     [](CosDict dict) { return DictIn(ActivationOf(dict), "Presentation"); });
}

CosDict PD3DAnnotGetRichMediaConfiguration(CosDict annot) {
  return OfRichMedia(annot, ConfigurationOf);
}

CosDict PD3DAnnotGetRichMediaInstance(CosDict annot) {
  return OfRichMedia(annot, [](CosDict dict) {
    return FirstDictOf(ConfigurationOf(dict).FindArray("Instances"));
  });
}

CosDict PD3DAnnotGetRichMediaInstanceAsset(CosDict annot) {
  return OfRichMedia(annot, [](CosDict dict) {
    // A missing configuration or an empty Instances array leaves the instance empty, and both
    // DictIn calls then give an empty dictionary as well.
    const CosDict instance = FirstDictOf(ConfigurationOf(dict).FindArray("Instances"));
    if (const CosDict asset = DictIn(instance, "Asset")) return asset;
    return DictIn(instance, "Resource");
  });
}

bool PD3DViewPortHasRichMediaSettings(const _t_PD3DViewPort& viewport) {
  return static_cast<bool>(DictIn(viewport.mAnnot.AsDict(), "RichMediaSettings"));
}

bool PD3DViewPortIsTransparent(const _t_PD3DViewPort& viewport) {
  if (!viewport.mAnnot.IsDict()) return false;
  const CosDict annot = viewport.mAnnot.AsDict();
  // The two kinds of annotation keep the flag in different dictionaries; once the right one is
  // chosen the key is the same.
  const CosDict settings =
      PD3DAnnotIsRichMedia(annot) ? PD3DAnnotGetRichMediaPresentation(annot) : DictIn(annot, "3DA");
  return settings && settings.FindBool("Transparent").value_or(false);
}

CosValue PD3DViewPortGetPageDict(_t_PD3DViewPort& viewport) {
  if (viewport.mPageDict.IsDict()) return viewport.mPageDict;
  const PDAnnot annot = viewport.mAnnot;
  if (!PDAnnotIsValid(annot)) return {};
  // Clears a kept value that is no dictionary, so a failed search returns null and the next call
  // searches again.
  viewport.mPageDict = CosValue();
  // The page of its P entry, else the page whose annotations hold it.
  if (const PDPage held = PD3DAnnotAcquirePage(viewport.mAnnot.AsDict())) {
    // The page is held only while its dictionary is read; what stays in the viewport is the
    // dictionary, not the acquired page.
    const ScopeExit release([&] { PDPageRelease(held); });
    viewport.mPageDict = PDPageGetCosObj(held);
  }
  return viewport.mPageDict;
}

CosDict PD3DSceneGraphFindAnnot(const _t_PD3DSceneGraph& scene) {
  const PDDoc doc = PDDocFromCosDoc(scene.mSceneObj.Doc());
  for (const SmartPointer<_t_PD3DViewPort>& viewport : PD3DDocViewPorts(doc)) {
    if (!viewport) continue;
    // Scenes are compared by address, so two scenes made from equal data do not match; the first
    // matching viewport wins.
    if (PD3DViewPortGetSceneGraph(*viewport).get() == &scene) return viewport->mAnnot.AsDict();
  }
  return {};
}

CosValue PD3DSceneGraphGetRichMediaContent(_t_PD3DSceneGraph& scene) {
  // Null means not found yet, so the search is repeated on each call until an annotation with the
  // entry turns up.
  if (scene.mRichMediaContent.IsNull()) {
    if (const CosDict annot = PD3DSceneGraphFindAnnot(scene); annot.IsDict()) {
      scene.mRichMediaContent = annot.Get("RichMediaContent");
    }
  }
  return scene.mRichMediaContent;
}

CosDict PD3DSceneGraphGetRichMediaDefaultViewDict(const _t_PD3DSceneGraph& scene) {
  const CosDict annot = PD3DSceneGraphFindAnnot(scene);
  // Calls the lookup directly, without the Subtype gate of PD3DAnnotGetRichMediaDefaultViewDict.
  return annot.IsDict() ? DefaultViewDictOf(annot) : CosDict();
}

CosValue PD3DSceneGraphGetActiveConfiguration(const _t_PD3DSceneGraph& scene) {
  if (scene.mViewPort && scene.mViewPort->mAnnot.IsDict()) {
    if (const CosDict configuration =
            PD3DAnnotGetRichMediaConfiguration(scene.mViewPort->mAnnot.AsDict())) {
      return configuration;
    }
  }
  const CosArray configurations = scene.mSceneObj.AsDict().FindArray("Configurations");
  // The first element is returned whatever its type, so callers have to test for a dictionary as
  // PD3DSceneGraphGetConfigurationKind does.
  return configurations.size() > 0 ? configurations.Get(0) : CosValue();
}

int32_t PD3DSceneGraphGetConfigurationKind(const _t_PD3DSceneGraph& scene, CosValue configuration) {
  if (!configuration.IsDict()) configuration = PD3DSceneGraphGetActiveConfiguration(scene);
  return configuration.IsDict() ? PD3DRichMediaContentKind(configuration) : 0;
}

CosValue PD3DSceneGraphFindAsset(const _t_PD3DSceneGraph& scene, std::u16string_view name) {
  if (scene.mSceneObj.IsDict()) {
    const CosDict assets = DictIn(scene.mSceneObj.AsDict(), "Assets");
    if (!assets) return {};
    struct Search {
      std::u16string_view name;
      CosValue found;
    } search{name, {}};
    // Names are compared as decoded text, so a key matches however its characters were encoded.
    // This visits entries one by one instead of looking up a key.
    PDNameTreeEnum(
        assets,
        [](CosObj key, CosObj value, void* data) -> KSBool {
          auto& wanted = *static_cast<Search*>(data);
          const std::optional<std::string_view> text = CosValue(key).AsString();
          // Returning true goes on to the next entry; returning false below ends the walk at the
          // first match.
          if (!text || DecodePdfText(*text) != wanted.name) return true;
          wanted.found = value;
          return false;
        },
        &search);
    return search.found;
  }
  if (scene.mSceneObj.IsStream()) {
    const CosDict resources = DictIn(scene.mSceneObj.AsDict(), "Resources");
    if (!resources) return {};
    // For a 3D stream the name is encoded once and looked up by its bytes, so only a key stored in
    // that same encoding matches.
    const String key = EncodePdfText(name);
    CosObj value = kCosNullObj;
    // An error raised by the lookup counts as not found and does not reach the caller.
    if (Try([&] {
          PDNameTreeGet(resources, key.data(), static_cast<int32_t>(key.size()), &value);
        }) != kNoError) {
      return {};
    }
    return value;
  }
  return {};
}

}  // namespace zolf::threed

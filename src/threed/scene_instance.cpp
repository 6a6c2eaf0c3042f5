/*
 * Makes a scene's run-time instance, loads its content and connects the callbacks.
 * PD3DViewPortGetInstance finds the scene graph and goes through PD3DSceneGraphGetInstance to
 * PD3DSceneGraphCreateInstance, which sends a stream to PD3DSceneGraphLoadModel and a dictionary
 * to PD3DSceneGraphLoadRichMedia. When loading succeeds, both ways lead to
 * PD3DSceneGraphStartInstance, which sets mInstanceReady; the loaders return early on that flag
 * unless forced. The scene's mRuntimeInstance is shared by all these steps and is set before the
 * instance is initialised. A viewport that caused a new instance then pushes its current view into
 * it.
 */
#include "threed/scene_instance.h"

#include "document/document.h"
#include "document/error_log.h"
#include "interactive/annotations/properties.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "threed/animation_style.h"
#include "threed/content_paths.h"
#include "threed/current_view.h"
#include "threed/dict_helpers.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "threed/model_streams.h"
#include "threed/runtime_callbacks.h"
#include "threed/runtime_loader.h"
#include "threed/runtime_nodes.h"
#include "threed/scene_views.h"
#include "threed/text_outlines.h"
#include "threed/view_references.h"
#include "values/encoding/pdf_text.h"
#include "values/encoding/unicode.h"
#include "values/text/text_entries.h"
#include "values/text/text_ptr.h"

namespace zolf::threed {
namespace {

// System and number are compared apart, so whatever else the code carries makes no difference.
bool IsMissingRuntime(KSErrorCode code) {
  return KSErrorSystem(code) == KSErrorSystem(kErrNeeds3DSupport) &&
         KSErrorNumber(code) == KSErrorNumber(kErrNeeds3DSupport);
}

PDDoc DocumentOf(const _t_PD3DSceneGraph& scene) {
  // The scene object is asked first; the annotation serves only when that yields no document.
  if (PDDoc doc = FindDocument(scene.mSceneObj)) return doc;
  return scene.mViewPort ? FindDocument(scene.mViewPort->mAnnot) : nullptr;
}

// A new instance, initialised; null when the run time makes none.
XyvoInstance* NewInstance(_t_PD3DSceneGraph& scene) {
  XyvoInstance* instance = PD3DCreateRuntimeInstance();
  if (!instance) return nullptr;
  // Stored before it is initialised, so that PD3DSceneGraphReleaseInstance can find it when a
  // later step fails.
  scene.mRuntimeInstance = instance;
  return instance;
}

void SetProperty32(XyvoInstance& instance, uint32_t id, int32_t value) {
  instance.SetProperty(id, &value);
}

// UF, else F, of a file specification, as a text of at least one unit.
std::optional<U16String> AssetName(CosDict file_spec) {
  std::optional<std::string_view> name = file_spec.FindString("UF");
  // F is consulted only when UF is missing; a UF that is present but empty gives no name.
  if (!name) name = file_spec.FindString("F");
  if (!name || name->empty()) return std::nullopt;
  return DecodePdfText(*name);
}

// Asset goes before Resource, and an entry that is not a dictionary is passed over. Callers test
// the result for the null dictionary.
CosDict AssetOf(CosDict instance) {
  if (const CosValue asset = instance.Get("Asset"); asset.IsDict()) return asset.AsDict();
  if (const CosValue resource = instance.Get("Resource"); resource.IsDict()) {
    return resource.AsDict();
  }
  return {};
}

// StrobixVars in UTF-8 up to its first NUL, percent-escaped; empty without.
String VariablesOf(CosDict params) {
  const std::optional<std::string_view> variables = params.FindString("StrobixVars");
  if (!variables) return {};
  return KSPercentEscape(TextFromUtf16(DecodePdfText(*variables)).get());
}

// A Binding that is missing or not a name reads as empty text, which matches none of the bindings
// tested for.
std::string_view BindingOf(CosDict params) {
  const std::optional<CosName> binding = params.Get("Binding").AsCosName();
  return binding ? binding->Text() : std::string_view();
}

// The caller owns the reference that comes back and must release it; null means the load failed.
XyvoAsset* LoadAsset(_t_PD3DSceneGraph& scene, XyvoInstance& instance, const U16String& name,
                     const String& variables) {
  // The option belongs to the instance and not to the load call, so it has to be set beforehand.
  // The number travels as the pointer itself.
  instance.SetProperty(kXyvoAssetOption,
                       reinterpret_cast<const void*>(static_cast<intptr_t>(scene.mAssetOption)));
  const XyvoString asset_name(name.c_str());
  // Without variables a null pointer is passed rather than an empty string.
  if (variables.empty()) return instance.LoadAsset(asset_name, nullptr, -1, -1);
  const XyvoString text(Utf8ToUtf16(variables).c_str());
  return instance.LoadAsset(asset_name, &text, -1, -1);
}

// The media path: the main asset shown by the run time's player.
bool LoadMedia(_t_PD3DSceneGraph& scene, XyvoInstance& instance, const U16String& name,
               const String& variables, bool foreground) {
  XyvoAsset* asset = LoadAsset(scene, instance, name, variables);
  if (!asset) return false;
  if (foreground) {
    instance.AttachForegroundAsset(XyvoString(u""), asset, 0, 1);
  } else {
    instance.AttachAsset(XyvoString(u""), asset);
  }
  asset->SetState(1);
  // Gives back the reference from LoadAsset, after the last use of the asset here.
  asset->Release();
  return true;
}

// Each further instance bound as background, foreground or material; false when one of their
// assets could not be loaded.
bool BindFurtherInstances(_t_PD3DSceneGraph& scene, XyvoInstance& instance, CosArray instances) {
  // Only a failed load turns this false, and the instances after it are still tried. An entry that
  // is malformed, has another binding or names no file is passed over without counting as a
  // failure.
  bool all_loaded = true;
  // Instance 0 is the main asset, which the caller has already dealt with.
  for (int32_t at = 1; at < instances.size(); ++at) {
    const CosValue element = instances.Get(at);
    if (!element.IsDict()) continue;
    const CosValue params_value = element.AsDict().Get("Params");
    if (!params_value.IsDict()) continue;
    const CosDict params = params_value.AsDict();
    const std::string_view binding = BindingOf(params);
    U16String material;
    if (binding == "Material") {
      const std::optional<std::string_view> name = params.FindString("BindingMaterialName");
      if (!name) continue;
      material = DecodePdfText(*name);
    } else if (binding != "Background" && binding != "Foreground") {
      continue;
    }
    const String variables = VariablesOf(params);
    const CosDict file_spec = AssetOf(element.AsDict());
    const std::optional<U16String> name = file_spec ? AssetName(file_spec) : std::nullopt;
    if (!name) continue;
    XyvoAsset* asset = LoadAsset(scene, instance, *name, variables);
    if (!asset) {
      all_loaded = false;
      continue;
    }
    // Releases the asset at the end of each pass, and also when an error leaves the loop.
    const ScopeExit release([&] { asset->Release(); });
    if (binding == "Background") {
      instance.AttachAsset(XyvoString(u""), asset);
      asset->SetState(1);
    } else if (binding == "Foreground") {
      instance.AttachForegroundAsset(XyvoString(u""), asset, 0, 1);
      asset->SetState(1);
    } else if (!material.empty()) {
      instance.BindMaterialAsset(XyvoString(material.c_str()), 1, asset, 1);
    }
  }
  return all_loaded;
}

// The 3D path: the embedded model of the main asset, then the further instances.
bool LoadRichMediaModel(_t_PD3DSceneGraph& scene, XyvoInstance& instance, CosArray instances) {
  // The model comes from the annotation's own asset, so this path needs a viewport with an
  // annotation. It must also be embedded: a file specification without an EF stream is refused.
  if (!scene.mViewPort || !scene.mViewPort->mAnnot.IsDict()) return false;
  const CosDict asset = PD3DAnnotGetRichMediaInstanceAsset(scene.mViewPort->mAnnot.AsDict());
  if (!asset) return false;
  const CosDict files = asset.FindDict("EF");
  if (!files.IsDict() || !files.Get("F").IsStream()) return false;
  std::optional<std::string_view> file_name = asset.FindString("UF");
  if (!file_name) file_name = asset.FindString("F");
  if (!file_name) return false;
  String extension;
  if (const auto parts = PD3DSplitFileName(DecodePdfText(*file_name))) {
    extension = parts->extension;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 are where char is signed.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // The extension picks the format regardless of case: "Part.PRC" gives "PRC", while "part.obj"
  // gives an empty subtype.
  const std::string_view subtype = extension == "prc" ? "PRC" : extension == "u3d" ? "U3D" : "";
  // Cleared so that nothing of an earlier model enters the sum, then handed to the maker of the
  // stream and finished once the stream exists. The digest therefore counts as known even if
  // LoadModel fails afterwards.
  scene.mModelDigest = {};
  PD3DStreamWrapper* stream =
      PD3DModelStreamToRuntimeStream(files.Get("F"), subtype, &scene.mModelDigest);
  if (!stream) return false;
  const ScopeExit release([&] { stream->Release(); });
  scene.mModelDigest.mResult = scene.mModelDigest.md5.Finish();
  scene.mModelDigestKnown = true;
  // Drops the stream's set name; GetName then answers with the host name or the stock name.
  if (subtype.empty()) stream->SetName(nullptr);
  XyvoLoadRecord record;
  const bool loaded = instance.LoadModel(stream, 0, &record);
  const int32_t status = PD3DLoadStatusOf(record.result_flags);
  // A warning from the flags takes precedence; 1 stands for a failure that raised no flag. A
  // failed load with the partial flag is thus 257, not 1.
  scene.mLoadStatus = status == 0 && !loaded ? 1 : status;
  // Kept out of the return expression, so the further instances are bound even when the main model
  // did not load.
  const bool further = BindFurtherInstances(scene, instance, instances);
  return loaded && further;
}

}  // namespace

// The order settles which code is given when several flags are set: A together with partial gives
// 256. The result is 0 when none of the three is set, which by itself does not mean that the load
// succeeded.
int32_t PD3DLoadStatusOf(uint32_t result_flags) {
  if (result_flags & kXyvoLoadWarningB) return 258;
  if (result_flags & kXyvoLoadWarningA) return 256;
  if (result_flags & kXyvoLoadPartial) return 257;
  return 0;
}

XyvoInstance* PD3DSceneGraphGetInstance(_t_PD3DSceneGraph& scene, bool create, bool* created,
                                        bool* failed, uint32_t flags) {
  if (created) *created = false;
  if (failed) *failed = false;
  // An existing instance is returned as it is: both outputs stay false and `flags` is ignored.
  if (scene.mRuntimeInstance) return scene.mRuntimeInstance;
  const KSErrorCode error = Try([&] {
    // Kept in the scene because PD3DSceneGraphLoadModel reads bit 0 of it when it fills the load
    // record.
    scene.mInstanceFlags = flags;
    if (!create || !PD3DRequireRuntime()) return;
    const bool made = PD3DSceneGraphCreateInstance(scene) != 0;
    if (created) *created = made;
    if (failed) *failed = !made;
  });
  if (error != kNoError) {
    // Released before the error is sorted out, so a half-made instance is not handed out by the
    // next call.
    PD3DSceneGraphReleaseInstance(scene, true);
    // Only the missing run time is absorbed here: it is logged once per scene, and the caller
    // learns of it through `failed`. Other errors go on to the caller.
    if (!IsMissingRuntime(error)) Raise(error);
    if (!scene.mRuntimeErrorLogged) {
      if (const PDDoc doc = DocumentOf(scene)) {
        // The code alone says what the user can do; the loader's text stays in the raise.
        PDDocErrLogAddText(doc, error, nullptr);
      }
      scene.mRuntimeErrorLogged = true;
    }
    if (failed) *failed = true;
  }
  return scene.mRuntimeInstance;
}

XyvoInstance* PD3DViewPortGetInstance(_t_PD3DViewPort& viewport, bool create, uint32_t flags) {
  if (!viewport.mSceneGraph) PD3DViewPortGetSceneGraph(viewport);
  // Holds a reference of its own, so the scene outlives the calls below even if the viewport lets
  // go of it meanwhile.
  const SmartPointer<_t_PD3DSceneGraph> scene = viewport.mSceneGraph;
  if (!scene) return nullptr;
  // With a shared scene this is the viewport that asked last. Loading takes the annotation, and
  // with it the model and border width, from here.
  scene->mViewPort = &viewport;
  // A default view that the file gives is taken before an instance exists: a fresh instance would
  // answer for it with its own background and camera. Without one, the view is the instance's.
  if (create && !scene->mRuntimeInstance && !viewport.mCurrentView &&
      PD3DViewPortHasStoredDefaultView(viewport)) {
    PD3DViewPortGetCurrentView(viewport);
  }
  bool created = false;
  bool failed = false;
  XyvoInstance* instance = PD3DSceneGraphGetInstance(*scene, create, &created, &failed, flags);
  // The flag decides and not the pointer: when rich media fails to load, the instance can still be
  // in the scene and `instance` is then not null.
  if (create && failed) return nullptr;
  if (created) {
    // While the first view is pushed, camera notices must not be read back into it. The guard sets
    // both flags again on every way out, including an error.
    viewport.mViewReadable = viewport.mKeepMeasurements = false;
    const ScopeExit restore([&] { viewport.mViewReadable = viewport.mKeepMeasurements = true; });
    if (PD3DViewPortGetCurrentView(viewport)) {
      PD3DViewPortSetView(viewport, {}, true, true, false);
    }
    // Pushing the view can itself have marked it dirty; the instance was just given this view, so
    // there is nothing to read back.
    viewport.mViewDirty = false;
  }
  return instance;
}

uint16_t PD3DSceneGraphCreateInstance(_t_PD3DSceneGraph& scene) {
  scene.mRuntimeInstance = nullptr;
  XyvoInstance* instance = NewInstance(scene);
  if (!instance) return 0;
  // The two calls report differently: Initialize answers false on failure, SetupRenderSurface
  // anything but 0.
  if (!instance->Initialize(0) || instance->SetupRenderSurface(1, 1, 1.0, 1.0, 0, 0) != 0) {
    PD3DSceneGraphReleaseInstance(scene, true);
    return 0;
  }
  if (scene.mSceneObj.IsStream()) return PD3DSceneGraphLoadModel(scene, false) ? 1 : 0;
  if (!scene.mSceneObj.IsDict()) return 0;
  scene.mIsRichMedia = true;
  scene.mContentKind = PD3DSceneGraphGetConfigurationKind(scene, CosValue());
  // Kinds 2 to 4 are the ones that PD3DSceneGraphLoadRichMedia plays as media; their properties
  // are set before the content is loaded.
  if (scene.mContentKind >= 2 && scene.mContentKind <= 4) {
    SetProperty32(*instance, kXyvoMediaNavigation, 0);
    SetProperty32(*instance, kXyvoMediaControls, 1);
  }
  // Listeners hear in turn that the instance exists, that loading begins and, only after success,
  // that the content is there.
  PD3DSceneGraphApplyHostSettings(scene);
  PD3DBroadcastChange(kChangeSceneLoading, &scene);
  if (!PD3DSceneGraphLoadRichMedia(scene, false)) return 0;
  PD3DBroadcastChange(kChangeContentLoaded, &scene);
  PD3DSceneGraphStartInstance(scene);
  return 1;
}

bool PD3DSceneGraphLoadModel(_t_PD3DSceneGraph& scene, bool force) {
  if (scene.mInstanceReady && !force) return true;
  XyvoInstance* instance = scene.mRuntimeInstance;
  if (!instance) {
    instance = NewInstance(scene);
    if (!instance) return false;
    instance->Initialize(0);
  }
  // Declared outside the Try block so that the stream can be released after an error as well,
  // before that error is raised again.
  PD3DStreamWrapper* stream = nullptr;
  XyvoLoadRecord record;
  bool loaded = false;
  const KSErrorCode error = Try([&] {
    PD3DSceneGraphApplyHostSettings(scene);
    const std::optional<CosName> subtype = scene.mSceneObj.AsDict().Get(atoms::Subtype).AsCosName();
    const char16_t* name = subtype && subtype->Text() == "PRC" ? u"model.prc" : u"model.u3d";
    scene.mModelDigest = {};
    stream = PD3DStreamToRuntimeStream(scene.mSceneObj, true, name, &scene.mModelDigest);
    if (!stream) return;
    // Only the two model formats are named; the run time takes any other as it finds it.
    if (!subtype || (subtype->Text() != "PRC" && subtype->Text() != "U3D"))
      stream->SetName(nullptr);
    scene.mModelDigest.mResult = scene.mModelDigest.md5.Finish();
    scene.mModelDigestKnown = true;
    record.host_flags = scene.mInstanceFlags & 1;
    // Set ahead of LoadModel so that the run time can query the host while it loads; the other
    // callbacks follow in PD3DSceneGraphStartInstance, which sets this one again.
    instance->SetHostQueryProc(PD3DRuntimeHostQueryProc, &scene);
    loaded = instance->LoadModel(stream, 0, &record);
    if (loaded) {
      PD3DBroadcastChange(kChangeSceneLoading, &scene);
      PD3DSceneGraphStartInstance(scene);
    }
  });
  if (stream) stream->Release();
  if (error != kNoError) Raise(error);
  if (!stream) return false;
  scene.mLoadStatus = PD3DLoadStatusOf(record.result_flags);
  // Only a failure without a flag raises. One that carries a warning keeps the instance and
  // returns mInstanceReady, which is still false on a first load.
  if (scene.mLoadStatus == 0 && !loaded) {
    scene.mLoadStatus = 1;
    scene.mInstanceReady = false;
    // The scene's pointer is emptied before the instance is retired, so nothing reaches the
    // retired instance through the scene.
    PD3DRetireRuntimeInstance(std::exchange(scene.mRuntimeInstance, nullptr));
    Raise(kErrSyntaxClass0);
  }
  return scene.mInstanceReady;
}

bool PD3DSceneGraphLoadRichMedia(_t_PD3DSceneGraph& scene, bool force) {
  if (scene.mInstanceReady && !force) return true;
  XyvoInstance* instance = scene.mRuntimeInstance;
  if (!instance) {
    instance = NewInstance(scene);
    if (!instance) return false;
    instance->Initialize(0);
  }
  if (!scene.mSceneObj.IsDict()) return false;
  const CosValue configuration = PD3DSceneGraphGetActiveConfiguration(scene);
  if (!configuration.IsDict()) return false;
  const CosArray instances = configuration.AsDict().FindArray("Instances");
  if (instances.size() < 1 || !instances.Get(0).IsDict()) return false;
  const CosDict first = instances.Get(0).AsDict();
  const CosDict file_spec = AssetOf(first);
  if (!file_spec) return false;
  const std::optional<U16String> name = AssetName(file_spec);
  if (!name) return false;
  // Takes the checksum stored with the file, if there is one. The 3D path later replaces it with a
  // digest of its own, while media keeps it.
  if (PD3DEmbeddedFileGetCheckSum(file_spec, scene.mModelDigest)) scene.mModelDigestKnown = true;
  bool foreground = false;
  String variables;
  if (const CosValue params = first.Get("Params"); params.IsDict()) {
    foreground = BindingOf(params.AsDict()) == "Foreground";
    variables = VariablesOf(params.AsDict());
  }
  // Kind 1 takes the 3D path and 2 to 4 the media path. Kind 0 leaves the choice to the scene's
  // Type, where anything but "3D" is media; a kind such as 5 is refused.
  const int32_t kind = PD3DSceneGraphGetConfigurationKind(scene, configuration);
  bool media = false;
  if (kind == 0) {
    const std::optional<CosName> type = scene.mSceneObj.AsDict().Get(atoms::Type).AsCosName();
    if (!type) return false;
    media = type->Text() != "3D";
  } else if (kind >= 2 && kind <= 4) {
    media = true;
  } else if (kind != 1) {
    return false;
  }
  // Neither path sets mInstanceReady; that is left to the caller, which starts the instance after
  // success.
  if (media) return LoadMedia(scene, *instance, *name, variables, foreground);
  return LoadRichMediaModel(scene, *instance, instances);
}

void PD3DSceneGraphStartInstance(_t_PD3DSceneGraph& scene) {
  scene.mInstanceReady = true;
  XyvoInstance* instance = scene.mRuntimeInstance;
  if (!instance) return;
  // An error while looking up the document's creator is reported and dropped, so the callbacks
  // below are still installed.
  if (Try([&] {
        if (scene.mIsRichMedia) return;
        const PDDoc doc = FindDocument(scene.mSceneObj);
        if (doc && PD3DDocCreatorIsOldMicroStation(doc)) {
          SetProperty32(*instance, kXyvoLegacyCreator, 1);
        }
      }) != kNoError) {
    KSAssertFailed(__FILE__, __LINE__, "false");
  }
  // Each callback gets the scene's address as its data, so the scene must stay in place for as
  // long as the instance can call back.
  instance->SetCheckedItemProc(PD3DRuntimeCheckedItemProc, &scene);
  instance->SetToolButtonProc(PD3DRuntimeToolButtonProc, &scene);
  instance->SetResolveReferenceProc(PD3DRuntimeResolveURLProc, &scene);
  instance->SetToolChangedProc(PD3DToolChangedProc, &scene);
  instance->SetToolSelectedProc(PD3DRuntimeToolSelectedProc, &scene);
  instance->SetEventProc(PD3DRuntimeEventProc, &scene);
  instance->SetViewQueryProc(PD3DRuntimeViewQueryProc, &scene);
  instance->SetTextOutlineProc(PD3DRuntimeTextOutlineProc, &scene);
  instance->SetNodeParamChangedProc(PD3DRuntimeNodeParamChangedProc, &scene);
  instance->SetMeasurementChangedProc(PD3DRuntimeMeasurementChangedProc, &scene);
  instance->SetHostQueryProc(PD3DRuntimeHostQueryProc, &scene);
  // Emptied first, so that a forced reload does not keep entries of the previous model.
  scene.mNodeParams.clear();
  PD3DRuntimeCollectNodeParams(instance, scene.mNodeParams, nullptr, nullptr);
  PD3DSceneGraphSetAnimationStyle(scene, scene.mAnimationStyle, scene.mPlayCount, scene.mSpeed,
                                  false);
  if (scene.mViewPort && scene.mViewPort->mAnnot.IsDict()) {
    PDAnnotBorderStyle border{sizeof border, 0, atoms::S, 0, {}};
    const CosDict annot = scene.mViewPort->mAnnot.AsDict();
    // In PDF an annotation without either entry has a border of width 1; here the width stays 0
    // unless one of them is present.
    if (annot.Has("BS") || annot.Has("Border")) PDAnnotGetBorderStyle(annot, &border);
    // A negative width is raised to 0 before the cast, since -1 would become 4294967295.
    scene.mBorderWidth = static_cast<uint32_t>(std::max(border.width, 0));
  }
  // Sent without an annotation too, with the width the scene already holds.
  SetProperty32(*instance, kXyvoBorderWidth, static_cast<int32_t>(scene.mBorderWidth));
}

void PD3DSceneGraphApplyHostSettings(_t_PD3DSceneGraph& scene) {
  // An error from PD3DGetGlobals is dropped, so the broadcast goes out in any case.
  Try([] { PD3DGetGlobals(true); });
  PD3DBroadcastChange(kChangeInstanceCreated, scene.mRuntimeInstance);
}

void PD3DSceneGraphSetCurrentTool(_t_PD3DSceneGraph& scene, const char16_t* name,
                                  bool also_default) {
  if (!name) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  scene.mSelectedTool.clear();
  if (also_default) scene.mDefaultTool = name;
  // The name is kept even without an instance; the run time is told only if there is one.
  scene.mCurrentTool = name;
  if (scene.mRuntimeInstance) scene.mRuntimeInstance->SetTool(XyvoString(name), 0);
  PD3DBroadcastChange(kChangeTool, &scene.mCurrentTool);
}

bool PD3DToolChangedProc(const char16_t* tool, void* data) {
  auto* scene = static_cast<_t_PD3DSceneGraph*>(data);
  if (!scene) return false;
  // Without an instance the tool becomes current but not the default.
  const bool also_default =
      scene->mRuntimeInstance && scene->mRuntimeInstance->QueryTool(XyvoString(tool));
  PD3DSceneGraphSetCurrentTool(*scene, tool, also_default);
  return true;
}

}  // namespace zolf::threed

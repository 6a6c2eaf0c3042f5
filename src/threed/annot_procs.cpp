/*
 * Carries out single operations on an annotation by going from it to its viewport and on to the
 * scene or the run-time instance. They add scripts and named resources from files, reload views,
 * capture a view and look up assets; where no viewport is found, the call ends with a null result
 * or nothing done. Creating and retiring a free-standing instance needs no annotation, but tells
 * the change listeners.
 */
#include "threed/annot_procs.h"

#include "document/document.h"
#include "io/streams/file_streams.h"
#include "marking/page_form.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "threed/content_paths.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "threed/runtime_loader.h"
#include "threed/runtime_views.h"
#include "threed/scene_instance.h"
#include "threed/scene_views.h"
#include "threed/view.h"
#include "values/encoding/pdf_text.h"
#include "zolf/atom.h"
#include "zolf/content_forms.h"
#include "zolf/trees.h"

namespace zolf::threed {
namespace {

// With `create` set, an annotation met for the first time gets its viewport here. PD3DAnnotRefresh
// passes false, since a viewport that does not exist has nothing to reload.
SmartPointer<_t_PD3DViewPort> ViewPortOf(PDAnnot annot, bool create) {
  const CosDict dict(annot);
  return PD3DAnnotGetViewPort(FindDocument(dict), dict, create);
}

// The whole file, read through a buffered stream that closes it; nothing when it does not open.
std::optional<Bytes> ReadFile(KSPathName path, KSFileSys fs) {
  KSFile file = nullptr;
  // A null file counts as a failure even when the call reports no error.
  if (KSFileSysOpenFile(fs, path, kKSFileRead, &file) != kNoError || !file) return std::nullopt;
  FileStreamOptions options;
  options.owns_file = true;
  options.raising = true;
  StmPtr stream = OpenFileReader(file, options);
  Bytes bytes;
  stream->ReadAll(bytes);
  return bytes;
}

}  // namespace

CosObj PD3DStreamCreateFromFile(CosDoc doc, KSPathName path, KSFileSys fs, KSAtom subtype) {
  const std::optional<Bytes> bytes = ReadFile(path, fs);
  if (!bytes) return kCosNullObj;
  return PD3DCreate3DStream(doc, *bytes, KSAtomGetString(subtype));
}

uint16_t PD3DSceneAddNamedResource(_t_PD3DSceneGraph& scene, std::u16string_view name,
                                   CosValue value) {
  if (!scene.mSceneObj.IsStream() || name.empty()) return 0;
  const CosDict stream = scene.mSceneObj.AsDict();
  const CosDoc doc = stream.Doc();
  CosValue tree = stream.Get("Resources");
  // Anything under Resources that is not a dictionary is replaced by a new tree, which is linked
  // to the stream before the entry goes in.
  if (!tree.IsDict()) {
    tree = CosDict::New(doc, CosKind::kIndirect);
    stream.Put("Resources", tree);
  }
  PDNameTreePut(CosObj(tree), CosValue::NewString(doc, EncodePdfText(name)), value);
  return 1;
}

uint16_t PD3DSceneAddScriptFile(_t_PD3DViewPort& viewport, KSPathName path, KSFileSys fs,
                                std::optional<std::u16string_view> name) {
  // The annotation is recognised by its settings dictionary, not by its subtype, and is refused
  // before the file is read.
  if (viewport.mAnnot.AsDict().FindDict("RichMediaSettings").IsDict()) return 0;
  const std::optional<Bytes> bytes = ReadFile(path, fs);
  if (!bytes) return 0;
  const SmartPointer<_t_PD3DSceneGraph> scene = PD3DViewPortGetSceneGraph(viewport);
  // The file and the scene are both settled by this point, so a refusal leaves no unused script
  // stream in the document.
  if (!scene || !scene->mSceneObj.IsStream()) return 0;
  const CosDoc doc = scene->mSceneObj.Doc();
  const CosDict attributes = CosDict::New(doc);
  attributes.PutName(atoms::Filter, atoms::FlateDecode);
  const CosStream script = CosStream::New(doc, *bytes, attributes);
  // A name that is given but empty is refused by PD3DSceneAddNamedResource; only an absent name
  // selects OnInstantiate.
  if (name) return PD3DSceneAddNamedResource(*scene, *name, script);
  scene->mSceneObj.AsDict().Put("OnInstantiate", script);
  return 1;
}

void PD3DAnnotSetScriptFromFile(PDAnnot annot, KSPathName path, KSFileSys fs) {
  if (!PDAnnotIsValid(annot) || !path) {
    KSAssertFailed(__FILE__, __LINE__, "PDAnnotIsValid( pdAnnot ) && ( pathName != NULL )");
    return;
  }
  if (const SmartPointer<_t_PD3DViewPort> viewport = ViewPortOf(annot, true)) {
    PD3DSceneAddScriptFile(*viewport, path, fs);
  }
}

void PD3DAnnotSetAppearanceFromPage(PDAnnot annot, PDPage page) {
  if (!PDAnnotIsValid(annot) || !page) {
    KSAssertFailed(__FILE__, __LINE__, "PDAnnotIsValid(pdAnnot) && (pdPage != NULL)");
    return;
  }
  const CosDict dict(annot);
  const PDDoc doc = FindDocument(dict);
  if (!doc) return;
  const PDEForm form = PDCDFormFromPage(page, doc, "");
  if (!form) return;
  // Try holds back an error from the Cos calls, so that the form is released below in either case.
  Try([&] {
    CosObj xobject = kCosNullObj;
    PDEFormGetCosObj(form, &xobject);
    // Only N is replaced; other entries of an existing AP stay.
    dict.EnsureDict(atoms::AP).Put(atoms::N, xobject);
    // This overwrites the flags as a whole: 4 for print plus 64 for read-only gives 68, and a
    // hidden bit (2) set earlier is gone.
    dict.PutInt(atoms::F, kPDAnnotPrint | kPDAnnotReadOnly);
  });
  PDERelease(reinterpret_cast<PDEObject>(form));
}

void PD3DAnnotRefresh(PDAnnot annot) {
  if (!PDAnnotIsValid(annot)) return;
  const SmartPointer<_t_PD3DViewPort> viewport = ViewPortOf(annot, false);
  if (!viewport) return;
  if (const SmartPointer<_t_PD3DSceneGraph> scene = PD3DViewPortGetSceneGraph(*viewport)) {
    // The views are read before the binding below, so that it works with the new ones. A viewport
    // without a scene skips this step and is still bound.
    PD3DSceneGraphLoadViews(*scene, viewport->mAnnot.AsDict());
  }
  PD3DViewPortBindAnnot(*viewport, viewport->mAnnot.AsDict());
}

XyvoInstance* PD3DAnnotGetRuntimeInstance(PDAnnot annot) {
  if (!PDAnnotIsValid(annot)) return nullptr;
  // The viewport is made when needed, although the instance is not.
  const SmartPointer<_t_PD3DViewPort> viewport = ViewPortOf(annot, true);
  return viewport ? PD3DViewPortGetInstance(*viewport) : nullptr;
}

_t_PD3DView* PD3DAnnotCaptureView(PDAnnot annot) {
  if (!PDAnnotIsValid(annot)) return nullptr;
  const SmartPointer<_t_PD3DViewPort> viewport = ViewPortOf(annot, true);
  if (!viewport) return nullptr;
  XyvoInstance* instance = PD3DViewPortGetInstance(*viewport, true, 1);
  if (!instance) return nullptr;
  // The smart pointer owns the view until mViewRefs takes a reference and returns the handle. If
  // reading raises or there are no globals, the view goes with this pointer.
  SmartPointer<_t_PD3DView> view(new _t_PD3DView);
  PD3DViewReadFromRuntime(*view, instance, 0, true);
  PD3DLazyGlobals* globals = PD3DGetGlobals(true);
  return globals ? globals->mViewRefs.Add(view) : nullptr;
}

// The run time is required first, so a failure raises before anything is made. Listeners are told
// last, when the instance exists.
XyvoInstance* PD3DRuntimeInstanceCreate() {
  PD3DRequireRuntime();
  XyvoInstance* instance = PD3DCreateRuntimeInstance();
  PD3DBroadcastChange(kChangeInstanceCreated, instance);
  return instance;
}

void PD3DRuntimeInstanceRetire(XyvoInstance* instance) {
  if (!instance) {
    KSAssertFailed(__FILE__, __LINE__, "runtimeInstance != NULL");
    return;
  }
  // Listeners hear of it while the pointer is still valid: a scene that holds this instance lets
  // go of it in PD3DSceneGraphChangeProc. Retiring first would leave such a scene with a dead
  // pointer.
  PD3DBroadcastChange(kChangeInstanceRetiring, instance);
  PD3DRetireRuntimeInstance(instance);
}

CosObj PD3DAnnotGetResource(PDAnnot annot, KSText name) {
  if (!PDAnnotIsValid(annot) || !name) return kCosNullObj;
  const SmartPointer<_t_PD3DViewPort> viewport = ViewPortOf(annot, true);
  if (!viewport) return kCosNullObj;
  const SmartPointer<_t_PD3DSceneGraph> scene = PD3DViewPortGetSceneGraph(*viewport);
  if (!scene) return kCosNullObj;
  const char16_t* units = KSTextGetUnicode(name);
  // A text without Unicode units is looked up as the empty name.
  return PD3DSceneGraphFindAsset(*scene, units ? std::u16string_view(units) : u"");
}

}  // namespace zolf::threed

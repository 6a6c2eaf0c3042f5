/*
 * Keeps a document's viewports in one of the document's slots, keyed by annotation, and loads the
 * scenes they show. A viewport is made and bound to its annotation first; its scene is loaded only
 * when PD3DViewPortGetSceneGraph first asks for it, and then stays with the viewport. Binding
 * again drops the scene, so that the next request loads it afresh. The page look-up serves the
 * binding, which takes the rotation from the page.
 */
#include "threed/document_maps.h"

#include "cos/streams/stream_access.h"
#include "document/document.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "threed/content_paths.h"
#include "threed/scene_views.h"
#include "zolf/annot.h"
#include "zolf/page.h"

namespace zolf::threed {
namespace {

// Ordered as the handles' low words, then their high words.
struct HandleOrder {
  // Handle 0x0000000200000001 sorts before 0x0000000100000002, because the low words 1 and 2 are
  // compared first. Two handles are equal only when both halves are, so distinct annotations never
  // share an entry. PD3DDocViewPorts lists in this order.
  bool operator()(CosObj a, CosObj b) const {
    const auto low = [](CosObj obj) { return static_cast<uint32_t>(obj); };
    const auto high = [](CosObj obj) { return static_cast<uint32_t>(obj >> 32); };
    return low(a) != low(b) ? low(a) < low(b) : high(a) < high(b);
  }
};

struct DocumentViewports {
  static constexpr Layer kLayer = Layer::kThreeD;

  DocumentViewports() = default;
  DocumentViewports(const DocumentViewports&) = delete;
  // Each viewport goes in a frame of its own, so that one failing leaves the others to go.
  ~DocumentViewports() {
    while (!viewports.empty()) {
      // The entry leaves the map before its viewport is let go, so the loop moves on even when
      // that fails, and code that runs meanwhile does not find a viewport that is going.
      auto entry = viewports.extract(viewports.begin());
      Try([&] { entry.mapped().Reset(); });
    }
    scenes.clear();
  }

  Map<CosObj, SmartPointer<_t_PD3DViewPort>, HandleOrder> viewports;
  // Looked up, never filled: each viewport has a scene of its own.
  Map<CosObj, SmartPointer<_t_PD3DSceneGraph>, HandleOrder> scenes;
};

bool Is3DOrRichMedia(CosDict annot) {
  const std::optional<CosName> subtype = annot.Get(atoms::Subtype).AsCosName();
  return subtype && (subtype->Text() == "3D" || subtype->Text() == "RichMedia");
}

// The 3DD of a 3D annotation may be the data itself or a 3DRef dictionary whose own 3DD leads to
// the data; one such step is followed. A missing entry comes back as null, which PD3DAnnotHasData
// relies on.
CosValue SceneObjectOf(CosDict annot) {
  const std::optional<CosName> subtype = annot.Get(atoms::Subtype).AsCosName();
  if (subtype && subtype->Text() == "RichMedia") return annot.Get("RichMediaContent");
  const CosValue data = annot.Get("3DD");
  const std::optional<CosName> type = data.AsDict().Get(atoms::Type).AsCosName();
  if (type && type->Text() == "3DRef") return data.AsDict().Get("3DD");
  return data;
}

}  // namespace

bool PD3DViewPortBindAnnot(_t_PD3DViewPort& viewport, CosDict annot) {
  if (!viewport.mAnnot.IsNull() && viewport.mAnnot != annot) {
    KSAssertFailed(__FILE__, __LINE__, "false");
  }
  viewport.mAnnot = annot;
  // The scene was loaded from the data of the earlier binding, so it must not outlive it.
  viewport.mSceneGraph.Reset();
  const PDDoc doc = FindDocument(annot);
  if (!doc) return false;
  // An annotation without 3DI counts as interactive.
  viewport.mInteractive = annot.FindBool("3DI").value_or(true);
  // The page that holds the annotation, named by P or not.
  if (const PDPage page = PD3DAnnotAcquirePage(annot, doc)) {
    const ScopeExit release([&] { PDPageRelease(page); });
    // When no page is found the viewport keeps the rotation it had.
    viewport.mRotation = static_cast<uint16_t>(PDPageGetRotate(page));
  }
  viewport.mHasViewBox = annot.Has("3DB");
  return true;
}

SmartPointer<_t_PD3DViewPort> PD3DAnnotGetViewPort(PDDoc doc, CosDict annot, bool create) {
  if (!doc || !PDAnnotIsValid(annot) || !Is3DOrRichMedia(annot)) return {};
  DocumentViewports& maps = Checked(doc).slots.Get<DocumentViewports>();
  if (const auto found = maps.viewports.find(annot); found != maps.viewports.end()) {
    return found->second;
  }
  if (!create) return {};
  SmartPointer<_t_PD3DViewPort> viewport(new _t_PD3DViewPort);
  if (!PD3DViewPortBindAnnot(*viewport, annot)) return {};
  // Only a viewport that was bound enters the map; after a failed binding the next call starts
  // anew.
  maps.viewports.insert_or_assign(annot, viewport);
  return viewport;
}

// An error while the entries are read counts as having no data and does not reach the caller.
bool PD3DAnnotHasData(CosDict annot) {
  CosValue scene_object;
  return Try([&] { scene_object = SceneObjectOf(annot); }) == kNoError && !scene_object.IsNull();
}

SmartPointer<_t_PD3DSceneGraph> PD3DDocGetSceneGraph(PDDoc doc, CosDict annot, bool create) {
  if (!doc) {
    KSAssertFailed(__FILE__, __LINE__, "pdDoc != NULL");
    return {};
  }
  CosValue scene_object;
  if (Try([&] { scene_object = SceneObjectOf(annot); }) != kNoError) return {};
  DocumentViewports& maps = Checked(doc).slots.Get<DocumentViewports>();
  if (const auto found = maps.scenes.find(scene_object); found != maps.scenes.end()) {
    return found->second;
  }
  // Since the map of scenes stays empty, a call without `create` ends here; a viewport's existing
  // scene is found through its mSceneGraph instead.
  if (!create) return {};
  SmartPointer<_t_PD3DSceneGraph> scene(new _t_PD3DSceneGraph);
  // A scene whose views cannot be loaded is dropped whole, not handed out half filled.
  if (!PD3DSceneGraphLoadViews(*scene, annot)) return {};
  return scene;
}

SmartPointer<_t_PD3DSceneGraph> PD3DViewPortGetSceneGraph(_t_PD3DViewPort& viewport, bool create) {
  if (!viewport.mSceneGraph) {
    // An annotation that no page holds has no scene.
    const CosValue page = PD3DViewPortGetPageDict(viewport);
    if (!page.IsDict()) return {};
    viewport.mSceneGraph =
        PD3DDocGetSceneGraph(FindDocument(page), viewport.mAnnot.AsDict(), create);
    // The scene learns its viewport only here, after loading, so the loading itself cannot count
    // on mViewPort. When no scene came back the field stays empty and the next call tries again.
    if (viewport.mSceneGraph) viewport.mSceneGraph->mViewPort = &viewport;
  }
  return viewport.mSceneGraph;
}

// The list has its own hold on each viewport, so a caller may walk it while viewports are removed
// from the document.
Vector<SmartPointer<_t_PD3DViewPort>> PD3DDocViewPorts(PDDoc doc) {
  Vector<SmartPointer<_t_PD3DViewPort>> list;
  if (!doc) return list;
  if (const DocumentViewports* maps = doc->slots.Find<DocumentViewports>()) {
    for (const auto& [annot, viewport] : maps->viewports) list.push_back(viewport);
  }
  return list;
}

void PD3DDocRemoveViewPort(CosDict annot) {
  const PDDoc doc = FindDocument(annot);
  if (!doc) return;
  // A viewport that something else still holds lives on after this, but a later look-up no longer
  // finds it.
  if (DocumentViewports* maps = doc->slots.Find<DocumentViewports>()) maps->viewports.erase(annot);
}

PDPage PD3DAnnotAcquirePage(CosDict annot, PDDoc doc) {
  if (!PDAnnotIsValid(annot)) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return nullptr;
  }
  if (!doc) doc = FindDocument(annot);
  if (!doc) return nullptr;
  if (const CosDict page = annot.FindDict(atoms::P); page.IsDict()) {
    // A negative number means that P leads to no page with a number; the search through all pages
    // then decides.
    if (const int32_t number = PDPageNumFromCosObj(page); number >= 0) {
      return PDDocAcquirePage(doc, number);
    }
  }
  const int32_t count = PDDocGetNumPages(doc);
  for (int32_t number = 0; number < count; ++number) {
    PDPage page = PDDocAcquirePage(doc, number);
    const ScopeExit release([&] { PDPageRelease(page); });
    // The exchange leaves null in `page` before the guard runs, so the page found keeps its hold
    // for the caller, while each page that does not match is released before the next one is
    // acquired.
    if (PDPageGetAnnotIndex(page, annot) >= 0) return std::exchange(page, nullptr);
  }
  return nullptr;
}

CosStream PD3DCreate3DStream(CosDoc doc, ByteSpan model, std::string_view subtype) {
  const CosDict attributes = CosDict::New(doc);
  attributes.PutName(atoms::Subtype, CosName::FromText(doc, subtype));
  attributes.PutName(atoms::Type, CosName::FromText(doc, "3D"));
  if (subtype == "U3D") attributes.PutName(atoms::Filter, atoms::FlateDecode);
  const CosStream stream = CosStream::New(doc, model, attributes);
  // Only U3D is compressed: a save that adds Flate to plain streams leaves the others as they are.
  CosStreamSetNoCompress(stream, subtype == "U3D");
  stream.Put("VA", CosArray::New(doc, CosKind::kIndirect));
  return stream;
}

}  // namespace zolf::threed

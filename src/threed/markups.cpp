/*
 * Ties comments to the views of a 3D annotation and decides which of them page drawing leaves out.
 * A comment's ExData leads to its target annotation, that to a viewport, and the viewport's scene
 * graph resolves the view reference. Each viewport keeps a map from view dictionary to comments,
 * built by the first query that needs it. Adding and detaching change the map only once it is
 * built, since a later build reads the page as it then stands.
 */
#include "threed/markups.h"

#include <algorithm>

#include "document/document.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "threed/content_paths.h"
#include "threed/current_view.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "threed/scene_views.h"
#include "threed/view_list.h"
#include "threed/view_references.h"
#include "values/encoding/pdf_text.h"
#include "zolf/page.h"

namespace zolf::threed {
namespace {

// Empty text for anything but a name, so that callers compare without testing the type first.
std::string_view NameOf(CosValue value) {
  return value.IsName() ? value.AsCosName()->Text() : std::string_view();
}

// An ExData and the keys of its kind: Annot and View, or 3DA and 3DV.
struct ExData {
  CosDict dict;
  const char* target_key;
  const char* view_key;
  CosValue Target() const { return dict.Get(target_key); }
  CosValue View() const { return dict.Get(view_key); }
};

std::optional<ExData> ReadExData(CosDict comment) {
  if (!comment.IsDict()) return std::nullopt;
  const CosDict exdata = comment.FindDict("ExData");
  if (!exdata.IsDict()) return std::nullopt;
  const CosValue type = exdata.Get(atoms::Type);
  // Type may be absent, but one that is present must be right.
  if (!type.IsNull() && NameOf(type) != "ExData") return std::nullopt;
  const std::string_view subtype = NameOf(exdata.Get(atoms::Subtype));
  if (subtype == "RichMedia") return ExData{exdata, "Annot", "View"};
  if (subtype == "Markup3D") return ExData{exdata, "3DA", "3DV"};
  return std::nullopt;
}

// The annotation of the comment's page whose NM is `name`, or the null object.
CosDict FindByName(CosDict comment, std::string_view name) {
  const PDPage page = PD3DAnnotAcquirePage(comment);
  if (!page) return {};
  CosDict found;
  // An error in the scan is held back until the page is released, then raised again.
  const KSErrorCode error = Try([&] {
    // Both names are decoded before they are compared, so the same text in two encodings matches.
    // The first match on the page wins.
    const U16String wanted = DecodePdfText(name);
    const int32_t count = PDPageGetNumAnnots(page);
    for (int32_t i = 0; i < count && !found; ++i) {
      const CosDict annot(PDPageGetAnnot(page, i));
      if (!PDAnnotIsValid(annot)) continue;
      const std::optional<std::string_view> nm = annot.FindString("NM");
      if (nm && DecodePdfText(*nm) == wanted) found = annot;
    }
  });
  PDPageRelease(page);
  if (error != kNoError) Raise(error);
  return found;
}

// Whether one of the page's annotations is `annot` itself.
bool IsOnPage(PDPage page, CosDict annot) {
  const int32_t count = PDPageGetNumAnnots(page);
  for (int32_t i = 0; i < count; ++i) {
    if (CosObjEqual(PDPageGetAnnot(page, i), annot)) return true;
  }
  return false;
}

// The annotation a comment's ExData names, by its dictionary or by its NM on the comment's page;
// the null object when it names none. A dictionary that is not on `page` stands for its NM.
CosDict TargetOf(CosDict comment, bool repair, PDPage page) {
  const std::optional<ExData> exdata = ReadExData(comment);
  if (!exdata) return {};
  CosValue target = exdata->Target();
  // Replacing a dictionary from elsewhere by its NM sends the search back to the comment's own
  // page. Without an NM the target turns null, and the result is the null object.
  if (const CosDict dict = target.AsDict(); page && dict.IsDict() && !IsOnPage(page, dict)) {
    target = dict.Get(atoms::NM);
  }
  if (const std::optional<std::string_view> name = target.AsString()) {
    if (const CosDict named = FindByName(comment, *name); named.IsDict()) {
      target = named;
      // The ExData is rewritten only after a lookup by name has found an annotation; a failed
      // lookup leaves it as it was.
      if (repair) exdata->dict.Put(exdata->target_key, named);
    }
  }
  return target.AsDict();
}

// The flag, not an empty map, tells whether a build has run, so a page without comments is not
// scanned at each query.
void BuildWhenNeeded(_t_PD3DViewPort& viewport) {
  if (!viewport.mMarkupMapBuilt) PD3DViewPortBuildMarkupMap(viewport);
}

}  // namespace

SmartPointer<_t_PD3DViewPort> PD3DMarkupGetTargetViewPort(PDAnnot comment, bool repair,
                                                          PDPage page) {
  const CosDict annot = TargetOf(CosDict(comment), repair, page);
  if (!annot.IsDict()) return {};
  return PD3DAnnotGetViewPort(FindDocument(annot), annot, true);
}

SmartPointer<_t_PD3DView> PD3DMarkupReadView(PDAnnot comment,
                                             SmartPointer<_t_PD3DViewPort> viewport) {
  // An empty viewport stands for the one that the comment itself names.
  if (!viewport) viewport = PD3DMarkupGetTargetViewPort(comment, false);
  if (!viewport) return {};
  const SmartPointer<_t_PD3DSceneGraph> scene = PD3DViewPortGetSceneGraph(*viewport);
  if (!scene) return {};
  const std::optional<ExData> exdata = ReadExData(CosDict(comment));
  if (!exdata) return {};
  const CosValue reference = exdata->View();
  if (reference.IsNull()) return {};
  return PD3DSceneGraphResolveView(scene.get(), reference, -1, true);
}

void PD3DViewPortBuildMarkupMap(_t_PD3DViewPort& viewport) {
  viewport.mMarkupMap.clear();
  const CosDict annot = viewport.mAnnot.AsDict();
  const CosDict page_dict = PD3DViewPortGetPageDict(viewport).AsDict();
  const PDDoc doc = page_dict.IsDict() ? FindDocument(page_dict) : nullptr;
  const int32_t number = doc ? PDPageNumFromCosObj(page_dict) : -1;
  // With no page to scan the map stays empty but counts as built, so later queries do not try
  // again.
  if (number < 0) {
    viewport.mMarkupMapBuilt = true;
    return;
  }
  const PDPage page = PDDocAcquirePage(doc, number);
  const KSErrorCode error = Try([&] {
    const int32_t count = PDPageGetNumAnnots(page);
    for (int32_t i = 0; i < count; ++i) {
      const CosDict comment(PDPageGetAnnot(page, i));
      if (!PDAnnotIsValid(comment)) continue;
      const std::optional<ExData> exdata = ReadExData(comment);
      // The target is compared as it is stored. A comment that names its annotation by an NM
      // string is not filed here until its ExData points to the dictionary, which the `repair`
      // lookup brings about.
      if (!exdata || !CosObjEqual(exdata->Target(), annot)) continue;
      const CosDict view = exdata->View().AsDict();
      // The map's keys are plain view dictionaries; a view reference of another form is passed
      // over.
      if (!view.IsDict() || view.IsStream()) continue;
      viewport.mMarkupMap[view].push_back(comment);
    }
  });
  PDPageRelease(page);
  // Set after a failed scan too: the comments filed so far stay, and the next query does not scan
  // again.
  viewport.mMarkupMapBuilt = true;
  if (error != kNoError) Raise(error);
}

void PD3DViewPortAddMarkup(_t_PD3DViewPort& viewport, PDAnnot comment) {
  if (!PDAnnotIsValid(comment)) return;
  // The comment must lead to this very viewport object, not just to one for an equal annotation.
  if (PD3DMarkupGetTargetViewPort(comment, false).get() != &viewport) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  const SmartPointer<_t_PD3DView> view = PD3DMarkupReadView(comment, {});
  if (!view) return;
  const CosDict dict = PD3DViewGetCosDict(*view, CosDict(comment).Doc());
  // Before the first build nothing is filed and listeners hear nothing; the build finds the
  // comment on the page.
  if (!viewport.mMarkupMapBuilt || !dict.IsDict()) return;
  PD3DMarkupList& list = viewport.mMarkupMap[dict];
  // Adding a comment twice leaves one entry, though listeners are told each time.
  const bool listed = std::any_of(list.begin(), list.end(),
                                  [&](CosObj filed) { return CosObjEqual(filed, comment); });
  if (!listed) list.push_back(comment);
  PD3DBroadcastChange(kChangeMarkupView, view.get());
}

// The result points into the map: a rebuild, or detaching the last comment of the view, leaves it
// dangling, so it is not to be kept across either.
const PD3DMarkupList* PD3DViewPortFindMarkupsForView(_t_PD3DViewPort& viewport,
                                                     const _t_PD3DView* view) {
  if (!view || !view->mCosObj.IsDict()) return nullptr;
  BuildWhenNeeded(viewport);
  const auto found = viewport.mMarkupMap.find(view->mCosObj);
  return found == viewport.mMarkupMap.end() ? nullptr : &found->second;
}

bool PD3DViewPortHasMarkups(_t_PD3DViewPort& viewport) {
  BuildWhenNeeded(viewport);
  return !viewport.mMarkupMap.empty();
}

// Takes either end of the link: `annot` is first tried as the 3D annotation itself, then as a
// comment that names one.
bool PD3DAnnotHasViewComments(PDAnnot annot) {
  const CosDict dict(annot);
  SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(FindDocument(dict), dict, false);
  if (!viewport) {
    // A comment: the viewport of the annotation it names, which asking makes none of.
    const CosDict target = TargetOf(dict, false, nullptr);
    if (target.IsDict()) viewport = PD3DAnnotGetViewPort(FindDocument(target), target, false);
  }
  return viewport && PD3DViewPortHasMarkups(*viewport);
}

bool PD3DMarkupIsShown(PDAnnot comment) {
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DMarkupGetTargetViewPort(comment, false);
  // Until `mViewChanged` is set no comment counts as shown, whichever view it names.
  if (!viewport || !PD3DViewPortHasMarkups(*viewport) || !viewport->mViewChanged) return false;
  const SmartPointer<_t_PD3DView> view = PD3DMarkupReadView(comment, viewport);
  const SmartPointer<_t_PD3DView> pending = PD3DViewPortGetPendingView(*viewport);
  return view && pending && PD3DViewIsSameView(*view, *pending);
}

bool PD3DMarkupIsHidden(CosDict annot) {
  // A comment that cannot be judged is drawn.
  bool hidden = false;
  // The order matters. The first test makes no viewport, so an annotation without filed comments
  // leaves before the second, which may make one. The second keeps the 3D annotation itself drawn:
  // it can pass the first, but without an ExData of its own it names no target. An error in any of
  // them leaves `hidden` false.
  Try([&] {
    hidden = PD3DAnnotHasViewComments(annot) && PD3DMarkupGetTargetViewPort(annot, false) &&
             !PD3DMarkupIsShown(annot);
  });
  return hidden;
}

void PD3DViewPortDetachMarkup(_t_PD3DViewPort& viewport, PDAnnot comment,
                              SmartPointer<_t_PD3DView> view, bool notify, bool remove_exdata) {
  if (!PDAnnotIsValid(comment)) return;
  const CosDict dict(comment);
  if (remove_exdata) {
    if (dict.Type() != kCosDict) {
      KSAssertFailed(__FILE__, __LINE__, "CosObjGetType( cosAnnot ) == CosDict");
    }
    const KSAtom key = Intern("ExData");
    // The two notices must enclose the removal, and both name the key that changes.
    PDAnnotNotifyWillChange(comment, key);
    dict.Remove("ExData");
    PDAnnotNotifyDidChange(comment, key, kNoError);
  }
  if (!viewport.mMarkupMapBuilt) return;
  if (!view) view = PD3DMarkupReadView(comment, {});
  if (!view) return;
  const CosDict view_dict = PD3DViewGetCosDict(*view, dict.Doc());
  if (!view_dict.IsDict()) return;
  const auto found = viewport.mMarkupMap.find(view_dict);
  if (found == viewport.mMarkupMap.end()) return;
  PD3DMarkupList& list = found->second;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!CosObjEqual(*it, comment)) continue;
    list.erase(it);
    // An entry goes with its last comment, because PD3DViewPortHasMarkups only asks whether the
    // map is empty. `list` refers into the erased entry and must not be used after this.
    if (list.empty()) viewport.mMarkupMap.erase(found);
    if (notify) PD3DBroadcastChange(kChangeMarkupView, view.get());
    return;
  }
}

SmartPointer<_t_PD3DView> PD3DSceneGraphViewForMarkup(_t_PD3DSceneGraph& scene, CosDict exdata) {
  if (!exdata.IsDict()) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return {};
  }
  const std::string_view subtype = NameOf(exdata.Get(atoms::Subtype));
  const char* key = subtype == "RichMedia"                      ? "View"
                    : subtype == "Markup3D" || subtype == "3DM" ? "3DV"
                                                                : nullptr;
  if (!key) return {};
  const CosValue named = exdata.Get(key);
  // A reference to one of the scene's own view dictionaries needs no change, and the empty result
  // says so.
  if (PD3DSceneGraphIndexOfViewDict(scene, named) >= 0) return {};
  const SmartPointer<_t_PD3DView> resolved = PD3DSceneGraphResolveView(&scene, named, -1, false);
  if (!resolved) return {};
  // Views are compared by value here. The first equal one lends its dictionary to the ExData, so
  // that no second copy joins the scene.
  for (const SmartPointer<_t_PD3DView>& view : scene.mViews) {
    if (!view || !(*view == *resolved)) continue;
    const CosDict dict = PD3DViewGetCosDict(*view, exdata.Doc());
    if (!CosObjEqual(dict, named)) exdata.Put(key, dict);
    return view;
  }
  // Of the views that match none in the scene, only one with an external name is added.
  if (resolved->mExternalName.empty()) return {};
  PD3DSceneGraphAddView(scene, resolved, -1, true);
  const CosDict dict = PD3DViewGetCosDict(*resolved, exdata.Doc());
  // View and ExData must share one dictionary: the markup map files comments under the ExData's
  // view dictionary and is searched by the view's `mCosObj`.
  resolved->mCosObj = dict;
  exdata.Put(key, dict);
  return resolved;
}

CosObj PD3DMarkupGetTargetAnnot(PDAnnot comment) {
  if (!PDAnnotIsValid(comment)) return CosValue();
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DMarkupGetTargetViewPort(comment, false);
  return viewport ? CosObj(viewport->mAnnot) : CosObj(CosValue());
}

_t_PD3DView* PD3DMarkupGetView(PDAnnot comment) {
  if (!PDAnnotIsValid(comment)) return nullptr;
  const SmartPointer<_t_PD3DView> view = PD3DMarkupReadView(comment, {});
  if (!view) return nullptr;
  PD3DLazyGlobals* globals = PD3DGetGlobals(true);
  // The local reference ends with this call, so the view is registered in `mViewRefs` and the raw
  // handle comes from there.
  return globals ? globals->mViewRefs.Add(view) : nullptr;
}

}  // namespace zolf::threed

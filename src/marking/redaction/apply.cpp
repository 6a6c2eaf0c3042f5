// Applying redaction: gathering regions by page, the pass over each page, removing the applied
// Redact annotations, and the entries that start it.
#include <algorithm>
#include <cmath>

#include "content/bridge/page_content_cache.h"
#include "cos/objects/views.h"
#include "document/flags.h"
#include "document/save/save.h"
#include "document/security/access.h"
#include "interactive/forms/fields.h"
#include "marking/redaction/apply.h"
#include "marking/redaction/cleanup.h"
#include "marking/redaction/content_pass.h"
#include "marking/redaction/coverage.h"
#include "marking/redaction/names.h"
#include "marking/redaction/progress_tree.h"
#include "marking/redaction/saved_states.h"
#include "marking/redaction/verify.h"
#include "render/page/bounding_boxes.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "values/geometry/fixed.h"
#include "values/geometry/fixed_geometry.h"
#include "zolf/annot.h"
#include "zolf/content_forms.h"
#include "zolf/content_objects.h"
#include "zolf/content_writer.h"
#include "zolf/cos_doc.h"
#include "zolf/draw.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/page_edit.h"
#include "zolf/redaction.h"

namespace zolf::redaction {
namespace {

// Releases a page when it goes out of scope.
class AcquiredPage {
 public:
  AcquiredPage(PDDoc doc, int32_t index) : page_(PDDocAcquirePage(doc, index)) {}
  ~AcquiredPage() { Release(); }
  AcquiredPage(const AcquiredPage&) = delete;
  AcquiredPage& operator=(const AcquiredPage&) = delete;
  PDPage get() const { return page_; }
  void Release() {
    if (page_) PDPageRelease(page_);
    page_ = nullptr;
  }

 private:
  PDPage page_;
};

bool IsRedact(PDAnnot annot) {
  return PDAnnotIsValid(annot) && PDAnnotGetSubtype(annot) == names::Redact();
}

bool AppliedHere(PDAnnot annot, const RegionList& regions) {
  for (const Region& region : regions) {
    if (region.annot != kCosNullObj && PDAnnotEqual(region.annot, annot)) return true;
  }
  return false;
}

void ForgetCoveredPage(PDDoc doc, PDPage page, const RegionList& regions, PassSettings& settings) {
  settings.page = PDPageGetCosObj(page);
  const PDEContent content = PDPageAcquirePDEContent(page, nullptr);
  const ScopeExit release([&] { PDPageReleasePDEContent(page, nullptr); });
  if (content) RedactContentPass(content, nullptr, true, regions, kCosNullObj, settings);
  // The structure elements lose their page here, so they are pruned while they still have it.
  if (!settings.changed_mcids.empty() || !settings.xobject_drawings.empty()) {
    PruneStructureTree(doc, settings);
  }
}

// A page whose every mark lies in one region becomes a blank page of the same boxes, provided
// it carries no annotation that is to stay. True when the page was replaced.
bool BlankIfCovered(PDDoc doc, int32_t index, const RegionList& regions, bool remove_annots,
                    PassSettings& settings) {
  AcquiredPage page(doc, index);
  const int32_t count = PDPageGetNumAnnots(page.get());
  for (int32_t a = 0; a < count; ++a) {
    const PDAnnot annot = PDPageGetAnnot(page.get(), a);
    if (!remove_annots || !IsRedact(annot) || !AppliedHere(annot, regions)) return false;
  }
  // Only a region's bounds can hold the box of marks (its edges round by half a unit at most), so
  // the measuring stops once the marks reach beyond them all: most pages are not measured whole.
  vexel::Rect limit = vexel::Rect::Nothing();
  for (const Region& region : regions) {
    if (region.outline) limit = limit.Union(region.outline->GetBoundingBox());
  }
  if (limit.IsNothing()) return false;
  std::optional<KSFixedRect> measured;
  // A page whose drawing ends in an error has no sure box of marks: it is redacted element by
  // element instead, which needs no drawing.
  if (Try([&] { measured = PDPageGetBBoxWithin(page.get(), limit.Inflate(1)); }) != kNoError) {
    return false;
  }
  if (!measured) return false;
  const KSFixedRect marks = *measured;
  const vexel::IntRect box{RoundHalfAway(KSFixedToDouble(marks.left)),
                           RoundHalfAway(KSFixedToDouble(std::min(marks.bottom, marks.top))),
                           RoundHalfAway(KSFixedToDouble(marks.right)),
                           RoundHalfAway(KSFixedToDouble(std::max(marks.bottom, marks.top)))};
  bool covered = false;
  for (const Region& region : regions) {
    if (region.outline && region.outline->InPath(box) == vexel::AreaOverlap::kInside) {
      covered = true;
      break;
    }
  }
  if (!covered) return false;
  // What the file may still reach of the page once it is gone (images and forms that the structure
  // tree points at, the texts of its structure elements) is redacted as wholly covered first. A
  // page whose content cannot be read so is redacted element by element instead.
  if (Try([&] { ForgetCoveredPage(doc, page.get(), regions, settings); }) != kNoError) return false;
  KSFixedRect media, crop;
  PDPageGetMediaBox(page.get(), &media);
  PDPageGetCropBox(page.get(), &crop);
  const PDRotate rotate = PDPageGetRotate(page.get());
  const float user_unit = PDPageGetUserUnitSize(page.get());
  struct Box {
    KSAtom name;
    bool present;
    KSFixedRect rect;
  } boxes[] = {
      {atoms::BleedBox, false, {}}, {atoms::TrimBox, false, {}}, {atoms::ArtBox, false, {}}};
  for (Box& b : boxes) b.present = PDPageGetBox(page.get(), b.name, &b.rect);
  page.Release();
  const PDPage blank = PDDocCreatePage(doc, index, media);
  PDPageRelease(blank);
  PDDocDeletePages(doc, index, index, nullptr, nullptr);
  AcquiredPage fresh(doc, index);
  PDPageSetCropBox(fresh.get(), crop);
  PDPageSetRotate(fresh.get(), rotate);
  for (const Box& b : boxes) {
    if (b.present) PDPageSetBox(fresh.get(), b.name, b.rect);
  }
  if (user_unit != 1) PDPageSetUserUnitSize(fresh.get(), user_unit);
  return true;
}

// An annotation other than a pop-up or a Redact annotation that a region meets is collected,
// with its pop-up.
void CollectIfMet(PDAnnot annot, const RegionList& regions, Vector<PDAnnot>& doomed) {
  if (!PDAnnotIsValid(annot)) return;
  const KSAtom subtype = PDAnnotGetSubtype(annot);
  if (subtype == atoms::Popup || subtype == names::Redact()) return;
  KSFixedRect rect;
  PDAnnotGetRect(annot, &rect);
  KSFixedRectNormalize(rect);
  if (!RegionsCoveringRect(regions, rect, kAnnotationContent, nullptr, 0).counts) return;
  doomed.push_back(annot);
  const CosObj popup = CosDict(annot).Get(atoms::Popup);
  if (CosDict(popup).IsDict() && PDAnnotIsValid(popup)) doomed.push_back(popup);
}

// A widget that goes leaves the form's fields too: its field would still hold the value and the
// appearance that the region hid. A field left without widgets goes with it, up the tree.
void DetachWidget(PDDoc doc, CosDict widget) {
  const CosDict form = CosDict(CosDocGetRoot(PDDocGetCosDoc(doc)))
                           .FindDict(KSAtomFromString(format_names::kFormKey));
  const Vector<CosDict> chain = FieldAndAncestors(widget);
  for (size_t i = 0; i < chain.size(); ++i) {
    const bool top = i + 1 == chain.size();
    const CosArray siblings =
        top ? form.FindArray(atoms::Fields) : chain[i + 1].FindArray(atoms::Kids);
    while (siblings && siblings.Remove(chain[i])) {
    }
    const CosArray order = form.FindArray(atoms::CO);
    while (order && order.Remove(chain[i])) {
    }
    if (top || chain[i + 1].FindArray(atoms::Kids).size() > 0) return;
  }
}

// Annotations that a region meets go, with their pop-ups; `step` is called between finding them
// and removing them.
void RemoveMetAnnots(PDPage page, const RegionList& regions, const PassSettings& settings,
                     FunctionRef<void()> step) {
  Vector<PDAnnot> doomed;
  {
    const int32_t count = PDPageGetNumAnnots(page);
    const ProgressLayer layer(settings.progress, static_cast<uint32_t>(count));
    for (int32_t a = 0; a < count && !settings.Cancelled(); ++a) {
      layer.Step();
      CollectIfMet(PDPageGetAnnot(page, a), regions, doomed);
    }
  }
  step();
  const ProgressLayer layer(settings.progress, static_cast<uint32_t>(doomed.size()));
  for (const PDAnnot annot : doomed) {
    if (settings.Cancelled()) break;
    layer.Step();
    const int32_t index = PDPageGetAnnotIndex(page, annot);
    if (index < 0) continue;
    if (PDAnnotGetSubtype(annot) == atoms::Widget) DetachWidget(PDPageGetDoc(page), annot);
    PDPageRemoveAnnot(page, index);
  }
}

bool DrawOverlays(PDEContent content, const RegionList& regions, const PassSettings& settings) {
  bool changed = false;
  for (const Region& region : regions) {
    if (settings.Cancelled()) break;
    const CosStream form(region.overlay_form);
    const CosValue type = form.IsStream() ? form.Get(atoms::Type) : CosValue();
    if (form.IsStream() && (type.IsNull() || type.IsName(atoms::XObject)) &&
        form.Get(atoms::Subtype).IsName(atoms::Form)) {
      const CosObj stream = form, resources = form.Get(atoms::Resources);
      const KSFixedMatrix identity{0x10000, 0, 0, 0x10000, 0, 0};
      const PDEForm element = PDEFormCreateFromCosObj(&stream, &resources, &identity);
      PDEElementSetMatrix(reinterpret_cast<PDEElement>(element), region.overlay_matrix);
      PDEContentAddElem(content, 0x7FFFFFFE, reinterpret_cast<PDEElement>(element));
      PDERelease(reinterpret_cast<PDEObject>(element));
      changed = true;
    } else if (region.filled || region.has_overlay_text) {
      // Only an RO appearance is drawn; IC colours the image samples that a region replaces.
      KSAssertFailed(__FILE__, __LINE__, "false");
    }
  }
  return changed;
}

// Writes a page's redacted content with numbers to five places: at three, the points where a
// cut meets a curve or a line would move, and what is kept would draw elsewhere than before.
// Without `announce` the write tells no one, for a later notification that stands for it.
void WriteFinely(PDPage page, bool announce = true) {
  uint32_t flags = 0;
  const bool has_flags = PDPageGetPDEContentFlags(page, &flags);
  if (has_flags) PDPageSetPDEContentFlags(page, flags | kPDEContentWriteFivePlaces);
  const KSErrorCode error = Try([&] {
    if (announce) {
      PDPageSetPDEContent(page, nullptr);
    } else {
      PDPageContentCache().SetContent(page, nullptr, false);
    }
  });
  if (has_flags) PDPageSetPDEContentFlags(page, flags);
  RaiseIfError(error);
}

// One page's content, annotations and overlays, in three steps of progress; a page that was
// replaced by a blank one has changed already.
void RedactPage(PDDoc doc, int32_t index, const RegionList& regions, bool blanked,
                PassSettings& settings, FunctionRef<void()> step) {
  AcquiredPage page(doc, index);
  PDEContent content = nullptr;
  const KSErrorCode refused = Try([&] { content = PDPageAcquirePDEContent(page.get(), nullptr); });
  if (refused == kErrInvalidRestore && BalancePageSavedStates(doc, page.get())) {
    content = PDPageAcquirePDEContent(page.get(), nullptr);
  } else {
    RaiseIfError(refused);
  }
  if (!content) return;
  const KSErrorCode error = Try([&] {
    bool changed =
        RedactContentPass(content, nullptr, false, regions, kCosNullObj, settings) || blanked;
    step();
    RemoveMetAnnots(page.get(), regions, settings, step);
    step();
    // Success is only what reading the page back confirms: a host publishes what it was told is
    // redacted. The page is read before the overlays go on, which paint over the regions.
    if (changed) WriteFinely(page.get());
    if (!settings.Cancelled()) VerifyPage(doc, index, regions);
    if (DrawOverlays(content, regions, settings)) {
      // Hosts hear of the page once: the written content before the overlays was told already,
      // and the notification below stands for this write.
      WriteFinely(page.get(), !changed);
      changed = true;
    }
    if (changed) PDPageNotifyContentsDidChangeEx(page.get(), true);
  });
  PDPageReleasePDEContent(page.get(), nullptr);
  RaiseIfError(error);
}

bool PagesPass(PDDoc doc, const RegionMap& map, bool remove_annots, PassSettings& settings) {
  if (settings.Cancelled()) return false;
  bool result = false;
  KSErrorCode kept = kNoError;
  const int32_t pages = PDDocGetNumPages(doc);
  {
    constexpr int kStepsPerPage = 3;
    const ProgressLayer layer(settings.progress, static_cast<uint32_t>(kStepsPerPage * map.size()));
    for (const auto& [index, regions] : map) {
      if (settings.Cancelled()) break;
      int steps = 0;
      const auto step = [&] {
        if (steps++ < kStepsPerPage) layer.Step();
      };
      if (index < 0 || index >= pages) {
        KSAssertFailed(__FILE__, __LINE__, "false");
      } else {
        const bool blanked = BlankIfCovered(doc, index, regions, remove_annots, settings);
        {
          AcquiredPage page(doc, index);
          settings.page = PDPageGetCosObj(page.get());
        }
        // A failure on one page keeps its code and lets the other pages go on.
        const KSErrorCode error = Try([&, index = index, &regions = regions] {
          RedactPage(doc, index, regions, blanked, settings, step);
        });
        if (error != kNoError) {
          kept = error;
        } else {
          result = true;
        }
      }
      while (steps < kStepsPerPage) step();
    }
  }
  // What was done on the pages that went well is tidied before any failure is passed on, so
  // that their structure texts and metadata do not keep what was removed.
  if (result || kept != kNoError) {
    PruneStructureTree(doc, settings);
    RemoveMetadataOfRecorded(settings);
  }
  RaiseIfError(kept);
  return result;
}

// The Redact annotation of a region, with its pop-up, when it is on this page.
void RemoveAppliedAnnot(PDPage page, const Region& region) {
  if (region.annot == kCosNullObj || !PDAnnotIsValid(region.annot)) return;
  if (PDPageGetAnnotIndex(page, region.annot) < 0) return;
  const CosObj popup = CosDict(region.annot).Get(atoms::Popup);
  if (CosDict(popup).IsDict() && PDAnnotIsValid(popup)) {
    const int32_t at = PDPageGetAnnotIndex(page, popup);
    if (at >= 0) PDPageRemoveAnnot(page, at);
  }
  const int32_t at = PDPageGetAnnotIndex(page, region.annot);
  if (at >= 0) PDPageRemoveAnnot(page, at);
}

void RemoveAppliedAnnots(PDDoc doc, const RegionMap& map, const PassSettings& settings) {
  const ProgressLayer pages(settings.progress, static_cast<uint32_t>(map.size()));
  for (const auto& [index, regions] : map) {
    if (settings.Cancelled()) break;
    if (index >= 0 && index < PDDocGetNumPages(doc)) {
      AcquiredPage page(doc, index);
      if (PDPageGetNumAnnots(page.get()) > 0) {
        const ProgressLayer layer(settings.progress, static_cast<uint32_t>(regions.size()));
        for (const Region& region : regions) {
          if (settings.Cancelled()) break;
          RemoveAppliedAnnot(page.get(), region);
          layer.Step();
        }
      }
    } else if (!regions.empty()) {
      KSAssertFailed(__FILE__, __LINE__, "mapIter->second.empty()");
    }
    pages.Step();
  }
}

bool ApplyRegions(PDDoc doc, const RegionMap& map, bool remove_annots, PassSettings& settings) {
  settings.doc = doc;
  const ProgressLayer layer(settings.progress, remove_annots ? 2 : 1);
  const bool result = PagesPass(doc, map, remove_annots, settings);
  layer.Step();
  if (remove_annots) RemoveAppliedAnnots(doc, map, settings);
  if (result) PDDocSetAllFlags(doc, kPDDocContentWasRemoved);
  return result;
}

void Add(RegionMap& map, Region region) {
  if (!region.outline) return;
  map[region.page].push_back(std::move(region));
}

}  // namespace
}  // namespace zolf::redaction

using namespace zolf;
using namespace zolf::redaction;

KSBool RedactApply(PDDoc doc, RedactApplyOptions* options) {
  return Guard([&]() -> KSBool {
    if (!doc || (options && options->annots && options->numAnnots == 0)) {
      KSAssertFailed(__FILE__, __LINE__, "false");
      return false;
    }
    PDDocRequirePermission(doc, kPDPermObjPage, kPDPermOpModify);
    Require(!PDDocMustSaveIncrementally(doc, nullptr), kErrInternal);
    const RedactProgressRec* progress = options ? options->progress : nullptr;
    ProgressTree tree(progress ? progress->monitor : nullptr,
                      progress ? progress->monitorData : nullptr,
                      progress ? options->progressSpan : -1);
    PassSettings settings;
    settings.progress = &tree;
    const ProgressLayer layer(&tree, 3, options ? options->progressText : nullptr);
    if (progress) tree.SetCancel(progress->cancel, progress->cancelData);
    tree.SetValue(0);
    RegionMap map;
    if (options && options->annots) {
      // The pages of the annotations, from one look at every page's Annots: looking each one up
      // on its own would go through the pages again for every annotation without a P entry.
      HashMap<CosObj, int32_t, CosObjHasher> pages;
      for (int32_t index = 0; index < PDDocGetNumPages(doc); ++index) {
        for (const CosValue annot :
             CosDict(PDDocGetPageObjByNum(doc, index)).FindArray(atoms::Annots)) {
          pages.emplace(annot, index);
        }
      }
      const ProgressLayer annots(&tree, options->numAnnots);
      for (uint32_t i = 0; i < options->numAnnots && !settings.Cancelled(); ++i, annots.Step()) {
        const auto found = pages.find(options->annots[i]);
        Add(map,
            RegionFromAnnot(options->annots[i], found == pages.end() ? -1 : found->second, doc));
      }
    } else {
      const int32_t pages = PDDocGetNumPages(doc);
      if (pages <= 0) KSAssertFailed(__FILE__, __LINE__, "false");
      const ProgressLayer each(&tree, static_cast<uint32_t>(std::max(pages, 0)));
      for (int32_t index = 0; index < pages && !settings.Cancelled(); ++index, each.Step()) {
        AcquiredPage page(doc, index);
        const int32_t count = PDPageGetNumAnnots(page.get());
        for (int32_t a = 0; a < count; ++a) {
          Add(map, RegionFromAnnot(PDPageGetAnnot(page.get(), a), index, doc));
        }
      }
    }
    if (settings.Cancelled()) return false;
    layer.Step();
    if (map.empty()) return false;
    const bool result = ApplyRegions(doc, map, !(options && options->keepAnnots), settings);
    if (!settings.Cancelled()) layer.Step();
    return result;
  });
}

KSBool RedactApplyParams(PDDoc doc, RedactRegionDesc* descs, uint32_t count,
                         RedactProgressRec* progress, KSText progress_text) {
  return Guard([&]() -> KSBool {
    // Every call is reported, as callers of old expect.
    KSAssertFailed(__FILE__, __LINE__, "false");
    if (!doc || !descs || count == 0) {
      KSAssertFailed(__FILE__, __LINE__, "false");
      return false;
    }
    ProgressTree tree(progress ? progress->monitor : nullptr,
                      progress ? progress->monitorData : nullptr, -1);
    PassSettings settings;
    settings.progress = &tree;
    const ProgressLayer layer(&tree, 1, progress_text);
    if (progress) tree.SetCancel(progress->cancel, progress->cancelData);
    tree.SetValue(0);
    if (settings.Cancelled()) return false;
    RegionMap map;
    // A description without quadrilaterals covers nothing, but its page is still gone through.
    for (uint32_t i = 0; i < count; ++i) {
      Region region = RegionFromDesc(descs[i]);
      map[region.page].push_back(std::move(region));
    }
    const bool result = ApplyRegions(doc, map, false, settings);
    layer.Step();
    return result;
  });
}

namespace zolf::redaction {

KSBool ApplyParamsForClients(PDDoc doc, RedactRegionDesc* descs, uint32_t count,
                             RedactProgressRec* progress, KSText progress_text) {
  if (doc) {
    PDDocRequirePermission(doc, kPDPermObjPage, kPDPermOpModify);
    Require(!PDDocMustSaveIncrementally(doc, nullptr), kErrInternal);
  }
  return RedactApplyParams(doc, descs, count, progress, progress_text);
}

}  // namespace zolf::redaction

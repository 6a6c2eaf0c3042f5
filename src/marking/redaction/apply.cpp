// Applying redaction: gathering regions by page, the pass over each page, removing the applied
// Redact annotations, and the entries that start it.
#include <cmath>

#include "cos/objects/views.h"
#include "document/flags.h"
#include "document/save/save.h"
#include "document/security/access.h"
#include "marking/redaction/apply.h"
#include "marking/redaction/cleanup.h"
#include "marking/redaction/content_pass.h"
#include "marking/redaction/coverage.h"
#include "marking/redaction/names.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "values/geometry/fixed_geometry.h"
#include "zolf/annot.h"
#include "zolf/content_forms.h"
#include "zolf/content_objects.h"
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

// A page whose every mark lies in one region becomes a blank page of the same boxes, provided
// it carries no annotation that is to stay.
void BlankIfCovered(PDDoc doc, int32_t index, const RegionList& regions, bool remove_annots) {
  AcquiredPage page(doc, index);
  const int32_t count = PDPageGetNumAnnots(page.get());
  for (int32_t a = 0; a < count; ++a) {
    const PDAnnot annot = PDPageGetAnnot(page.get(), a);
    if (!remove_annots || !IsRedact(annot) || !AppliedHere(annot, regions)) return;
  }
  KSFixedRect marks;
  PDPageGetBBox(page.get(), &marks);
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
  if (!covered) return;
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
}

// Annotations (other than pop-ups and Redact annotations) that a region meets go, with their
// pop-ups.
bool RemoveMetAnnots(PDPage page, const RegionList& regions, const PassSettings& settings) {
  Vector<PDAnnot> doomed;
  const int32_t count = PDPageGetNumAnnots(page);
  for (int32_t a = 0; a < count && !settings.Cancelled(); ++a) {
    const PDAnnot annot = PDPageGetAnnot(page, a);
    if (!PDAnnotIsValid(annot)) continue;
    const KSAtom subtype = PDAnnotGetSubtype(annot);
    if (subtype == atoms::Popup || subtype == names::Redact()) continue;
    KSFixedRect rect;
    PDAnnotGetRect(annot, &rect);
    KSFixedRectNormalize(rect);
    if (!RegionsCoveringRect(regions, rect, kAnnotationContent, nullptr, 0).counts) continue;
    doomed.push_back(annot);
    const CosObj popup = CosDict(annot).Get(atoms::Popup);
    if (CosDict(popup).IsDict() && PDAnnotIsValid(popup)) doomed.push_back(popup);
  }
  for (const PDAnnot annot : doomed) {
    const int32_t index = PDPageGetAnnotIndex(page, annot);
    if (index >= 0) PDPageRemoveAnnot(page, index);
  }
  return !doomed.empty();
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

// One page's content, annotations and overlays.
void RedactPage(PDDoc doc, int32_t index, const RegionList& regions, PassSettings& settings) {
  AcquiredPage page(doc, index);
  const PDEContent content = PDPageAcquirePDEContent(page.get(), nullptr);
  if (!content) return;
  const KSErrorCode error = Try([&] {
    bool changed = RedactContentPass(content, nullptr, false, regions, kCosNullObj, settings);
    RemoveMetAnnots(page.get(), regions, settings);
    changed |= DrawOverlays(content, regions, settings);
    if (changed) {
      PDPageSetPDEContent(page.get(), nullptr);
      PDPageNotifyContentsDidChangeEx(page.get(), true);
    }
  });
  PDPageReleasePDEContent(page.get(), nullptr);
  RaiseIfError(error);
}

bool PagesPass(PDDoc doc, const RegionMap& map, bool remove_annots, PassSettings& settings) {
  if (settings.Cancelled()) return false;
  bool result = false;
  KSErrorCode kept = kNoError;
  const int32_t pages = PDDocGetNumPages(doc);
  for (const auto& [index, regions] : map) {
    if (settings.Cancelled()) break;
    if (index < 0 || index >= pages) {
      KSAssertFailed(__FILE__, __LINE__, "false");
      continue;
    }
    BlankIfCovered(doc, index, regions, remove_annots);
    {
      AcquiredPage page(doc, index);
      settings.page = PDPageGetCosObj(page.get());
    }
    // A failure on one page keeps its code and lets the other pages go on.
    const KSErrorCode error = Try([&] { RedactPage(doc, index, regions, settings); });
    if (error != kNoError) {
      kept = error;
    } else {
      result = true;
    }
  }
  // What was done on the pages that went well is tidied before any failure is passed on, so
  // that their structure texts and metadata do not keep what was removed.
  if (result || kept != kNoError) {
    PruneStructureTree(doc, settings);
    RemoveMetadataOfRewritten(settings);
  }
  RaiseIfError(kept);
  return result;
}

void RemoveAppliedAnnots(PDDoc doc, const RegionMap& map, const PassSettings& settings) {
  for (const auto& [index, regions] : map) {
    if (settings.Cancelled()) break;
    if (index < 0 || index >= PDDocGetNumPages(doc)) continue;
    AcquiredPage page(doc, index);
    for (const Region& region : regions) {
      if (settings.Cancelled()) break;
      if (region.annot == kCosNullObj || !PDAnnotIsValid(region.annot)) continue;
      if (PDPageGetAnnotIndex(page.get(), region.annot) < 0) continue;
      const CosObj popup = CosDict(region.annot).Get(atoms::Popup);
      if (CosDict(popup).IsDict() && PDAnnotIsValid(popup)) {
        const int32_t at = PDPageGetAnnotIndex(page.get(), popup);
        if (at >= 0) PDPageRemoveAnnot(page.get(), at);
      }
      const int32_t at = PDPageGetAnnotIndex(page.get(), region.annot);
      if (at >= 0) PDPageRemoveAnnot(page.get(), at);
    }
  }
}

bool ApplyRegions(PDDoc doc, const RegionMap& map, bool remove_annots, PassSettings& settings) {
  settings.doc = doc;
  const bool result = PagesPass(doc, map, remove_annots, settings);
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
    PassSettings settings;
    if (options && options->progress) {
      settings.cancel = options->progress->cancel;
      settings.cancel_data = options->progress->cancelData;
    }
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
      for (uint32_t i = 0; i < options->numAnnots && !settings.Cancelled(); ++i) {
        const auto found = pages.find(options->annots[i]);
        Add(map,
            RegionFromAnnot(options->annots[i], found == pages.end() ? -1 : found->second, doc));
      }
    } else {
      const int32_t pages = PDDocGetNumPages(doc);
      for (int32_t index = 0; index < pages && !settings.Cancelled(); ++index) {
        AcquiredPage page(doc, index);
        const int32_t count = PDPageGetNumAnnots(page.get());
        for (int32_t a = 0; a < count; ++a) {
          Add(map, RegionFromAnnot(PDPageGetAnnot(page.get(), a), index, doc));
        }
      }
    }
    if (settings.Cancelled() || map.empty()) return false;
    return ApplyRegions(doc, map, !(options && options->keepAnnots), settings);
  });
}

KSBool RedactApplyParams(PDDoc doc, RedactRegionDesc* descs, uint32_t count,
                         RedactProgressRec* progress, KSText) {
  return Guard([&]() -> KSBool {
    // Every call is reported, as callers of old expect.
    KSAssertFailed(__FILE__, __LINE__, "false");
    if (!doc || !descs || count == 0) {
      KSAssertFailed(__FILE__, __LINE__, "false");
      return false;
    }
    PassSettings settings;
    if (progress) {
      settings.cancel = progress->cancel;
      settings.cancel_data = progress->cancelData;
    }
    if (settings.Cancelled()) return false;
    RegionMap map;
    for (uint32_t i = 0; i < count; ++i) {
      Region region = RegionFromDesc(descs[i]);
      if (region.outline) map[region.page].push_back(std::move(region));
    }
    return ApplyRegions(doc, map, false, settings);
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

// Changing a page's boxes, rotation and unit.
#include "cos/objects/utilities.h"
#include "document/document.h"
#include "document/pages/geometry.h"
#include "document/pages/page_change.h"
#include "document/pages/thumbnail.h"
#include "document/preferences.h"
#include "document/purge.h"
#include "document/security/access.h"
#include "runtime/notifications.h"
#include "values/geometry/fixed_geometry.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr int64_t kMinCropExtent = 3 * kKSFixedOne;

PageRange RangeOf(PDPage page) { return {page->number, page->number}; }

// Runs an edit of a box with its notifications, among them that of the areas that it moved.
template <typename Edit>
void ChangeBox(PDPage page, PDPageChange change, bool moves_text, Edit edit) {
  const PDDoc doc = page->doc;
  const KSFixedRect view_area = VisibleBoxOf(page, kViewArea);
  const KSFixedRect view_clip = VisibleBoxOf(page, kViewClip);
  const KSErrorCode error = ChangePages(doc, change, RangeOf(page), [&] {
    PurgeDrawingCaches(doc);
    edit();
  });
  if (moves_text) NotifyWordFinders(doc, kPDPageCropBoxChanged, RangeOf(page), error);

  int32_t areas = 0;
  if (!KSFixedRectEqual(view_area, VisibleBoxOf(page, kViewArea))) areas |= kViewAreaChanged;
  if (!KSFixedRectEqual(view_clip, VisibleBoxOf(page, kViewClip))) areas |= kViewClipChanged;
  if (areas) Broadcast(kPDDocDidChangePageAreas, doc, areas, page->number, page->number);
  RaiseIfError(error);
}

PDPageChange ChangeOfBox(KSAtom name) {
  switch (name) {
    case atoms::MediaBox:
      return kPDPageMediaBoxChanged;
    case atoms::CropBox:
      return kPDPageCropBoxChanged;
    case atoms::BleedBox:
      return kPDPageBleedBoxChanged;
    case atoms::TrimBox:
      return kPDPageTrimBoxChanged;
    case atoms::ArtBox:
      return kPDPageArtBoxChanged;
    default:
      Raise(kErrBadParameter);
  }
}

// A malformed box differs from every other, so that it can be mended.
bool HasBox(CosDict page, KSAtom name, const KSFixedRect& box) {
  if (name != atoms::MediaBox && name != atoms::CropBox && !page.Has(name)) return false;
  std::optional<KSFixedRect> present;
  Try([&] { present = PDGetInheritedRect(page, name); });
  return present && KSFixedRectEqual(*present, box);
}

void SetBox(PDPage page, KSAtom name, const KSFixedRect& box) {
  const PDPageChange change = ChangeOfBox(name);
  if (HasBox(page->dict, name, box)) return;
  const bool moves_text = Prefs().use_doc_page_boxes && page->doc->view_clip == name;
  ChangeBox(page, change, moves_text, [&] {
    CosDictPutFixedRect(page->doc->cos, page->dict, name, box);
    LoadGeometry(page);
  });
}

void SetCropBox(PDPage page, const KSFixedRect& box) {
  if (int64_t{box.right} - box.left < kMinCropExtent ||
      int64_t{box.top} - box.bottom < kMinCropExtent ||
      KSFixedRectEqual(box, page->geometry.crop_box)) {
    return;
  }
  CosDictPutFixedRect(page->doc->cos, page->dict, atoms::CropBox, box);
  page->dict.Remove(atoms::BBox);
  PDPageDeleteThumb(page);
  ForgetBoundingBoxes(page);
  // Read as loading reads it, which also tells whether the page is readable now. A size out of
  // range is the setter's error.
  if (LoadGeometry(page) == kErrPageSizeOutOfRange) Raise(kErrPageSizeOutOfRange);
}

void SetRotation(PDPage page, PDRotate rotation) {
  PDCheckRightAngle(rotation);
  PDPageDictSetRotate(page->dict, rotation, /*relative=*/false);
  ComputePageSize(page);
  PDPageDeleteThumb(page);
}

}  // namespace

void PDPageDictSetRotate(CosDict page, int32_t degrees, bool relative) {
  const auto inherited = [](CosDict dict) {
    return PDGetInheritedAttr(dict, atoms::Rotate).AsInt().value_or(0);
  };
  const PDRotate rotation = NormalizeRotation(int64_t{degrees} + (relative ? inherited(page) : 0));
  page.Remove(atoms::Rotate);
  if (inherited(page.FindDict(atoms::Parent)) != rotation) {
    page.Put(atoms::Rotate, CosValue::Int(rotation));
  }
}

void PDDocSetRotation(PDDoc doc, PDRotate rotation) {
  PDCheckRightAngle(rotation);
  if (Checked(doc).rotation == rotation) return;
  RaiseIfError(ChangePages(doc, kPDPageRotationChanged, {0, PDDocGetNumPages(doc) - 1}, [&] {
    doc->rotation = rotation;
    PurgeDrawingCaches(doc);
    doc->page_cache.ForEach(PDPageRefreshGeometry);
  }));
}

}  // namespace zolf

void PDPageSetRotate(PDPage page, PDRotate rotation) {
  Guard([&] {
    const PDDoc doc = Checked(page).doc;
    const PDRotate own = doc->rotation ? NormalizeRotation(rotation - doc->rotation) : rotation;
    RaiseIfError(
        ChangePages(doc, kPDPageRotationChanged, RangeOf(page), [&] { SetRotation(page, own); }));
  });
}

void PDPageSetMediaBox(PDPage page, KSFixedRect box) {
  Guard([&] { SetBox(&Checked(page), atoms::MediaBox, box); });
}

void PDPageSetCropBox(PDPage page, KSFixedRect box) {
  Guard([&] {
    ChangeBox(&Checked(page), kPDPageCropBoxChanged, /*moves_text=*/true,
              [&] { SetCropBox(page, box); });
  });
}

void PDPageSetBox(PDPage page, KSAtom name, KSFixedRect box) {
  Guard([&] {
    RequireEditPermission(Checked(page).doc);
    SetBox(page, name, box);
  });
}

void PDPageSetUserUnitSize(PDPage page, float size) {
  Guard([&] {
    const CosDict dict = Checked(page).dict;
    Require(size > 0, kErrBadParameter);
    const std::optional<double> present = dict.FindNumber(atoms::UserUnit);
    if (present && static_cast<float>(*present) == size) return;
    dict.Put(atoms::UserUnit, size == 1 ? CosValue() : CosValue::Real(size));
  });
}

/*
 * Reads a page's boxes and size from its dictionary into a PageGeometry, and answers callers from
 * that record. LoadGeometry fills it through ReadGeometry, which takes the main boxes, the
 * production boxes and then the size, in that order, since the size comes from the crop box. The
 * getters do not read box coordinates again, so an edited box shows only once the geometry is
 * reloaded. Rotation and user unit are looked up in the dictionary at each call instead.
 */
#include "document/pages/geometry.h"

#include <algorithm>

#include "cos/objects/utilities.h"
#include "document/document.h"
#include "document/flags.h"
#include "document/pages/page_errors.h"
#include "document/pages/page_tree.h"
#include "document/preferences.h"
#include "runtime/error.h"
#include "values/geometry/fixed_geometry.h"

using namespace zolf;

namespace zolf {
namespace {

// Held in 64 bits, like the extents that ComputeSize compares with them.
constexpr int64_t kMinPageExtent = int64_t{kLeastPageSide} * kKSFixedOne;
constexpr int64_t kMaxPageExtent = int64_t{kGreatestPageSide} * kKSFixedOne;
constexpr double kMaxUserUnit = 75000;

KSFixedRect ReadRect(CosValue array) {
  Require(CosArrayLength(array) == 4, kErrInvalidObject);
  // A PDF rectangle is listed left, bottom, right, top, hence index 3 for the top: [0 0 612 792]
  // gives top 792 and right 612. The corners are not yet put in order here.
  const auto at = [&](int32_t i) { return CosNumberToFixedSaturating(CosArray(array)[i]); };
  return {.left = at(0), .top = at(3), .right = at(2), .bottom = at(1)};
}

std::optional<KSFixedRect> ReadOwnBox(CosDict page, KSAtom name) {
  // Looks at the page's own entry alone, as production boxes are not inherited. No array gives no
  // box, while an array of the wrong length raises.
  const CosArray box = page.FindArray(name);
  return box ? std::optional(KSFixedRectNormalizedCopy(ReadRect(box))) : std::nullopt;
}

// A page's dictionary and where its geometry goes, in a record or not.
struct GeometryTarget {
  PDDoc doc;
  CosDict dict;
  // A reference, so what is read lands in the page's record or in a caller's local; the target
  // must not outlive either.
  PageGeometry& geometry;
  uint32_t& flags;
};

GeometryTarget TargetOf(PDPage page) {
  return {page->doc, page->dict, page->geometry, page->flags};
}

PDRotate RotationOf(PDDoc doc, CosDict page) {
  const int64_t own = PDGetInheritedAttr(page, atoms::Rotate).AsInt().value_or(0);
  // The document's rotation is added to the page's: 270 and 180 make 450, which is normalised to
  // 90.
  return NormalizeRotation(own + doc->rotation);
}

void ReadMainBoxes(const GeometryTarget& page) {
  PageGeometry& geometry = page.geometry;
  if (const auto media_box = PDGetInheritedRect(page.dict, atoms::MediaBox)) {
    // The crop box starts out as the media box and stays so if the page has no /CropBox.
    geometry.crop_box = geometry.media_box = KSFixedRectNormalizedCopy(*media_box);
  } else {
    // A page without a media box gets the default one written into its dictionary, which does not
    // count as a change to the document.
    const IncidentalChange incidental(page.doc->cos);
    CosDictPutFixedRect(page.doc->cos, page.dict, atoms::MediaBox, geometry.media_box);
  }
  if (const auto crop_box = PDGetInheritedRect(page.dict, atoms::CropBox)) {
    // What sticks out of the media box is cut off: a crop box of [-10 0 700 700] on a page of [0 0
    // 612 792] becomes [0 0 612 700].
    KSFixedRectIntersect(geometry.crop_box, KSFixedRectNormalizedCopy(*crop_box),
                         geometry.media_box);
  }
}

void ReadProductionBoxes(const GeometryTarget& page) {
  page.geometry.bleed_box = ReadOwnBox(page.dict, atoms::BleedBox);
  page.geometry.trim_box = ReadOwnBox(page.dict, atoms::TrimBox);
  page.geometry.art_box = ReadOwnBox(page.dict, atoms::ArtBox);
}

void ComputeSize(const GeometryTarget& page) {
  PageGeometry& geometry = page.geometry;
  KSFixedRect& crop = geometry.crop_box;
  // Widened first, since the difference of two coordinates far apart may not fit in a KSFixed.
  const int64_t width = int64_t{crop.right} - crop.left;
  const int64_t height = int64_t{crop.top} - crop.bottom;
  geometry.width = static_cast<KSFixed>(std::clamp(width, kMinPageExtent, kMaxPageExtent));
  geometry.height = static_cast<KSFixed>(std::clamp(height, kMinPageExtent, kMaxPageExtent));
  // A size out of range is clamped, and the boxes are rebuilt from the lower left corner to match.
  // This is done before raising, so that a caller who goes on despite the error finds a record
  // that agrees with itself.
  if (geometry.width != width || geometry.height != height) {
    page.flags |= kPageUnreadable;
    crop.right = SaturateFixed(int64_t{crop.left} + geometry.width);
    crop.top = SaturateFixed(int64_t{crop.bottom} + geometry.height);
    geometry.media_box = crop;
    Raise(kErrPageSizeOutOfRange);
  }
  // At 90 or 270 degrees the sides change places: a page of 612 by 792 then has width 792. The
  // boxes themselves stay unrotated.
  if (RotationOf(page.doc, page.dict) % 180 != 0) std::swap(geometry.width, geometry.height);
}

// Loading stops at the first damaged entry and keeps what it read before it, so the size stays that
// of the defaults unless every box could be read. The mark of an unreadable page is made afresh, so
// that a page whose boxes were mended is drawn again. Returns the error.
KSErrorCode ReadGeometry(const GeometryTarget& page) {
  page.geometry = {};
  page.flags &= ~kPageUnreadable;
  const KSErrorCode error = Try([&] {
    ReadMainBoxes(page);
    ReadProductionBoxes(page);
    ComputeSize(page);
  });
  if (!error) return kNoError;
  // An error that may not be ignored goes on to the caller; any other is returned, and the mark
  // tells later users of the page.
  if (!MayIgnorePageError(error)) Raise(error);
  page.flags |= kPageUnreadable;
  return error;
}

// Empty for an unknown name as well as for a production box that the page lacks.
std::optional<KSFixedRect> FindBox(const PageGeometry& geometry, KSAtom name) {
  switch (name) {
    case atoms::MediaBox:
      return geometry.media_box;
    case atoms::CropBox:
      return geometry.crop_box;
    case atoms::BleedBox:
      return geometry.bleed_box;
    case atoms::TrimBox:
      return geometry.trim_box;
    case atoms::ArtBox:
      return geometry.art_box;
    default:
      return std::nullopt;
  }
}

// Turns a null output pointer into kErrBadParameter before anything is written through it.
template <typename T>
T& Output(T* pointer) {
  Require(pointer != nullptr, kErrBadParameter);
  return *pointer;
}

}  // namespace

std::optional<KSFixedRect> PDGetInheritedRect(CosDict page, KSAtom name) {
  const CosValue box = PDGetInheritedAttr(page, name);
  return box ? std::optional(ReadRect(box)) : std::nullopt;
}

KSErrorCode LoadGeometry(PDPage page) {
  // Dropped before reading, so that the old entry is gone even if the reading raises.
  page->doc->page_bboxes.erase(page->number);
  return ReadGeometry(TargetOf(page));
}

// The record is thrown away. What remains is the error raised for a page that cannot be read, and
// a default media box written where there was none.
void ReadPageGeometry(PDDoc doc, CosDict page) {
  PageGeometry geometry;
  uint32_t flags = 0;
  ReadGeometry({doc, page, geometry, flags});
}

uint16_t PDPageGetAttribute(PDPage page, size_t index) {
  return page ? Checked(page).geometry.attributes.at(index) : 0;
}

void PDPageRefreshGeometry(PDPage page) {
  if (Checked(page).dict) LoadGeometry(page);
}

void ComputePageSize(PDPage page) { ComputeSize(TargetOf(page)); }

// The boxes are kept both in the page's record and in the document under the page's number, and
// both must go together.
void ForgetBoundingBoxes(PDPage page) {
  page->geometry.content_bbox.reset();
  page->geometry.visible_bbox.reset();
  page->doc->page_bboxes.erase(page->number);
}

void PDCheckRightAngle(int32_t degrees) {
  // Accepts 0, 90, 180 and 270. Nothing is normalised, so 360 and -90 raise.
  Require(degrees >= 0 && degrees < 360 && degrees % 90 == 0, kErrBadParameter);
}

KSAtom PDDocGetPageBoxAtom(PDDoc doc, int32_t area) {
  if (area == kViewArea) return doc->view_area;
  return area == kViewClip ? doc->view_clip : atoms::CropBox;
}

void PDPageGetVisibleBox(PDPage page, int32_t area, KSFixedRect* box) {
  const PDDoc doc = Checked(page).doc;
  // With the preference off, the crop box is used whatever the area.
  PDPageGetBox(page, Prefs().use_doc_page_boxes ? PDDocGetPageBoxAtom(doc, area) : atoms::CropBox,
               box);
}

KSFixedRect VisibleBoxOf(PDPage page, int32_t area) {
  KSFixedRect box;
  PDPageGetVisibleBox(page, area, &box);
  return box;
}

PDRotate PDDocGetRotation(PDDoc doc) { return Checked(doc).rotation; }

}  // namespace zolf

PDRotate PDPageGetRotate(PDPage page) {
  return Guard([&] {
    const CosDict dict = Checked(page).dict;
    return RotationOf(page->doc, dict);
  });
}

void PDPageGetSize(PDPage page, KSFixed* width, KSFixed* height) {
  Guard([&] {
    const PageGeometry& geometry = Checked(page).geometry;
    // Either pointer may be null, unlike those of the box getters. The size already has the
    // rotation applied.
    if (width) *width = geometry.width;
    if (height) *height = geometry.height;
  });
}

void PDPageGetMediaBox(PDPage page, KSFixedRect* box) {
  Guard([&] { Output(box) = Checked(page).geometry.media_box; });
}

void PDPageGetCropBox(PDPage page, KSFixedRect* box) {
  Guard([&] { Output(box) = Checked(page).geometry.crop_box; });
}

KSBool PDPageGetBox(PDPage page, KSAtom name, KSFixedRect* box) {
  return Guard([&] {
    const PageGeometry& geometry = Checked(page).geometry;
    std::optional<KSFixedRect> found = FindBox(geometry, name);
    // The mark of an absent box, {-1, -1, -1, -1}, or any box alike at its left and right.
    if (found && found->left < 0 && found->left == found->right) found.reset();
    // The output is filled even when the answer is false: a missing box gives the crop box, and
    // any box is cut to the media box.
    KSFixedRectIntersect(Output(box), found.value_or(geometry.crop_box), geometry.media_box);
    if (name == atoms::MediaBox || name == atoms::CropBox) return true;
    // A production box is told present by its key, even one too damaged to read.
    const bool is_production =
        name == atoms::BleedBox || name == atoms::TrimBox || name == atoms::ArtBox;
    return is_production && page->dict.Has(name);
  });
}

KSBool PDPageGetBoxInUserUnits(PDPage page, KSAtom name, KSFloatRect* box) {
  return Guard([&] {
    KSFixedRect rect;
    const KSBool found = PDPageGetBox(page, name, &rect);
    const double unit = PDPageGetUserUnitSize(page);
    // With a user unit of 2, a coordinate of 612 becomes 1224.
    const auto scale = [&](KSFixed value) {
      return static_cast<float>(KSFixedToDouble(value) * unit);
    };
    // The order here is left, bottom, right, top, while KSFixedRect lists its top before its
    // right.
    Output(box) = {scale(rect.left), scale(rect.bottom), scale(rect.right), scale(rect.top)};
    return found;
  });
}

void PDPageGetCropBoxInUserUnits(PDPage page, KSFloatRect* box) {
  PDPageGetBoxInUserUnits(page, atoms::CropBox, box);
}

float PDPageGetUserUnitSize(PDPage page) {
  return Guard([&] {
    const CosDict dict = Checked(page).dict;
    double unit = 1;
    // An error in reading the entry is dropped and leaves the unit at 1.
    Try([&] { unit = dict.FindNumber(atoms::UserUnit).value_or(1); });
    // A unit below 1 is raised to 1, so 0.5 does not shrink the page and 0 does not make it
    // vanish.
    return static_cast<float>(std::clamp(unit, 1.0, kMaxUserUnit));
  });
}

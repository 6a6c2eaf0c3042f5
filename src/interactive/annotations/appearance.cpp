/*
 * Finds the form that draws an annotation and works out the matrix that carries it to the page.
 * Placement is a chain: the annotation's rectangle, moved first if a print medium applies; the
 * form's Matrix and BBox, fitted to that rectangle; the NoZoom and NoRotate correction; and last,
 * for a moved virtual watermark, the step from the upright page to the page's own space. Each
 * concatenation applies its left operand first, so the operands must stay in the order of this
 * chain. No state is kept between calls.
 */
#include "interactive/annotations/appearance.h"

#include "document/pages/page_errors.h"
#include "interactive/annotations/annot.h"
#include "interactive/annotations/handlers.h"
#include "runtime/atoms.h"
#include "values/geometry/fixed_geometry.h"
#include "values/geometry/float_geometry.h"

namespace zolf {
namespace {

// A BBox that is missing or cannot be read as four numbers gives an empty rectangle, which
// PDAnnotGetBBoxToRectMatrix must not divide by.
KSFloatRect ReadBBox(CosDict form) {
  double n[4];
  if (!form.FindArray(atoms::BBox).ReadNumbers(n)) return {};
  return KSFloatRectNormalize({float(n[0]), float(n[1]), float(n[2]), float(n[3])});
}

KSFloatMatrix ReadMatrix(CosArray matrix) {
  double n[6];
  if (!matrix.ReadNumbers(n)) return kFloatIdentity;
  return {float(n[0]), float(n[1]), float(n[2]), float(n[3]), float(n[4]), float(n[5])};
}

KSFloatRect MoveBy(const KSFloatRect& rect, float dx, float dy) {
  return {rect.left + dx, rect.bottom + dy, rect.right + dx, rect.top + dy};
}

bool IsVirtualWatermark(CosDict annot, const PrintMedium& medium) {
  return medium.page && annot.Has(atoms::VirtualWatermark);
}

// ISO 32000-1, 12.5.6.22.
KSFloatRect PlaceOnMedium(KSFloatRect rect, CosDict fixed_print, int32_t width, int32_t height) {
  // With the lower left corner at the origin, Matrix acts about that corner, and H and V alone set
  // the place. On a 600 by 800 sheet with H 0.5, V 0.25 and no Matrix, a rectangle 100 wide and 50
  // high at (72, 72) ends at left 300, bottom 200, right 400, top 250.
  rect = MoveBy(rect, -rect.left, -rect.bottom);
  const CosArray matrix = fixed_print.FindArray(atoms::Matrix);
  if (matrix.size() == 6) rect = KSFloatRectTransform(rect, ReadMatrix(matrix));
  return MoveBy(rect, float(fixed_print.FindNumber(atoms::H).value_or(0) * width),
                float(fixed_print.FindNumber(atoms::V).value_or(0) * height));
}

// The rectangle that the annotation is drawn into, and the way from its space to the page's.
struct Frame {
  KSFloatRect rect;
  KSFloatMatrix to_page = kFloatIdentity;
};

Frame FrameOf(PDAnnot annot, const PrintMedium& medium) {
  KSFixedRect rect;
  const bool moved = PDAnnotGetFixedPrintRect(annot, &rect, medium);
  // H and V measured a virtual watermark's place on the page as it is viewed, so its frame must be
  // turned back to page space. A rectangle that was not moved is in page space already and keeps
  // the identity.
  Frame frame = {KSFloatRectFromFixed(rect)};
  if (moved && IsVirtualWatermark(annot, medium))
    frame.to_page = PDPageGetUnrotateMatrix(medium.page);
  return frame;
}

// The object is written even when no form was found, so the result alone tells whether it is a
// stream.
KSBool Answer(CosStream form, CosObj* appearance) {
  Require(appearance);
  *appearance = form;
  return form.IsStream();
}

}  // namespace

CosStream FindAppearance(CosDict annot, KSAtom key) {
  CosStream form;
  // An error while reading ends the lookup with `form` still null.
  TryPageRead([&] {
    const CosValue entry = annot.FindDict(atoms::AP).Get(key);
    // The entry is the form itself or a dictionary of forms by state. With /N << /On … /Off … >>
    // and /AS /On, the form under On is taken; without an AS name the result is null, and no state
    // is picked instead.
    if (!entry.IsDict()) {
      form = entry.AsStream();
    } else if (const std::optional<CosName> state = annot.Get(atoms::AS).AsCosName()) {
      form = CosDict(entry).FindStream(*state);
    }
  });
  return form;
}

CosStream FindHandlerAppearance(CosDict annot, uint16_t kind, void* context) {
  PDAnnotHandler* handler = HandlerOf(annot);
  const auto get = HandlerProc(handler, &PDAnnotHandler::GetAppearance);
  // A handler's answer is final: if it gives no stream, N is not tried. Without such a procedure
  // `kind` and `context` have no effect.
  return get ? CosValue(get(handler, annot, context, kind)).AsStream()
             : FindAppearance(annot, atoms::N);
}

KSBool PDAnnotGetAPEntry(PDAnnot annot, KSAtom key, CosObj* appearance) {
  return Answer(FindAppearance(annot, key), appearance);
}

KSBool PDAnnotGetNormalAppearance(PDAnnot annot, CosObj* appearance) {
  return PDAnnotGetAPEntry(annot, atoms::N, appearance);
}

KSBool PDAnnotGetAppearance(PDAnnot annot, uint16_t kind, void* context, CosObj* appearance) {
  return Answer(FindHandlerAppearance(annot, kind, context), appearance);
}

AnnotView PDAnnotGetNoZoomNoRotateMatrix(const KSFloatRect& rect, uint32_t flags, float zoom,
                                         int32_t rotation) {
  const KSFloatRect normal = KSFloatRectNormalize(rect);
  const bool turns =
      (flags & kPDAnnotNoRotate) && (rotation == 90 || rotation == 180 || rotation == 270);
  // A zoom of 0 has no inverse and leaves the size alone.
  const float scale = (flags & kPDAnnotNoZoom) && zoom != 0 ? 1 / zoom : 1;
  if (!turns && scale == 1) return {normal, kFloatIdentity};

  // The upper left corner stays where it is (12.5.3).
  KSFloatMatrix matrix = KSFloatMatrixRotate(kFloatIdentity, turns ? rotation : 0);
  // The corner goes to the origin before the turn and the scaling, and back after them; in another
  // order it would drift. With NoZoom at zoom 2, the rectangle 100, 700, 120, 720 keeps its corner
  // (100, 720), while (120, 700) goes to (20, -20), then (10, -10), then (110, 710).
  matrix = KSFloatMatrixPreTranslate(matrix, -normal.left, -normal.top);
  matrix = KSFloatMatrixPostScale(matrix, scale, scale);
  matrix = KSFloatMatrixTranslate(matrix, normal.left, normal.top);
  return {KSFloatRectTransform(normal, matrix), matrix};
}

KSFloatMatrix PDAnnotGetBBoxToRectMatrix(CosDict appearance, const KSFloatRect& rect) {
  KSFloatMatrix matrix = ReadMatrix(appearance.FindArray(atoms::Matrix));
  // The box is what encloses the BBox after the form's Matrix, so a turned form is fitted by its
  // turned extent. A plain 50 by 20 box in a rectangle from (100, 200) to (200, 240) is scaled by
  // 2 both ways.
  const KSFloatRect box = KSFloatRectTransform(ReadBBox(appearance), matrix);
  matrix = KSFloatMatrixTranslate(matrix, -box.left, -box.bottom);
  // A box without extent would mean dividing by zero, so such a form is moved but not scaled.
  if (KSFloatRectIsValid(box)) {
    matrix = KSFloatMatrixPostScale(matrix, KSFloatRectWidth(rect) / KSFloatRectWidth(box),
                                    KSFloatRectHeight(rect) / KSFloatRectHeight(box));
  }
  return KSFloatMatrixTranslate(matrix, rect.left, rect.bottom);
}

AppearancePlacement PDAnnotGetTransformedAppearanceRect(const KSFloatRect& rect, uint32_t flags,
                                                        CosDict appearance, float zoom,
                                                        int32_t rotation) {
  // The form is fitted to the plain rectangle and not to view.rect, because view.matrix starts
  // from the plain one; otherwise the correction would be applied twice.
  const AnnotView view = PDAnnotGetNoZoomNoRotateMatrix(rect, flags, zoom, rotation);
  return {KSFloatMatrixConcat(PDAnnotGetBBoxToRectMatrix(appearance, rect), view.matrix),
          ReadBBox(appearance)};
}

bool PDAnnotGetFixedPrintRect(PDAnnot annot, KSFixedRect* rect, const PrintMedium& medium) {
  // The rectangle is filled in before any test, so callers can use it when the answer is false.
  PDAnnotGetRect(annot, rect);
  const CosDict dict = annot;
  int32_t width = medium.width, height = medium.height;
  const bool has_size = width != 0 && height != 0;
  if (!has_size && !IsVirtualWatermark(dict, medium)) return false;
  if (!dict.HasName(atoms::Subtype, atoms::Watermark)) return false;
  const CosValue fixed_print = dict.Get(atoms::FixedPrint);
  if (!fixed_print.IsDict()) return false;

  if (!has_size) {
    // This is reached without a sheet size only for a virtual watermark, whose test has made sure
    // that there is a page. The divisions drop fractions: 595.28 becomes 595.
    PDPageGetSize(medium.page, &width, &height);
    width /= kKSFixedOne;
    height /= kKSFixedOne;
  }
  *rect =
      KSFloatRectToFixed(PlaceOnMedium(KSFloatRectFromFixed(*rect), fixed_print, width, height));
  return true;
}

AppearancePlacement PDAnnotGetAppearanceMatrixEx(PDAnnot annot, uint32_t flags, CosDict appearance,
                                                 float zoom, int32_t rotation,
                                                 const PrintMedium& medium) {
  const Frame frame = FrameOf(annot, medium);
  const AppearancePlacement placement =
      PDAnnotGetTransformedAppearanceRect(frame.rect, flags, appearance, zoom, rotation);
  return {KSFloatMatrixConcat(placement.matrix, frame.to_page), placement.bbox};
}

AppearancePlacement PDAnnotGetAppearanceMatrix(PDAnnot annot, CosDict appearance, float zoom,
                                               int32_t rotation, PDPage page) {
  // With no sheet size in the medium, only a virtual watermark can be moved here.
  return PDAnnotGetAppearanceMatrixEx(annot, PDAnnotGetFlags(annot), appearance, zoom, rotation,
                                      {.page = page});
}

AnnotView PDAnnotGetViewRect(PDAnnot annot, float zoom, int32_t rotation,
                             const PrintMedium& medium) {
  const Frame frame = FrameOf(annot, medium);
  const AnnotView view =
      PDAnnotGetNoZoomNoRotateMatrix(frame.rect, PDAnnotGetFlags(annot), zoom, rotation);
  return {KSFloatRectTransform(view.rect, frame.to_page),
          KSFloatMatrixConcat(view.matrix, frame.to_page)};
}

KSFloatMatrix PDPageGetUnrotateMatrix(PDPage page) {
  KSFixedRect fixed_box;
  PDPageGetCropBox(page, &fixed_box);
  const KSFloatRect box = KSFloatRectFromFixed(fixed_box);
  // For a crop box of 0, 0, 600, 800 turned by 90, the viewed page is 800 wide and 600 high: its
  // origin maps to (600, 0) and its far corner (800, 600) to (0, 800).
  switch (PDPageGetRotate(page)) {
    case 90:
      return {0, 1, -1, 0, box.right, box.bottom};
    case 180:
      return {-1, 0, 0, -1, box.right, box.top};
    case 270:
      return {0, -1, 1, 0, box.left, box.top};
    default:
      return {1, 0, 0, 1, box.left, box.bottom};
  }
}

}  // namespace zolf

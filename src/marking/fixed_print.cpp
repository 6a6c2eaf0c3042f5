/*
 * Turns a form into an annotation on a page. The form is first drawn into an appearance stream,
 * which also yields the rectangle it takes; that size, the crop box, the alignments and the
 * offsets then give the annotation's Rect and, on request, the H, V and Matrix of a fixed print
 * dictionary. The numbers are converted before the annotation is created, so one that is out of
 * range raises while the page still has its old annotations. A separate query scans a page for
 * annotations that carry such a dictionary.
 */
#include "marking/fixed_print.h"

#include <cmath>
#include <limits>

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/content_writer.h"
#include "zolf/document.h"

namespace zolf {
namespace {

constexpr std::string_view kWatermark = "Watermark";
// Print and read-only.
constexpr int32_t kFixedPrintFlags = kPDAnnotPrint | kPDAnnotReadOnly;

// Checked before the cast, since converting a double beyond float's range is undefined in C++; NaN
// and the infinities are refused as well.
float ToFloat(double value) {
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
    KSAssertFailed(__FILE__, __LINE__, "rangecheck::in_range<_DstType>(v)");
    Raise(kErrNumberOutOfRange);
  }
  return static_cast<float>(value);
}

// Refuses NaN, the infinities and magnitudes of 32768 or more, so -32768 is refused too.
KSFixed ToFixed(double value) {
  Require(std::isfinite(value) && std::fabs(value) < 32768, kErrNumberOutOfRange);
  return KSDoubleToFixed(value);
}

double D(KSFixed value) { return KSFixedToDouble(value); }

// The fraction of the free space that one alignment code leaves before the addition.
double Fraction(uint16_t code, uint16_t whole) { return code == whole ? 1.0 : code == 1 ? 0.5 : 0; }

struct Spot {
  double h = 0, v = 0;  // fractions of the free width and height
  double x = 0, y = 0;  // offsets in points
};

// Where the rectangle goes on the upright media, by page rotation (the fixed print dictionary
// of ISO 32000-1, 12.5.6.22, is read on the unrotated page).
Spot SpotOf(const FixedPrintRequest& r, double box_w, double box_h) {
  // Alignments and offsets are meant for the page as it is seen, so a rotation swaps or mirrors
  // the axes. At 90 degrees the seen bottom is the right edge of the unrotated page: align_v 2
  // gives h = 1, and an offset_v of 10 points, upwards to the reader, gives x = -10.
  Spot s;
  const bool f = r.fractional_offsets;
  const double ho = r.offset_h, vo = r.offset_v;
  switch (r.page_rotation) {
    case 90:
      s.h = Fraction(r.align_v, 2);
      s.v = Fraction(r.align_h, 2);
      s.x = f ? -box_w * vo : -vo;
      s.y = f ? box_h * ho : ho;
      if (f) s.h -= vo, s.v += ho;
      break;
    case 180:
      s.h = Fraction(r.align_h, 0);
      s.v = Fraction(r.align_v, 2);
      s.x = f ? -box_w * ho : -ho;
      s.y = f ? -box_h * vo : -vo;
      if (f) s.h -= ho, s.v -= vo;
      break;
    case 270:
      s.h = Fraction(r.align_v, 0);
      s.v = Fraction(r.align_h, 0);
      s.x = f ? box_w * vo : vo;
      s.y = f ? -box_h * ho : -ho;
      if (f) s.h += vo, s.v -= ho;
      break;
    default:
      s.h = Fraction(r.align_h, 2);
      s.v = Fraction(r.align_v, 0);
      s.x = f ? box_w * ho : ho;
      s.y = f ? box_h * vo : vo;
      if (f) s.h += ho, s.v += vo;
      break;
  }
  return s;
}

CosArray Numbers(CosDoc doc, std::initializer_list<double> values) {
  return CosArray::NewNumbers(doc, std::span(values.begin(), values.size()));
}

// The appearance: the addition placed at the lower left of the box moved to the origin.
// Gives the stream and the rectangle that the addition takes.
CosObj AppearanceOf(PDEForm form, PDPage page, const FixedPrintRequest& r, KSFixedRect* placed) {
  const CosDoc doc = PDDocGetCosDoc(PDPageGetDoc(page));
  // The fields run left, top, right, bottom: a box from (10, 20) to (110, 70) becomes {0, 50, 100,
  // 0}.
  const KSFixedRect moved = {0, r.box->top - r.box->bottom, r.box->right - r.box->left, 0};
  PDEContent list = PDEContentCreate();
  CosObj stream = kCosNullObj, resources = kCosNullObj;
  const KSErrorCode error = Try([&] {
    // The request's own alignments and offsets are left out here, because the annotation's Rect
    // carries the position; only the look and size of the addition matter.
    Placement p;
    p.box = &moved;
    p.page_rotation = r.page_rotation;
    p.on_top = true;
    p.align_v = 2;
    p.align_h = 0;
    p.scale = r.scale;
    p.rotation = r.rotation;
    p.opacity = r.opacity;
    p.compound_type = r.compound_type;
    p.contents = r.contents;
    PDCDPlaceForm(reinterpret_cast<PDEElement>(form), list, p, nullptr, placed);
    PDEContentAttrs attrs = {};
    attrs.flags = kPDEContentHasFormMatrix;
    attrs.form_bbox = *placed;
    attrs.form_matrix = {kKSFixedOne, 0, 0, kKSFixedOne, -placed->left, -placed->bottom};
    PDEContentToCosObj(list, kPDEContentWriteForm, &attrs, sizeof attrs, doc, nullptr, &stream,
                       &resources);
    const CosDict dict = stream;
    if (!CosValue(resources).IsNull() && !dict.Has(atoms::Resources)) {
      dict.Put(atoms::Resources, CosValue(resources));
    }
    // BBox keeps the coordinates the form was placed in, and Matrix moves its lower left corner to
    // the origin. A placed rectangle from (3, 4) to (103, 24) gets a translation of (-3, -4) and
    // so covers (0, 0) to (100, 20).
    dict.Put(atoms::BBox,
             Numbers(doc, {D(placed->left), D(placed->bottom), D(placed->right), D(placed->top)}));
    dict.Put(atoms::Matrix, Numbers(doc, {1, 0, 0, 1, -D(placed->left), -D(placed->bottom)}));
  });
  PDERelease(reinterpret_cast<PDEObject>(list));
  RaiseIfError(error);
  return stream;
}

}  // namespace

void PDCDAddFixedPrintAnnot(PDEForm form, PDPage page, const FixedPrintRequest& r,
                            PDAnnot* annot_out) {
  if (!form || !page || !r.box) {
    KSAssertFailed(__FILE__, __LINE__,
                   "(pdeForm != NULL) && (pdPage != NULL) && (pTargetBox != NULL)");
    return;
  }
  const CosDoc doc = PDDocGetCosDoc(PDPageGetDoc(page));
  KSFixedRect placed{};
  const CosObj appearance = AppearanceOf(form, page, r, &placed);

  const double box_w = D(r.box->right) - D(r.box->left);
  const double box_h = D(r.box->top) - D(r.box->bottom);
  const double rect_w = D(placed.right) - D(placed.left);
  const double rect_h = D(placed.top) - D(placed.bottom);
  const Spot s = SpotOf(r, box_w, box_h);
  const double left = (box_w - rect_w) * s.h + s.x;
  const double bottom = (box_h - rect_h) * s.v + s.y;
  const KSFixedRect rect = {ToFixed(left), ToFixed(bottom + rect_h), ToFixed(left + rect_w),
                            ToFixed(bottom)};
  float h = 0, v = 0, tx = 0, ty = 0;
  if (r.fixed_print) {
    h = ToFloat(s.h);
    v = ToFloat(s.v);
    // H and V scale with the media, so the matrix takes back the same share of the rectangle. For
    // a 100 point wide rectangle at the right edge with an offset of -10, h = 1 and tx = -110: it
    // ends 10 points from the edge on media of any width. Fractional offsets are already within h
    // and v, so adding them here would count them twice.
    tx = ToFloat((r.fractional_offsets ? 0 : s.x) - rect_w * s.h);
    ty = ToFloat((r.fractional_offsets ? 0 : s.y) - rect_h * s.v);
  }

  // The view is copied into a string because the atom is made from a C string, and a view need not
  // end in a null character.
  const KSAtom subtype =
      KSAtomFromString(std::string(r.subtype.empty() ? kWatermark : r.subtype).c_str());
  const PDAnnot annot = PDPageCreateAnnot(page, subtype, &rect);
  const CosValue value = PDAnnotGetCosObj(annot);
  if (value.IsDict()) {
    const CosDict dict = value;
    dict.PutInt(atoms::F, kFixedPrintFlags);
    CosDict ap = dict.FindDict(atoms::AP);
    if (!ap) {
      ap = CosDict::New(doc);
      dict.Put(atoms::AP, ap);
    }
    CosObj normal = appearance;
    // Without an appearance stream the form's own object serves as the normal appearance.
    if (CosValue(normal).IsNull()) PDEFormGetCosObj(form, &normal);
    ap.Put(atoms::N, CosValue(normal));
    if (r.fixed_print) {
      const CosDict fixed = CosDict::New(doc, CosKind::kIndirect);
      fixed.PutName(atoms::Type, atoms::FixedPrint);
      fixed.PutNumber(atoms::H, h);
      fixed.PutNumber(atoms::V, v);
      fixed.Put(atoms::Matrix, Numbers(doc, {1, 0, 0, 1, tx, ty}));
      dict.Put(atoms::FixedPrint, fixed);
    }
  }
  PDPageAddAnnot(page, kPDAnnotAtEnd, annot);
  if (annot_out) *annot_out = annot;
}

bool PDPageHasFixedPrintWatermark(PDPage page) {
  if (!page) {
    KSAssertFailed(__FILE__, __LINE__, "pdPage != NULL");
    return false;
  }
  const KSAtom watermark = KSAtomFromString(std::string(kWatermark).c_str());
  for (int32_t i = 0, count = PDPageGetNumAnnots(page); i < count; ++i) {
    const CosValue value = PDAnnotGetCosObj(PDPageGetAnnot(page, i));
    if (!value.IsDict()) continue;
    const CosDict dict = value;
    // Both conditions must hold, so a Watermark annotation added with fixed_print off is not
    // counted.
    if (dict.HasName(atoms::Subtype, CosName(watermark)) && dict.FindDict(atoms::FixedPrint)) {
      return true;
    }
  }
  return false;
}

}  // namespace zolf

/*
 * Turns a page-content element into a form stream and hangs it on an annotation as its normal
 * appearance. PDAnnotSetPosterAppearance sizes a box from the annotation's rectangle,
 * PDCDPosterForm returns a form's own stream or builds a new one through PDCDPlaceForm with an
 * optional frame, and PDAnnotSetNormalAppearance stores it. The stream must belong to the
 * annotation's document, so the latter two copy one that comes from another. Failures are caught
 * and logged only in the first; the other two let them through.
 */
#include "marking/poster.h"

#include "cos/objects/views.h"
#include "fonts/merging/records.h"
#include "marking/placement.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/content_path.h"
#include "zolf/content_writer.h"

namespace zolf {
namespace {

constexpr int32_t kPosterFlags = kPDAnnotPrint | kPDAnnotReadOnly;

PDEObject Object(auto* element) { return reinterpret_cast<PDEObject>(element); }

double D(KSFixed value) { return KSFixedToDouble(value); }

CosArray Numbers(CosDoc doc, std::initializer_list<double> values) {
  return CosArray::NewNumbers(doc, std::span(values.begin(), values.size()));
}

// The frame, its line centred on the inside of the poster's edges.
void AddBorder(PDEContent list, const KSFixedRect& p, int32_t width) {
  const KSFixed w = KSDoubleToFixed(width);
  const KSFixed half = w / 2;
  PDEPath path = PDEPathCreate();
  const KSErrorCode error = Try([&] {
    // Insetting by half the width and shrinking by the whole of it keeps the stroke inside: for
    // width 2 on a poster 100 by 50 at the origin, the rectangle starts at 1, 1 and measures 98 by
    // 48, so the line's outer edge meets the poster's edge.
    PDEPathAddSegment(path, kPDERect, p.left + half, p.bottom + half, p.right - p.left - w,
                      p.top - p.bottom - w, 0, 0);
    PDEPathSetPaintOp(path, kPDEStroke);
    PDEGraphicState state;
    PDEDefaultGState(&state, sizeof state);
    // The default state's spaces are ours; the fill stays, the stroke becomes black in RGB.
    PDERelease(Object(state.stroke.space));
    PDEColorSpace rgb = PDEColorSpaceCreateFromName(atoms::DeviceRGB);
    state.stroke.space = rgb;
    state.stroke.value = {};
    state.line_width = w;
    state.was_set |= kPDELineWidthWasSet;
    // Caught separately so that both colour spaces are released before a failure goes on to the
    // outer Try, after which the path is released.
    const KSErrorCode set =
        Try([&] { PDEElementSetGState(reinterpret_cast<PDEElement>(path), &state, sizeof state); });
    PDERelease(Object(rgb));
    PDERelease(Object(state.fill.space));
    RaiseIfError(set);
    PDEContentAddElem(list, PDEContentGetNumElems(list), reinterpret_cast<PDEElement>(path));
  });
  PDERelease(Object(path));
  RaiseIfError(error);
}

}  // namespace

CosObj PDCDPosterForm(CosDoc doc, PDEElement element, const KSFixedRect& box,
                      const PosterBorder* border) {
  Require(element);
  CosObj result = kCosNullObj;
  if (PDEObjectGetType(Object(element)) == kPDEForm) {
    PDEFormGetCosObj(reinterpret_cast<PDEForm>(element), &result);
  } else {
    PDEContent list = PDEContentCreate();
    Require(list, kErrNoMemory);
    PDEForm form = nullptr;
    const KSErrorCode error = Try([&] {
      Placement p;
      p.box = &box;
      p.on_top = true;
      p.align_v = 2;
      p.align_h = 0;
      KSFixedRect placed{};
      PDCDPlaceForm(element, list, p, nullptr, &placed);
      // Added after the element, so it shows above it, and drawn around the element as placed, not
      // around the whole of `box`.
      if (border && border->width > 0) AddBorder(list, placed, border->width);
      PDEContentAttrs attrs = {};
      attrs.flags = kPDEContentHasFormMatrix;
      attrs.form_bbox = placed;
      // Moves the placed corner to the origin: an element placed from 10, 20 to 60, 40 keeps those
      // numbers as /BBox, and the matrix shifts it to 0, 0 to 50, 20.
      attrs.form_matrix = {kKSFixedOne, 0, 0, kKSFixedOne, -placed.left, -placed.bottom};
      CosObj resources = kCosNullObj;
      PDEContentToCosObj(list, kPDEContentWriteForm, &attrs, sizeof attrs, doc, nullptr, &result,
                         &resources);
      const CosDict dict = result;
      // The writer hands the resources back separately; an entry already in the stream's
      // dictionary is kept.
      if (!CosValue(resources).IsNull() && !dict.Has(atoms::Resources)) {
        dict.Put(atoms::Resources, CosValue(resources));
      }
      dict.Put(atoms::BBox,
               Numbers(doc, {D(placed.left), D(placed.bottom), D(placed.right), D(placed.top)}));
      dict.Put(atoms::Matrix, Numbers(doc, {1, 0, 0, 1, -D(placed.left), -D(placed.bottom)}));
      const KSFixedMatrix at = {kKSFixedOne, 0, 0, kKSFixedOne, placed.left, placed.bottom};
      form = PDEFormCreateFromCosObj(&result, &resources, &at);
    });
    if (form) PDERelease(Object(form));
    PDERelease(Object(list));
    RaiseIfError(error);
  }
  if (CosObjGetDoc(result) != doc) result = CosObjCopy(result, doc, true);
  return result;
}

bool PDAnnotSetNormalAppearance(PDAnnot annot, CosObj stream) {
  const CosValue value = annot;
  if (!value.IsDict() || !CosValue(stream).IsStream()) return false;
  const CosDict dict = value;
  const CosDoc doc = dict.Doc();
  // Replaces the whole flag word, so flags set earlier do not survive.
  dict.PutInt(atoms::F, kPosterFlags);
  // An /AP already there is kept, so its rollover and down appearances stay.
  CosDict ap = dict.FindDict(atoms::AP);
  if (!ap) {
    ap = CosDict::New(doc);
    dict.Put(atoms::AP, ap);
  }
  if (CosObjGetDoc(stream) != doc) stream = CosObjCopy(stream, doc, true);
  ap.Put(atoms::N, CosValue(stream));
  return true;
}

bool PDAnnotSetPosterAppearance(PDAnnot annot, PDEElement element, const PosterBorder* border) {
  bool set = false;
  const KSErrorCode error = Try([&] {
    const CosValue value = annot;
    if (!value.IsDict()) return;
    KSFixedRect rect;
    PDAnnotGetRect(annot, &rect);
    // The annotation's rectangle moved to the origin: 100, 200 to 300, 350 gives a box 200 wide
    // and 150 high.
    const KSFixedRect box = {0, rect.top - rect.bottom, rect.right - rect.left, 0};
    const CosObj form = PDCDPosterForm(CosDict(value).Doc(), element, box, border);
    set = PDAnnotSetNormalAppearance(annot, form);
  });
  if (error) merging::LogHandled(CosValue(annot), error, __FILE__, __LINE__);
  return !error && set;
}

}  // namespace zolf

/*
 * Works out the matrix that seats an element in a box, then inserts a moved copy of the element
 * into a content. The element's box comes from its dictionary, or from the element itself without
 * a usable /BBox. PlacementMatrix does its sums in the reader's axes, where a page turned by 90 or
 * 270 has width and height swapped, and turns the result into page axes at the end. PDCDPlaceForm
 * applies matrix and opacity to the copy, wraps it in an artifact when a kind is given, and
 * releases its own references before passing on a failure.
 */
#include "marking/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/double_geometry.h"
#include "values/geometry/fixed.h"
#include "values/text/text_ptr.h"
#include "zolf/content_ext_gstate.h"
#include "zolf/content_forms.h"
#include "zolf/content_images.h"
#include "zolf/content_objects.h"

namespace zolf {
namespace {

constexpr std::string_view kPagination = "Pagination";
// A Bates number is placed with its text as the artifact's contents.
constexpr std::string_view kBatesN = "BatesN";
// The rotated extent that decides the fit is computed with this value of pi, so that sizes
// agree with the additions that files already carry.
constexpr double kFitPi = 3.14;

// A value that does not fit is reported, then refused.
float ToFloat(double value) {
  // The first test refuses NaN and infinity, as when an unrotated element of no width is
  // stretched; the second catches finite doubles such as 1e39, whose cast to float would be
  // undefined.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
    KSAssertFailed(__FILE__, __LINE__, "rangecheck::in_range<_DstType>(v)");
    Raise(kErrNumberOutOfRange);
  }
  return static_cast<float>(value);
}

// `m` applied first, then `n`.
KSDoubleMatrix Then(const KSDoubleMatrix& m, const KSDoubleMatrix& n) {
  return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
          m.c * n.b + m.d * n.d, m.h * n.a + m.v * n.c + n.h, m.h * n.b + m.v * n.d + n.v};
}

KSDoubleMatrix Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

PDEObject Object(PDEElement element) { return reinterpret_cast<PDEObject>(element); }

struct Box {
  float left, top, right, bottom;
};

Box FromFixed(const KSFixedRect& r) {
  return {KSFixedToFloat(r.left), KSFixedToFloat(r.top), KSFixedToFloat(r.right),
          KSFixedToFloat(r.bottom)};
}

// The box that the element's dictionary states, through its matrix.
Box ElementBox(PDEElement element, CosDict dict) {
  Box box;
  double numbers[6];
  const CosArray bbox = dict.FindArray(atoms::BBox);
  if (bbox.size() == 4 && bbox.ReadNumbers(std::span(numbers, 4))) {
    // /BBox lists left, bottom, right, top, while Box holds left, top, right, bottom, hence the
    // crossed indices.
    box = {ToFloat(numbers[0]), ToFloat(numbers[3]), ToFloat(numbers[2]), ToFloat(numbers[1])};
  } else {
    KSFixedRect fixed;
    PDEElementGetBBox(element, &fixed);
    box = FromFixed(fixed);
  }
  const CosArray matrix = dict.FindArray(atoms::Matrix);
  if (matrix.size() == 6 && matrix.ReadNumbers(numbers)) {
    const KSDoubleMatrix m = {numbers[0], numbers[1], numbers[2],
                              numbers[3], numbers[4], numbers[5]};
    const KSDoubleRect from = {box.left, box.top, box.right, box.bottom};
    KSDoubleRect to;
    KSDoubleMatrixTransformRect(&to, &m, &from);
    // Sorted so that a matrix that mirrors or turns cannot leave left beyond right; widths and
    // heights are later taken as plain differences.
    box = {ToFloat(std::min(to.left, to.right)), ToFloat(std::max(to.top, to.bottom)),
           ToFloat(std::max(to.left, to.right)), ToFloat(std::min(to.top, to.bottom))};
  }
  return box;
}

// Of {start, centre, end} of `size`, the one that the code names; 0 for any other code.
float Pick(uint16_t code, float start, float centre, float end) {
  return code == 0 ? start : code == 1 ? centre : code == 2 ? end : 0;
}

// The placement matrix of an element with box `b`.
KSDoubleMatrix PlacementMatrix(const Box& b, const Box& t, const Placement& p) {
  // Any value other than 90, 180 or 270, -90 included, counts as an upright page.
  const int32_t r = p.page_rotation == 90 || p.page_rotation == 180 || p.page_rotation == 270
                        ? p.page_rotation
                        : 0;
  const bool sideways = r == 90 || r == 270;
  const float box_w = t.right - t.left, box_h = t.top - t.bottom;
  // A box 612 wide and 792 high on a page turned by 90 gives the reader 792 across and 612 down;
  // fit, alignment and fractional offsets all use those.
  const float avail_w = sideways ? box_h : box_w, avail_h = sideways ? box_w : box_h;

  const float w = b.right - b.left, h = b.top - b.bottom;
  const double theta = p.rotation * kFitPi / 180;
  // The extent of the box after the element's own rotation. With w 200, h 100 and 90 degrees,
  // kFitPi makes it about 100.16 by 200.08 instead of 100 by 200. Only the fit and the alignment
  // slack use it; the angle that is drawn comes from the full pi below.
  const double wr = w * std::fabs(std::cos(theta)) + h * std::fabs(std::sin(theta));
  const double hr = w * std::fabs(std::sin(theta)) + h * std::fabs(std::cos(theta));

  const uint16_t ha = p.align_h, va = p.align_v;
  double sy = p.scale, sx = p.scale;
  // A negative scale overrides stretching: both axes take the smaller fit times the magnitude. An
  // element 200 by 100 in a space 400 by 400 fits 2 and 4 times, so -0.5 gives 1 on both axes.
  // With a scale of 0 or more, code 3 stretches its own axis alone and the other keeps the scale.
  if (va == 3 || p.scale < 0) sy = avail_h / hr;
  if (ha == 3 || p.scale < 0) sx = avail_w / wr;
  if (p.scale < 0) sx = sy = -(std::min(sx, sy) * p.scale);
  const float fsx = ToFloat(sx), fsy = ToFloat(sy);
  const float w2 = ToFloat(w * static_cast<double>(fsx)),
              h2 = ToFloat(h * static_cast<double>(fsy));
  // The difference between the rotated extent and the scaled, unrotated box, which the alignment
  // splits evenly about the centre.
  const double s = wr * fsx - w2, t2 = hr * fsy - h2;

  const double radians = p.rotation * std::numbers::pi / 180;
  const float cos_a = static_cast<float>(std::cos(radians));
  const float sin_a = static_cast<float>(std::sin(radians));
  const float cx = ToFloat((b.left + static_cast<double>(b.right)) * fsx * 0.5);
  const float cy = ToFloat((b.bottom + static_cast<double>(b.top)) * fsy * 0.5);
  const float rx = cx * cos_a - cy * sin_a, ry = cx * sin_a + cy * cos_a;

  const float off_h = ToFloat(p.fractional_offsets ? p.offset_h * avail_w : p.offset_h);
  const float off_v = ToFloat(p.fractional_offsets ? p.offset_v * avail_h : p.offset_v);
  // Scaling and rotation work about the origin. This shift brings the centre back to where it was
  // before the rotation and puts the unrotated box's lower left corner at the origin, plus the
  // offset.
  const float tx0 = -b.left * fsx + (cx - rx) + off_h;
  const float ty0 = -b.bottom * fsy + (cy - ry) + off_v;

  // Moves the extent so that the edge or centre that the code names lies at 0: horizontally 0 is
  // the left edge and 2 the right; vertically 0 is the top edge and 2 the bottom.
  double tx = ha == 0 ? tx0 + s / 2 : ha == 1 ? tx0 - w2 / 2.0 : ha == 2 ? tx0 - w2 - s / 2 : tx0;
  double ty = va == 0 ? ty0 - h2 - t2 / 2 : va == 1 ? ty0 - h2 / 2.0 : va == 2 ? ty0 + t2 / 2 : ty0;
  // A stretched element is anchored at the box's lower left corner on every page rotation. Where
  // the turn into page axes negates an axis, it would land outside the box, so it first steps back
  // by its own size: 0..w2 becomes -w2..0, which the turn makes 0..w2 again.
  if (ha > 2 && (r == 180 || r == 270)) tx -= w2;
  if (va > 2 && (r == 90 || r == 180)) ty -= h2;

  float px = t.left, py = t.bottom;
  KSDoubleMatrix unrotate = kDoubleIdentity;
  // The point on the page that meets the 0 set above. At 90 the reader's left to right runs up the
  // page and the reader's top is the page's left side, so top left alignment anchors at the box's
  // lower left corner.
  switch (r) {
    case 0:
      px += Pick(ha, 0, avail_w / 2, avail_w);
      py += Pick(va, avail_h, avail_h / 2, 0);
      break;
    case 90:
      px += Pick(va, 0, avail_h / 2, avail_h);
      py += Pick(ha, 0, avail_w / 2, avail_w);
      unrotate = {0, 1, -1, 0, 0, 0};
      break;
    case 180:
      px += Pick(ha, avail_w, avail_w / 2, 0);
      py += Pick(va, 0, avail_h / 2, avail_h);
      unrotate = {-1, 0, 0, -1, 0, 0};
      break;
    default:
      px += Pick(va, avail_h, avail_h / 2, 0);
      py += Pick(ha, avail_w, avail_w / 2, 0);
      unrotate = {0, -1, 1, 0, 0, 0};
      break;
  }

  // The order matters: scale, rotate, shift for the alignment, turn into page axes, and only then
  // move to the anchor, which is already in page axes.
  KSDoubleMatrix x = {fsx, 0, 0, fsy, 0, 0};
  x = Then(x, {cos_a, sin_a, -sin_a, cos_a, 0, 0});
  x = Then(x, Translation(ToFloat(tx), ToFloat(ty)));
  x = Then(x, unrotate);
  return Then(x, Translation(px, py));
}

PDEContainer NewArtifact(CosDoc doc, const Placement& p) {
  const CosDict dict = CosDict::New(doc);
  dict.PutName(atoms::Type, CosName::FromText(doc, kPagination));
  dict.PutName(atoms::Subtype, CosName::FromText(doc, p.compound_type));
  if (p.contents) dict.PutString(atoms::Contents, PdfStringOf(p.contents));
  const CosObj handle = dict.handle();
  return PDEContainerCreate(atoms::Artifact, &handle, true);
}

}  // namespace

bool PDCDPlaceForm(PDEElement element, PDEContent content, const Placement& placement,
                   PDEElement* inserted, KSFixedRect* placed) {
  if (!element || !content) return false;
  const PDEType type = PDEObjectGetType(Object(element));
  Require(type == kPDEForm || type == kPDEImage, kErrPDEWrongType);
  CosObj xobject = kCosNullObj;
  if (type == kPDEForm) {
    PDEFormGetCosObj(reinterpret_cast<PDEForm>(element), &xobject);
  } else {
    PDEImageGetCosObj(reinterpret_cast<PDEImage>(element), &xobject);
  }
  const CosDict dict = CosValue(xobject).IsStream() ? CosDict(xobject) : CosDict();
  const Box b = ElementBox(element, dict);
  // Without a box the element's own serves, so the default placement (centred, scale 1, no offset
  // or rotation) leaves it where it is.
  const Box t = placement.box ? FromFixed(*placement.box) : b;
  const KSFixedMatrix x = KSDoubleMatrixToFixed(PlacementMatrix(b, t, placement));
  if (placed) {
    const KSFixedRect from = {KSFloatToFixedRound(b.left), KSFloatToFixedRound(b.top),
                              KSFloatToFixedRound(b.right), KSFloatToFixedRound(b.bottom)};
    KSFixedMatrixTransformRect(placed, &x, &from);
  }

  // The caller's element keeps its matrix. All that is made from here on is released below,
  // whether or not the work inside Try succeeds.
  const PDEElement copy = PDEElementCopy(element, 0);
  PDEContainer container = nullptr;
  PDEContent inner = nullptr;
  PDEExtGState made = nullptr;
  const KSErrorCode error = Try([&] {
    KSFixedMatrix own;
    PDEElementGetMatrix(copy, &own);
    KSFixedMatrix moved;
    // The placement is combined with the matrix that the copy already has, not put in its place.
    KSFixedMatrixConcat(&moved, &x, &own);
    PDEElementSetMatrix(copy, moved);

    PDEGraphicState state;
    PDEElementGetGState(copy, &state, sizeof state);
    // Noted in `made` only when created here, since only then is there a reference to release.
    if (!state.ext_gstate) state.ext_gstate = made = PDEExtGStateCreateNew(dict.Doc());
    // Values out of range are pulled in: 1.5 becomes 1 and -0.2 becomes 0.
    const KSFixed opacity = KSDoubleToFixed(std::clamp(placement.opacity, 0.0, 1.0));
    PDEExtGStateSetOpacityFill(state.ext_gstate, opacity);
    PDEExtGStateSetOpacityStroke(state.ext_gstate, opacity);
    PDEElementSetGState(copy, &state, sizeof state);

    PDEElement insert = copy;
    if (!placement.compound_type.empty() && dict.Doc()) {
      // A Bates number without its text still gets its artifact, without contents.
      if (!placement.contents && placement.compound_type == kBatesN) {
        KSAssertFailed(__FILE__, __LINE__,
                       "(content != NULL) || !KSstrequal(compoundType, kPDCDBatesN)");
      }
      container = NewArtifact(dict.Doc(), placement);
      inner = PDEContentCreate();
      PDEContentAddElem(inner, -1, copy);
      PDEContainerSetContent(container, inner);
      insert = reinterpret_cast<PDEElement>(container);
    }
    // Elements paint in order, so one at the end shows above the rest and one put in before the
    // first lies beneath them.
    PDEContentAddElem(content, placement.on_top ? PDEContentGetNumElems(content) : -1, insert);
    if (inserted) {
      // The releases below give up the local references, so the caller needs one of its own.
      PDEAcquire(Object(insert));
      *inserted = insert;
    }
  });
  if (made) PDERelease(reinterpret_cast<PDEObject>(made));
  if (inner) PDERelease(reinterpret_cast<PDEObject>(inner));
  if (container) PDERelease(reinterpret_cast<PDEObject>(container));
  PDERelease(Object(copy));
  RaiseIfError(error);
  return true;
}

}  // namespace zolf

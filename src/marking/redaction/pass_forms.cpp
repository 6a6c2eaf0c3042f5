/*
 * Prepares form XObjects for the content pass: it moves regions into a form's space, looks for
 * drawing that cannot be known, and writes changed content back. Forms with a four-number BBox go
 * through the element model. For one without, the stream is parsed directly to find what it
 * covers, and can then be emptied. The space inside a form and the space of the list that draws it
 * are linked by one matrix, used forwards for extents and inverted for regions.
 */
#include "marking/redaction/pass_forms.h"

#include <cmath>

#include "content/model/cos_routines.h"
#include "content/model/element.h"
#include "content/model/form.h"
#include "content/reader/parse_content.h"
#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/geometry/fixed_geometry.h"
#include "zolf/content_writer.h"

namespace zolf::redaction {
namespace {

PDEObject Object(PDEElement element) { return reinterpret_cast<PDEObject>(element); }

// Searches depth first and stops at the first hit. The depth grows by one for each nested list,
// whether a container, group, content or form, and reaching the limit raises instead of recursing
// further.
bool HoldsUnknowable(PDEContent content, int depth) {
  Require(depth < limits::kContentNesting, kErrTooComplex);
  for (int32_t i = 0, n = PDEContentGetNumElems(content); i < n; ++i) {
    const PDEElement element = PDEContentGetElem(content, i);
    if (!element) continue;
    const PDEType type = PDEObjectGetType(Object(element));
    if (type == kPDEPS || type == kPDEXObject) return true;
    PDEContent nested = nullptr;
    if (type == kPDEContainer)
      nested = PDEContainerGetContent(reinterpret_cast<PDEContainer>(element));
    if (type == kPDEGroup) nested = PDEGroupGetContent(reinterpret_cast<PDEGroup>(element));
    if (type == kPDEContent) nested = reinterpret_cast<PDEContent>(element);
    if (nested && HoldsUnknowable(nested, depth + 1)) return true;
    if (type == kPDEForm) {
      const PDEContent inner = PDEFormGetContent(reinterpret_cast<PDEForm>(element));
      if (!inner) continue;
      // The answer is held back until the release below: a form's content is released by whoever
      // asked for it, whereas the nested lists above are only borrowed.
      const bool found = HoldsUnknowable(inner, depth + 1);
      PDERelease(reinterpret_cast<PDEObject>(inner));
      if (found) return true;
    }
  }
  return false;
}

}  // namespace

vexel::Matrix FormMatrix(PDEForm form) {
  double m[6];
  PDEFormGetMatrixDouble(form, m);
  return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

// Regions come in the space of the list that draws the form, so the inverse matrix takes them
// inside: under a scale of 2, an outline from 100 to 200 becomes 50 to 100. A region without an
// outline is passed on as it is.
RegionList IntoForm(const RegionList& regions, const vexel::Matrix& matrix) {
  const auto inverse = matrix.Inverse();
  RegionList inside;
  if (!inverse) return inside;  // a form squashed flat shows nothing to redact
  for (const Region& region : regions) {
    Region copy = region;
    if (copy.outline) copy.outline = copy.outline->Transform(*inverse);
    inside.push_back(std::move(copy));
  }
  return inside;
}

bool DrawsUnknowable(PDEForm form, int depth) {
  // A form whose content cannot be read is left as the page draws it: no region meets it.
  bool found = false;
  Try([&] {
    const PDEContent content = PDEFormGetContent(form);
    if (!content) return;
    // The inner Try lets the content be released before the error travels on to the outer one,
    // which ends it there and leaves `found` false.
    const KSErrorCode error = Try([&] { found = HoldsUnknowable(content, depth + 1); });
    PDERelease(reinterpret_cast<PDEObject>(content));
    RaiseIfError(error);
  });
  return found;
}

bool HasUsableBox(PDEForm form) {
  CosObj stream;
  PDEFormGetCosObj(form, &stream);
  KSDoubleRect box;
  return PDECosDictGetDoubleRect(CosDict(stream), atoms::BBox, &box);
}

std::optional<KSFixedRect> UnboxedExtent(PDEForm form) {
  _t_PDEForm& own = *reinterpret_cast<_t_PDEForm*>(form);
  const CosObj resources = own.ReadResources();
  // A form without Resources hands the parser a null pointer, not the address of a null object.
  const CosObj* given = CosValue(resources).IsNull() ? nullptr : &resources;
  const Ref<_t_PDEContent> content =
      PDEParseContent(own.GetCosObjValue(), given, own.font(), own.text_state(), own.line_offset(),
                      own.outer_resources());
  content->line_advance = own.line_offset();
  KSFixedRect box;
  content->GetBBox(&box);
  if (IsEmptyBox(box)) return std::nullopt;
  KSFixedRectNormalize(box);
  // The parsed box is in the form's own space; the matrix carries it into the list that draws the
  // form.
  const vexel::Rect drawn =
      FormMatrix(form).MapRect({KSFixedToDouble(box.left), KSFixedToDouble(box.bottom),
                                KSFixedToDouble(box.right), KSFixedToDouble(box.top)});
  return KSFixedRect{KSDoubleToFixed(drawn.x0), KSDoubleToFixed(drawn.y1),
                     KSDoubleToFixed(drawn.x1), KSDoubleToFixed(drawn.y0)};
}

void EmptyUnboxedForm(CosObj stream) {
  const CosStream form(stream);
  // The filters go with the data, because an empty stream is not valid input for every decoder
  // they may name.
  form.Attributes().Remove(atoms::Filter);
  form.Attributes().Remove(atoms::DecodeParms);
  form.SetData({});
}

void SetFormContent(PDEForm form, PDEContent content) {
  CosObj stream;
  PDEFormGetCosObj(form, &stream);
  // The box has to be read before the write, which replaces it.
  double box[4];
  const CosArray bbox = CosDict(stream).FindArray(atoms::BBox);
  const bool had_box = bbox.size() == 4 && bbox.ReadNumbers(std::span(box, 4));
  // To five places, as a page's content is written (see WriteFinely).
  _t_PDEForm& own = *reinterpret_cast<_t_PDEForm*>(form);
  // The caller's flags come back even when writing fails, since the error is raised again only
  // after they are restored.
  const uint32_t flags = own.flags();
  own.SetFlagsChecked(flags | kPDEContentWriteFivePlaces);
  const KSErrorCode error = Try([&] { PDEFormSetContent(form, content); });
  own.SetFlagsChecked(flags);
  RaiseIfError(error);
  // The stream is fetched again so that the box lands in the one the form has after the write.
  PDEFormGetCosObj(form, &stream);
  if (!had_box || !CosDict(stream)) return;
  const CosArray kept = CosArray::New(CosObjGetDoc(stream));
  for (const double v : box) {
    // Whole numbers below 1e9 in size are written as integers, so 612.0 becomes 612 while 0.5
    // stays real.
    kept.Append(v == std::trunc(v) && std::fabs(v) < 1e9 ? CosValue::Int(static_cast<int64_t>(v))
                                                         : CosValue::Real(v));
  }
  CosDict(stream).Put(atoms::BBox, kept);
}

}  // namespace zolf::redaction

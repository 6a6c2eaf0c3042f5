/*
 * Turns a page into a form for another document, upright according to the page's rotation.
 * PDCDFormFromPage flattens the layers of the page's content and writes it into the target with
 * the matrix from PageUnrotation. The form of an unrotated page is returned as it is; that of a
 * turned page is wrapped in a second form with an identity matrix. Failures are caught so that the
 * elements made on the way can be released, and then raised again.
 */
#include "marking/page_form.h"

#include <algorithm>

#include "cos/objects/views.h"
#include "marking/piece_info.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/double_geometry.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/content_layers.h"
#include "zolf/content_transparency.h"
#include "zolf/content_writer.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/layer_context.h"

namespace zolf {
namespace {

constexpr KSFixedMatrix kIdentity = {kKSFixedOne, 0, 0, kKSFixedOne, 0, 0};
constexpr int32_t kTransparencyGroup = 1;

PDEObject Object(auto* element) { return reinterpret_cast<PDEObject>(element); }

// A PDF rectangle is written left, bottom, right, top, whereas KSFixedRect is initialised with top
// before bottom.
CosArray RectArray(CosDoc doc, const KSFixedRect& r) {
  const double numbers[] = {KSFixedToDouble(r.left), KSFixedToDouble(r.bottom),
                            KSFixedToDouble(r.right), KSFixedToDouble(r.top)};
  return CosArray::NewNumbers(doc, numbers);
}

CosArray MatrixArray(CosDoc doc, const KSFixedMatrix& m) {
  const double numbers[] = {KSFixedToDouble(m.a), KSFixedToDouble(m.b), KSFixedToDouble(m.c),
                            KSFixedToDouble(m.d), KSFixedToDouble(m.h), KSFixedToDouble(m.v)};
  return CosArray::NewNumbers(doc, numbers);
}

// Writes `content` as a new form stream of `doc`; the stream and its resources.
std::pair<CosObj, CosObj> WriteForm(PDEContent content, CosDoc doc, const KSFixedRect& box,
                                    const KSFixedMatrix& matrix) {
  PDEContentAttrs attrs = {};
  attrs.flags = kPDEContentHasFormMatrix;
  attrs.form_bbox = box;
  attrs.form_matrix = matrix;
  CosObj stream = kCosNullObj, resources = kCosNullObj;
  PDEContentToCosObj(content, kPDEContentWriteForm, &attrs, sizeof attrs, doc, nullptr, &stream,
                     &resources);
  return {stream, resources};
}

// The group is released here whether or not the form could take it; only then is the error passed
// on.
void SetNewGroup(PDEForm form, CosDoc doc) {
  const PDEXGroup group = PDEXGroupCreate(doc, kTransparencyGroup);
  const KSErrorCode error = Try([&] {
    PDEXGroupSetKnockout(group, false);
    PDEFormSetXGroup(form, group);
  });
  PDERelease(Object(group));
  RaiseIfError(error);
}

}  // namespace

// Moves the page so that after the turn its box lies at the origin again. For 90 degrees and a
// page of 612 by 792, the matrix sends (x, y) to (y, 612 - x): the corner (612, 0) lands on (0, 0)
// and (0, 792) on (792, 612). An angle not listed gives the identity.
KSFixedMatrix PageUnrotation(PDRotate rotation, double width, double height) {
  KSDoubleMatrix turn = kDoubleIdentity;
  double dx = 0, dy = 0;
  switch (rotation) {
    case 90:
      dx = -width;
      turn = {0, -1, 1, 0, 0, 0};
      break;
    case 180:
      dx = -width, dy = -height;
      turn = {-1, 0, 0, -1, 0, 0};
      break;
    case 270:
      dy = -height;
      turn = {0, 1, -1, 0, 0, 0};
      break;
    default:
      break;
  }
  // The translation first, then the turn.
  turn.h = dx * turn.a + dy * turn.c;
  turn.v = dx * turn.b + dy * turn.d;
  return KSDoubleMatrixToFixed(turn);
}

PDEForm PDCDFormFromPage(PDPage page, PDDoc target, std::string_view kind) {
  if (!target || !page) return nullptr;
  const PDDoc source = PDPageGetDoc(page);
  if (!source) return nullptr;
  const CosDoc cos = PDDocGetCosDoc(target);
  const PDOCContext context = PDDocGetOCContext(source);

  KSFixedRect box;
  PDPageGetBox(page, atoms::ArtBox, &box);
  // An art box without width or height would leave the form nothing to show, so the crop box takes
  // its place.
  if (box.left == box.right || box.top == box.bottom) PDPageGetBox(page, atoms::CropBox, &box);
  const PDRotate rotation = PDPageGetRotate(page);
  const double w = KSFixedToDouble(box.right) - KSFixedToDouble(box.left);
  const double h = KSFixedToDouble(box.top) - KSFixedToDouble(box.bottom);
  const KSFixedMatrix unrotate = PageUnrotation(rotation, w, h);

  const CosDict page_dict = PDPageGetCosObj(page);
  const CosObj contents = page_dict.Get(atoms::Contents).handle();
  if (CosValue(contents).IsNull()) return nullptr;
  const CosObj page_resources = PDPageGetCosResources(page);

  PDEContent content = PDEContentCreateFromCosObj(&contents, &page_resources);
  std::pair<CosObj, CosObj> written;
  const KSErrorCode read_error = Try([&] {
    // Flattening has to come before the writing, and uses the source's layer context, since it is
    // the source that knows which layers are on.
    if (context) PDEContentFlattenOC(content, context);
    written = WriteForm(content, cos, box, unrotate);
  });
  PDERelease(Object(content));
  PDEPurgeCache(source);
  RaiseIfError(read_error);
  if (CosValue(written.first).IsNull()) return nullptr;

  const CosDict dict = written.first;
  dict.Put(atoms::BBox, RectArray(cos, box));
  dict.PutName(atoms::Type, atoms::XObject);
  const CosValue page_group = page_dict.Get(atoms::Group);
  // The group belongs to the source document, so the target gets a copy instead of a reference.
  if (page_group) dict.Put(atoms::Group, CosObjCopy(page_group, cos, true));
  dict.Put(atoms::Matrix, MatrixArray(cos, unrotate));
  // The piece info goes on the form that the caller receives: this one for an unrotated page, the
  // outer one otherwise.
  if (rotation == 0 && !kind.empty()) PDCDWritePieceInfo(dict, kind, cos);

  PDEForm form = PDEFormCreateFromCosObj(&written.first, &written.second, &kIdentity);
  if (rotation == 0) {
    // A group copied from the page is kept; a new one is set only where there was none.
    if (!page_group) {
      const KSErrorCode error = Try([&] { SetNewGroup(form, cos); });
      if (error) PDERelease(Object(form));
      RaiseIfError(error);
    }
    return form;
  }

  PDEForm outer = nullptr;
  PDEContent list = nullptr;
  const KSErrorCode error = Try([&] {
    list = PDEContentCreate();
    PDEContentAddElem(list, -1, reinterpret_cast<PDEElement>(form));
    KSFixedRect turned;
    // The turn can swap the sides, so they are sorted again below. A box of 612 by 792 turned by
    // 90 degrees becomes 792 by 612.
    KSFixedMatrixTransformRect(&turned, &unrotate, &box);
    const KSFixedRect outer_box = {
        std::min(turned.left, turned.right), std::max(turned.top, turned.bottom),
        std::max(turned.left, turned.right), std::min(turned.top, turned.bottom)};
    const std::pair<CosObj, CosObj> wrapped = WriteForm(list, cos, outer_box, kIdentity);
    const CosDict outer_dict = wrapped.first;
    outer_dict.Put(atoms::BBox, RectArray(cos, outer_box));
    if (!kind.empty()) PDCDWritePieceInfo(outer_dict, kind, cos);
    outer = PDEFormCreateFromCosObj(&wrapped.first, &wrapped.second, &kIdentity);
    SetNewGroup(outer, cos);
  });
  // The list and the inner form are released on success too. The outer form is released only on
  // failure, which can happen after it was made, while its group is being set; otherwise it goes
  // to the caller.
  if (list) PDERelease(Object(list));
  PDERelease(Object(form));
  if (error && outer) PDERelease(Object(outer));
  RaiseIfError(error);
  return outer;
}

}  // namespace zolf

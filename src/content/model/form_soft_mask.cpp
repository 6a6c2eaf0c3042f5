// Soft masks whose group is a form: made from a form, given one, and giving theirs as an element.
#include "content/model/deep_copy.h"
#include "content/model/form.h"
#include "runtime/atoms.h"
#include "values/geometry/double_geometry.h"
#include "zolf/content_transparency.h"

using namespace zolf;

namespace {

void SetGroup(_t_PDESoftMask& mask, PDEForm form) {
  const CosDict dict = CosValue(mask.GetCosObjValue()).AsDict();
  // A mask that is a name has no dictionary to hold a group, so its form is not even looked at.
  if (!dict) return;
  CosValue group = CheckedAs<_t_PDEForm>(form).GetCosObjValue();
  if (group.Doc() != dict.Doc()) group = PDECosCopyRecursive(dict.Doc(), group, false);
  dict.Put(atoms::G, group);
}

}  // namespace

namespace zolf {

PDEForm PDESoftMaskAcquireFormDouble(PDESoftMask mask, const double matrix[6]) {
  return Guard([&]() -> PDEForm {
    const CosValue value = CheckedAs<_t_PDESoftMask>(mask).GetCosObjValue();
    Require(matrix != nullptr);
    if (value.IsName()) return nullptr;
    const CosValue group = value.AsDict().Get(atoms::G);
    Require(!group.IsNull());
    const CosObj stream = group;
    return PDEFormCreateFromCosObjDouble(&stream, nullptr, matrix);
  });
}

}  // namespace zolf

PDESoftMask PDESoftMaskCreate(CosDoc doc, int32_t kind, PDEForm form) {
  return Guard([&] {
    Require(kind == 1 || kind == 2);
    CheckedAs<_t_PDEForm>(form);
    const CosDict dict = CosDict::New(doc, CosKind::kIndirect);
    dict.PutName(atoms::Type, atoms::Mask);
    dict.PutName(atoms::S, kind == 1 ? atoms::Luminosity : atoms::Alpha);
    Ref<_t_PDESoftMask> mask = MakeRef<_t_PDESoftMask>(dict);
    SetGroup(*mask, form);
    return reinterpret_cast<PDESoftMask>(mask.Leak());
  });
}

void PDESoftMaskSetXGroup(PDESoftMask mask, PDEForm form) {
  Guard([&] { SetGroup(CheckedAs<_t_PDESoftMask>(mask), form); });
}

PDEForm PDESoftMaskAcquireForm(PDESoftMask mask, const KSFixedMatrix* matrix) {
  return Guard([&] {
    Require(matrix != nullptr);
    const KSDoubleMatrix m = KSFixedMatrixToDouble(*matrix);
    const double values[6] = {m.a, m.b, m.c, m.d, m.h, m.v};
    return zolf::PDESoftMaskAcquireFormDouble(mask, values);
  });
}

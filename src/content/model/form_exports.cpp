/*
 * Exposes form and PostScript elements as plain functions over opaque handles. Each exported
 * function runs its work inside Guard, and a handle passed in goes through CheckedAs before it is
 * used. Elements and contents that are returned leave their Ref through Leak, so the caller takes
 * over one reference and must release it.
 */
#include "content/model/form.h"
#include "values/geometry/double_geometry.h"
#include "values/geometry/fixed.h"
#include "zolf/content_forms.h"
#include "zolf/content_transparency.h"

using namespace zolf;

namespace {

// Fixed numbers carry 16 fraction bits, so an h of 0x48000 becomes 4.5 in the fifth place.
void ToDoubles(const KSFixedMatrix* matrix, double out[6]) {
  Require(matrix != nullptr);
  const KSDoubleMatrix m = KSFixedMatrixToDouble(*matrix);
  const double values[6] = {m.a, m.b, m.c, m.d, m.h, m.v};
  std::copy_n(values, 6, out);
}

}  // namespace

namespace zolf {

PDEForm PDEFormCreateFromCosObjDouble(const CosObj* stream, const CosObj* resources,
                                      const double matrix[6]) {
  return Guard(
      [&] { return reinterpret_cast<PDEForm>(PDEFormCreate(stream, resources, matrix).Leak()); });
}

void PDEFormGetMatrixDouble(PDEForm form, double matrix[6]) {
  Guard([&] {
    Require(matrix != nullptr);
    // This includes the dictionary's Matrix, so it can differ from the matrix given at creation.
    // Creating another form of the same stream with the result would apply Matrix twice.
    CheckedAs<_t_PDEForm>(form).GetFullMatrix(matrix);
  });
}

uint32_t PDEFormGetFlags(PDEForm form) {
  return Guard([&] { return CheckedAs<_t_PDEForm>(form).flags(); });
}

void PDEFormSetFlags(PDEForm form, uint32_t flags) {
  Guard([&] { CheckedAs<_t_PDEForm>(form).SetFlagsChecked(flags); });
}

PDEForm PDEFormCreateSharingClone(PDEForm form) {
  return Guard(
      [&] { return reinterpret_cast<PDEForm>(CheckedAs<_t_PDEForm>(form).Clone(true).Leak()); });
}

}  // namespace zolf

PDEForm PDEFormCreateFromCosObj(const CosObj* xobject, const CosObj* resources,
                                const KSFixedMatrix* matrix) {
  return Guard([&] {
    double values[6];
    ToDoubles(matrix, values);
    return reinterpret_cast<PDEForm>(PDEFormCreate(xobject, resources, values).Leak());
  });
}

PDEForm PDEFormCreateClone(PDEForm form) {
  return Guard(
      [&] { return reinterpret_cast<PDEForm>(CheckedAs<_t_PDEForm>(form).Clone().Leak()); });
}

PDEContent PDEFormGetContent(PDEForm form) {
  // The form keeps its own reference to the content, so later calls return the same object until
  // the content is dropped or replaced.
  return Guard([&] { return CheckedAs<_t_PDEForm>(form).GetContent().Leak(); });
}

void PDEFormSetContent(PDEForm form, PDEContent content) {
  Guard([&] { CheckedAs<_t_PDEForm>(form).SetContent(content); });
}

void PDEFormGetCosObj(PDEForm form, CosObj* obj) {
  Guard([&] { CheckedAs<_t_PDEForm>(form).GetCosObj(obj); });
}

void PDEFormGetMatrix(PDEForm form, KSFixedMatrix* matrix) {
  Guard([&] {
    Require(matrix != nullptr);
    // The product is taken in doubles and rounded once at the end, so the caller's matrix stays
    // untouched if an earlier step raises.
    double full[6];
    CheckedAs<_t_PDEForm>(form).GetFullMatrix(full);
    *matrix = KSDoubleMatrixToFixed({full[0], full[1], full[2], full[3], full[4], full[5]});
  });
}

KSBool PDEFormHasXGroup(PDEForm form) {
  // The return type is spelled out because HasXGroup yields a bool, which the lambda would
  // otherwise return.
  return Guard([&]() -> KSBool { return CheckedAs<_t_PDEForm>(form).HasXGroup(); });
}

PDEXGroup PDEFormAcquireXGroup(PDEForm form) {
  return Guard([&] {
    return reinterpret_cast<PDEXGroup>(CheckedAs<_t_PDEForm>(form).AcquireXGroup().Leak());
  });
}

void PDEFormSetXGroup(PDEForm form, PDEXGroup group) {
  Guard([&] { CheckedAs<_t_PDEForm>(form).SetXGroup(CheckedAs<_t_PDEXGroup>(group)); });
}

PDEPS PDEPSCreateFromCosObj(const CosObj* stream) {
  return Guard([&] {
    Require(stream != nullptr);
    return reinterpret_cast<PDEPS>(MakeRef<_t_PDEPS>(*stream).Leak());
  });
}

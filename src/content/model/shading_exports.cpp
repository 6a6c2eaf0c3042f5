/*
 * Entry points that make shading and pattern elements and hand back Cos objects, each doing its
 * work inside Guard. Both fixed-matrix creators pass through CreateFixed to the double-matrix one,
 * so a Vexel shading is first turned into a Cos dictionary and then treated like any other.
 */
#include "content/graphics/function_bridge.h"
#include "content/graphics/shading_bridge.h"
#include "content/model/shading_element.h"
#include "content/model/transparency.h"
#include "values/geometry/double_geometry.h"
#include "zolf/content_shadings.h"

using namespace zolf;

namespace zolf {

PDEShading PDEShadingCreateFromCosObjDouble(const CosObj* shading, const double matrix[6]) {
  return Guard([&] {
    Require(shading != nullptr && matrix != nullptr);
    // Leak gives up the Ref without dropping its count; that count becomes the caller's.
    return reinterpret_cast<PDEShading>(MakeRef<_t_PDEShading>(*shading, matrix).Leak());
  });
}

}  // namespace zolf

namespace {

PDEShading CreateFixed(const CosObj* shading, const KSFixedMatrix* matrix) {
  // The matrix is checked here because it is read at once; a null `shading` is caught further
  // down, by the double version.
  Require(matrix != nullptr);
  const KSDoubleMatrix m = KSFixedMatrixToDouble(*matrix);
  const double values[6] = {m.a, m.b, m.c, m.d, m.h, m.v};
  return zolf::PDEShadingCreateFromCosObjDouble(shading, values);
}

}  // namespace

PDEShading PDEShadingCreateFromCosObj(const CosObj* shading, const KSFixedMatrix* matrix) {
  return Guard([&] { return CreateFixed(shading, matrix); });
}

PDEShading PDEShadingCreateFromVexelShade(VexelShading shading, CosDoc doc,
                                          const KSFixedMatrix* matrix) {
  return Guard([&] {
    const CosObj made =
        gro::CosShadingFromVexel(doc, reinterpret_cast<const vexel::Shading*>(shading));
    // A conversion that yields the null object is refused before an element is built over it.
    Require(CosObjGetType(made) != kCosNull);
    return CreateFixed(&made, matrix);
  });
}

void PDEShadingGetCosObj(PDEShading shading, CosObj* obj) {
  Guard([&] { CheckedAs<_t_PDEShading>(shading).GetCosObj(obj); });
}

PDEPattern PDEPatternCreate(const CosObj* pattern) {
  return Guard([&] {
    Require(pattern != nullptr);
    // As with shadings, the reference passes to the caller, who has to release it.
    return reinterpret_cast<PDEPattern>(PDEFindOrMake<_t_PDEPattern>(*pattern).Leak());
  });
}

void PDEPatternGetCosObj(PDEPattern pattern, CosObj* obj) {
  Guard([&] { CheckedAny(pattern).GetCosObj(obj); });
}

void VexelFunctionGetCosObj(VexelFunction function, CosDoc doc, CosObj* obj) {
  Guard([&] {
    // Checked before the conversion, so a null result pointer creates nothing in `doc`.
    Require(obj != nullptr);
    *obj = gro::CosFunctionFromVexel(doc, reinterpret_cast<const vexel::Function*>(function));
  });
}

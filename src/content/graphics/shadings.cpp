/*
 * Builds the seven types of shading by putting entries into a dictionary. The constructors write
 * ShadingType and ColorSpace, the free functions add the entries that their type needs, and the
 * setters add the rest. A mesh shading is the stream of its data, and its entries go into that
 * stream's dictionary. The setters are const because they change the Cos object, not the handle,
 * and copies of a handle show the same changes.
 */
#include "content/graphics/shadings.h"

#include "content/graphics/cos_access.h"
#include "runtime/atoms.h"

namespace zolf::gro {
namespace {

// Indexed by ShadingType - 1, so the order must follow the type numbers: type 2 finds
// "PDFAxialShading" at index 1.
constexpr const char* kClassNames[] = {
    "PDFFunctionShading", "PDFAxialShading", "PDFRadialShading", "PDFFreeFormShading",
    "PDFLatticeShading",  "PDFCoonsShading", "PDFTensorShading"};
constexpr int32_t kLattice = 5;

}  // namespace

// The capacity of 2 matches the two entries that are written here.
PDFShading::PDFShading(PDFDoc doc, int32_t shading_type, const PDFColorSpace& color_space)
    : PDFResource(doc, kCosDict, 2) {
  SetTypeAndColorSpace(shading_type, color_space);
}

// No new object is made: this handle and `stream` refer to the same Cos stream.
PDFShading::PDFShading(PDFDoc doc, const PDFStream& stream, int32_t shading_type,
                       const PDFColorSpace& color_space)
    : PDFResource(doc, stream) {
  SetTypeAndColorSpace(shading_type, color_space);
}

KSAtom PDFShading::GetType() const { return atoms::Shading; }

KSAtom PDFShading::GetSubtype() const {
  // A missing ShadingType reads as -1, which the range check below rejects together with unknown
  // numbers.
  const int32_t type = PDFCosDictGetIntDefault(obj_, atoms::ShadingType, -1);
  if (type < 1 || type > 7) return KSAtomNull;
  return KSAtomFromString(kClassNames[type - 1]);
}

void PDFShading::SetTypeAndColorSpace(int32_t shading_type,
                                      const PDFColorSpace& color_space) const {
  PDFCosDictPutInt(GetCosDoc(), obj_, atoms::ShadingType, shading_type);
  // A throw here gives the caller no handle, while the object made before it stays in the document
  // with ShadingType alone.
  if (!color_space.IsValid()) throw PDFError(kErrInternal);
  CosDictPut(obj_, atoms::ColorSpace, color_space.GetCosObj());
}

bool PDFShading::SetFunction(const PDFFunctionList& functions) const {
  // One function is written as itself and several as an array. An empty list turns into the null
  // object, for which nothing is written and the answer is false.
  return PDFCosDictPutObj(obj_, atoms::Function, FunctionListToCos(functions, doc_));
}

bool PDFShading::SetDomain(const PDFBoundList& bounds) const {
  return PDFCosDictPutObj(obj_, atoms::Domain, BoundListToCos(bounds, doc_));
}

bool PDFShading::SetExtend(bool start, bool end) const {
  const bool flags[2] = {start, end};
  // A direct array, start before end: extending only the end gives false true.
  const CosObj array = CosNewArray(GetCosDoc(), false, 2);
  PDFCosArrayPutBools(GetCosDoc(), array, flags, 2);
  return PDFCosDictPutObj(obj_, atoms::Extend, array);
}

bool PDFShading::SetMatrix(const PDFMatrix& matrix) const {
  return PDFCosDictPutFloatArray(GetCosDoc(), obj_, atoms::Matrix, matrix.data(), 6);
}

bool PDFShading::SetBBox(const PDFBBox& box) const {
  return PDFCosDictPutFloatArray(GetCosDoc(), obj_, atoms::BBox, box.data(), 4);
}

void PDFShading::SetBackground(const float* values, int32_t n) const {
  PDFCosDictPutFloatArray(GetCosDoc(), obj_, atoms::Background, values, n);
}

bool PDFShading::SetAntiAlias(bool flag) const {
  return PDFCosDictPutBool(GetCosDoc(), obj_, atoms::AntiAlias, flag);
}

PDFShading PDFFunctionShading(PDFDoc doc, const PDFColorSpace& color_space,
                              const PDFFunctionList& functions) {
  PDFShading shading(doc, 1, color_space);
  shading.SetFunction(functions);
  return shading;
}

PDFShading PDFAxialShading(PDFDoc doc, const PDFColorSpace& color_space,
                           const PDFFunctionList& functions, const float coords[4]) {
  PDFShading shading(doc, 2, color_space);
  // GetCosObj gives the shading's own object, not a copy, so this put lands in the dictionary that
  // is returned.
  PDFCosDictPutFloatArray(doc.GetCosDoc(), shading.GetCosObj(), atoms::Coords, coords, 4);
  shading.SetFunction(functions);
  return shading;
}

PDFShading PDFRadialShading(PDFDoc doc, const PDFColorSpace& color_space,
                            const PDFFunctionList& functions, const float coords[6]) {
  PDFShading shading(doc, 3, color_space);
  PDFCosDictPutFloatArray(doc.GetCosDoc(), shading.GetCosObj(), atoms::Coords, coords, 6);
  shading.SetFunction(functions);
  return shading;
}

// Takes no functions; a caller that has them calls SetFunction on the result, before or after its
// other entries.
PDFShading PDFMeshShading(PDFDoc doc, int32_t shading_type, const PDFColorSpace& color_space,
                          const PDFStream& stream, const PDFBoundList& decode,
                          int32_t bits_per_coordinate, int32_t bits_per_component, int32_t last) {
  PDFShading shading(doc, stream, shading_type, color_space);
  const CosDoc cos_doc = doc.GetCosDoc();
  const CosObj dict = shading.GetCosObj();
  CosDictPut(dict, atoms::Decode, BoundListToCos(decode, doc));
  PDFCosDictPutInt(cos_doc, dict, atoms::BitsPerCoordinate, bits_per_coordinate);
  PDFCosDictPutInt(cos_doc, dict, atoms::BitsPerComponent, bits_per_component);
  // The one argument has two meanings: 10 with type 5 writes VerticesPerRow 10, and 8 with type 6
  // writes BitsPerFlag 8.
  PDFCosDictPutInt(cos_doc, dict,
                   shading_type == kLattice ? atoms::VerticesPerRow : atoms::BitsPerFlag, last);
  return shading;
}

}  // namespace zolf::gro

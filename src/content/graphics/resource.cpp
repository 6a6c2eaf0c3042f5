/*
 * Keeps a Cos object together with its document, reads the Type and Subtype of a dictionary, and
 * turns lists of bounds into flat number arrays and back. An empty list becomes the null object
 * and the null object becomes an empty list, so callers can pass on a missing entry without a test
 * of their own.
 */
#include "content/graphics/resource.h"

#include "content/graphics/cos_access.h"
#include "content/graphics/streams.h"
#include "runtime/atoms.h"

namespace zolf::gro {

PDFResource::PDFResource(PDFDoc doc, CosType kind, int32_t capacity) : doc_(doc) {
  if (kind == kCosDict) obj_ = CosNewDict(doc.GetCosDoc(), true, capacity);
  if (kind == kCosArray) obj_ = CosNewArray(doc.GetCosDoc(), true, capacity);
}

PDFResource::PDFResource(PDFDoc doc, KSAtom name)
    : obj_(CosNewName(doc.GetCosDoc(), true, name)), doc_(doc) {}

PDFResource::PDFResource(PDFDoc doc, const PDFStream& stream)
    : obj_(stream.GetCosObj()), doc_(doc) {}

KSAtom PDFResource::GetType() const {
  // The kind is tested first because the handle may hold an array, a name or null, which have no
  // entries to look up.
  if (CosObjGetType(obj_) != kCosDict) return KSAtomNull;
  return PDFCosDictGetNameDefault(obj_, atoms::Type, KSAtomNull);
}

KSAtom PDFResource::GetSubtype() const {
  if (CosObjGetType(obj_) != kCosDict) return KSAtomNull;
  return PDFCosDictGetNameDefault(obj_, atoms::Subtype, KSAtomNull);
}

PDFBoundList BoundListFromPairs(const float* pairs, int32_t n) {
  PDFBoundList list;
  // n counts pairs, not floats: n = 2 reads pairs[0] to pairs[3].
  for (int32_t i = 0; pairs && i < n; ++i) list.Append({pairs[2 * i], pairs[2 * i + 1]});
  return list;
}

PDFBoundList BoundListFromCos(CosObj array) {
  PDFBoundList list;
  if (CosObjGetType(array) == kCosNull) return list;
  const int32_t length = CosArrayLength(array);
  // Five numbers 1 2 3 4 5 give (1, 2), (3, 4) and (5, 0).
  for (int32_t i = 0; i < length; i += 2) {
    list.Append({PDFCosArrayGetFloat(array, i), PDFCosArrayGetFloat(array, i + 1)});
  }
  return list;
}

CosObj BoundListToCos(const PDFBoundList& list, PDFDoc doc) {
  if (list.GetCount() == 0) return CosNewNull();
  const CosDoc cos_doc = doc.GetCosDoc();
  const CosObj array = CosNewArray(cos_doc, false, 4);
  int32_t index = 0;
  for (const PDFBound& bound : list) {
    // index counts numbers, so bound k lands at places 2k and 2k + 1.
    PDFCosArrayPutFloat(cos_doc, array, index++, bound.min);
    PDFCosArrayPutFloat(cos_doc, array, index++, bound.max);
  }
  return array;
}

Vector<float> BoundListToFloatPairs(const PDFBoundList& list) {
  Vector<float> pairs;
  pairs.reserve(static_cast<size_t>(list.GetCount()) * 2);
  for (const PDFBound& bound : list) {
    pairs.push_back(bound.min);
    pairs.push_back(bound.max);
  }
  return pairs;
}

}  // namespace zolf::gro

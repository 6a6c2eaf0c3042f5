// The resource base that every colour space, XObject, function and shading derives from, and the
// small values that they are built from: bounds, lists of them, matrices and boxes.
#pragma once

#include <array>
#include <cstdint>

#include "content/graphics/model_base.h"
#include "cos/objects/handle.h"
#include "zolf/atom.h"
#include "zolf/cos.h"

namespace zolf::gro {

// The document that new objects go into.
class PDFDoc {
 public:
  PDFDoc() = default;
  explicit PDFDoc(CosDoc doc) : doc_(doc) {}
  CosDoc GetCosDoc() const { return doc_; }

 private:
  CosDoc doc_ = nullptr;
};

class PDFStream;

// One Cos object and the document that holds it. The typed handles add no state.
class PDFResource {
 public:
  PDFResource() = default;
  // `kind` kCosDict or kCosArray makes a new indirect one; any other kind holds the null object.
  PDFResource(PDFDoc doc, CosType kind, int32_t capacity);
  // A new indirect name.
  PDFResource(PDFDoc doc, KSAtom name);
  PDFResource(PDFDoc doc, CosObj obj) : obj_(obj), doc_(doc) {}
  PDFResource(PDFDoc doc, const PDFStream& stream);
  virtual ~PDFResource() = default;
  PDFResource(const PDFResource&) = default;
  PDFResource& operator=(const PDFResource&) = default;

  bool IsValid() const { return CosObjGetType(obj_) != kCosNull; }
  CosObj GetCosObj() const { return IsValid() ? obj_ : CosNewNull(); }
  CosDoc GetCosDoc() const { return doc_.GetCosDoc(); }
  PDFDoc GetDoc() const { return doc_; }
  // The atoms of a dictionary's Type and Subtype; KSAtomNull for anything else.
  virtual KSAtom GetType() const;
  virtual KSAtom GetSubtype() const;

 protected:
  CosObj obj_ = kCosNullObj;
  PDFDoc doc_;
};

struct PDFBound {
  float min = 0, max = 0;
};

using PDFBoundList = PDFList<PDFBound>;

// n pairs of floats; none for a null array.
PDFBoundList BoundListFromPairs(const float* pairs, int32_t n);
// The pairs of a flat array of numbers; an odd last one is paired with 0.
PDFBoundList BoundListFromCos(CosObj array);
// A direct array of reals, or the null object for an empty list.
CosObj BoundListToCos(const PDFBoundList& list, PDFDoc doc);
Vector<float> BoundListToFloatPairs(const PDFBoundList& list);

using PDFMatrix = std::array<float, 6>;
// The two corners, in the order of a PDF rectangle.
using PDFBBox = std::array<float, 4>;

}  // namespace zolf::gro

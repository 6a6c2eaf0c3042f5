// PDF function objects of the four types (ISO 32000-1, 7.10), built from numbers and read back
// entry by entry. The model writes and reads entries; it never evaluates a function.
#pragma once

#include <cstdint>
#include <optional>

#include "content/graphics/resource.h"
#include "content/graphics/streams.h"

namespace zolf::gro {

class PDFFunction;
using PDFFunctionList = PDFList<PDFFunction>;

// A raise of the Cos layer in a constructor, setter or reader, such as an entry of the wrong type,
// is noted in the document's log and thrown on as a PDFError of the same code.
class PDFFunction : public PDFResource {
 public:
  PDFFunction() = default;
  // A new indirect dictionary of that FunctionType.
  PDFFunction(PDFDoc doc, int32_t function_type);
  // The stream becomes the function, with FunctionType in its dictionary.
  PDFFunction(PDFDoc doc, const PDFStream& stream, int32_t function_type);
  PDFFunction(PDFDoc doc, CosObj obj) : PDFResource(doc, obj) {}

  // "Function".
  KSAtom GetType() const override;
  // "Sampled", "Exponent", "Stitching" or "PSCalc"; KSAtomNull for other types.
  KSAtom GetSubtype() const override;

  // An empty list leaves the entry as it was, and answers false.
  bool SetDomain(const PDFBoundList& list) const;
  bool SetRange(const PDFBoundList& list) const;
  bool SetEncode(const PDFBoundList& list) const;
  bool SetDecode(const PDFBoundList& list) const;
  void SetC0(const float* values, int32_t n) const;
  void SetC1(const float* values, int32_t n) const;
  // Only 1 and 3 are written.
  void SetOrder(int32_t order) const;

  PDFBoundList GetDomain() const;
  PDFBoundList GetRange() const;
  // Range when there is no Decode.
  PDFBoundList GetDecode() const;
  // A sampled function's defaults are 0 to Size - 1; a stitching function has none.
  PDFBoundList GetEncode() const;
  // -1 without Size; with `out` null, its length.
  int32_t GetSize(int32_t* out, int32_t max) const;
  // The product of Size, in 64 bits.
  uint64_t GetSampleCount() const;
  int32_t GetBitsPerSample() const;
  int32_t GetOrder() const;
  // Without the entry, out[0] = 0 (C0) or 1 (C1) and the answer is 1.
  int32_t GetC0(float* out, int32_t max) const;
  int32_t GetC1(float* out, int32_t max) const;
  float GetN() const;
  // -1 without Bounds.
  int32_t GetBounds(float* out, int32_t max) const;
  PDFFunctionList GetFunctions() const;
  // -1 when the entries do not tell. A stitching function whose Functions is missing or no array
  // raises the Cos layer's type error, unlogged.
  int32_t GetOutputCount() const;

 private:
  bool SetBounds(KSAtom key, const PDFBoundList& list) const;
  PDFBoundList GetBoundsOf(KSAtom key) const;
  int32_t FunctionType() const;
  int32_t OutputCountAtDepth(int depth) const;
};

class PDFSampledFunction : public PDFFunction {
 public:
  explicit PDFSampledFunction(const PDFFunction& function) : PDFFunction(function) {}
  // `size` has one entry for each bound of `domain`.
  PDFSampledFunction(PDFDoc doc, const PDFBoundList& domain, const PDFBoundList& range,
                     const int32_t* size, int32_t bits_per_sample, const PDFStream& samples);
};

class PDFExponentFunction : public PDFFunction {
 public:
  explicit PDFExponentFunction(const PDFFunction& function) : PDFFunction(function) {}
  PDFExponentFunction(PDFDoc doc, const PDFBoundList& domain, float n);
};

class PDFStitchFunction : public PDFFunction {
 public:
  explicit PDFStitchFunction(const PDFFunction& function) : PDFFunction(function) {}
  PDFStitchFunction(PDFDoc doc, const PDFBoundList& domain, const float* bounds,
                    int32_t bounds_count, const PDFBoundList& encode,
                    const PDFFunctionList& functions);
};

class PDFPostScriptFunction : public PDFFunction {
 public:
  explicit PDFPostScriptFunction(const PDFFunction& function) : PDFFunction(function) {}
  // The stream holds the program's text.
  PDFPostScriptFunction(PDFDoc doc, const PDFBoundList& domain, const PDFBoundList& range,
                        const PDFStream& program);
};

// A shading's Function entry: the one function itself, an array of several, or the null object.
CosObj FunctionListToCos(const PDFFunctionList& list, PDFDoc doc);

}  // namespace zolf::gro

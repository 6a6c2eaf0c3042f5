#include "content/graphics/functions.h"

#include "content/graphics/cos_access.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf::gro {
namespace {

enum : int32_t { kSampled = 0, kExponential = 2, kStitching = 3, kCalculator = 4 };

// Size entries beyond these do not count.
constexpr int32_t kCountedSizes = 128;

int32_t ReadCs(CosObj dict, KSAtom key, float* out, int32_t max, float fallback) {
  const CosObj array = PDFCosDictGetObj(dict, key);
  if (CosObjGetType(array) != kCosNull) return PDFCosArrayGetFloats(array, out, max);
  if (out && max >= 1) out[0] = fallback;
  return 1;
}

}  // namespace

PDFFunction::PDFFunction(PDFDoc doc, int32_t function_type) : PDFResource(doc, kCosDict, 2) {
  PDFCosDictPutInt(GetCosDoc(), obj_, atoms::FunctionType, function_type);
}

PDFFunction::PDFFunction(PDFDoc doc, const PDFStream& stream, int32_t function_type)
    : PDFResource(doc, stream) {
  PDFCosDictPutInt(GetCosDoc(), obj_, atoms::FunctionType, function_type);
}

KSAtom PDFFunction::GetType() const { return atoms::Function; }

int32_t PDFFunction::FunctionType() const {
  return PDFCosDictGetIntDefault(obj_, atoms::FunctionType, -1);
}

KSAtom PDFFunction::GetSubtype() const {
  switch (FunctionType()) {
    case kSampled:
      return KSAtomFromString("Sampled");
    case kExponential:
      return KSAtomFromString("Exponent");
    case kStitching:
      return KSAtomFromString("Stitching");
    case kCalculator:
      return KSAtomFromString("PSCalc");
    default:
      return KSAtomNull;
  }
}

bool PDFFunction::SetDomain(const PDFBoundList& list) const {
  return PDFCosDictPutObj(obj_, atoms::Domain, BoundListToCos(list, doc_));
}
bool PDFFunction::SetRange(const PDFBoundList& list) const {
  return PDFCosDictPutObj(obj_, atoms::Range, BoundListToCos(list, doc_));
}
bool PDFFunction::SetEncode(const PDFBoundList& list) const {
  return PDFCosDictPutObj(obj_, atoms::Encode, BoundListToCos(list, doc_));
}
bool PDFFunction::SetDecode(const PDFBoundList& list) const {
  return PDFCosDictPutObj(obj_, atoms::Decode, BoundListToCos(list, doc_));
}

void PDFFunction::SetC0(const float* values, int32_t n) const {
  PDFCosDictPutFloatArray(GetCosDoc(), obj_, atoms::C0, values, n);
}
void PDFFunction::SetC1(const float* values, int32_t n) const {
  PDFCosDictPutFloatArray(GetCosDoc(), obj_, atoms::C1, values, n);
}

void PDFFunction::SetOrder(int32_t order) const {
  if (order == 1 || order == 3) PDFCosDictPutInt(GetCosDoc(), obj_, atoms::Order, order);
}

PDFBoundList PDFFunction::GetDomain() const {
  return BoundListFromCos(PDFCosDictGetObj(obj_, atoms::Domain));
}
PDFBoundList PDFFunction::GetRange() const {
  return BoundListFromCos(PDFCosDictGetObj(obj_, atoms::Range));
}

PDFBoundList PDFFunction::GetDecode() const {
  const CosObj decode = PDFCosDictGetObj(obj_, atoms::Decode);
  return CosObjGetType(decode) != kCosNull ? BoundListFromCos(decode) : GetRange();
}

PDFBoundList PDFFunction::GetEncode() const {
  const CosObj encode = PDFCosDictGetObj(obj_, atoms::Encode);
  if (CosObjGetType(encode) != kCosNull) return BoundListFromCos(encode);
  PDFBoundList defaults;
  if (FunctionType() != kSampled) return defaults;
  const int32_t n = GetSize(nullptr, 0);
  if (n < 1) return defaults;
  Vector<int32_t> sizes(static_cast<size_t>(n));
  GetSize(sizes.data(), n);
  for (int32_t size : sizes) defaults.Append({0.f, static_cast<float>(size - 1)});
  return defaults;
}

int32_t PDFFunction::GetSize(int32_t* out, int32_t max) const {
  const CosObj size = PDFCosDictGetObj(obj_, atoms::Size);
  if (CosObjGetType(size) == kCosNull) return -1;
  return PDFCosArrayGetInts(size, out, max);
}

uint64_t PDFFunction::GetSampleCount() const {
  int32_t sizes[kCountedSizes];
  const int32_t n = GetSize(sizes, kCountedSizes);
  if (n < 1) return 1;
  // A size that is not positive gives no samples; the product stops growing past any limit.
  uint64_t count = 1;
  for (int32_t i = 0; i < n; ++i) {
    if (sizes[i] <= 0) return 0;
    count *= static_cast<uint64_t>(sizes[i]);
    if (count > (uint64_t{1} << 40)) return count;
  }
  return count;
}

int32_t PDFFunction::GetBitsPerSample() const {
  return PDFCosDictGetInt(obj_, atoms::BitsPerSample);
}

int32_t PDFFunction::GetOrder() const { return PDFCosDictGetIntDefault(obj_, atoms::Order, 1); }

int32_t PDFFunction::GetC0(float* out, int32_t max) const {
  return ReadCs(obj_, atoms::C0, out, max, 0.f);
}
int32_t PDFFunction::GetC1(float* out, int32_t max) const {
  return ReadCs(obj_, atoms::C1, out, max, 1.f);
}

float PDFFunction::GetN() const { return PDFCosDictGetFloat(obj_, atoms::N); }

int32_t PDFFunction::GetBounds(float* out, int32_t max) const {
  return PDFCosDictGetFloats(obj_, atoms::Bounds, out, max);
}

PDFFunctionList PDFFunction::GetFunctions() const {
  const CosObj functions = PDFCosDictGetObj(obj_, atoms::Functions);
  PDFFunctionList list;
  const int32_t length = CosArrayLength(functions);
  for (int32_t k = 0; k < length; ++k) list.Append(PDFFunction(doc_, CosArrayGet(functions, k)));
  return list;
}

int32_t PDFFunction::GetOutputCount() const { return OutputCountAtDepth(0); }

int32_t PDFFunction::OutputCountAtDepth(int depth) const {
  switch (FunctionType()) {
    case kSampled:
    case kCalculator: {
      const CosObj range = PDFCosDictGetObj(obj_, atoms::Range);
      return CosObjGetType(range) == kCosNull ? -1 : CosArrayLength(range) / 2;
    }
    case kExponential: {
      const CosObj c0 = PDFCosDictGetObj(obj_, atoms::C0);
      return CosObjGetType(c0) == kCosNull ? -1 : CosArrayLength(c0);
    }
    case kStitching: {
      const CosObj functions = PDFCosDictGetObj(obj_, atoms::Functions);
      if (CosObjGetType(functions) == kCosNull || CosArrayLength(functions) < 1) return -1;
      // A stitching function may hold itself: deeper than any that can be made, it has none.
      if (depth >= limits::kStitchingFunctionDepth) return -1;
      return PDFFunction(doc_, CosArrayGet(functions, 0)).OutputCountAtDepth(depth + 1);
    }
    default:
      return -1;
  }
}

PDFSampledFunction::PDFSampledFunction(PDFDoc doc, const PDFBoundList& domain,
                                       const PDFBoundList& range, const int32_t* size,
                                       int32_t bits_per_sample, const PDFStream& samples)
    : PDFFunction(doc, samples, kSampled) {
  SetDomain(domain);
  SetRange(range);
  const CosDoc cos_doc = GetCosDoc();
  if (domain.GetCount() >= 1 && size) {
    PDFCosDictPutIntArray(cos_doc, obj_, atoms::Size, size, domain.GetCount());
  }
  PDFCosDictPutInt(cos_doc, obj_, atoms::BitsPerSample, bits_per_sample);
}

PDFExponentFunction::PDFExponentFunction(PDFDoc doc, const PDFBoundList& domain, float n)
    : PDFFunction(doc, kExponential) {
  SetDomain(domain);
  PDFCosDictPutFloat(GetCosDoc(), obj_, atoms::N, n);
}

PDFStitchFunction::PDFStitchFunction(PDFDoc doc, const PDFBoundList& domain, const float* bounds,
                                     int32_t bounds_count, const PDFBoundList& encode,
                                     const PDFFunctionList& functions)
    : PDFFunction(doc, kStitching) {
  SetDomain(domain);
  const CosDoc cos_doc = GetCosDoc();
  if (bounds && bounds_count >= 1) {
    PDFCosDictPutFloatArray(cos_doc, obj_, atoms::Bounds, bounds, bounds_count);
  } else {
    CosDictPut(obj_, atoms::Bounds, CosNewArray(cos_doc, false, 0));
  }
  CosDictPut(obj_, atoms::Encode, BoundListToCos(encode, doc));
  const CosObj array = CosNewArray(cos_doc, false, 4);
  int32_t k = 0;
  for (const PDFFunction& function : functions) CosArrayPut(array, k++, function.GetCosObj());
  CosDictPut(obj_, atoms::Functions, array);
}

PDFPostScriptFunction::PDFPostScriptFunction(PDFDoc doc, const PDFBoundList& domain,
                                             const PDFBoundList& range, const PDFStream& program)
    : PDFFunction(doc, program, kCalculator) {
  SetDomain(domain);
  SetRange(range);
}

CosObj FunctionListToCos(const PDFFunctionList& list, PDFDoc doc) {
  if (list.GetCount() == 0) return CosNewNull();
  if (list.GetCount() == 1) return list.begin()->GetCosObj();
  const CosObj array = CosNewArray(doc.GetCosDoc(), false, 4);
  int32_t k = 0;
  for (const PDFFunction& function : list) PDFCosArrayPutObj(array, k++, function.GetCosObj());
  return array;
}

}  // namespace zolf::gro

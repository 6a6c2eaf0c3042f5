/*
 * Gives PDF function objects typed access to their dictionary entries and builds new ones. The
 * constructors write FunctionType through the base class and then the entries of their own type;
 * the setters are const because they change the Cos object and not the handle. Nearly all access
 * runs inside Logged, which turns a Cos raise into a thrown PDFError. GetOutputCount goes around
 * it and lets raises through, which is why FunctionType itself does no logging.
 */
#include "content/graphics/functions.h"

#include <new>
#include <type_traits>

#include "content/graphics/cos_access.h"
#include "content/model/utilities.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::gro {
namespace {

// These are the FunctionType numbers of the PDF standard, which has no type 1.
enum : int32_t { kSampled = 0, kExponential = 2, kStitching = 3, kCalculator = 4 };

// Size entries beyond these do not count.
constexpr int32_t kCountedSizes = 128;

// Runs `work`: a raise of the Cos layer inside it, such as an entry of the wrong type, is noted in
// the log of `doc`'s document with this file and `line` and thrown on as the model's error of the
// same code. The model's own errors pass as they are.
template <class Work>
auto Logged(CosDoc doc, int line, Work&& work) -> decltype(work()) {
  KSErrorCode code = kNoError;
  {
    // Lives in its own block, so the frame is gone before the error is logged and thrown below.
    const LibraryFrame frame;
    try {
      // Success leaves here; the lines after the block run only when something was caught.
      return work();
    } catch (const _KSExceptionInfo& raise) {
      code = raise.code;
    } catch (const std::bad_alloc&) {
      // Running out of memory is reported in the same way as a raise.
      code = kErrNoMemory;
    }
  }
  PELogHandled(doc, code, __FILE_NAME__, line);
  if (code != kNoError) throw PDFError(code);
  // Gives the function a value on its last path, so the result type of `work` must be void or have
  // a default.
  if constexpr (!std::is_void_v<decltype(work())>) return {};
}

// Reads C0 or C1. A missing key stands for one value, so the answer is 1 even when `out` is null:
// asking for the length gives 1 without the key and 3 for an array of three.
int32_t ReadCs(CosObj dict, KSAtom key, float* out, int32_t max, float fallback) {
  const CosObj array = PDFCosDictGetObj(dict, key);
  if (CosObjGetType(array) != kCosNull) return PDFCosArrayGetFloats(array, out, max);
  if (out && max >= 1) out[0] = fallback;
  return 1;
}

}  // namespace

// The resource is made inside Logged and then handed to the base class, since a base initializer
// runs before the constructor body could catch anything.
PDFFunction::PDFFunction(PDFDoc doc, int32_t function_type)
    : PDFResource(
          Logged(doc.GetCosDoc(), __LINE__, [&] { return PDFResource(doc, kCosDict, 2); })) {
  Logged(GetCosDoc(), __LINE__,
         [&] { PDFCosDictPutInt(GetCosDoc(), obj_, atoms::FunctionType, function_type); });
}

// For the types that are streams: FunctionType goes into the stream's own dictionary, and the
// setters then work as they do for a plain one.
PDFFunction::PDFFunction(PDFDoc doc, const PDFStream& stream, int32_t function_type)
    : PDFResource(doc, stream) {
  Logged(GetCosDoc(), __LINE__,
         [&] { PDFCosDictPutInt(GetCosDoc(), obj_, atoms::FunctionType, function_type); });
}

KSAtom PDFFunction::GetType() const { return atoms::Function; }

int32_t PDFFunction::FunctionType() const {
  // The -1 for a missing entry matches no type, so the switches fall to their default.
  return PDFCosDictGetIntDefault(obj_, atoms::FunctionType, -1);
}

// MakeOne in function_bridge.cpp compares against these same strings, so a change here has to be
// made there too.
KSAtom PDFFunction::GetSubtype() const {
  const int32_t type = Logged(GetCosDoc(), __LINE__, [&] { return FunctionType(); });
  switch (type) {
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

bool PDFFunction::SetBounds(KSAtom key, const PDFBoundList& list) const {
  // Answers false when the list's Cos form is the null object or cannot be copied into the
  // document.
  return Logged(GetCosDoc(), __LINE__,
                [&] { return PDFCosDictPutObj(obj_, key, BoundListToCos(list, doc_)); });
}
bool PDFFunction::SetDomain(const PDFBoundList& list) const {
  return SetBounds(atoms::Domain, list);
}
bool PDFFunction::SetRange(const PDFBoundList& list) const { return SetBounds(atoms::Range, list); }
bool PDFFunction::SetEncode(const PDFBoundList& list) const {
  return SetBounds(atoms::Encode, list);
}
bool PDFFunction::SetDecode(const PDFBoundList& list) const {
  return SetBounds(atoms::Decode, list);
}

// A null pointer or a count below 1 leaves the entry as it was; it does not remove it.
void PDFFunction::SetC0(const float* values, int32_t n) const {
  Logged(GetCosDoc(), __LINE__,
         [&] { PDFCosDictPutFloatArray(GetCosDoc(), obj_, atoms::C0, values, n); });
}
void PDFFunction::SetC1(const float* values, int32_t n) const {
  Logged(GetCosDoc(), __LINE__,
         [&] { PDFCosDictPutFloatArray(GetCosDoc(), obj_, atoms::C1, values, n); });
}

void PDFFunction::SetOrder(int32_t order) const {
  // PDF knows only linear, 1, and cubic, 3; another order leaves the entry unchanged.
  if (order != 1 && order != 3) return;
  Logged(GetCosDoc(), __LINE__, [&] { PDFCosDictPutInt(GetCosDoc(), obj_, atoms::Order, order); });
}

PDFBoundList PDFFunction::GetBoundsOf(KSAtom key) const {
  return Logged(GetCosDoc(), __LINE__,
                [&] { return BoundListFromCos(PDFCosDictGetObj(obj_, key)); });
}
PDFBoundList PDFFunction::GetDomain() const { return GetBoundsOf(atoms::Domain); }
PDFBoundList PDFFunction::GetRange() const { return GetBoundsOf(atoms::Range); }

PDFBoundList PDFFunction::GetDecode() const {
  const bool has_decode = Logged(GetCosDoc(), __LINE__, [&] {
    return CosObjGetType(PDFCosDictGetObj(obj_, atoms::Decode)) != kCosNull;
  });
  // Range is the standard's default for a missing Decode.
  return has_decode ? GetBoundsOf(atoms::Decode) : GetRange();
}

// Only a sampled function has a default that can be worked out here: each input runs over its
// whole sample grid, so Size [4 9] gives {0, 3} and {0, 8}. For other types a missing Encode gives
// an empty list, which ReadStitching and FromStitching fill in themselves.
PDFBoundList PDFFunction::GetEncode() const {
  const bool has_encode = Logged(GetCosDoc(), __LINE__, [&] {
    return CosObjGetType(PDFCosDictGetObj(obj_, atoms::Encode)) != kCosNull;
  });
  // An Encode that is there is used as it stands and never compared with Size.
  if (has_encode) return GetBoundsOf(atoms::Encode);
  PDFBoundList defaults;
  if (Logged(GetCosDoc(), __LINE__, [&] { return FunctionType(); }) != kSampled) return defaults;
  const int32_t n = GetSize(nullptr, 0);
  if (n < 1) return defaults;
  Vector<int32_t> sizes(static_cast<size_t>(n));
  GetSize(sizes.data(), n);
  for (int32_t size : sizes) defaults.Append({0.f, static_cast<float>(size - 1)});
  return defaults;
}

int32_t PDFFunction::GetSize(int32_t* out, int32_t max) const {
  return Logged(GetCosDoc(), __LINE__, [&] {
    const CosObj size = PDFCosDictGetObj(obj_, atoms::Size);
    // As with the array readers, a null `out` asks for the length; callers do that first to size
    // their buffer.
    return CosObjGetType(size) == kCosNull ? -1 : PDFCosArrayGetInts(size, out, max);
  });
}

// Counts grid points, not single values: Size [4 9] gives 36, whatever the number of outputs.
uint64_t PDFFunction::GetSampleCount() const {
  int32_t sizes[kCountedSizes];
  const int32_t n = GetSize(sizes, kCountedSizes);
  // A missing or empty Size counts as a single point.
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
  return Logged(GetCosDoc(), __LINE__,
                [&] { return PDFCosDictGetInt(obj_, atoms::BitsPerSample); });
}

int32_t PDFFunction::GetOrder() const {
  // The value is passed on unchecked; ReadSampled takes anything but 3 as linear.
  return Logged(GetCosDoc(), __LINE__,
                [&] { return PDFCosDictGetIntDefault(obj_, atoms::Order, 1); });
}

// The defaults are 0 for C0 and 1 for C1, so with both missing the formula C0 + x^N * (C1 - C0)
// comes down to x^N.
int32_t PDFFunction::GetC0(float* out, int32_t max) const {
  return Logged(GetCosDoc(), __LINE__, [&] { return ReadCs(obj_, atoms::C0, out, max, 0.f); });
}
int32_t PDFFunction::GetC1(float* out, int32_t max) const {
  return Logged(GetCosDoc(), __LINE__, [&] { return ReadCs(obj_, atoms::C1, out, max, 1.f); });
}

float PDFFunction::GetN() const {
  return Logged(GetCosDoc(), __LINE__, [&] { return PDFCosDictGetFloat(obj_, atoms::N); });
}

int32_t PDFFunction::GetBounds(float* out, int32_t max) const {
  // Answers -1 without the key and 0 for the empty array of a function with a single part.
  return Logged(GetCosDoc(), __LINE__,
                [&] { return PDFCosDictGetFloats(obj_, atoms::Bounds, out, max); });
}

PDFFunctionList PDFFunction::GetFunctions() const {
  PDFFunctionList list;
  Logged(GetCosDoc(), __LINE__, [&] {
    const CosObj functions = PDFCosDictGetObj(obj_, atoms::Functions);
    const int32_t length = CosArrayLength(functions);
    // Each part is a handle on the array's own element. Only one level is read, so a function that
    // holds itself does no harm here; callers that go deeper have to limit the depth.
    for (int32_t k = 0; k < length; ++k) list.Append(PDFFunction(doc_, CosArrayGet(functions, k)));
  });
  return list;
}

// Unlike the other readers, a raise here leaves as it is, and is not logged.
int32_t PDFFunction::GetOutputCount() const { return OutputCountAtDepth(0); }

int32_t PDFFunction::OutputCountAtDepth(int depth) const {
  switch (FunctionType()) {
    case kSampled:
    case kCalculator: {
      const CosObj range = PDFCosDictGetObj(obj_, atoms::Range);
      // Range holds a minimum and a maximum for each output, so six numbers mean three outputs.
      return CosObjGetType(range) == kCosNull ? -1 : CosArrayLength(range) / 2;
    }
    case kExponential: {
      const CosObj c0 = PDFCosDictGetObj(obj_, atoms::C0);
      return CosObjGetType(c0) == kCosNull ? -1 : CosArrayLength(c0);
    }
    case kStitching: {
      // Functions is required (ISO 32000-1, 7.10.4): without it, as with another type, the
      // count fails as reading the parts does.
      const CosObj functions = PDFCosDictGetObj(obj_, atoms::Functions);
      if (CosArrayLength(functions) < 1) return -1;
      // A stitching function may hold itself: deeper than any that can be made, it has none.
      if (depth >= limits::kStitchingFunctionDepth) return -1;
      // The parts of a stitching function must agree in their number of outputs, so the first one
      // answers for all. The limit is tested before going down, so the deepest level reached is
      // the limit itself, the same that MakeAtDepth accepts.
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
  Logged(cos_doc, __LINE__, [&] {
    // `size` must point to one value for each Domain pair, as its length is taken from there. A
    // null pointer leaves Size out.
    if (domain.GetCount() >= 1 && size) {
      PDFCosDictPutIntArray(cos_doc, obj_, atoms::Size, size, domain.GetCount());
    }
    PDFCosDictPutInt(cos_doc, obj_, atoms::BitsPerSample, bits_per_sample);
  });
}

// Range, C0 and C1 are optional in PDF and left to the setters.
PDFExponentFunction::PDFExponentFunction(PDFDoc doc, const PDFBoundList& domain, float n)
    : PDFFunction(doc, kExponential) {
  SetDomain(domain);
  Logged(GetCosDoc(), __LINE__, [&] { PDFCosDictPutFloat(GetCosDoc(), obj_, atoms::N, n); });
}

PDFStitchFunction::PDFStitchFunction(PDFDoc doc, const PDFBoundList& domain, const float* bounds,
                                     int32_t bounds_count, const PDFBoundList& encode,
                                     const PDFFunctionList& functions)
    : PDFFunction(doc, kStitching) {
  SetDomain(domain);
  const CosDoc cos_doc = GetCosDoc();
  Logged(cos_doc, __LINE__, [&] {
    if (bounds && bounds_count >= 1) {
      PDFCosDictPutFloatArray(cos_doc, obj_, atoms::Bounds, bounds, bounds_count);
    } else {
      // Bounds is required even for a single part, and PDFCosDictPutFloatArray refuses an empty
      // list, so the empty array is stored directly.
      CosDictPut(obj_, atoms::Bounds, CosNewArray(cos_doc, false, 0));
    }
    CosDictPut(obj_, atoms::Encode, BoundListToCos(encode, doc));
    const CosObj array = CosNewArray(cos_doc, false, 4);
    int32_t k = 0;
    // Put in without a copy, so the parts must already belong to `doc`, as those from
    // FromStitching do.
    for (const PDFFunction& function : functions) CosArrayPut(array, k++, function.GetCosObj());
    CosDictPut(obj_, atoms::Functions, array);
  });
}

PDFPostScriptFunction::PDFPostScriptFunction(PDFDoc doc, const PDFBoundList& domain,
                                             const PDFBoundList& range, const PDFStream& program)
    : PDFFunction(doc, program, kCalculator) {
  SetDomain(domain);
  SetRange(range);
}

CosObj FunctionListToCos(const PDFFunctionList& list, PDFDoc doc) {
  if (list.GetCount() == 0) return CosNewNull();
  // A lone function stands for itself, without an array around it, and is not copied into `doc`.
  if (list.GetCount() == 1) return list.begin()->GetCosObj();
  const CosObj array = CosNewArray(doc.GetCosDoc(), false, 4);
  int32_t k = 0;
  // Unlike the stitching constructor, this copies functions of another document into the array's.
  // The index moves on even when a put is refused, so the others keep their places.
  for (const PDFFunction& function : list) PDFCosArrayPutObj(array, k++, function.GetCosObj());
  return array;
}

}  // namespace zolf::gro

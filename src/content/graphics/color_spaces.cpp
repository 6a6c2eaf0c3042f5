/*
 * Reads and writes PDF colour spaces directly in their Cos objects, keeping no copy of the
 * entries. The base class holds the object and finds its family, from a name or from element 0 of
 * an array. Each typed class is either a checked view of an existing space or the builder of a new
 * array, whose constructor fills the elements after the family in the order its getters expect.
 * Setters write into the dictionary or profile stream at element 1, so a change shows in other
 * views of the same object.
 */
#include "content/graphics/color_spaces.h"

#include <algorithm>

#include "content/graphics/cos_access.h"
#include "cos/objects/views.h"
#include "runtime/atoms.h"

namespace zolf::gro {
namespace {

bool IsNull(CosObj obj) { return CosObjGetType(obj) == kCosNull; }

// Fills all `n` values from the defaults when the entry is missing. `found` may be null and is
// handed to the lookup, so it reports the entry itself, not whether `out` was filled.
void ReadOrDefault(CosObj dict, KSAtom key, float* out, int32_t n, const float* defaults,
                   bool* found) {
  const CosObj value = PDFCosDictGetObj(dict, key, found);
  if (IsNull(value)) {
    std::copy_n(defaults, n, out);
  } else {
    PDFCosArrayGetFloats(value, out, n);
  }
}

// The family of a new Separation space, once its parts are known to be valid: a refused space
// leaves no object behind in the document.
KSAtom SeparationFamily(const PDFColorSpace& alternate, const PDFFunction& tint) {
  if (!alternate.IsValid() || !tint.IsValid()) throw PDFError(kErrInternal);
  return atoms::Separation;
}

}  // namespace

// Puts only the family's name in place. The constructors of the derived classes add the other
// elements from index 1 on.
PDFColorSpace::PDFColorSpace(PDFDoc doc, KSAtom family, int32_t capacity)
    : PDFResource(doc, kCosArray, capacity) {
  CosArrayPut(obj_, 0, CosNewName(doc.GetCosDoc(), false, family));
}

// Copies the handle first and checks it afterwards. The typed views of existing spaces all pass
// through here, so their fixed element indexes are used only on a space of the matching family.
PDFColorSpace::PDFColorSpace(const PDFColorSpace& space, KSAtom family) : PDFColorSpace(space) {
  if (GetFamily() != family) throw PDFError(kErrInternal);
}

KSAtom PDFColorSpace::GetType() const { return atoms::ColorSpace; }

// Device spaces are bare names and the others arrays, but Pattern can be either, so the form of
// the object alone does not tell the family.
KSAtom PDFColorSpace::GetFamily() const {
  switch (CosObjGetType(obj_)) {
    case kCosArray:
      return PDFCosArrayGetName(obj_, 0);
    case kCosName:
      return CosNameValue(obj_);
    default:
      return KSAtomNull;
  }
}

CosObj PDFColorSpace::Element(int32_t index) const { return PDFCosArrayGetObj(obj_, index); }

int32_t PDFColorSpace::GetNumComponents() const {
  const KSAtom family = GetFamily();
  // An Indexed space counts as one component, the index, whatever its base has.
  if (family == atoms::DeviceGray || family == atoms::CalGray || family == atoms::Indexed ||
      family == atoms::Separation) {
    return 1;
  }
  if (family == atoms::DeviceRGB || family == atoms::CalRGB || family == atoms::Lab) return 3;
  if (family == atoms::DeviceCMYK) return 4;
  // The answer follows the file here: GetN gives 0 when the stream has no N, so a known family can
  // still report no components.
  if (family == atoms::ICCBased) return PDFICCBasedCSpace(*this).GetN();
  if (family == atoms::DeviceN) return PDFDeviceNCSpace(*this).GetNumColorants();
  if (family == atoms::Pattern) {
    // A Pattern space written as a bare name has no element 1 to look at. With an underlying space
    // the count is that of the underlying one, for example 3 for an array of Pattern and
    // DeviceRGB.
    if (CosObjGetType(obj_) != kCosArray) return 0;
    const PDFPatternCSpace pattern(*this);
    return pattern.HasUnderlying() ? pattern.GetUnderlying().GetNumComponents() : 0;
  }
  return -1;
}

// The white point is a parameter because a CIE-based space is not valid without it. The dictionary
// goes into element 1, where the setters find it through Params, so they can be called as soon as
// this returns.
PDFCIECSpace::PDFCIECSpace(PDFDoc doc, KSAtom family, const float white_point[3])
    : PDFColorSpace(doc, family, 2) {
  const CosDoc cos_doc = doc.GetCosDoc();
  const CosObj dict = CosNewDict(cos_doc, true, 3);
  PDFCosDictPutFloatArray(cos_doc, dict, atoms::WhitePoint, white_point, 3);
  CosArrayPut(obj_, 1, dict);
}

// ReadCalibration relies on a missing entry leaving `out` alone, to keep the default of its
// record. A caller without such a default must fill `out` first.
void PDFCIECSpace::GetWhitePoint(float out[3]) const {
  const CosObj white = PDFCosDictGetObj(Params(), atoms::WhitePoint);
  if (!IsNull(white)) PDFCosArrayGetFloats(white, out, 3);
}

void PDFCIECSpace::GetBlackPoint(float out[3], bool* found) const {
  constexpr float kBlack[3] = {0, 0, 0};
  ReadOrDefault(Params(), atoms::BlackPoint, out, 3, kBlack, found);
}

void PDFCIECSpace::GetGamma(float* out, bool* found) const {
  constexpr float kOnes[3] = {1, 1, 1};
  // CalGray stores Gamma as a plain number, not an array, and only out[0] is written. A caller
  // that reads three values must have set the other two.
  if (GetFamily() == atoms::CalGray) {
    // A local flag takes the result because `found` may be null.
    bool present = false;
    const float gamma = PDFCosDictGetFloatDefault(Params(), atoms::Gamma, 1.f, &present);
    if (found) *found = present;
    out[0] = gamma;
    return;
  }
  ReadOrDefault(Params(), atoms::Gamma, out, 3, kOnes, found);
}

void PDFCIECSpace::GetMatrix(float out[9], bool* found) const {
  constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ReadOrDefault(Params(), atoms::Matrix, out, 9, kIdentity, found);
}

void PDFCIECSpace::GetRange(float out[4], bool* found) const {
  // Two pairs, minimum and maximum of a* and then of b*. Lightness has no entry here.
  constexpr float kRange[4] = {-100, 100, -100, 100};
  ReadOrDefault(Params(), atoms::Range, out, 4, kRange, found);
}

void PDFCIECSpace::SetBlackPoint(const float values[3]) const {
  PDFCosDictPutFloatArray(GetCosDoc(), Params(), atoms::BlackPoint, values, 3);
}

// Writes the form that GetGamma reads for the same family: one number for CalGray, an array of
// three otherwise. `values` needs only one element in the first case.
void PDFCIECSpace::SetGamma(const float* values) const {
  if (GetFamily() == atoms::CalGray) {
    PDFCosDictPutFloat(GetCosDoc(), Params(), atoms::Gamma, values[0]);
  } else {
    PDFCosDictPutFloatArray(GetCosDoc(), Params(), atoms::Gamma, values, 3);
  }
}

void PDFCIECSpace::SetMatrix(const float values[9]) const {
  PDFCosDictPutFloatArray(GetCosDoc(), Params(), atoms::Matrix, values, 9);
}

void PDFCIECSpace::SetRange(const float values[4]) const {
  PDFCosDictPutFloatArray(GetCosDoc(), Params(), atoms::Range, values, 4);
}

PDFICCBasedCSpace::PDFICCBasedCSpace(const PDFColorSpace& space)
    : PDFColorSpace(space, atoms::ICCBased) {}

PDFICCBasedCSpace::PDFICCBasedCSpace(PDFDoc doc, int32_t n, const PDFStream& profile)
    : PDFColorSpace(doc, atoms::ICCBased, 2) {
  // N belongs to the stream, not to the array, so spaces that share one profile stream also share
  // its N, and the last one written holds for all of them.
  PDFCosDictPutInt(doc.GetCosDoc(), profile.GetCosObj(), atoms::N, n);
  CosArrayPut(obj_, 1, profile.GetCosObj());
}

int32_t PDFICCBasedCSpace::GetN() const {
  if (!IsValid()) return -1;
  return PDFCosDictGetInt(Element(1), atoms::N);
}

bool PDFICCBasedCSpace::SetRange(const float* values, int32_t count) const {
  // A space with N = 3 takes exactly 6 values. N must therefore be in the stream before this is
  // called, which the constructor for a new space sees to.
  if (!IsValid() || count != 2 * GetN()) return false;
  return PDFCosDictPutFloatArray(GetCosDoc(), Element(1), atoms::Range, values, count);
}

PDFIndexedCSpace::PDFIndexedCSpace(const PDFColorSpace& space)
    : PDFColorSpace(space, atoms::Indexed) {}

PDFIndexedCSpace::PDFIndexedCSpace(PDFDoc doc, const PDFColorSpace& base, int32_t hival,
                                   ByteSpan lookup)
    : PDFColorSpace(doc, atoms::Indexed, 4) {
  CosArrayPut(obj_, 1, base.GetCosObj());
  CosArrayPut(obj_, 2, CosNewInteger(doc.GetCosDoc(), false, hival));
  // Always written as a stream, so a table read back from a new space takes the second path of
  // GetLookup.
  CosArrayPut(obj_, 3, PDFStream(doc, lookup, false, PDFFilterList()).GetCosObj());
}

int32_t PDFIndexedCSpace::GetHiVal() const {
  // As an unsigned number a negative index becomes very large, -1 for instance 4294967295, so the
  // single comparison rejects both ends of the range.
  const uint32_t hival = static_cast<uint32_t>(PDFCosArrayGetInt(obj_, 2));
  if (hival > 255) Raise(kErrImageParse);
  return static_cast<int32_t>(hival);
}

Bytes PDFIndexedCSpace::GetLookup(int64_t count) const {
  const CosValue lookup = Element(3);
  // A string is as good a table as a stream (ISO 32000-1, 8.6.6.3).
  if (const std::optional<std::string_view> text = lookup.AsString()) {
    // A string shorter than `count` gives just the bytes it has, so the result can be short;
    // MakeIndexed pads it with zeros.
    return Bytes(AsBytes(text->substr(0, static_cast<size_t>(count))));
  }
  return Bytes(PDFStream(doc_, lookup).GetData(count).Span());
}

PDFSeparationCSpace::PDFSeparationCSpace(const PDFColorSpace& space)
    : PDFColorSpace(space, atoms::Separation) {}

// SeparationFamily runs while the arguments of the base constructor are evaluated, before the
// array is created. Moving its check into the body would leave a half-built array in the document
// on failure.
PDFSeparationCSpace::PDFSeparationCSpace(PDFDoc doc, KSAtom colorant,
                                         const PDFColorSpace& alternate, const PDFFunction& tint)
    : PDFColorSpace(doc, SeparationFamily(alternate, tint), 4) {
  const CosDoc cos_doc = doc.GetCosDoc();
  CosArrayPut(obj_, 1, CosNewName(cos_doc, false, colorant));
  CosArrayPut(obj_, 2, alternate.GetCosObj());
  CosArrayPut(obj_, 3, tint.GetCosObj());
}

KSAtom PDFSeparationCSpace::GetColorantName() const { return PDFCosArrayGetName(obj_, 1); }

PDFDeviceNCSpace::PDFDeviceNCSpace(const PDFColorSpace& space)
    : PDFColorSpace(space, atoms::DeviceN) {}

PDFDeviceNCSpace::PDFDeviceNCSpace(PDFDoc doc, std::span<const KSAtom> colorants,
                                   const PDFColorSpace& alternate, const PDFFunction& tint)
    : PDFColorSpace(doc, atoms::DeviceN, 5) {
  const CosDoc cos_doc = doc.GetCosDoc();
  const int32_t n = static_cast<int32_t>(colorants.size());
  // The colorants form an array of their own in element 1, in the order given, and GetNumColorants
  // takes its length as the number of components.
  const CosObj names = CosNewArray(cos_doc, false, n);
  PDFCosArrayPutNames(cos_doc, names, colorants.data(), n);
  CosArrayPut(obj_, 1, names);
  CosArrayPut(obj_, 2, alternate.GetCosObj());
  CosArrayPut(obj_, 3, tint.GetCosObj());
}

int32_t PDFDeviceNCSpace::GetColorantNames(KSAtom* out, int32_t max) const {
  return PDFCosArrayGetNames(Element(1), out, max);
}

int32_t PDFDeviceNCSpace::GetNumColorants() const {
  const CosObj names = Element(1);
  // A space without a names array has 0 colorants, which MakeDeviceN turns into a null space.
  return IsNull(names) ? 0 : CosArrayLength(names);
}

PDFPatternCSpace::PDFPatternCSpace(const PDFColorSpace& space)
    : PDFColorSpace(space, atoms::Pattern) {}

// GetNumComponents asks this only once it knows that the space is an array.
bool PDFPatternCSpace::HasUnderlying() const { return !IsNull(Element(1)); }

// Without an underlying space the result wraps the null object, so its family is KSAtomNull;
// HasUnderlying or `found` tells the two cases apart.
PDFColorSpace PDFPatternCSpace::GetUnderlying(bool* found) const {
  const CosObj underlying = PDFCosArrayGetObj(obj_, 1, found);
  return PDFColorSpace(doc_, underlying);
}

}  // namespace zolf::gro

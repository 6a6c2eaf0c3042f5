// PDF colour spaces (ISO 32000-1, 8.6) held as Cos objects: made anew from parameters, and read
// and changed entry by entry. Device spaces are names, the others arrays.
#pragma once

#include <cstdint>

#include "content/graphics/functions.h"
#include "content/graphics/streams.h"

namespace zolf::gro {

class PDFColorSpace : public PDFResource {
 public:
  PDFColorSpace() = default;
  PDFColorSpace(PDFDoc doc, CosObj obj) : PDFResource(doc, obj) {}
  // A new indirect name of a device family.
  PDFColorSpace(PDFDoc doc, KSAtom family) : PDFResource(doc, family) {}
  // A new indirect array whose element 0 is the family's name.
  PDFColorSpace(PDFDoc doc, KSAtom family, int32_t capacity);

  // "ColorSpace"; the subtype is the family.
  KSAtom GetType() const override;
  KSAtom GetSubtype() const override { return GetFamily(); }
  // KSAtomNull for the null object and for an array without elements.
  KSAtom GetFamily() const;
  // -1 for a family that is not known.
  int32_t GetNumComponents() const;

 protected:
  // Throws PDFError(kErrInternal) unless the space is of `family`.
  PDFColorSpace(const PDFColorSpace& space, KSAtom family);
  CosObj Element(int32_t index) const;
  // Element 1, the dictionary of a CIE-based space.
  CosObj Params() const { return Element(1); }
};

// Device spaces have nothing to read.
class PDFDeviceCSpace : public PDFColorSpace {
 public:
  PDFDeviceCSpace(const PDFColorSpace& space, KSAtom family) : PDFColorSpace(space, family) {}
  // A new indirect name.
  PDFDeviceCSpace(PDFDoc doc, KSAtom family) : PDFColorSpace(doc, family) {}
};

// CalGray, CalRGB and Lab: an array of the family and one dictionary.
class PDFCIECSpace : public PDFColorSpace {
 public:
  PDFCIECSpace(const PDFColorSpace& space, KSAtom family) : PDFColorSpace(space, family) {}
  PDFCIECSpace(PDFDoc doc, KSAtom family, const float white_point[3]);

  // Leaves `out` as it was when there is no WhitePoint.
  void GetWhitePoint(float out[3]) const;
  // These give their defaults when the entry is missing.
  void GetBlackPoint(float out[3], bool* found = nullptr) const;
  // One value for CalGray, three for CalRGB.
  void GetGamma(float* out, bool* found = nullptr) const;
  void GetMatrix(float out[9], bool* found = nullptr) const;
  void GetRange(float out[4], bool* found = nullptr) const;
  void SetBlackPoint(const float values[3]) const;
  void SetGamma(const float* values) const;
  void SetMatrix(const float values[9]) const;
  void SetRange(const float values[4]) const;
};

class PDFICCBasedCSpace : public PDFColorSpace {
 public:
  explicit PDFICCBasedCSpace(const PDFColorSpace& space);
  // N is written into the profile stream's dictionary.
  PDFICCBasedCSpace(PDFDoc doc, int32_t n, const PDFStream& profile);

  PDFStream GetStream() const { return PDFStream(doc_, Element(1)); }
  // -1 for an invalid space, 0 without N.
  int32_t GetN() const;
  // False unless there are twice N values.
  bool SetRange(const float* values, int32_t count) const;
};

class PDFIndexedCSpace : public PDFColorSpace {
 public:
  explicit PDFIndexedCSpace(const PDFColorSpace& space);
  // The lookup table becomes a stream without filters.
  PDFIndexedCSpace(PDFDoc doc, const PDFColorSpace& base, int32_t hival, ByteSpan lookup);

  PDFColorSpace GetBase() const { return PDFColorSpace(doc_, Element(1)); }
  int32_t GetBaseNumComponents() const { return GetBase().GetNumComponents(); }
  // Raises kErrImageParse for a value that is not 0 to 255.
  int32_t GetHiVal() const;
  // `count` bytes of the table at most, from a stream or a string.
  Bytes GetLookup(int64_t count) const;
};

class PDFSeparationCSpace : public PDFColorSpace {
 public:
  explicit PDFSeparationCSpace(const PDFColorSpace& space);
  // Throws PDFError(kErrInternal) unless both the alternate and the tint transform are valid.
  PDFSeparationCSpace(PDFDoc doc, KSAtom colorant, const PDFColorSpace& alternate,
                      const PDFFunction& tint);

  KSAtom GetColorantName() const;
  PDFColorSpace GetAlternate() const { return PDFColorSpace(doc_, Element(2)); }
  PDFFunction GetTintTransform() const { return PDFFunction(doc_, Element(3)); }
};

class PDFDeviceNCSpace : public PDFColorSpace {
 public:
  explicit PDFDeviceNCSpace(const PDFColorSpace& space);
  // Written without an attributes dictionary.
  PDFDeviceNCSpace(PDFDoc doc, std::span<const KSAtom> colorants, const PDFColorSpace& alternate,
                   const PDFFunction& tint);

  int32_t GetColorantNames(KSAtom* out, int32_t max) const;
  int32_t GetNumColorants() const;
  PDFColorSpace GetAlternate() const { return PDFColorSpace(doc_, Element(2)); }
  PDFFunction GetTintTransform() const { return PDFFunction(doc_, Element(3)); }
};

class PDFPatternCSpace : public PDFColorSpace {
 public:
  explicit PDFPatternCSpace(const PDFColorSpace& space);

  bool HasUnderlying() const;
  PDFColorSpace GetUnderlying(bool* found = nullptr) const;
};

}  // namespace zolf::gro

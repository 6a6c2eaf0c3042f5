// Colour spaces of page content, each over its Cos form (a name or an array), and the colorant
// values of a DeviceN colour.
#pragma once

#include "color/profile.h"
#include "content/model/cos_object.h"
#include "runtime/slots.h"

struct _t_PDEColorSpace : _t_PDECosObj {
  static constexpr PDEType kType = kPDEColorSpace;

  _t_PDEColorSpace(CosObj obj, KSAtom family);
  ~_t_PDEColorSpace() override;

  PDEType GetType() const override { return kPDEColorSpace; }
  const char* GetTypeName() const override { return "PDEColorSpace"; }
  void Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) override;

  // As the array names it: "I" stays "I".
  const KSAtom family;
};

struct _t_PDEDeviceNColors : _t_PDEObject {
  static constexpr PDEType kType = kPDEDeviceNColors;

  explicit _t_PDEDeviceNColors(std::span<const KSFixed> values)
      : values(values.begin(), values.end()) {}

  PDEType GetType() const override { return kPDEDeviceNColors; }
  const char* GetTypeName() const override { return "PDEDeviceNColors"; }
  void Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) override;

  bool operator==(const _t_PDEDeviceNColors& other) const { return values == other.values; }

  zolf::Vector<KSFixed> values;
};

namespace zolf {

// The thread's shared DeviceGray, DeviceRGB and DeviceCMYK objects, one reference each.
struct PDEDeviceSpaces {
  static constexpr Layer kLayer = Layer::kContent;

  PDEDeviceSpaces() = default;
  PDEDeviceSpaces(const PDEDeviceSpaces&) = delete;
  PDEDeviceSpaces& operator=(const PDEDeviceSpaces&) = delete;
  ~PDEDeviceSpaces();

  _t_PDEColorSpace* spaces[3] = {};
};

// "I", "G", "RGB" and "CMYK" as the families they abbreviate; any other atom as it is.
KSAtom PDEColorSpaceFullFamily(KSAtom family);

// As the exports, with the caller's reference in the result.
Ref<_t_PDEColorSpace> PDEColorSpaceFromName(KSAtom family);
// Null where a repaired document's [/ICCBased null] names no profile.
Ref<_t_PDEColorSpace> PDEColorSpaceFromCosObj(CosObj obj);

// The components of a Cos colour space; an Indexed space counts 1 when `indexed_as_one`.
// Raises kErrPDEUnknownColorSpace for a family without a count.
int32_t PDECosColorSpaceNumComps(CosValue space, bool indexed_as_one);

// 16.16 fixed from a float: rounded half away from zero, saturated.
KSFixed PDEFixedFromFloat(float value);

// A new family record of the space, which the caller frees with KSfree, with its buffers and the
// references to colour spaces in it.
void PDEColorSpaceCopyRecord(PDEColorSpace space, void** record);

// The colour-engine profile that the graphics library draws the space with; null for a device or
// special space. Only a space over a stored Cos object has one (kErrInvalidObject).
Ref<const kce::Profile> PDEColorSpaceGetEngineProfile(const _t_PDEColorSpace& space);
void PDEDeviceNColorsSetFromFloats(_t_PDEDeviceNColors& colors, int32_t n, const float* values);

}  // namespace zolf

#include "content/model/color_space.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "content/model/document_record.h"
#include "cos/reading/document_file.h"
#include "runtime/atoms.h"
#include "zolf/content_color_spaces.h"

using namespace zolf;

namespace {

// The atom that the queries answer for a missing base.
constexpr KSAtom kNoBase = 0xFFFFFFFF;

int DeviceSlot(KSAtom family) {
  if (family == atoms::DeviceGray) return 0;
  if (family == atoms::DeviceRGB) return 1;
  if (family == atoms::DeviceCMYK) return 2;
  return -1;
}

bool IsIndexed(KSAtom family) { return family == atoms::Indexed || family == atoms::I; }

// The family of a Cos colour space: a name's own, an array's first element's.
KSAtom FamilyOf(CosValue space) {
  if (const std::optional<KSAtom> name = space.AsName()) return *name;
  const CosArray array = space.AsArray();
  if (array && !array.empty()) {
    if (const std::optional<KSAtom> name = array.Get(0).AsName()) return *name;
  }
  return KSAtomNull;
}

CosValue Element(CosValue space, int32_t index) {
  const CosArray array = space.AsArray();
  return array && index < array.size() ? array.Get(index) : CosValue();
}

_t_PDEColorSpace& CheckedSpace(const void* space) { return CheckedAs<_t_PDEColorSpace>(space); }

// Indexed and Pattern queries accept no other family.
_t_PDEColorSpace& CheckedIndexedOrPattern(const void* space) {
  _t_PDEColorSpace& checked = CheckedSpace(space);
  Require(IsIndexed(checked.family) || checked.family == atoms::Pattern, kErrPDEUnknownColorSpace);
  return checked;
}

int32_t HiVal(CosValue space) {
  const std::optional<int64_t> value = Element(space, 2).AsInt64();
  // Read as unsigned, so that -1 is as far out of range as 256.
  const uint32_t hival = static_cast<uint32_t>(value.value_or(0));
  Require(hival <= 255, kErrPDEImageParse);
  return static_cast<int32_t>(hival);
}

}  // namespace

_t_PDEColorSpace::_t_PDEColorSpace(CosObj obj, KSAtom family) : _t_PDECosObj(obj), family(family) {}

_t_PDEColorSpace::~_t_PDEColorSpace() {
  if (PDEDeviceSpaces* slots = FindThreadSlot<PDEDeviceSpaces>()) {
    for (_t_PDEColorSpace*& slot : slots->spaces) {
      if (slot == this) slot = nullptr;
    }
  }
}

void _t_PDEColorSpace::Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) {
  _t_PDECosObj::Dump(level, proc, client_data);
  std::string_view base;
  if (IsIndexed(family)) base = AtomName(FamilyOf(Element(cos_obj(), 1)));
  char line[160];
  const std::string_view name = AtomName(family);
  const int length = std::snprintf(line, sizeof line, "{%.*s %.*s}", static_cast<int>(name.size()),
                                   name.data(), static_cast<int>(base.size()), base.data());
  if (length < 0 || static_cast<size_t>(length) >= sizeof line) line[0] = '\0';
  proc(this, line, client_data);
}

void _t_PDEDeviceNColors::Dump(int32_t, PDEObjectDumpProc proc, void* client_data) {
  char line[64];
  std::snprintf(line, sizeof line, "DeviceNColors (%d comps)\n", static_cast<int>(values.size()));
  proc(this, line, client_data);
}

namespace zolf {

PDEDeviceSpaces::~PDEDeviceSpaces() {
  for (_t_PDEColorSpace*& slot : spaces) {
    if (_t_PDEColorSpace* space = std::exchange(slot, nullptr)) space->ReleaseRef();
  }
}

KSAtom PDEColorSpaceFullFamily(KSAtom family) {
  if (family == atoms::I) return atoms::Indexed;
  if (family == atoms::G) return atoms::DeviceGray;
  if (family == atoms::RGB) return atoms::DeviceRGB;
  if (family == atoms::CMYK) return atoms::DeviceCMYK;
  return family;
}

Ref<_t_PDEColorSpace> PDEColorSpaceFromName(KSAtom family) {
  family = PDEColorSpaceFullFamily(family);
  const CosObj name = CosNewName(nullptr, false, family);
  const int slot = DeviceSlot(family);
  if (slot < 0) return MakeRef<_t_PDEColorSpace>(name, family);
  _t_PDEColorSpace*& shared = ThreadSlot<PDEDeviceSpaces>().spaces[slot];
  if (!shared) {
    Ref<_t_PDEColorSpace> made = MakeRef<_t_PDEColorSpace>(name, family);
    shared = made.Leak();
  }
  return Ref(shared);
}

Ref<_t_PDEColorSpace> PDEColorSpaceFromCosObj(CosObj obj) {
  const CosValue space(obj);
  if (const std::optional<KSAtom> name = space.AsName()) return PDEColorSpaceFromName(*name);
  Require(space.IsArray(), kErrBadParameter);
  _t_PDEObject* found = nullptr;
  if (PDEDocLookupCosObj(space, &found)) {
    if (found->GetType() == kPDEColorSpace) return Ref(static_cast<_t_PDEColorSpace*>(found));
  }
  const KSAtom family = FamilyOf(space);
  const CosDoc doc = PDECosObjGetDocNoRaise(space);
  if (doc && family == atoms::ICCBased && Element(space, 1).IsNull() && CosDocWasRebuilt(doc)) {
    return nullptr;
  }
  return MakeRef<_t_PDEColorSpace>(obj, family);
}

int32_t PDECosColorSpaceNumComps(CosValue space, bool indexed_as_one) {
  const KSAtom family = PDEColorSpaceFullFamily(FamilyOf(space));
  if (family == atoms::DeviceGray || family == atoms::CalGray || family == atoms::Separation) {
    return 1;
  }
  if (family == atoms::DeviceRGB || family == atoms::CalRGB || family == atoms::Lab) return 3;
  if (family == atoms::DeviceCMYK || family == atoms::CalCMYK) return 4;
  if (family == atoms::ICCBased) {
    const std::optional<int32_t> n = Element(space, 1).AsStream().FindInt(atoms::N);
    Require(n.has_value(), kErrPDEUnknownColorSpace);
    return *n;
  }
  if (family == atoms::DeviceN) {
    const CosArray names = Element(space, 1).AsArray();
    Require(static_cast<bool>(names), kErrPDEUnknownColorSpace);
    return names.size();
  }
  if (family == atoms::Indexed) {
    return indexed_as_one ? 1 : PDECosColorSpaceNumComps(Element(space, 1), true);
  }
  Raise(kErrPDEUnknownColorSpace);
}

KSFixed PDEFixedFromFloat(float value) {
  const double scaled = std::round(static_cast<double>(value) * 65536.0);
  if (std::isnan(scaled)) return 0;
  if (scaled >= std::numeric_limits<KSFixed>::max()) return std::numeric_limits<KSFixed>::max();
  if (scaled <= std::numeric_limits<KSFixed>::min()) return std::numeric_limits<KSFixed>::min();
  return static_cast<KSFixed>(scaled);
}

void PDEDeviceNColorsSetFromFloats(_t_PDEDeviceNColors& colors, int32_t n, const float* values) {
  Require(n >= 0 && static_cast<size_t>(n) <= colors.values.size() && (n == 0 || values));
  for (int32_t i = 0; i < n; ++i)
    colors.values[static_cast<size_t>(i)] = PDEFixedFromFloat(values[i]);
}

}  // namespace zolf

// --- Exports ---

PDEColorSpace PDEColorSpaceCreateFromName(KSAtom family) {
  return Guard(
      [&] { return reinterpret_cast<PDEColorSpace>(PDEColorSpaceFromName(family).Leak()); });
}

PDEColorSpace PDEColorSpaceCreateFromCosObj(const CosObj* space) {
  return Guard([&] {
    Require(space != nullptr);
    return reinterpret_cast<PDEColorSpace>(PDEColorSpaceFromCosObj(*space).Leak());
  });
}

KSAtom PDEColorSpaceGetName(PDEColorSpace space) {
  return Guard([&] { return CheckedSpace(space).family; });
}

int32_t PDEColorSpaceGetNumComps(PDEColorSpace space) {
  return Guard([&] {
    const _t_PDEColorSpace& checked = CheckedSpace(space);
    const CosValue cos = checked.cos_obj();
    if (checked.family != atoms::Pattern) return PDECosColorSpaceNumComps(cos, true);
    const CosValue underlying = Element(cos, 1);
    return underlying.IsNull() ? 1 : PDECosColorSpaceNumComps(underlying, true);
  });
}

KSAtom PDEColorSpaceGetBase(PDEColorSpace space) {
  return Guard([&] {
    const CosValue base = Element(CheckedIndexedOrPattern(space).cos_obj(), 1);
    if (base.IsNull()) return kNoBase;
    return PDEColorSpaceFullFamily(FamilyOf(base));
  });
}

int32_t PDEColorSpaceGetBaseNumComps(PDEColorSpace space) {
  return Guard([&] {
    return PDECosColorSpaceNumComps(Element(CheckedIndexedOrPattern(space).cos_obj(), 1), true);
  });
}

int32_t PDEColorSpaceGetHiVal(PDEColorSpace space) {
  return Guard([&] { return HiVal(CheckedIndexedOrPattern(space).cos_obj()); });
}

void PDEColorSpaceGetCTable(PDEColorSpace space, uint8_t* table) {
  Guard([&] {
    const CosValue cos = CheckedIndexedOrPattern(space).cos_obj();
    const size_t size = static_cast<size_t>(HiVal(cos) + 1) *
                        static_cast<size_t>(PDECosColorSpaceNumComps(Element(cos, 1), true));
    const CosValue lookup = Element(cos, 3);
    size_t copied = 0;
    if (const std::optional<std::string_view> bytes = lookup.AsString()) {
      copied = std::min(bytes->size(), size);
      if (table) std::copy_n(bytes->data(), copied, table);
      Require(bytes->size() == size, kErrPDEShortImageColorData);
      return;
    }
    if (const CosStream stream = lookup.AsStream()) {
      Bytes buffer(size);
      copied = stream.ReadStart(buffer);
      if (table) std::copy_n(buffer.data(), copied, table);
    }
    Require(copied == size, kErrPDEShortImageColorData);
  });
}

void PDEColorSpaceGetCosObj(PDEColorSpace space, CosObj* obj) {
  Guard([&] { CheckedSpace(space).GetCosObj(obj); });
}

PDEDeviceNColors PDEDeviceNColorsCreate(const KSFixed* values, int32_t count) {
  return Guard([&] {
    Require(count >= 0 && (count == 0 || values));
    const std::span<const KSFixed> span(values, static_cast<size_t>(count));
    return reinterpret_cast<PDEDeviceNColors>(MakeRef<_t_PDEDeviceNColors>(span).Leak());
  });
}

KSFixed PDEDeviceNColorsGetColorValue(PDEDeviceNColors colors, int32_t index) {
  return Guard([&] {
    const _t_PDEDeviceNColors& checked = CheckedAs<_t_PDEDeviceNColors>(colors);
    Require(index >= 0 && static_cast<size_t>(index) < checked.values.size(), kErrBadParameter);
    return checked.values[static_cast<size_t>(index)];
  });
}

/*
 * Wraps PDF colour spaces, each a Cos name or array plus the atom of its family, and answers
 * queries by reading the Cos object afresh. Creation from names and from Cos objects meets in two
 * functions: device families come from a per-thread set of shared objects, while an array is first
 * looked up among the objects already known for it. Family records are turned into a new Cos array
 * in a document and then take the same path; copying a record goes the other way and hands the
 * caller memory and references to own. Abbreviated family names are expanded before families are
 * compared, except where both spellings are tested.
 */
#include "content/model/color_space.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "content/model/deep_copy.h"
#include "content/model/document_record.h"
#include "content/model/utilities.h"
#include "cos/reading/document_file.h"
#include "runtime/atoms.h"
#include "zolf/content_color_spaces.h"

using namespace zolf;

namespace {

// Runs `work`; a failure is left in the log of `doc`'s document and raised again with its code.
template <class Work>
void RaiseLogged(CosDoc doc, Work&& work) {
  const KSErrorCode code = Try(work);
  if (code == kNoError) return;
  PELogHandled(doc, code, __FILE_NAME__, __LINE__);
  Raise(code);
}

// The atom that the queries answer for a missing base.
constexpr KSAtom kNoBase = 0xFFFFFFFF;

// The index into the thread's shared device spaces, and with -1 also the test for a family that is
// not a device one. It knows full names only, so G must first be expanded to DeviceGray.
int DeviceSlot(KSAtom family) {
  if (family == atoms::DeviceGray) return 0;
  if (family == atoms::DeviceRGB) return 1;
  if (family == atoms::DeviceCMYK) return 2;
  return -1;
}

// Both spellings are accepted because a space made from an array keeps its family as the array
// writes it.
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

// Gives a null value for a name and for an array too short, so callers treat a missing parameter
// and a space without parameters alike. Only the upper bound is checked; `index` must not be
// negative.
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

// The highest index of an Indexed space, so its table has one entry more. A missing or non-integer
// value reads as 0, which is also the answer for a Pattern array, as it has no third element.
int32_t HiVal(CosValue space) {
  const int64_t hival = Element(space, 2).AsInt64().value_or(0);
  // -1 is as far out of range as 256, and so is a number that 32 bits cannot hold.
  Require(hival >= 0 && hival <= 255, kErrPDEImageParse);
  return static_cast<int32_t>(hival);
}

}  // namespace

_t_PDEColorSpace::_t_PDEColorSpace(CosObj obj, KSAtom family) : _t_PDECosObj(obj), family(family) {}

// A thread's slot may still point here when the last reference goes, so it is emptied; otherwise
// the next request for that device family would hand out a destroyed object.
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
  // snprintf returns the length it wanted to write, so 160 or more means the text was cut. An
  // empty line is then reported instead of a partial one.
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
    // The slot is emptied before its reference is released, because the release may run the colour
    // space's destructor, which searches the slots for itself.
    if (_t_PDEColorSpace* space = std::exchange(slot, nullptr)) space->ReleaseRef();
  }
}

// Expands the short names that inline images may use; other atoms, unknown ones included, come
// back unchanged.
KSAtom PDEColorSpaceFullFamily(KSAtom family) {
  if (family == atoms::I) return atoms::Indexed;
  if (family == atoms::G) return atoms::DeviceGray;
  if (family == atoms::RGB) return atoms::DeviceRGB;
  if (family == atoms::CMYK) return atoms::DeviceCMYK;
  return family;
}

// Device spaces are shared within a thread: the first request makes the object and later ones
// return it again. Other names, such as Pattern, get a new object on each call.
Ref<_t_PDEColorSpace> PDEColorSpaceFromName(KSAtom family) {
  family = PDEColorSpaceFullFamily(family);
  const CosObj name = CosNewName(nullptr, false, family);
  const int slot = DeviceSlot(family);
  if (slot < 0) return MakeRef<_t_PDEColorSpace>(name, family);
  _t_PDEColorSpace*& shared = ThreadSlot<PDEDeviceSpaces>().spaces[slot];
  if (!shared) {
    Ref<_t_PDEColorSpace> made = MakeRef<_t_PDEColorSpace>(name, family);
    // The leaked reference belongs to the slot and keeps the space alive between requests; the
    // caller gets a separate one below.
    shared = made.Leak();
  }
  return Ref(shared);
}

// Accepts a name or an array and raises kErrBadParameter for anything else. The result can be
// null, so callers that need a space must test it.
Ref<_t_PDEColorSpace> PDEColorSpaceFromCosObj(CosObj obj) {
  const CosValue space(obj);
  if (const std::optional<KSAtom> name = space.AsName()) return PDEColorSpaceFromName(*name);
  Require(space.IsArray(), kErrBadParameter);
  _t_PDEObject* found = nullptr;
  // An object already known for this array is returned again, so equal arrays share one wrapper;
  // an object of another type is passed over and a new space is made.
  if (PDEDocLookupCosObj(space, &found)) {
    if (found->GetType() == kPDEColorSpace) return Ref(static_cast<_t_PDEColorSpace*>(found));
  }
  const KSAtom family = FamilyOf(space);
  const CosDoc doc = PDECosObjGetDocNoRaise(space);
  // An ICCBased array whose profile is missing gives null instead of a space when its document had
  // to be rebuilt. In other documents the space is made, and counting its components fails later.
  if (doc && family == atoms::ICCBased && Element(space, 1).IsNull() && CosDocWasRebuilt(doc)) {
    return nullptr;
  }
  return MakeRef<_t_PDEColorSpace>(obj, family);
}

// Counts colour components from the Cos object alone; Pattern and unknown families raise
// kErrPDEUnknownColorSpace. An array that holds just a device name counts like the name, so
// [/DeviceRGB] gives 3.
int32_t PDECosColorSpaceNumComps(CosValue space, bool indexed_as_one) {
  const KSAtom family = PDEColorSpaceFullFamily(FamilyOf(space));
  if (family == atoms::DeviceGray || family == atoms::CalGray || family == atoms::Separation) {
    return 1;
  }
  if (family == atoms::DeviceRGB || family == atoms::CalRGB || family == atoms::Lab) return 3;
  if (family == atoms::DeviceCMYK || family == atoms::CalCMYK) return 4;
  if (family == atoms::ICCBased) {
    const std::optional<int32_t> n = Element(space, 1).AsStream().FindInt(atoms::N);
    // A profile of no components gives no count, as one without N does.
    Require(n.has_value() && *n > 0, kErrPDEUnknownColorSpace);
    return *n;
  }
  if (family == atoms::DeviceN) {
    const CosArray names = Element(space, 1).AsArray();
    Require(static_cast<bool>(names), kErrPDEUnknownColorSpace);
    return names.size();
  }
  if (family == atoms::Indexed) {
    // An index is one component; otherwise the base is counted. Passing true for the base ends the
    // recursion after one level, even if the base is itself Indexed: a DeviceCMYK base gives 4, an
    // Indexed base 1.
    return indexed_as_one ? 1 : PDECosColorSpaceNumComps(Element(space, 1), true);
  }
  Raise(kErrPDEUnknownColorSpace);
}

// Converts to 16.16 fixed point, rounding to nearest: 0.5 becomes 32768. NaN becomes 0 and values
// out of range stop at the ends of KSFixed, since casting a double that does not fit is undefined.
KSFixed PDEFixedFromFloat(float value) {
  const double scaled = std::round(static_cast<double>(value) * 65536.0);
  if (std::isnan(scaled)) return 0;
  if (scaled >= std::numeric_limits<KSFixed>::max()) return std::numeric_limits<KSFixed>::max();
  if (scaled <= std::numeric_limits<KSFixed>::min()) return std::numeric_limits<KSFixed>::min();
  return static_cast<KSFixed>(scaled);
}

// `n` may be smaller than the number of stored values, and the rest then keep what they had. A
// larger `n` is refused before anything is written.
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

// A Pattern space counts the components of its underlying space, or 1 when it has none. An Indexed
// space counts 1, for the index.
int32_t PDEColorSpaceGetNumComps(PDEColorSpace space) {
  return Guard([&] {
    const _t_PDEColorSpace& checked = CheckedSpace(space);
    const CosValue cos = checked.cos_obj();
    if (checked.family != atoms::Pattern) return PDECosColorSpaceNumComps(cos, true);
    const CosValue underlying = Element(cos, 1);
    return underlying.IsNull() ? 1 : PDECosColorSpaceNumComps(underlying, true);
  });
}

// For an Indexed space this is the family of the base, for a Pattern space that of the underlying
// space. A Pattern without one answers kNoBase, whereas PDEColorSpaceGetBaseNumComps raises an
// error for it.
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

// Copies the lookup table, whose size is (hival + 1) times the components of the base: hival 255
// over DeviceRGB needs 768 bytes. `table` must have room for all of them. With a null `table`
// nothing is copied, but the length is still checked. If the data is short, the bytes present are
// copied before the error is raised.
void PDEColorSpaceGetCTable(PDEColorSpace space, uint8_t* table) {
  Guard([&] {
    const CosValue cos = CheckedIndexedOrPattern(space).cos_obj();
    const size_t size = static_cast<size_t>(HiVal(cos) + 1) *
                        static_cast<size_t>(PDECosColorSpaceNumComps(Element(cos, 1), true));
    const CosValue lookup = Element(cos, 3);
    size_t copied = 0;
    if (const std::optional<std::string_view> bytes = lookup.AsString()) {
      copied = std::min(bytes->size(), size);
      // A string without bytes leaves a table of zeros behind its error.
      if (table && bytes->empty()) std::fill_n(table, size, uint8_t{0});
      if (table) std::copy_n(bytes->data(), copied, table);
      // Bytes past the table are ignored, as they are for a stream (ISO 32000-1, 8.6.6.3).
      Require(bytes->size() >= size, kErrPDEShortImageColorData);
      return;
    }
    if (const CosStream stream = lookup.AsStream()) {
      // The stream is read into a buffer of its own first, so a read that fails leaves the
      // caller's table untouched.
      Bytes buffer(size);
      RaiseLogged(stream.Doc(), [&] { copied = stream.ReadStart(buffer); });
      if (table) std::copy_n(buffer.data(), copied, table);
    }
    Require(copied == size, kErrPDEShortImageColorData);
  });
}

void PDEColorSpaceGetCosObj(PDEColorSpace space, CosObj* obj) {
  Guard([&] { CheckedSpace(space).GetCosObj(obj); });
}

// A count of 0 may come with a null pointer and gives an object without values.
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

// --- Colour spaces from family records, and records from colour spaces ---

namespace {

CosValue FixedReal(float value) { return CosValue::Real(KSFixedToFloat(FloatToKSFixed(value))); }

CosArray RealArray(CosDoc doc, const float* values, int count) {
  const CosArray array = CosArray::New(doc);
  for (int i = 0; i < count; ++i) array.Append(FixedReal(values[i]));
  return array;
}

bool IsDeviceFamily(KSAtom family) { return DeviceSlot(family) >= 0; }

// A base or alternate as an element of a new space in `doc`.
CosValue SpaceIn(CosDoc doc, const _t_PDEColorSpace& space) {
  const KSAtom family = PDEColorSpaceFullFamily(space.family);
  if (IsDeviceFamily(family)) return CosValue::Name(family);
  const CosValue cos = space.cos_obj();
  const CosDoc home = PDECosObjGetDocNoRaise(cos);
  if (!home || home == doc) return cos;
  return PDECosCopyRecursive(doc, cos, true);
}

// The alternate of a Separation or DeviceN space may not be a special colour space itself. Null,
// which OptionalSpace lets through, is refused here too.
void RequireAlternate(const _t_PDEColorSpace* alternate) {
  Require(alternate != nullptr, kErrBadParameter);
  const KSAtom family = PDEColorSpaceFullFamily(alternate->family);
  Require(family != atoms::Pattern && family != atoms::Separation && family != atoms::DeviceN &&
              family != atoms::Indexed,
          kErrBadParameter);
}

const _t_PDEColorSpace* OptionalSpace(const void* space) {
  return space ? &CheckedAs<_t_PDEColorSpace>(space) : nullptr;
}

// A stream keeps its filters and its data as stored; a dictionary is copied.
CosValue CopyTintTransform(CosDoc doc, CosValue tint) {
  // Tint transforms are PDF functions, which are streams or dictionaries depending on their type,
  // so both forms are handled and anything else is refused.
  if (const CosStream stream = tint.AsStream()) {
    CosValue copy;
    RaiseLogged(stream.Doc(), [&] {
      const CosDict attributes =
          CosDict(PDECosCopyRecursive(doc, stream.Attributes(), false)).AsDict();
      const CosValue parms = stream.Get(atoms::DecodeParms);
      if (!parms.IsNull()) {
        attributes.Put(atoms::DecodeParms, PDECosCopyRecursive(doc, parms, false));
      }
      // The copied entry describes the source stream, so it is dropped before the new stream is
      // made from the data.
      attributes.Remove(atoms::Length);
      const Bytes data = stream.ReadAll(kCosOpenUnfiltered);
      copy = CosStream::NewEncoded(doc, data, attributes);
    });
    return copy;
  }
  Require(tint.IsDict(), kErrBadParameter);
  return PDECosCopyRecursive(doc, tint, false);
}

CosDict CalibrationDict(CosDoc doc, const float* white, const float* black) {
  const CosDict dict = CosDict::New(doc);
  dict.Put(atoms::WhitePoint, RealArray(doc, white, 3));
  dict.Put(atoms::BlackPoint, RealArray(doc, black, 3));
  return dict;
}

// Appends what follows the family name, in the order PDF prescribes and the queries rely on:
// Element(…, 1) is the parameter, base or names. `family` must be expanded already, and it alone
// decides which record type `record` is cast to, so the two must match.
void FillArray(const CosArray& array, CosDoc doc, KSAtom family, const void* record) {
  if (family == atoms::CalGray) {
    const auto& cal = *static_cast<const PDECalGrayRecord*>(record);
    const CosDict dict = CalibrationDict(doc, cal.white_point, cal.black_point);
    dict.Put(atoms::Gamma, FixedReal(cal.gamma));
    array.Append(dict);
  } else if (family == atoms::CalRGB) {
    const auto& cal = *static_cast<const PDECalRGBRecord*>(record);
    const CosDict dict = CalibrationDict(doc, cal.white_point, cal.black_point);
    dict.Put(atoms::Gamma, RealArray(doc, cal.gamma, 3));
    dict.Put(atoms::Matrix, RealArray(doc, cal.matrix, 9));
    array.Append(dict);
  } else if (family == atoms::Lab) {
    const auto& lab = *static_cast<const PDELabRecord*>(record);
    const CosDict dict = CalibrationDict(doc, lab.white_point, lab.black_point);
    dict.Put(atoms::Range, RealArray(doc, lab.range, 4));
    array.Append(dict);
  } else if (family == atoms::ICCBased) {
    const auto& icc = *static_cast<const PDEICCBasedRecord*>(record);
    Bytes data;
    if (icc.profile) {
      uint8_t chunk[4096];
      // The profile is read from the stream's current position until a read gives nothing or
      // fails. Without a profile the colour space gets an empty stream.
      for (int32_t got; (got = KSStmRead(chunk, 1, sizeof chunk, icc.profile)) > 0;) {
        data.insert(data.end(), chunk, chunk + got);
      }
    }
    const CosDict dict = CosDict::New(doc);
    dict.PutName(atoms::Filter, atoms::FlateDecode);
    dict.PutInt(atoms::N, icc.num_comps);
    if (const _t_PDEColorSpace* alternate = OptionalSpace(icc.alternate)) {
      dict.Put(atoms::Alternate, SpaceIn(doc, *alternate));
    }
    array.Append(CosStream::New(doc, data, dict));
  } else if (family == atoms::Indexed) {
    const auto& indexed = *static_cast<const PDEIndexedRecord*>(record);
    const _t_PDEColorSpace* base = OptionalSpace(indexed.base);
    Require(base && indexed.lookup, kErrBadParameter);
    const KSAtom base_family = PDEColorSpaceFullFamily(base->family);
    Require(base_family != atoms::Pattern && base_family != atoms::Indexed, kErrBadParameter);
    const CosValue base_value = SpaceIn(doc, *base);
    Require(!base_value.IsNull(), kErrBadParameter);
    array.Append(base_value);
    array.Append(CosValue::Int(indexed.hival));
    const CosStream lookup =
        CosStream::New(doc, ByteSpan(indexed.lookup, indexed.lookup_length), CosDict::New(doc));
    array.Append(lookup);
  } else if (family == atoms::Pattern) {
    // The cell holds the underlying space itself, or null.
    const _t_PDEColorSpace* underlying = OptionalSpace(record);
    // Without an underlying space the array stays [/Pattern].
    if (!underlying) return;
    Require(PDEColorSpaceFullFamily(underlying->family) != atoms::Pattern, kErrBadParameter);
    array.Append(SpaceIn(doc, *underlying));
  } else if (family == atoms::Separation) {
    const auto& separation = *static_cast<const PDESeparationRecord*>(record);
    const _t_PDEColorSpace* alternate = OptionalSpace(separation.alternate);
    RequireAlternate(alternate);
    array.Append(CosValue::Name(separation.colorant));
    array.Append(SpaceIn(doc, *alternate));
    // The order matters: CopyRecord reads the alternate at index 2 and the tint transform at index
    // 3.
    array.Append(CopyTintTransform(doc, separation.tint_transform));
  } else if (family == atoms::DeviceN) {
    const auto& device_n = *static_cast<const PDEDeviceNRecord*>(record);
    const _t_PDEColorSpace* alternate = OptionalSpace(device_n.alternate);
    RequireAlternate(alternate);
    Require(device_n.count == 0 || device_n.colorants, kErrBadParameter);
    const CosArray names = CosArray::New(doc);
    for (uint32_t i = 0; i < device_n.count; ++i)
      names.Append(CosValue::Name(device_n.colorants[i]));
    array.Append(names);
    array.Append(SpaceIn(doc, *alternate));
    array.Append(CopyTintTransform(doc, device_n.tint_transform));
  } else {
    Raise(kErrPDEUnknownColorSpace);
  }
}

Ref<_t_PDEColorSpace> SpaceFromRecord(KSAtom family, const PDEColorSpaceRecord* record,
                                      CosDoc doc) {
  family = PDEColorSpaceFullFamily(family);
  // Device families need no parameters, so they return before the record is looked at, and a null
  // record is fine for them. Pattern needs a record, but its inner pointer may be null.
  if (IsDeviceFamily(family)) return PDEColorSpaceFromName(family);
  Require(record != nullptr && (record->record != nullptr || family == atoms::Pattern),
          kErrBadParameter);
  // Without a document the array is built in the scratch document.
  if (!doc) doc = PDDocGetCosDoc(PDEGetGlobals().ScratchDoc());
  const CosArray array = CosArray::New(doc, CosKind::kIndirect);
  array.Append(CosValue::Name(family));
  FillArray(array, doc, family, record->record);
  return PDEColorSpaceFromCosObj(array);
}

}  // namespace

PDEColorSpace PDEColorSpaceCreateInCosDoc(KSAtom family, const PDEColorSpaceRecord* record,
                                          CosDoc doc) {
  return Guard(
      [&] { return reinterpret_cast<PDEColorSpace>(SpaceFromRecord(family, record, doc).Leak()); });
}

PDEColorSpace PDEColorSpaceCreate(KSAtom family, const PDEColorSpaceRecord* record) {
  return PDEColorSpaceCreateInCosDoc(family, record, nullptr);
}

namespace {

// Elements that are missing or not numbers leave `out` as it was, so callers fill in defaults
// first. A Lab Range of [-50 50] over the defaults gives -50, 50, -100, 100.
void ReadFloats(CosValue value, float* out, int count) {
  const CosArray array = value.AsArray();
  for (int i = 0; i < count && array && i < array.size(); ++i) {
    const std::optional<double> number = array.Get(i).AsNumber();
    if (number) out[i] = KSFixedToFloat(FloatToKSFixed(*number));
  }
}

void ReadCalibration(CosDict dict, float* white, float* black) {
  // The white point is required. A missing black point leaves the zeros that NewRecord put there.
  Require(dict.Get(atoms::WhitePoint).IsArray(), kErrBadParameter);
  ReadFloats(dict.Get(atoms::WhitePoint), white, 3);
  ReadFloats(dict.Get(atoms::BlackPoint), black, 3);
}

// The memory is zeroed, so fields not set afterwards read as 0 or null. It comes from KScalloc and
// must go back through KSfree.
template <class T>
T* NewRecord() {
  auto* record = static_cast<T*>(KScalloc(1, sizeof(T)));
  Require(record != nullptr, kErrNoMemory);
  return record;
}

// The tint transform as a copy in the scratch document.
CosObj ScratchTint(CosValue tint) {
  return CopyTintTransform(PDDocGetCosDoc(PDEGetGlobals().ScratchDoc()), tint);
}

PDEColorSpace CreatedAlternate(CosValue value) {
  return reinterpret_cast<PDEColorSpace>(PDEColorSpaceFromCosObj(value).Leak());
}

// Builds the record for a space's family; the caller owns it together with the colour space
// references, streams and tables it points to. Until a record is complete, scope guards free its
// parts if a step raises, and they are dismissed just before the return. A space that is only a
// name has no parameters and is refused, and so is an array of a family without a record here,
// such as Pattern.
void* CopyRecord(const _t_PDEColorSpace& space) {
  const CosArray array = space.cos_obj().AsArray();
  Require(static_cast<bool>(array), kErrExpectedArrayClass4);
  const CosValue parameter = Element(array, 1);
  const KSAtom family = PDEColorSpaceFullFamily(space.family);
  if (family == atoms::CalGray) {
    auto* record = NewRecord<PDECalGrayRecord>();
    ScopeExit free_record([&] { KSfree(record); });
    const CosDict dict = parameter.AsDict();
    ReadCalibration(dict, record->white_point, record->black_point);
    record->gamma = 1;
    if (const std::optional<double> gamma = dict.Get(atoms::Gamma).AsNumber()) {
      record->gamma = KSFixedToFloat(FloatToKSFixed(*gamma));
    }
    free_record.Dismiss();
    return record;
  }
  if (family == atoms::CalRGB) {
    auto* record = NewRecord<PDECalRGBRecord>();
    ScopeExit free_record([&] { KSfree(record); });
    const CosDict dict = parameter.AsDict();
    ReadCalibration(dict, record->white_point, record->black_point);
    // The defaults go in before the optional entries are read over them, so a missing Gamma means
    // 1 for each component and a missing Matrix means identity.
    std::fill_n(record->gamma, 3, 1.0f);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy_n(identity, 9, record->matrix);
    ReadFloats(dict.Get(atoms::Gamma), record->gamma, 3);
    ReadFloats(dict.Get(atoms::Matrix), record->matrix, 9);
    free_record.Dismiss();
    return record;
  }
  if (family == atoms::Lab) {
    auto* record = NewRecord<PDELabRecord>();
    ScopeExit free_record([&] { KSfree(record); });
    const CosDict dict = parameter.AsDict();
    ReadCalibration(dict, record->white_point, record->black_point);
    const float range[4] = {-100, 100, -100, 100};
    std::copy_n(range, 4, record->range);
    ReadFloats(dict.Get(atoms::Range), record->range, 4);
    free_record.Dismiss();
    return record;
  }
  if (family == atoms::ICCBased) {
    const CosStream stream = parameter.AsStream();
    Require(static_cast<bool>(stream), kErrBadParameter);
    auto* record = NewRecord<PDEICCBasedRecord>();
    ScopeExit free_record([&] { KSfree(record); });
    record->size = sizeof *record;
    record->num_comps = static_cast<uint32_t>(stream.FindInt(atoms::N).value_or(0));
    const CosValue alternate = stream.Get(atoms::Alternate);
    if (!alternate.IsNull()) record->alternate = CreatedAlternate(alternate);
    // Declared after `free_record`, so it runs first if opening the profile raises: it still has
    // to read `alternate` out of the record.
    ScopeExit release([&] { PDERelease(reinterpret_cast<PDEObject>(record->alternate)); });
    record->profile = CosStreamOpenStm(stream, kCosOpenFiltered);
    release.Dismiss();
    free_record.Dismiss();
    return record;
  }
  if (family == atoms::Indexed) {
    auto* record = NewRecord<PDEIndexedRecord>();
    ScopeExit free_record([&] { KSfree(record); });
    record->size = sizeof *record;
    const Ref<_t_PDEColorSpace> base = PDEColorSpaceFromCosObj(parameter);
    Require(static_cast<bool>(base), kErrBadParameter);
    const PDEColorSpace self =
        reinterpret_cast<PDEColorSpace>(const_cast<_t_PDEColorSpace*>(&space));
    const int32_t hival = PDEColorSpaceGetHiVal(self);
    const size_t size = static_cast<size_t>(hival + 1) *
                        static_cast<size_t>(PDECosColorSpaceNumComps(parameter, true));
    // At least one byte is requested, since an allocation of zero bytes may return null and would
    // be taken for lack of memory.
    auto* lookup = static_cast<uint8_t*>(KSmalloc(std::max<size_t>(size, 1)));
    Require(lookup != nullptr, kErrNoMemory);
    ScopeExit free_lookup([&] { KSfree(lookup); });
    PDEColorSpaceGetCTable(self, lookup);
    record->hival = static_cast<uint16_t>(hival);
    record->lookup = lookup;
    record->lookup_length = static_cast<uint32_t>(size);
    // The record gets a reference of its own; the one held by `base` ends with this block.
    record->base = reinterpret_cast<PDEColorSpace>(Ref(base).Leak());
    free_lookup.Dismiss();
    free_record.Dismiss();
    return record;
  }
  if (family == atoms::Separation || family == atoms::DeviceN) {
    const bool separation = family == atoms::Separation;
    Require(separation || parameter.IsArray(), kErrBadParameter);
    const Ref<_t_PDEColorSpace> alternate = PDEColorSpaceFromCosObj(Element(array, 2));
    RequireAlternate(alternate.get());
    // The copy lives in the scratch document, so the record does not depend on the document the
    // colour space came from.
    const CosObj tint = ScratchTint(Element(array, 3));
    if (separation) {
      // The steps that can fail on bad input are already done, so this allocation is the last
      // thing that can raise and the record needs no guard.
      auto* record = NewRecord<PDESeparationRecord>();
      record->size = sizeof *record;
      record->colorant = parameter.AsName().value_or(KSAtomNull);
      record->tint_transform = tint;
      record->alternate = reinterpret_cast<PDEColorSpace>(Ref(alternate).Leak());
      return record;
    }
    const CosArray names = parameter.AsArray();
    auto* colorants = static_cast<KSAtom*>(
        KScalloc(std::max<size_t>(static_cast<size_t>(names.size()), 1), sizeof(KSAtom)));
    Require(colorants != nullptr, kErrNoMemory);
    ScopeExit free_names([&] { KSfree(colorants); });
    for (int32_t i = 0; i < names.size(); ++i) colorants[i] = names.Get(i).AsName().value_or(0);
    auto* record = NewRecord<PDEDeviceNRecord>();
    // From here on nothing raises, and `colorants` passes to the record. The guard was needed for
    // the case that NewRecord ran out of memory.
    free_names.Dismiss();
    record->size = sizeof *record;
    record->colorants = colorants;
    record->count = static_cast<uint32_t>(names.size());
    record->tint_transform = tint;
    record->alternate = reinterpret_cast<PDEColorSpace>(Ref(alternate).Leak());
    return record;
  }
  Raise(kErrPDEUnknownColorSpace);
}

}  // namespace

namespace zolf {

// The caller's pointer is written only when the whole record has been built; after a failure it
// keeps its old value.
void PDEColorSpaceCopyRecord(PDEColorSpace space, void** record) {
  Guard([&] {
    const _t_PDEColorSpace& checked = CheckedAs<_t_PDEColorSpace>(space);
    Require(record != nullptr);
    *record = CopyRecord(checked);
  });
}

}  // namespace zolf

/*
 * Gives soft masks, transparency groups and XObjects a handle-based interface over Cos objects.
 * Getters and setters check the handle, take the Cos value out of it and read or write the
 * dictionary directly, so no second copy of a value has to be kept in step. Constructors leak a
 * counted reference into the returned handle, which makes the caller its owner.
 */
#include "content/model/transparency.h"

#include <algorithm>

#include "content/model/color_space.h"
#include "content/model/deep_copy.h"
#include "runtime/atoms.h"
#include "zolf/content_transparency.h"

using namespace zolf;

namespace {

// Answer of PDESoftMaskGetName for a mask whose Cos object is not a name, such as a mask
// dictionary.
constexpr KSAtom kNoName = 0xFFFFFFFF;

// What the soft-mask getters may be given is whatever creation from a Cos object found.
CosValue MaskValue(const void* mask) { return CosValue(CheckedAny(mask).GetCosObjValue()); }

CosDict GroupDict(const void* group) {
  return CosValue(CheckedAs<_t_PDEXGroup>(group).GetCosObjValue()).AsDict();
}

// The null test must come first, because the pointer is dereferenced in the next step. Creating
// twice from one Cos object can give the same element again, since the document's record is
// searched before a new T is made.
template <class Handle, class T>
Handle Created(const CosObj* obj) {
  Require(obj != nullptr);
  return reinterpret_cast<Handle>(PDEFindOrMake<T>(*obj).Leak());
}

}  // namespace

// --- Exports: soft masks ---

PDESoftMask PDESoftMaskCreateFromCosObj(const CosObj* obj) {
  return Guard([&] { return Created<PDESoftMask, _t_PDESoftMask>(obj); });
}

// Skips the lookup in the document's record, so each call makes a new element over the name None.
PDESoftMask PDESoftMaskCreateFromName(KSAtom) {
  return Guard([&] {
    const CosObj none = CosValue::Name(atoms::None);
    return reinterpret_cast<PDESoftMask>(MakeRef<_t_PDESoftMask>(none).Leak());
  });
}

KSAtom PDESoftMaskGetName(PDESoftMask mask) {
  return Guard([&] { return MaskValue(mask).AsName().value_or(kNoName); });
}

// With null `values` the result is the full component count, so a caller can size its buffer
// first. Otherwise it is the number written: three components and n = 2 write two and return 2,
// and a negative n writes none. An entry that is not a number reads as 0.
int32_t PDESoftMaskGetBackdropColor(PDESoftMask mask, KSFixed* values, int32_t n) {
  return Guard([&]() -> int32_t {
    const CosArray colour = MaskValue(mask).AsDict().Get(atoms::BC).AsArray();
    if (!colour) return 0;
    if (!values) return colour.size();
    const int32_t count = std::min(colour.size(), std::max(n, 0));
    for (int32_t i = 0; i < count; ++i) {
      values[i] = FloatToKSFixed(colour.Get(i).AsNumber().value_or(0));
    }
    return count;
  });
}

void PDESoftMaskSetBackdropColor(PDESoftMask mask, const KSFixed* values, int32_t n) {
  Guard([&] {
    const CosDict dict = MaskValue(mask).AsDict();
    if (!values || n < 1 || !dict) return;
    // A new array replaces the old one under BC instead of being edited in place, so other holders
    // of the old array see no change.
    const CosArray colour = CosArray::New(dict.Doc(), CosKind::kIndirect);
    for (int32_t i = 0; i < n; ++i) colour.Append(CosValue::Real(KSFixedToFloat(values[i])));
    dict.Put(atoms::BC, colour);
  });
}

CosObj PDESoftMaskGetTransferFunction(PDESoftMask mask) {
  return Guard([&] { return MaskValue(mask).AsDict().Get(atoms::TR).handle(); });
}

void PDESoftMaskSetTransferFunction(PDESoftMask mask, CosObj function) {
  Guard([&] {
    // A mask that is only a name has no dictionary to hold the function, so the call leaves it as
    // it was.
    if (const CosDict dict = MaskValue(mask).AsDict()) dict.Put(atoms::TR, function);
  });
}

void PDESoftMaskGetCosObj(PDESoftMask mask, CosObj* obj) {
  Guard([&] { CheckedAny(mask).GetCosObj(obj); });
}

// --- Exports: transparency groups ---

PDEXGroup PDEXGroupCreate(CosDoc doc, int32_t kind) {
  return Guard([&] {
    Require(kind == 1, kErrBadParameter);
    const CosDict dict = CosDict::New(doc, CosKind::kIndirect);
    dict.PutName(atoms::Type, atoms::Group);
    dict.PutName(atoms::S, atoms::Transparency);
    return reinterpret_cast<PDEXGroup>(MakeRef<_t_PDEXGroup>(dict).Leak());
  });
}

PDEXGroup PDEXGroupCreateFromCosObj(const CosObj* obj) {
  return Guard([&] { return Created<PDEXGroup, _t_PDEXGroup>(obj); });
}

PDEColorSpace PDEXGroupAcquireColorSpace(PDEXGroup group) {
  return Guard([&]() -> PDEColorSpace {
    const CosValue space = GroupDict(group).Get(atoms::CS);
    // A group without a CS entry gives null, not an error; otherwise the caller receives a
    // reference of its own.
    if (space.IsNull()) return nullptr;
    return reinterpret_cast<PDEColorSpace>(PDEColorSpaceFromCosObj(space).Leak());
  });
}

void PDEXGroupSetColorSpace(PDEXGroup group, PDEColorSpace space) {
  Guard([&] {
    const CosDict dict = GroupDict(group);
    _t_PDEColorSpace& checked = CheckedAs<_t_PDEColorSpace>(space);
    // The space is asked for its object in terms of the group's document, as the two may come from
    // different ones.
    dict.Put(atoms::CS, checked.GetCosObjForDoc(dict.Doc()));
  });
}

KSBool PDEXGroupGetIsolated(PDEXGroup group) {
  // A missing entry or one that is not a boolean reads as false.
  return Guard([&] { return GroupDict(group).Get(atoms::I).AsBool().value_or(false); });
}

KSBool PDEXGroupGetKnockout(PDEXGroup group) {
  return Guard([&] { return GroupDict(group).Get(atoms::K).AsBool().value_or(false); });
}

void PDEXGroupSetIsolated(PDEXGroup group, KSBool isolated) {
  Guard([&] { GroupDict(group).PutBool(atoms::I, isolated != 0); });
}

void PDEXGroupSetKnockout(PDEXGroup group, KSBool knockout) {
  Guard([&] { GroupDict(group).PutBool(atoms::K, knockout != 0); });
}

void PDEXGroupGetCosObj(PDEXGroup group, CosObj* obj) {
  Guard([&] { CheckedAny(group).GetCosObj(obj); });
}

// --- Exports: XObjects ---

PDEXObject PDEXObjectCreate(const CosObj* obj) {
  return Guard([&] { return Created<PDEXObject, _t_PDEXObject>(obj); });
}

void PDEXObjectGetCosObj(PDEXObject xobject, CosObj* obj) {
  Guard([&] { CheckedAny(xobject).GetCosObj(obj); });
}

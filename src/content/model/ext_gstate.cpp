/*
 * Reads, edits and combines ExtGState dictionaries through state objects that hold no parameter
 * values of their own. Getters look a key up afresh and fall back to a default, while setters
 * write straight into the dictionary, so states over the same one see the change. The document's
 * resource record leads from a dictionary's object to its shared state, which unregisters itself
 * on destruction. Merging and resetting work on a copy of a dictionary, then keep it or destroy it
 * if it adds nothing.
 */
#include "content/model/ext_gstate.h"

#include <cstring>

#include "content/model/deep_copy.h"
#include "content/model/document_record.h"
#include "runtime/atoms.h"
#include "values/geometry/fixed.h"
#include "zolf/content_ext_gstate.h"
#include "zolf/content_transparency.h"

using namespace zolf;

namespace {

// The document's record of a dictionary's object, or null for one without a document.
PDEDocResRec* ResourcesOf(_t_PDEObject& dict) {
  const CosDoc doc = PDECosObjGetDocNoRaise(dict.GetCosObjValue());
  // A document may also have no record; that gives null too, and the destructor then has nothing
  // to unregister.
  PDEDocRecord* record = doc ? PDEFindDocRecord(doc) : nullptr;
  return record ? &record->resources() : nullptr;
}

// An object the document already knows for the dictionary is preferred to a wrapper. The resource
// record is searched by this object's pointer, so the same dictionary has to lead to the same
// object.
Ref<_t_PDEObject> ObjectOfDict(CosObj dict) {
  _t_PDEObject* found = nullptr;
  if (PDEDocLookupCosObj(dict, &found)) return Ref(found);
  return PDECosObjFindOrCreate(dict);
}

_t_PDEExtGState& Checked(const void* state) { return CheckedAs<_t_PDEExtGState>(state); }

CosValue Value(const void* state, KSAtom key) { return Checked(state).dict().Get(key); }

// The fallback covers a missing key as well as a value that is not a boolean.
bool BoolOf(const void* state, KSAtom key, bool fallback) {
  return Value(state, key).AsBool().value_or(fallback);
}

KSFixed OpacityOf(const void* state, KSAtom key) {
  const std::optional<double> value = Value(state, key).AsNumber();
  // Opacity is 16.16 fixed point: 0.5 becomes 0x8000, and a missing or non-numeric entry reads as
  // 0x10000, fully opaque.
  return value ? FloatToKSFixed(*value) : 0x10000;
}

void Put(const void* state, KSAtom key, CosValue value) {
  const CosDict dict = Checked(state).dict();
  // Raises before anything is written when the state has no dictionary.
  Require(static_cast<bool>(dict), kErrBadParameter);
  dict.Put(key, value);
}

void PutOpacity(const void* state, KSAtom key, KSFixed opacity) {
  _t_PDEExtGState& checked = Checked(state);
  // Both ends are allowed, 0 and 0x10000 (1.0). A value of 0x8000 is stored as the real number
  // 0.5.
  Require(opacity >= 0 && opacity <= 0x10000, kErrBadParameter);
  Put(&checked, key, CosValue::Real(KSFixedToFloat(opacity)));
}

// The names the blend mode setter accepts. The getter does not consult this list and returns
// whatever name the dictionary holds.
constexpr KSAtom kBlendModes[] = {
    atoms::Normal,    atoms::Compatible, atoms::Multiply,   atoms::Screen,    atoms::Overlay,
    atoms::Darken,    atoms::Lighten,    atoms::ColorDodge, atoms::ColorBurn, atoms::HardLight,
    atoms::SoftLight, atoms::Difference, atoms::Exclusion,  atoms::Hue,       atoms::Saturation,
    atoms::Color,     atoms::Luminosity};

}  // namespace

_t_PDEExtGState::_t_PDEExtGState(Ref<_t_PDEObject> dict, const double* matrix)
    : dict_(std::move(dict)) {
  // Without a matrix the state stays unbound: has_matrix_ is false and matrix_ must not be read as
  // a transformation.
  if (!matrix) return;
  has_matrix_ = true;
  matrix_ = {FloatToKSFixed(matrix[0]), FloatToKSFixed(matrix[1]), FloatToKSFixed(matrix[2]),
             FloatToKSFixed(matrix[3]), FloatToKSFixed(matrix[4]), FloatToKSFixed(matrix[5])};
}

_t_PDEExtGState::~_t_PDEExtGState() {
  // States bound to a matrix are never entered in the record, so they have nothing to remove.
  if (has_matrix_ || !dict_) return;
  if (PDEDocResRec* resources = ResourcesOf(*dict_)) {
    // Another state may be the registered one for this dictionary, as PDEExtGStateCreateNew makes
    // states without registering them. Comparing with this keeps that other entry in place.
    if (resources->FindExtGState(dict_.get()) == this) resources->RemoveExtGState(dict_.get());
  }
}

void _t_PDEExtGState::GetCosObj(CosObj* out) {
  Require(out != nullptr);
  *out = GetCosObjValue();
}

CosObj _t_PDEExtGState::GetCosObjForDoc(CosDoc doc) {
  return dict_ ? dict_->GetCosObjForDoc(doc) : kCosNullObj;
}

void _t_PDEExtGState::SetCosObj(CosObj obj, bool) { dict_ = ObjectOfDict(obj); }

namespace zolf {

Ref<_t_PDEExtGState> PDEExtGStateAcquireForDict(CosObj dict, const double* matrix) {
  const CosDict entries = CosValue(dict).AsDict();
  if (matrix && entries) {
    const CosValue mask = entries.Get(atoms::SMask);
    // Only a mask that is neither null nor a name needs the matrix. With SMask set to None the
    // matrix is ignored and the shared state is returned; with a mask dictionary each call makes a
    // new state, and no document is required.
    if (!mask.IsNull() && !mask.IsName()) {
      return MakeRef<_t_PDEExtGState>(ObjectOfDict(dict), matrix);
    }
  }
  const Ref<_t_PDEObject> object = ObjectOfDict(dict);
  const CosDoc doc = PDECosObjGetDocNoRaise(dict);
  Require(doc != nullptr, kErrBadParameter);
  PDEDocResRec& resources = PDEDocFromCosDoc(doc).resources();
  if (_t_PDEObject* found = resources.FindExtGState(object.get())) {
    return Ref(static_cast<_t_PDEExtGState*>(found));
  }
  Ref<_t_PDEExtGState> state = MakeRef<_t_PDEExtGState>(object, nullptr);
  // The record gets a plain pointer, which the destructor takes out again. Registering here is
  // what lets the next call for this dictionary find the same state.
  resources.AddExtGState(object.get(), state.get());
  return state;
}

}  // namespace zolf

// --- Exports ---

PDEExtGState PDEExtGStateCreate(const CosObj* dict) {
  return Guard([&] {
    Require(dict != nullptr);
    return reinterpret_cast<PDEExtGState>(PDEExtGStateAcquireForDict(*dict, nullptr).Leak());
  });
}

PDEExtGState PDEExtGStateCreateNew(CosDoc doc) {
  return Guard([&] {
    // The dictionary is indirect and starts with its Type entry alone, so the getters report their
    // defaults until something is set.
    const CosDict dict = CosDict::New(doc, CosKind::kIndirect);
    dict.PutName(atoms::Type, atoms::ExtGState);
    return reinterpret_cast<PDEExtGState>(
        MakeRef<_t_PDEExtGState>(ObjectOfDict(dict), nullptr).Leak());
  });
}

void PDEExtGStateGetCosObj(PDEExtGState state, CosObj* dict) {
  Guard([&] { CheckedAny(state).GetCosObj(dict); });
}

KSBool PDEExtGStateGetAIS(PDEExtGState state) {
  return Guard([&] { return BoolOf(state, atoms::AIS, false); });
}

KSAtom PDEExtGStateGetBlendMode(PDEExtGState state) {
  return Guard([&]() -> KSAtom {
    CosValue mode = Value(state, atoms::BM);
    // Of an array only the first entry counts: [Multiply Normal] reads as Multiply. An empty array
    // or a null first entry gives 0xFFFFFFFF, while a missing or non-name mode gives Normal.
    if (const CosArray modes = mode.AsArray()) {
      if (modes.empty() || modes.Get(0).IsNull()) return 0xFFFFFFFF;
      mode = modes.Get(0);
    }
    return mode.AsName().value_or(atoms::Normal);
  });
}

// Without "op", the fill takes the stroke's overprint (ISO 32000-1, 8.4.5).
KSBool PDEExtGStateGetOPFill(PDEExtGState state) {
  return Guard([&] {
    const std::optional<bool> fill = Value(state, atoms::op).AsBool();
    return fill ? *fill : BoolOf(state, atoms::OP, false);
  });
}

KSBool PDEExtGStateGetOPStroke(PDEExtGState state) {
  return Guard([&] { return BoolOf(state, atoms::OP, false); });
}

int32_t PDEExtGStateGetOPM(PDEExtGState state) {
  return Guard([&] { return Value(state, atoms::OPM).AsInt().value_or(0); });
}

KSFixed PDEExtGStateGetOpacityFill(PDEExtGState state) {
  return Guard([&] { return OpacityOf(state, atoms::ca); });
}

KSFixed PDEExtGStateGetOpacityStroke(PDEExtGState state) {
  return Guard([&] { return OpacityOf(state, atoms::CA); });
}

KSBool PDEExtGStateGetSA(PDEExtGState state) {
  return Guard([&] { return BoolOf(state, atoms::SA, false); });
}

KSBool PDEExtGStateGetTK(PDEExtGState state) {
  // Unlike the other flags here, this one defaults to true.
  return Guard([&] { return BoolOf(state, atoms::TK, true); });
}

KSBool PDEExtGStateHasSoftMask(PDEExtGState state) {
  // Any entry that is not null counts, including a name such as None.
  return Guard([&] { return !Value(state, atoms::SMask).IsNull(); });
}

void PDEExtGStateSetAIS(PDEExtGState state, KSBool value) {
  Guard([&] { Put(state, atoms::AIS, CosValue::Bool(value != 0)); });
}

void PDEExtGStateSetBlendMode(PDEExtGState state, KSAtom mode) {
  Guard([&] {
    _t_PDEExtGState& checked = Checked(state);
    Require(
        std::find(std::begin(kBlendModes), std::end(kBlendModes), mode) != std::end(kBlendModes),
        kErrBadParameter);
    Put(&checked, atoms::BM, CosValue::Name(mode));
  });
}

void PDEExtGStateSetOPFill(PDEExtGState state, KSBool value) {
  // Writes only the fill's key; the stroke's overprint stays as it was.
  Guard([&] { Put(state, atoms::op, CosValue::Bool(value != 0)); });
}

void PDEExtGStateSetOPStroke(PDEExtGState state, KSBool value) {
  // While the dictionary has no "op", this also changes what PDEExtGStateGetOPFill reports.
  Guard([&] { Put(state, atoms::OP, CosValue::Bool(value != 0)); });
}

void PDEExtGStateSetOPM(PDEExtGState state, int32_t mode) {
  Guard([&] { Put(state, atoms::OPM, CosValue::Int(mode)); });
}

void PDEExtGStateSetOpacityFill(PDEExtGState state, KSFixed opacity) {
  // The fill's key is "ca" and the stroke's is "CA"; they differ only in case.
  Guard([&] { PutOpacity(state, atoms::ca, opacity); });
}

void PDEExtGStateSetOpacityStroke(PDEExtGState state, KSFixed opacity) {
  Guard([&] { PutOpacity(state, atoms::CA, opacity); });
}

void PDEExtGStateSetSA(PDEExtGState state, KSBool value) {
  Guard([&] { Put(state, atoms::SA, CosValue::Bool(value != 0)); });
}

void PDEExtGStateSetTK(PDEExtGState state, KSBool value) {
  Guard([&] { Put(state, atoms::TK, CosValue::Bool(value != 0)); });
}

// --- Folding states, and the way back from one ---

namespace {

// Two keys for the same parameter, the second taking precedence over the first. Merging and
// resetting must treat such a pair as a single entry.
struct KeyPair {
  KSAtom first, second;
};
constexpr KeyPair kPairs[] = {
    {atoms::BG, atoms::BG2}, {atoms::UCR, atoms::UCR2}, {atoms::TR, atoms::TR2}};

bool IsPaired(KSAtom key) {
  for (const KeyPair& pair : kPairs) {
    if (key == pair.first || key == pair.second) return true;
  }
  return false;
}

int32_t CountEntries(CosDict dict) {
  int32_t count = 0;
  // A null value means the same as an absent key in PDF, so it is not counted.
  for (const CosEntry& entry : dict) count += !entry.value.IsNull();
  return count;
}

// A value of another dictionary, fit to stand in `doc`.
CosValue TakenOver(CosDoc doc, CosValue value) {
  // Scalars and references can be stored as they are; the merge has already made sure that both
  // dictionaries belong to one document. Direct containers are copied so that two parents do not
  // share one.
  if (value.IsIndirect() || (!value.IsDict() && !value.IsArray())) return value;
  if (value.IsDict()) {
    const CosDict dict = value.AsDict();
    if (dict.HasName(atoms::Type, atoms::OCMD)) return PDECosCopyOCReference(doc, value, false);
  }
  return PDECosCopyRecursive(doc, value, false);
}

}  // namespace

namespace zolf {

_t_PDEExtGState* PDEDocExtGStateForDict(CosObj dict) {
  const CosDoc doc = PDECosObjGetDocNoRaise(dict);
  Require(doc != nullptr, kErrBadParameter);
  Vector<Ref<_t_PDEObject>>& states = PDEDocFromCosDoc(doc).written_ext_gstates();
  // The search compares content, not identity, and the first match wins. Its cost grows with the
  // number of states kept.
  for (const Ref<_t_PDEObject>& state : states) {
    auto& written = static_cast<_t_PDEExtGState&>(*state);
    if (PDEExtGStateEqualsDict(written, dict)) return &written;
  }
  Ref<_t_PDEExtGState> state = PDEExtGStateAcquireForDict(dict, nullptr);
  // The list's own reference keeps the state alive after the local one ends, which makes the
  // borrowed result valid.
  states.push_back(Ref<_t_PDEObject>(state.get()));
  return state.get();
}

Ref<_t_PDEExtGState> PDEDocExtGStateForNewDict(CosObj dict) {
  Ref<_t_PDEExtGState> state(PDEDocExtGStateForDict(dict));
  // Equal handles mean that the new state stands on this very dictionary, so it has to survive.
  // Otherwise it is gone after this call, and callers must take the dictionary from the returned
  // state.
  if (CosValue(state->GetCosObjValue()).handle() != CosValue(dict).handle()) CosObjDestroy(dict);
  return state;
}

Ref<_t_PDEExtGState> PDEExtGStateMergeDict(_t_PDEExtGState& state, CosObj new_dict,
                                           const double* matrix) {
  const CosDict old = state.dict();
  const CosDict next = CosValue(new_dict).AsDict();
  Require(static_cast<bool>(next), kErrBadParameter);
  const CosDoc doc = PDECosObjGetDocNoRaise(next);
  Require(doc != nullptr && PDECosObjGetDocNoRaise(old) == doc, kErrBadParameter);
  // Applying the same dictionary again changes nothing, so no copy is made.
  if (old.handle() == next.handle()) return PDEExtGStateAcquireForDict(next, matrix);

  const PDECosDocDirtyGuard keep_clean(doc);
  const CosDict copy = CosValue(PDECosCopyRecursive(doc, next, next.IsIndirect())).AsDict();
  // The new OP also governs the fill, so it must be written out before old entries are taken over.
  // With old {op true} and new {OP false}, the old op would otherwise be carried along and
  // override the new value for fills.
  if (copy.Has(atoms::OP) && !copy.Has(atoms::op)) copy.Put(atoms::op, copy.Get(atoms::OP));
  for (const KeyPair& pair : kPairs) {
    // If the new dictionary sets either key, the old pair is dropped whole: an old TR2 carried
    // next to a new TR would win over it. Otherwise just one old key is taken, the second if it is
    // there.
    if (copy.Has(pair.first) || copy.Has(pair.second)) continue;
    if (const CosValue second = old.Get(pair.second); !second.IsNull()) {
      copy.Put(pair.second, TakenOver(doc, second));
    } else if (const CosValue first = old.Get(pair.first); !first.IsNull()) {
      copy.Put(pair.first, TakenOver(doc, first));
    }
  }
  for (const CosEntry& entry : old) {
    const KSAtom key = entry.key.Atom();
    if (IsPaired(key) || entry.value.IsNull() || copy.Has(key)) continue;
    copy.Put(key, TakenOver(doc, entry.value));
  }
  // The steps above only add entries, so equal counts prove that nothing was kept. Old {SA, ca}
  // with new {ca} gives 2 against 1, and the copy stays.
  if (CountEntries(copy) == CountEntries(next)) {
    // Nothing was added: the copy would stay behind in the document, unused.
    CosObjDestroy(copy);
    return PDEExtGStateAcquireForDict(next, matrix);
  }
  // A merge that comes back shares the dictionary of the first; a state bound to a matrix stays
  // a state of its own.
  const Ref<_t_PDEExtGState> shared = PDEDocExtGStateForNewDict(copy);
  // The matrix lookup must use the shared state's dictionary, because `copy` may have been
  // destroyed in favour of an equal one.
  return matrix ? PDEExtGStateAcquireForDict(shared->GetCosObjValue(), matrix) : shared;
}

CosObj PDEExtGStateMakeResetDict(_t_PDEExtGState* previous, _t_PDEExtGState* current, CosDoc doc) {
  // With no previous state there is nothing to reset, so the result is the current state's own
  // dictionary and not a copy. Callers can't assume that the result is theirs alone.
  if (current && !previous) return current->GetCosObjValue();
  Require(previous != nullptr, kErrBadParameter);
  const CosDict before = previous->dict();
  CosDict working =
      current ? CosValue(PDECosCopyRecursive(doc, current->GetCosObjValue(), true)).AsDict()
              : CosDict::New(doc, CosKind::kIndirect);
  bool put = false;
  // Writes a default only where the previous state had the key and the working dictionary lacks
  // it. Previous {CA 0.5} and current {ca 0.5} give {ca 0.5, CA 1}.
  auto reset = [&](KSAtom key, CosValue value) {
    if (before.Has(key) && !working.Has(key)) {
      working.Put(key, value);
      put = true;
    }
  };
  reset(atoms::SA, CosValue::Bool(false));
  reset(atoms::OP, CosValue::Bool(false));
  // This must follow the reset of OP, whose value it takes. With previous {op true} and current
  // {OP true}, op becomes true, just as a fill without its own key would read.
  reset(atoms::op, working.Has(atoms::OP) ? working.Get(atoms::OP) : CosValue::Bool(false));
  reset(atoms::OPM, CosValue::Int(0));
  reset(atoms::TK, CosValue::Bool(true));
  for (const KeyPair& pair : kPairs) {
    if (working.Has(pair.first) && working.Has(pair.second)) {
      // The second generation wins anyway; the dropped first alone is no reason for a new state.
      working.Remove(pair.first);
    } else if (!working.Has(pair.first) && !working.Has(pair.second) &&
               (before.Has(pair.first) || before.Has(pair.second))) {
      // The name Default is valid for the second key of each pair but not for the first, so the
      // reset goes there even if the previous state used the first.
      working.PutName(pair.second, atoms::Default);
      put = true;
    }
  }
  reset(atoms::HT, CosValue::Name(atoms::Default));
  reset(atoms::SM, CosValue::Real(1));
  reset(atoms::CA, CosValue::Real(1));
  reset(atoms::ca, CosValue::Real(1));
  reset(atoms::SMask, CosValue::Name(atoms::None));
  reset(atoms::AIS, CosValue::Bool(false));
  reset(atoms::BM, CosValue::Name(atoms::Normal));
  // Without a current state the new dictionary is returned even if no reset was needed, and it may
  // then be empty.
  if (put || !current) return working;
  // The current state already sets all that the previous one did; its copy is not needed.
  CosObjDestroy(working);
  return current->GetCosObjValue();
}

bool PDEExtGStateEqualsDict(_t_PDEExtGState& state, CosObj dict) {
  return PDECosObjEqualDeep(state.GetCosObjValue(), dict);
}

bool PDEExtGStateGetMatrix(const _t_PDEExtGState& state, double matrix[6]) {
  // A null array raises even for an unbound state. When the result is false, the array is left
  // untouched.
  Require(matrix != nullptr);
  if (!state.has_matrix()) return false;
  const KSFixedMatrix& m = state.matrix();
  const KSFixed values[6] = {m.a, m.b, m.c, m.d, m.h, m.v};
  // The values come back from 16.16 fixed point, so they carry its precision of 1/65536 and not
  // that of the original doubles.
  for (int i = 0; i < 6; ++i) matrix[i] = KSFixedToFloat(values[i]);
  return true;
}

bool PDEExtGStateMatricesEqual(const _t_PDEExtGState& a, const _t_PDEExtGState& b) {
  // Two unbound states do not compare equal; both must have a matrix. The comparison is exact, on
  // the fixed-point values and without tolerance.
  return a.has_matrix() && b.has_matrix() &&
         std::memcmp(&a.matrix(), &b.matrix(), sizeof(KSFixedMatrix)) == 0;
}

}  // namespace zolf

PDESoftMask PDEExtGStateAcquireSoftMask(PDEExtGState state) {
  return Guard([&]() -> PDESoftMask {
    const CosValue mask = Value(state, atoms::SMask);
    // Only a missing or null entry gives a null mask; anything else, names included, is passed on
    // to the soft mask's constructor function.
    if (mask.IsNull()) return nullptr;
    const CosObj obj = mask;
    return PDESoftMaskCreateFromCosObj(&obj);
  });
}

void PDEExtGStateSetSoftMask(PDEExtGState state, PDESoftMask mask) {
  Guard([&] {
    _t_PDEExtGState& checked = Checked(state);
    const CosValue value(CheckedType(mask, kPDESoftMask).GetCosObjValue());
    const CosDict dict = checked.dict();
    Require(static_cast<bool>(dict), kErrBadParameter);
    // A mask without a document is stored as it is; only one whose document differs from the
    // dictionary's is copied. Later edits to the original then do not reach the copy.
    const CosDoc home = PDECosObjGetDocNoRaise(value);
    const CosDoc doc = PDECosObjGetDocNoRaise(dict);
    // A mask of another document comes along as a direct copy.
    dict.Put(atoms::SMask,
             home && home != doc ? CosValue(PDECosCopyRecursive(doc, value, false)) : value);
  });
}

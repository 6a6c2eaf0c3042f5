/*
 * Elements of a thread whose graphics states are equal byte for byte share one counted record,
 * found through a per-thread table. A state given to an element is normalised into a zeroed
 * record, compared with the default and then looked up; a new record is made when neither matches.
 * The table holds plain pointers, so a record takes itself out when its last user lets go. Setting
 * a state also moves line settings out of the extended state's dictionary. Setting a matrix
 * through the exports first moves a bound soft mask, which needs the old matrix.
 */
#include "content/model/graphic_element.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "content/model/color_space.h"
#include "content/model/deep_copy.h"
#include "content/model/document_record.h"
#include "content/model/ext_gstate.h"
#include "content/model/utilities.h"
#include "runtime/atoms.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"

using namespace zolf;

namespace {

std::string_view BytesOf(const PDEGraphicState& state) {
  return {reinterpret_cast<const char*>(&state), sizeof state};
}

// Hash and equality both read the whole record, padding included, so keys must be normalised. If
// equality skipped a field that the hash still read, equal keys could hash apart and be missed.
struct StateHash {
  size_t operator()(const PDEGraphicState* state) const {
    return std::hash<std::string_view>()(BytesOf(*state));
  }
};

struct StateEqual {
  bool operator()(const PDEGraphicState* a, const PDEGraphicState* b) const {
    return std::memcmp(a, b, sizeof(PDEGraphicState)) == 0;
  }
};

// The thread's interned states. The default record is held here, every other by its users.
struct InternedGStates {
  static constexpr Layer kLayer = Layer::kContent;

  InternedGStates() = default;
  InternedGStates(const InternedGStates&) = delete;
  InternedGStates& operator=(const InternedGStates&) = delete;

  // Keyed by each record's own state.
  HashMap<const PDEGraphicState*, PDEGraphicStateRC*, StateHash, StateEqual> states;
  // The default stays out of `states`, since PDEInternGState compares with it before looking
  // there. This reference keeps it alive while no element uses it.
  Ref<PDEGraphicStateRC> default_state;
};

bool KeepsColorObjects(PDEColorSpace space) {
  if (!space) return false;
  // A space of more components than the record holds keeps them as DeviceN colours.
  constexpr int32_t kRecordComponents = std::extent_v<decltype(PDEColorValueRec::color)>;
  const auto& color_space = *reinterpret_cast<_t_PDEColorSpace*>(space);
  return color_space.family == atoms::Pattern || color_space.family == atoms::DeviceN ||
         PDECosColorSpaceNumComps(color_space.cos_obj(), true) > kRecordComponents;
}

// Colour objects are left out where the space has no use for them, so `to` must come in zeroed. A
// stale pointer beside a DeviceGray colour would otherwise make two equal states differ.
void CopySpec(PDEColorSpec& to, const PDEColorSpec& from) {
  to.space = from.space;
  std::copy_n(from.value.color, 7, to.value.color);
  if (KeepsColorObjects(from.space)) {
    to.value.color_obj = from.value.color_obj;
    to.value.color_obj2 = from.value.color_obj2;
  }
}

// Visits seven handles: the space and two colour objects of fill and of stroke, then the extended
// state. Nulls are passed too, so the visitor tests for them. Constructor and destructor share
// this walk, which keeps their references paired.
template <class Visit>
void ForEachHandle(const PDEGraphicState& state, Visit visit) {
  for (const PDEColorSpec* spec : {&state.fill, &state.stroke}) {
    visit(reinterpret_cast<_t_PDEObject*>(spec->space));
    visit(spec->value.color_obj);
    visit(spec->value.color_obj2);
  }
  visit(reinterpret_cast<_t_PDEObject*>(state.ext_gstate));
}

// Numbers are 16.16 fixed point: 0x10000 is 1.0 and 10 << 16 is 10.0. Both colour spaces stay
// null, for the callers to fill in with lent or owned handles.
PDEGraphicState MakeDefaults() {
  PDEGraphicState state;
  std::memset(&state, 0, sizeof state);
  state.line_width = 0x10000;
  state.miter_limit = 10 << 16;
  state.flatness = 0x10000;
  state.rendering_intent = atoms::RelativeColorimetric;
  state.trailing[0] = 0x10000;
  state.trailing[3] = 0x10000;
  return state;
}

}  // namespace

namespace zolf {

// The count starts at zero, so a new record must go straight into a Ref. The given state only
// lends its handles, hence the references taken here.
PDEGraphicStateRC::PDEGraphicStateRC(const PDEGraphicState& state) : state_(state) {
  ForEachHandle(state_, [](_t_PDEObject* object) {
    if (object) object->AddRef();
  });
}

PDEGraphicStateRC::~PDEGraphicStateRC() {
  ForEachHandle(state_, [](_t_PDEObject* object) {
    if (object) object->ReleaseRef();
  });
}

void PDEGraphicStateRC::ReleaseRef() {
  if (--ref_count_ >= 1) return;
  // The slot is looked up without being made: PDEForgetGStates may have dropped the table while
  // elements still held records, and then there is no entry to remove.
  if (InternedGStates* interned = FindThreadSlot<InternedGStates>()) {
    const auto found = interned->states.find(&state_);
    // An equal record from a table made later may sit under the same key, so the entry must be
    // this very record. Erasing comes before the delete because the entry's key points into
    // state_.
    if (found != interned->states.end() && found->second == this) interned->states.erase(found);
  }
  delete this;
}

void PDESetGStateSoftMaskMatrix(PDEGraphicState& state, const KSFixedMatrix& matrix) {
  static_assert(offsetof(PDEGraphicState, trailing_value) ==
                    offsetof(PDEGraphicState, trailing) + sizeof state.trailing &&
                sizeof state.trailing + sizeof state.trailing_value == sizeof matrix);
  // The copy runs on past `trailing`: 16 bytes fill its four entries and the last 8 land in
  // `trailing_value`. The assertion above keeps the two fields adjacent and their total equal to
  // the matrix.
  std::memcpy(state.trailing, &matrix, sizeof matrix);
}

// Fields are copied one by one so that the caller's padding does not come along. A field added to
// PDEGraphicState must be copied here too, or its value is lost and states that differ in it alone
// are taken as one.
PDEGraphicState PDENormalizedGState(const PDEGraphicState& state) {
  PDEGraphicState result;
  std::memset(&result, 0, sizeof result);
  result.was_set = state.was_set;
  CopySpec(result.fill, state.fill);
  CopySpec(result.stroke, state.stroke);
  result.dash = state.dash;
  result.line_width = state.line_width;
  result.miter_limit = state.miter_limit;
  result.flatness = state.flatness;
  result.line_cap = state.line_cap;
  result.line_join = state.line_join;
  result.rendering_intent = state.rendering_intent;
  result.ext_gstate = state.ext_gstate;
  std::copy_n(state.trailing, 4, result.trailing);
  result.trailing_value = state.trailing_value;
  return result;
}

const PDEGraphicState& PDEDefaultGStateRecord() {
  InternedGStates& interned = ThreadSlot<InternedGStates>();
  if (!interned.default_state) {
    PDEGraphicState state = MakeDefaults();
    // `gray` keeps the space alive until the new record has taken its own two references, for fill
    // and for stroke.
    const Ref<_t_PDEColorSpace> gray = PDEColorSpaceFromName(atoms::DeviceGray);
    state.fill.space = state.stroke.space = reinterpret_cast<PDEColorSpace>(gray.get());
    interned.default_state = MakeRef<PDEGraphicStateRC>(PDENormalizedGState(state));
  }
  return interned.default_state->state();
}

void PDEForgetGStates() {
  if (FindThreadSlot<InternedGStates>()) ThreadSlots().Erase<InternedGStates>();
}

Ref<PDEGraphicStateRC> PDEInternGState(const PDEGraphicState* state) {
  // This call also fills default_state, so it must come before the null case, which returns that
  // member.
  const PDEGraphicState& defaults = PDEDefaultGStateRecord();
  InternedGStates& interned = ThreadSlot<InternedGStates>();
  if (!state) return interned.default_state;
  const PDEGraphicState normal = PDENormalizedGState(*state);
  if (std::memcmp(&normal, &defaults, sizeof normal) == 0) return interned.default_state;
  if (const auto found = interned.states.find(&normal); found != interned.states.end()) {
    return Ref(found->second);
  }
  Ref<PDEGraphicStateRC> made = MakeRef<PDEGraphicStateRC>(normal);
  // The key must point into the new record, as `normal` ends with this call. The pointer stored
  // beside it is not counted; a counted one would keep the record from reaching zero.
  interned.states.emplace(&made->state(), made.get());
  return made;
}

}  // namespace zolf

// --- Graphic elements ---

_t_PDEGraphicElement::_t_PDEGraphicElement() : gstate_(PDEInternGState(nullptr)) {}

// Images leave out the state's colours here; their own override offers the space and colour
// objects that they hold themselves.
bool _t_PDEGraphicElement::EnumResources(ResourceProc proc, void* client_data) {
  if (!_t_PDEElement::EnumResources(proc, client_data)) return false;
  return PDEGStateEnumResources(gstate(), this, proc, client_data, GetType() != kPDEImage);
}

bool zolf::PDEGStateEnumResources(const PDEGraphicState& state, _t_PDEObject* owner,
                                  _t_PDEObject::ResourceProc proc, void* client_data,
                                  bool with_colors) {
  if (with_colors) {
    for (const PDEColorSpec* spec : {&state.fill, &state.stroke}) {
      auto* space = reinterpret_cast<_t_PDEColorSpace*>(spec->space);
      const KSAtom family = space ? PDEColorSpaceFullFamily(space->family) : KSAtomNull;
      const bool device =
          family == atoms::DeviceGray || family == atoms::DeviceRGB || family == atoms::DeviceCMYK;
      if (space && !device && !proc(space, owner, client_data)) return false;
      for (_t_PDEObject* object : {spec->value.color_obj2, spec->value.color_obj}) {
        if (object && !proc(object, owner, client_data)) return false;
      }
    }
  }
  auto* ext = reinterpret_cast<_t_PDEObject*>(state.ext_gstate);
  return !ext || proc(ext, owner, client_data);
}

void zolf::PDEGStateDump(const PDEGraphicState& state, int32_t level, PDEObjectDumpProc proc,
                         void* client_data) {
  for (const auto& [title, spec] :
       {std::pair{"Fill Color: \t", &state.fill}, std::pair{"Stroke Color: \t", &state.stroke}}) {
    proc(nullptr, title, client_data);
    if (auto* space = reinterpret_cast<_t_PDEObject*>(spec->space)) {
      space->Dump(level + 1, proc, client_data);
    }
    // The cast through uint32_t limits a negative component to eight hex digits: -1 prints as
    // ffffffff. The longest line is then 37 characters, which fits the buffer.
    char line[64];
    std::snprintf(line, sizeof line, ": %lx %lx %lx %lx",
                  static_cast<unsigned long>(static_cast<uint32_t>(spec->value.color[0])),
                  static_cast<unsigned long>(static_cast<uint32_t>(spec->value.color[1])),
                  static_cast<unsigned long>(static_cast<uint32_t>(spec->value.color[2])),
                  static_cast<unsigned long>(static_cast<uint32_t>(spec->value.color[3])));
    proc(nullptr, line, client_data);
  }
  proc(nullptr, "END ... Graphic Satate\n", client_data);
}

void _t_PDEGraphicElement::SetMatrix(const double matrix[6]) {
  Require(matrix != nullptr);
  std::copy_n(matrix, 6, matrix_);
}

bool _t_PDEGraphicElement::HasGState(PDEGraphicState* state, size_t size) {
  if (state) GetGState(state, size);
  return true;
}

void _t_PDEGraphicElement::GetGState(PDEGraphicState* state, size_t size) {
  Require(state != nullptr && gstate_);
  PDESizedCopy(state, size, &gstate(), sizeof(PDEGraphicState));
}

void _t_PDEGraphicElement::SetGState(const PDEGraphicState& given) {
  PDEGraphicState state = PDENormalizedGState(given);
  // Keeps the new extended state alive until PDEInternGState has taken its own reference; `state`
  // holds a bare handle.
  Ref<_t_PDEExtGState> replacement;
  if (auto* ext = reinterpret_cast<_t_PDEExtGState*>(state.ext_gstate)) {
    const CosDict dict = ext->dict();
    const CosDoc doc = dict ? PDECosObjGetDocNoRaise(dict) : nullptr;
    if (doc) {
      const PDECosDocDirtyGuard keep_clean(doc);
      CosDict copy;
      // Reads a key from the original dictionary and removes it from a copy, made when the first
      // such key turns up. The original may serve other elements, so it is left as it was. With LW
      // 2 beside CA 0.5, line_width becomes 0x20000 and the copy keeps CA alone. With none of the
      // six keys there is no copy, and the extended state stays.
      auto take = [&](KSAtom key) -> CosValue {
        const CosValue value = dict.Get(key);
        if (value.IsNull()) return value;
        if (!copy) copy = CosValue(CosObjCopy(dict, doc, false)).AsDict();
        copy.Remove(key);
        return value;
      };
      // A value of the wrong type still counts as set and takes the fallback: an LW that is not a
      // number gives a width of 1.
      if (const CosValue lw = take(atoms::LW); !lw.IsNull()) {
        state.line_width = FloatToKSFixed(lw.AsNumber().value_or(1));
        state.was_set |= kPDELineWidthWasSet;
      }
      if (const CosValue lc = take(atoms::LC); !lc.IsNull()) {
        state.line_cap = lc.AsInt().value_or(0);
        state.was_set |= kPDELineCapWasSet;
      }
      if (const CosValue lj = take(atoms::LJ); !lj.IsNull()) {
        state.line_join = lj.AsInt().value_or(0);
        state.was_set |= kPDELineJoinWasSet;
      }
      if (const CosValue ml = take(atoms::ML); !ml.IsNull()) {
        state.miter_limit = FloatToKSFixed(ml.AsNumber().value_or(10));
        state.was_set |= kPDEMiterLimitWasSet;
      }
      if (const CosValue fl = take(atoms::FL); !fl.IsNull()) {
        state.flatness = FloatToKSFixed(fl.AsNumber().value_or(1));
        state.was_set |= kPDEFlatnessWasSet;
      }
      if (const CosValue ri = take(atoms::RI); !ri.IsNull()) {
        state.rendering_intent = ri.AsName().value_or(atoms::RelativeColorimetric);
        state.was_set |= kPDERenderIntentWasSet;
      }
      if (copy) {
        replacement = PDEExtGStateAcquireForDict(copy, nullptr);
        state.ext_gstate = reinterpret_cast<PDEExtGState>(replacement.get());
      }
    }
  }
  gstate_ = PDEInternGState(&state);
}

void _t_PDEGraphicElement::CopyGraphicPart(const _t_PDEGraphicElement& source, uint32_t flags) {
  CopyCosElementPart(source, flags);
  gstate_ = (flags & 1) ? PDEInternGState(nullptr) : source.gstate_;
  // Copied without the virtual SetMatrix, so an override such as the image's, which recomputes its
  // box, does not run.
  std::copy_n(source.matrix_, 6, matrix_);
}

namespace {

// The result applies `a` first, then `b`: a move by 10 followed by a scale of 2 gives an offset of
// 10 * 2 = 20. Building the product in `r` lets `out` be one of the inputs, as MoveSoftMaskMatrix
// needs.
void Multiply(const double a[6], const double b[6], double out[6]) {
  const double r[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                       a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                       a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  std::copy_n(r, 6, out);
}

void Invert(const double m[6], double out[6]) {
  const double det = m[0] * m[3] - m[1] * m[2];
  // There is no inverse here, as with 1 2 2 4, where 1 * 4 - 2 * 2 = 0. The identity stands in, so
  // the mask matrix is simply multiplied by the new one.
  if (det == 0) {
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy_n(identity, 6, out);
    return;
  }
  const double r[6] = {m[3] / det,
                       -m[1] / det,
                       -m[2] / det,
                       m[0] / det,
                       (m[2] * m[5] - m[3] * m[4]) / det,
                       (m[1] * m[4] - m[0] * m[5]) / det};
  std::copy_n(r, 6, out);
}

// A soft mask bound to the old matrix follows the element to the new one.
void MoveSoftMaskMatrix(_t_PDEGraphicElement& element, const double matrix[6]) {
  // The element must still have its old matrix at this point, since GetMatrix supplies it below.
  PDEGraphicState state = element.gstate();
  auto* ext = reinterpret_cast<_t_PDEExtGState*>(state.ext_gstate);
  if (!ext || !ext->has_matrix()) return;
  const KSFixedMatrix& bound = ext->matrix();
  const double mask[6] = {KSFixedToFloat(bound.a), KSFixedToFloat(bound.b),
                          KSFixedToFloat(bound.c), KSFixedToFloat(bound.d),
                          KSFixedToFloat(bound.h), KSFixedToFloat(bound.v)};
  double inverse[6], moved[6];
  Invert(element.GetMatrix(), inverse);
  // Undoes the old matrix, then applies the new one. A mask at offset 15 on an element at 10 is 5
  // away from it; moving the element to 30 puts the mask at 35.
  Multiply(mask, inverse, moved);
  Multiply(moved, matrix, moved);
  const Ref<_t_PDEExtGState> replacement = PDEExtGStateAcquireForDict(ext->GetCosObjValue(), moved);
  state.ext_gstate = reinterpret_cast<PDEExtGState>(replacement.get());
  element.SetGState(state);
}

// The document of the extended state that carries the element's soft mask, or null.
CosDoc SoftMaskDoc(_t_PDEGraphicElement& element) {
  // This runs while a failure is being logged, where another raise would keep
  // PDEElementSetMatrixDouble from storing the matrix.
  auto* ext = reinterpret_cast<_t_PDEExtGState*>(element.gstate().ext_gstate);
  return ext ? PDECosObjGetDocNoRaise(ext->GetCosObjValue()) : nullptr;
}

_t_PDEGraphicElement* GraphicElementOf(_t_PDEElement& element) {
  return dynamic_cast<_t_PDEGraphicElement*>(&element);
}

}  // namespace

namespace zolf {

void PDEElementSetMatrixDouble(PDEElement element, const double matrix[6]) {
  Guard([&] {
    _t_PDEElement& checked = CheckedElement(element);
    Require(matrix != nullptr);
    if (_t_PDEGraphicElement* graphic = GraphicElementOf(checked)) {
      // The matrix is set even where the mask cannot follow; the failure goes into the log of the
      // mask's document.
      const KSErrorCode code = Try([&] { MoveSoftMaskMatrix(*graphic, matrix); });
      if (code != kNoError) PELogHandled(SoftMaskDoc(*graphic), code, __FILE_NAME__, __LINE__);
    }
    checked.SetMatrix(matrix);
  });
}

}  // namespace zolf

// --- Exports ---

void PDEElementGetGState(PDEElement element, PDEGraphicState* state, uint32_t size) {
  Guard([&] { CheckedElement(element).GetGState(state, size); });
}

void PDEElementSetGState(PDEElement element, const PDEGraphicState* state, uint32_t size) {
  Guard([&] {
    _t_PDEElement& checked = CheckedElement(element);
    Require(state != nullptr);
    _t_PDEGraphicElement* graphic = GraphicElementOf(checked);
    Require(graphic != nullptr, kErrPDEWrongType);
    PDEGraphicState record;
    PDESizedCopy(&record, sizeof record, state, size);
    graphic->SetGState(record);
  });
}

void PDEElementSetMatrix(PDEElement element, KSFixedMatrix matrix) {
  const double values[6] = {KSFixedToFloat(matrix.a), KSFixedToFloat(matrix.b),
                            KSFixedToFloat(matrix.c), KSFixedToFloat(matrix.d),
                            KSFixedToFloat(matrix.h), KSFixedToFloat(matrix.v)};
  zolf::PDEElementSetMatrixDouble(element, values);
}

void PDEDefaultGState(PDEGraphicState* state, uint32_t size) {
  Guard([&] {
    Require(state != nullptr);
    PDEGraphicState defaults = MakeDefaults();
    // The caller owns a reference to each space that its record holds.
    constexpr size_t kFillEnd = offsetof(PDEGraphicState, fill.space) + sizeof(PDEColorSpace);
    constexpr size_t kStrokeEnd = offsetof(PDEGraphicState, stroke.space) + sizeof(PDEColorSpace);
    // A space is acquired only if the caller's record is long enough to receive its handle.
    // Otherwise the leaked reference would reach nobody who could release it.
    if (size >= kFillEnd) {
      defaults.fill.space =
          reinterpret_cast<PDEColorSpace>(PDEColorSpaceFromName(atoms::DeviceGray).Leak());
    }
    if (size >= kStrokeEnd) {
      defaults.stroke.space =
          reinterpret_cast<PDEColorSpace>(PDEColorSpaceFromName(atoms::DeviceGray).Leak());
    }
    // A record of an older, shorter layout gets the soft-mask matrix as zero: only a whole
    // record holds its identity default.
    if (size < sizeof defaults) {
      std::memset(defaults.trailing, 0, sizeof defaults.trailing);
      defaults.trailing_value = 0.0;
    }
    PDESizedCopy(state, size, &defaults, sizeof defaults);
  });
}

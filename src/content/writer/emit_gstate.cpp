// Bringing the stream's graphics state to an element's: colours, the line parameters, the
// rendering intent, extended graphics states and the matrix, each written only when it changes.

#include <cstring>

#include "content/model/color_space.h"
#include "content/model/graphic_element.h"
#include "content/writer/emit_state.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

// Compares what an element asks for with the state recorded on the current q level, writes
// operators for what is due, and records the new values so that later elements can skip them.
// EmitGState handles the painting parameters in a fixed order: colours, line settings, intent,
// extended graphics state. A level's known bits mark the parameters set on purpose, as against
// values that are only assumed. EmitMatrix moves the matrix with cm and may open a placement q,
// which ClosePlacement or ClosePlacementBefore ends. What no operator can unset is found by
// IsStateMismatch and undone by RepairMismatch.
_t_PDEColorSpace* SpaceOf(const PDEColorSpec& spec) {
  return reinterpret_cast<_t_PDEColorSpace*>(spec.space);
}

KSAtom FamilyOf(_t_PDEColorSpace& space) { return PDEColorSpaceFullFamily(space.family); }

// Whether `space` is the default space found at set-up. A space of a direct array is made anew
// each time it is read, so it is known by the array it was made from.
bool IsSpace(const _t_PDEColorSpace& space, const _t_PDEObject* found) {
  if (!found) return false;
  if (&space == found) return true;
  const CosObj array = space.cos_obj().handle();
  return array != kCosNullObj &&
         array == static_cast<const _t_PDEColorSpace*>(found)->cos_obj().handle();
}

// How many values to take from the colour record, at most the seven it holds. Pattern gives none
// here, because its values belong to a base space that EmitColor looks up itself.
int32_t ComponentCount(_t_PDEColorSpace& space) {
  if (FamilyOf(space) == atoms::Pattern) return 0;
  return std::min<int32_t>(PDECosColorSpaceNumComps(space.cos_obj(), true), 7);
}

// The DeviceN colours among the value's objects, or null.
_t_PDEDeviceNColors* DeviceNColors(const PDEColorValueRec& value) {
  for (PDEObject obj : {value.color_obj, value.color_obj2}) {
    if (obj && obj->GetType() == kPDEDeviceNColors) return static_cast<_t_PDEDeviceNColors*>(obj);
  }
  return nullptr;
}

_t_PDEObject* PatternOf(const PDEColorValueRec& value) {
  for (PDEObject obj : {value.color_obj, value.color_obj2}) {
    if (obj && obj->GetType() == kPDEPattern) return obj;
  }
  return nullptr;
}

// Spaces are compared by address, so two objects for one space count as different and the colour
// is written again. Two null spaces are equal whatever their values.
bool SameColor(const PDEColorSpec& a, const PDEColorSpec& b) {
  if (a.space != b.space) return false;
  _t_PDEColorSpace* space = SpaceOf(a);
  if (!space) return true;
  const KSAtom family = FamilyOf(*space);
  // Values past the record's seven are in DeviceN colours, beside a pattern or alone.
  _t_PDEDeviceNColors* x = DeviceNColors(a.value);
  _t_PDEDeviceNColors* y = DeviceNColors(b.value);
  if (family == atoms::Pattern) {
    return std::memcmp(a.value.color, b.value.color, sizeof a.value.color) == 0 &&
           PatternOf(a.value) == PatternOf(b.value) && (x && y ? *x == *y : x == y);
  }
  if (family == atoms::DeviceN || family == atoms::ICCBased || family == atoms::Separation) {
    // DeviceN colours decide alone when both sides have them. The record's values are compared
    // only when neither side has them.
    if (x && y) return *x == *y;
    if (x || y) return false;
  }
  const int32_t n = ComponentCount(*space);
  return std::memcmp(a.value.color, b.value.color, sizeof(KSFixed) * static_cast<size_t>(n)) == 0;
}

bool SameDash(const PDEDash& a, const PDEDash& b) {
  if (a.phase != b.phase || a.count != b.count) return false;
  const int32_t n = std::clamp(a.count, 0, 11);
  return std::memcmp(a.lengths, b.lengths, sizeof(KSFixed) * static_cast<size_t>(n)) == 0;
}

}  // namespace

// Writes the space operator if one is needed, then the values with the operator that suits the
// family, and records the colour. With force even an equal colour is written. A null space writes
// nothing and leaves the record as it was.
void EmitState::EmitColor(bool stroke, const PDEColorSpec& spec, uint32_t element_flags,
                          bool force) {
  PDEColorSpec& current = stroke ? level().gs.stroke : level().gs.fill;
  if (!force && SameColor(spec, current)) return;
  _t_PDEColorSpace* space = SpaceOf(spec);
  if (!space) return;
  FlushText();
  const KSAtom family = FamilyOf(*space);
  const bool is_device =
      family == atoms::DeviceGray || family == atoms::DeviceRGB || family == atoms::DeviceCMYK;
  const bool is_default = IsSpace(*space, default_rgb) || IsSpace(*space, default_gray);
  // RG, G and K and their fill forms select their space themselves, so only other spaces need CS
  // or cs first. Without force, an unchanged space is not selected again when just the values
  // differ.
  if (!(!force && spec.space == current.space) && !is_device && !is_default) {
    KSAtom name;
    if (family == atoms::Pattern && space->cos_obj().IsName()) {
      name = atoms::Pattern;
    } else {
      name = ResourceName(*space);
      if (name == KSAtomNull) KSAssertFailed(__FILE_NAME__, __LINE__, "pageName != KSAtomNull");
    }
    PEStmPutNameSp(out(), name);
    Put(stroke ? "CS " : "cs ");
  }
  const uint32_t space_bit = stroke ? kParamStrokeSpace : kParamFillSpace;
  const uint32_t value_bit = stroke ? kParamStrokeValue : kParamFillValue;
  const auto put_values = [&](int32_t n) {
    for (int32_t i = 0; i < n; ++i) Fixed(spec.value.color[i]);
  };
  const auto put_devicen = [&](_t_PDEDeviceNColors& colors) {
    // The values are 16.16 fixed: 32768 is written as 0.5.
    for (const KSFixed value : colors.values) PEStmPutDouble(out(), value / 65536.0, 3);
  };
  if (family == atoms::Pattern) {
    _t_PDEObject* pattern = PatternOf(spec.value);
    if (pattern) {
      const CosDict dict = CosValue(pattern->GetCosObjValue()).AsDict();
      // A tiling pattern with PaintType 2 takes its colour from the operator. Both keys default to
      // 1, so a dictionary without PaintType counts as coloured and gets no values.
      const bool uncolored = dict && dict.FindInt(atoms::PatternType).value_or(1) != 2 &&
                             dict.FindInt(atoms::PaintType).value_or(1) == 2;
      if (uncolored) {
        const CosArray array = space->cos_obj().AsArray();
        const CosValue base = array ? array[1] : CosValue();
        _t_PDEDeviceNColors* colors = DeviceNColors(spec.value);
        if (colors && base.IsArray() && CosArray(base)[0].IsName(atoms::DeviceN)) {
          put_devicen(*colors);
        } else if (!base.IsNull()) {
          const int32_t n = PDECosColorSpaceNumComps(base, true);
          // The DeviceN list is used when it matches the component count and the record is too
          // short: nine values for nine components all go out, while a four-component base takes
          // four from the record.
          if (colors && std::ssize(colors->values) == n && n > 7) {
            for (const KSFixed value : colors->values) Fixed(value);
          } else {
            put_values(std::min<int32_t>(n, 7));
          }
        }
      }
      const KSAtom name = ResourceName(*pattern);
      if (name == KSAtomNull) KSAssertFailed(__FILE_NAME__, __LINE__, "patName != KSAtomNull");
      PEStmPutNameSp(out(), name);
      Put(stroke ? "SCN" : "scn");
    }
  } else if (family == atoms::DeviceN) {
    if (_t_PDEDeviceNColors* colors = DeviceNColors(spec.value)) {
      put_devicen(*colors);
    } else {
      put_values(ComponentCount(*space));
    }
    Put(stroke ? " SCN" : " scn");
  } else if (family == atoms::Separation || family == atoms::ICCBased) {
    // More components than the record holds come as DeviceN colours.
    if (_t_PDEDeviceNColors* colors = DeviceNColors(spec.value);
        colors && std::ssize(colors->values) > ComponentCount(*space)) {
      for (const KSFixed value : colors->values) Fixed(value);
    } else {
      put_values(ComponentCount(*space));
    }
    Put(stroke ? " SCN" : " scn");
  } else if (explicit_state_ && is_form() && (element_flags & value_bit) &&
             !(element_flags & space_bit)) {
    // The element sets values but no space, so SC is used: RG, G or K would select a space as
    // well.
    put_values(std::min<int32_t>(ComponentCount(*space), 4));
    Put(stroke ? "SC" : "sc");
  } else {
    put_values(ComponentCount(*space));
    if (family == atoms::DeviceRGB || IsSpace(*space, default_rgb)) {
      Put(stroke ? "RG" : "rg");
    } else if (family == atoms::DeviceGray || IsSpace(*space, default_gray)) {
      Put(stroke ? "G" : "g");
    } else if (family == atoms::DeviceCMYK) {
      Put(stroke ? "K" : "k");
    } else {
      Put(stroke ? "SC" : "sc");
    }
  }
  Sep();
  // Only bits that the element sets become known. A colour written just because it differed stays
  // unknown.
  level().known |= element_flags & (space_bit | value_bit);
  current = spec;
}

void EmitState::EmitGState(const PDEGraphicState& gs, int which) {
  EmitLevel& l = level();
  const uint32_t set = gs.was_set;
  // Due means that the value differs, or that the element sets it and this level does not know it
  // yet: a line width of 1 over an assumed 1 is written once, then skipped. With explicit_state_,
  // what the element does not set is never due.
  const auto due = [&](uint32_t bit, bool differs) {
    if (explicit_state_ && !(set & bit)) return false;
    return differs || (!(l.known & bit) && (set & bit));
  };
  const auto color = [&](bool stroke) {
    const uint32_t bits = stroke ? kParamStroke : kParamFill;
    if (uncolored_glyph) return;
    if (explicit_state_ && !(set & bits)) return;
    const uint32_t space_bit = stroke ? kParamStrokeSpace : kParamFillSpace;
    // A colour the element sets is written even if it equals the recorded one while neither of its
    // bits is known. In a form with explicit state, so is a colour whose space bit is missing.
    const bool force =
        (!(l.known & bits) && (set & bits)) || (is_form() && explicit_state_ && !(set & space_bit));
    EmitColor(stroke, stroke ? gs.stroke : gs.fill, set, force);
  };
  if (which & kPaintFill) color(false);
  // Flatness affects fills too. When a stroke is painted as well, the stroke branch handles it, so
  // it goes out only once.
  if (which == kPaintFill) {
    if (due(kParamFlatness, gs.flatness != level().gs.flatness)) {
      FlushText();
      Fixed(gs.flatness);
      Put("i ");
      Sep();
      level().gs.flatness = gs.flatness;
      level().known |= kParamFlatness;
    }
  }
  if (which & kPaintStroke) {
    color(true);
    EmitLevel& now = level();
    bool wrote = false;
    const auto fixed_param = [&](uint32_t bit, KSFixed value, KSFixed& mine, const char* op) {
      if (!due(bit, value != mine)) return;
      if (!wrote) FlushText();
      Fixed(value);
      Put(op);
      mine = value;
      now.known |= bit;
      wrote = true;
    };
    const auto int_param = [&](uint32_t bit, int32_t value, int32_t& mine, const char* op) {
      if (!due(bit, value != mine)) return;
      if (!wrote) FlushText();
      PEStmPutIntSp(out(), value);
      Put(op);
      mine = value;
      now.known |= bit;
      wrote = true;
    };
    fixed_param(kParamFlatness, gs.flatness, now.gs.flatness, "i ");
    fixed_param(kParamLineWidth, gs.line_width, now.gs.line_width, "w ");
    fixed_param(kParamMiterLimit, gs.miter_limit, now.gs.miter_limit, "M ");
    int_param(kParamLineJoin, gs.line_join, now.gs.line_join, "j ");
    int_param(kParamLineCap, gs.line_cap, now.gs.line_cap, "J ");
    const bool dash_same = SameDash(gs.dash, now.gs.dash);
    // The same rule as due, written out for the dash, which needs SameDash for its comparison.
    const bool dash_due = !(((now.known & kParamDash) || !(set & kParamDash)) && dash_same) &&
                          !(explicit_state_ && !(set & kParamDash));
    if (dash_due) {
      if (!wrote) FlushText();
      Put("[");
      // With no lengths the array is [], a solid line, and the step back is skipped, since it
      // would overwrite the bracket.
      const int32_t n = std::clamp(gs.dash.count, 0, 11);
      for (int32_t i = 0; i < n; ++i) Fixed(gs.dash.lengths[i]);
      // The last length has no space before the bracket.
      if (n > 0) out().Seek(out().Tell() - 1);
      Put("]");
      Fixed(gs.dash.phase);
      Put("d ");
      now.gs.dash = gs.dash;
      now.known |= kParamDash;
      wrote = true;
    }
    if (wrote) Sep();
  }
  EmitRenderingIntent(gs);
  EmitExtGState(gs);
}

void EmitState::EmitRenderingIntent(const PDEGraphicState& gs) {
  if (explicit_state_ && !(gs.was_set & kParamIntent)) return;
  EmitLevel& l = level();
  // A null intent stands for the default, RelativeColorimetric, so a change from null to that name
  // writes nothing.
  const KSAtom intent =
      gs.rendering_intent == KSAtomNull ? atoms::RelativeColorimetric : gs.rendering_intent;
  const KSAtom mine =
      l.gs.rendering_intent == KSAtomNull ? atoms::RelativeColorimetric : l.gs.rendering_intent;
  if (intent == mine) return;
  FlushText();
  PEStmPutNameSp(out(), intent);
  Op("ri");
  l.gs.rendering_intent = gs.rendering_intent;
  l.known |= kParamIntent;
}

// gs changes only the entries its dictionary holds, so leaving one state for another takes a
// dictionary that also resets what the old one set. States are compared by address first, then by
// content.
void EmitState::EmitExtGState(const PDEGraphicState& gs) {
  EmitLevel& l = level();
  _t_PDEExtGState* current = reinterpret_cast<_t_PDEExtGState*>(l.gs.ext_gstate);
  _t_PDEExtGState* wanted = reinterpret_cast<_t_PDEExtGState*>(gs.ext_gstate);
  if (((l.known & kParamExtGState) || !(gs.was_set & kParamExtGState)) && current == wanted) {
    return;
  }
  // Equal content under another address needs no operator, but the new address is recorded so that
  // the quick test above succeeds next time.
  if ((!current && !wanted) ||
      (current && wanted &&
       (current == wanted || PDEExtGStateEqualsDict(*current, wanted->GetCosObjValue())) &&
       (!wanted->has_matrix() || PDEExtGStateMatricesEqual(*current, *wanted)))) {
    l.known |= kParamExtGState;
    l.gs.ext_gstate = gs.ext_gstate;
    return;
  }
  // Not null when it is used below: if wanted is null, current is not, and the reset state takes
  // its place.
  _t_PDEObject* named = wanted;
  if (current) {
    const CosObj dict = PDEExtGStateMakeResetDict(current, wanted, doc());
    Ref<_t_PDEExtGState> reset =
        wanted && CosValue(dict).handle() == CosValue(wanted->GetCosObjValue()).handle()
            ? PDEExtGStateAcquireForDict(dict, nullptr)
            : PDEDocExtGStateForNewDict(dict);
    named = reset.get();
    // The local reference ends with this block while named is used after it, so the state is
    // handed to Keep.
    Keep(Ref<_t_PDEObject>(reset.get()));
  }
  const KSAtom name = ResourceName(*named);
  const bool has_tk = CosValue(named->GetCosObjValue()).AsDict().Has(atoms::TK);
  double mask_matrix[6];
  // A soft mask takes the matrix in force when gs runs. If the state's own matrix differs, one cm
  // goes there before gs and another comes back after it, so level().ctm needs no change.
  const bool wrap = wanted && PDEExtGStateGetMatrix(*wanted, mask_matrix) &&
                    !MatrixEqual(mask_matrix, level().ctm);
  bool reopen = false;
  if (in_text()) {
    FlushText();
    // The cm operators around a soft mask may not stand in a text object either.
    if (has_tk || wrap) {
      // TK may not be set between BT and ET, so the text object is closed and opened again after
      // gs. In a group container that split is refused with an error.
      if (in_group_container) Raise(kErrRollBackTextGroup);
      EndText();
      reopen = true;
    }
  }
  double ctm[6];
  std::copy(level().ctm, level().ctm + 6, ctm);
  if (wrap) EmitConcat(ctm, mask_matrix);
  PEStmPutNameSp(out(), name);
  Op("gs");
  if (wrap) EmitConcat(mask_matrix, ctm);
  if (reopen) BeginText();
  level().known |= kParamExtGState;
  level().gs.ext_gstate = gs.ext_gstate;
}

// cm multiplies its operand in front of the current matrix, so the operand is `to` times the
// inverse of `from`: going from scale 2 to scale 6 writes a scale of 3. level().ctm is left for
// the caller to update.
void EmitState::EmitConcat(const double from[6], const double to[6]) {
  double inverse[6];
  if (!MatrixInvert(from, inverse)) {
    KSAssertFailed(__FILE_NAME__, __LINE__, "an invertible matrix");
    return;
  }
  double m[6];
  MatrixConcat(to, inverse, m);
  FlushText();
  PEStmPutMatrix(out(), m, 7);
  Op("cm");
}

void EmitState::ClosePlacement() {
  if (!placement_pending) return;
  EndText();
  PopQ();
  placement_pending = false;
}

// A placement q that the matrix cannot stay inside is closed: one opened away from the base
// matrix. The base matrix becomes the matrix the Q brings back.
void EmitState::ClosePlacementBefore(const double matrix[6]) {
  if (!placement_pending || placement_disallowed || MatrixEqual(matrix, level().ctm) ||
      MatrixEqual(base_matrix, level().ctm)) {
    return;
  }
  EndText();
  PopQ();
  std::copy(level().ctm, level().ctm + 6, base_matrix);
  placement_pending = false;
}

void EmitState::EmitMatrix(const double matrix[6], bool placement) {
  // Tested before EndText, so that an unchanged matrix leaves an open text object alone.
  if (MatrixEqual(matrix, level().ctm)) return;
  // cm is not allowed inside a text object.
  EndText();
  if (placement && !placement_disallowed) {
    ClosePlacementBefore(matrix);
    // Against the current matrix: it equals the base matrix only where a Q restored it, and
    // a clip path's cm moves it as well.
    if (MatrixEqual(matrix, level().ctm)) return;
    // The q lets a later Q take the placement's matrix back. While it is pending, further
    // placements share it.
    if (!placement_pending) {
      PushQ();
      placement_pending = true;
    }
  }
  double from[6];
  std::copy(level().ctm, level().ctm + 6, from);
  EmitConcat(from, matrix);
  std::copy(matrix, matrix + 6, level().ctm);
}

bool EmitState::IsStateMismatch(const PDEGraphicState& gs, const PDETextState* ts) {
  const EmitLevel& l = level();
  // Bits known on this level that the element leaves unset: known 0x5 against was_set 0x1 leaves
  // 0x4, a mismatch.
  if (l.known & ~gs.was_set & 0xFFF) return true;
  if (ts && (l.text_known & ~ts->flags & kTextAll)) return true;
  auto* current = reinterpret_cast<_t_PDEExtGState*>(l.gs.ext_gstate);
  auto* wanted = reinterpret_cast<_t_PDEExtGState*>(gs.ext_gstate);
  return current && wanted && current->dict().Has(atoms::OPM) && !wanted->dict().Has(atoms::OPM);
}

// Drops the level that holds the unwanted state and opens a fresh one. PopQ takes one level and
// EmitClip(nullptr) one for each clip member, so a two-member clip gives three Q and then one q.
// No clip is in force afterwards, so the next element's clip is written in full.
void EmitState::RepairMismatch() {
  EndText();
  ClosePlacement();
  PopQ();
  const bool disallowed = placement_disallowed;
  placement_disallowed = true;
  EmitClip(nullptr);
  placement_disallowed = disallowed;
  PushQ();
}

}  // namespace zolf

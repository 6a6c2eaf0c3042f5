// q and Q, the operators of the graphics state, and colour.

#include <algorithm>

#include "content/model/document_record.h"
#include "content/model/shading_element.h"
#include "content/reader/reader_state.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "values/geometry/double_geometry.h"
#include "values/geometry/fixed.h"
#include "values/numbers/checked.h"
#include "zolf/content_ext_gstate.h"

namespace zolf::reader {
namespace {

constexpr int32_t kMaxDashes = 11;
constexpr int32_t kMaxComponents = 7;

PDEColorSpec SpecOf(const ReaderColor& color) {
  return {reinterpret_cast<PDEColorSpace>(color.space.get()), ColorValueOf(color)};
}

void PopMatrix(OperandStack& ops, KSDoubleMatrix& m) {
  m.v = ops.PopNumber();
  m.h = ops.PopNumber();
  m.d = ops.PopNumber();
  m.c = ops.PopNumber();
  m.b = ops.PopNumber();
  m.a = ops.PopNumber();
}

// The underlying space of a Pattern space, null when it has none. Outside repaired files only a
// Pattern or Indexed space may be asked.
CosValue PatternBase(const _t_PDEColorSpace* space, bool repaired) {
  if (!space) return {};
  if (!repaired) {
    Require(space->family == atoms::Pattern || space->family == atoms::Indexed ||
                space->family == atoms::I,
            kErrPDEUnknownColorSpace);
  }
  if (space->family != atoms::Pattern) return {};
  return space->cos_obj().AsArray().Get(1);
}

KSAtom FamilyOfSpace(CosValue space) {
  if (const std::optional<KSAtom> name = space.AsName()) return PDEColorSpaceFullFamily(*name);
  if (const std::optional<KSAtom> name = space.AsArray().Get(0).AsName()) {
    return PDEColorSpaceFullFamily(*name);
  }
  return KSAtomNull;
}

// The document's one pattern object for the dictionary.
Ref<_t_PDEObject> SharedPattern(CosDict pattern) {
  _t_PDEObject* found = nullptr;
  if (PDEDocLookupCosObj(pattern, &found) && found && found->GetType() == kPDEPattern) {
    return Ref(found);
  }
  return MakeRef<_t_PDEPattern>(pattern);
}

}  // namespace

ReaderGState::ReaderGState() : rendering_intent(atoms::RelativeColorimetric) {
  fill.space = stroke.space = PDEColorSpaceFromName(atoms::DeviceGray);
}

const Ref<PDEGraphicStateRC>& ReaderGState::Interned() {
  if (interned_) return interned_;
  PDEGraphicState record{};
  record.was_set = was_set;
  record.fill = SpecOf(fill);
  record.stroke = SpecOf(stroke);
  record.dash = dash;
  record.line_width = line_width;
  record.miter_limit = miter_limit;
  record.flatness = flatness;
  record.line_cap = line_cap;
  record.line_join = line_join;
  record.rendering_intent = rendering_intent;
  record.ext_gstate = reinterpret_cast<PDEExtGState>(ext_gstate.get());
  PDESetGStateSoftMaskMatrix(record, soft_mask_matrix);
  interned_ = PDEInternGState(&record);
  return interned_;
}

void _t_PDEState::Save() {
  DropLastStroke();
  MarkLevelPainted();
  // Each saved state costs hundreds of bytes for the two of q; drawing refuses as many.
  Require(states_.size() <= limits::kSavedGraphicsStates, kErrTooComplex);
  auto copy = std::make_unique<FullStateRec>(cur());
  copy->text_clip = {};
  copy->clip_private = false;
  states_.push_back(std::move(copy));
  element_state_ = ElementState::kNone;
}

void _t_PDEState::Restore() {
  DropLastStroke();
  snapshot_.restored_in_text = true;
  MarkLevelPainted();
  Require(states_.size() > 1, kErrInvalidRestore);
  KeepUnheldClipText(cur());
  const std::unique_ptr<FullStateRec> left = std::move(states_.back());
  states_.pop_back();
  if (in_text_) {
    // The text matrix and the line's start are no part of the graphics state (ISO 32000-1,
    // 9.4.2): a Q inside a text object, which viewers honour, leaves the text where it was moved,
    // now under the current matrix restored.
    FullStateRec& state = cur();
    state.text_space = left->text_space;
    state.line_origin = left->line_origin;
    state.current_point = left->current_point;
    state.pending_adjustment = left->pending_adjustment;
    KSDoubleMatrixConcat(&state.text_matrix, &state.ctm, &state.text_space);
    // A state saved before the text object began now holds the width as set.
    ScaleTextLineWidth(state);
  }
  element_state_ = ElementState::kNone;
}

namespace {

bool HoldsText(_t_PDEContent& content, int depth);

bool IsOrHoldsText(_t_PDEElement& element, int depth) {
  const PDEType type = element.GetType();
  if (type == kPDEText) return true;
  if ((type != kPDEGroup && type != kPDEContainer) || depth >= limits::kContentNesting) {
    return false;
  }
  const Ref<_t_PDEContent> inner = element.GetContent();
  return inner && HoldsText(*inner, depth + 1);
}

bool HoldsText(_t_PDEContent& content, int depth) {
  for (int32_t i = 0; i < content.size(); ++i) {
    if (IsOrHoldsText(*content.Get(i), depth)) return true;
  }
  return false;
}

}  // namespace

// Text that only clips, in a clip that no element came to hold, would be lost with its state: an
// empty group holds the clip in the content, where the text stood.
void _t_PDEState::KeepUnheldClipText(FullStateRec& state) {
  _t_PDEClip& clip = *state.clip;
  if (!state.clip_private || clip.shared) return;
  bool has_text = false;
  for (int32_t i = 0; i < clip.size() && !has_text; ++i) has_text = IsOrHoldsText(*clip.Get(i), 0);
  if (!has_text) return;
  auto group = MakeRef<_t_PDEGroup>();
  group->SetContent(MakeRef<_t_PDEContent>().get());
  group->SetClip(&clip);
  clip.shared = true;
  AddElement(group.get());
}

void _t_PDEState::Concat() {
  DropLastStroke();
  KSDoubleMatrix m;
  PopMatrix(ops_, m);
  FullStateRec& state = cur();
  KSDoubleMatrixConcat(&state.ctm, &state.ctm, &m);
  // Text shows through the text space and then the current matrix (ISO 32000-1, 9.4.4): a cm
  // inside a text object, which viewers honour, lies under the text space, not over it.
  if (in_text_) {
    KSDoubleMatrixConcat(&state.text_matrix, &state.ctm, &state.text_space);
    ScaleTextLineWidth(state);
  }
}

void _t_PDEState::SetLineWidth() {
  DropLastStroke();
  const KSFixed width = ContentFixed(ops_.PopNumber());
  FullStateRec& state = cur();
  ReaderGState& g = state.gstate;
  g.line_width = width;
  state.width_as_set.reset();
  // Inside a text object the width is kept as the text would scale it (see BT).
  if (in_text_) ScaleTextLineWidth(state);
  g.was_set |= kPDELineWidthWasSet;
  g.Changed();
}

void _t_PDEState::SetLineCap() {
  DropLastStroke();
  ReaderGState& g = cur().gstate;
  g.line_cap = ops_.PopInt();
  g.was_set |= kPDELineCapWasSet;
  g.Changed();
}

void _t_PDEState::SetLineJoin() {
  DropLastStroke();
  ReaderGState& g = cur().gstate;
  g.line_join = ops_.PopInt();
  g.was_set |= kPDELineJoinWasSet;
  g.Changed();
}

void _t_PDEState::SetMiterLimit() {
  DropLastStroke();
  ReaderGState& g = cur().gstate;
  g.miter_limit = ContentFixed(ops_.PopNumber());
  g.was_set |= kPDEMiterLimitWasSet;
  g.Changed();
}

void _t_PDEState::SetFlatness() {
  DropLastStroke();
  ReaderGState& g = cur().gstate;
  g.flatness = ContentFixed(ops_.PopNumber());
  g.was_set |= kPDEFlatnessWasSet;
  g.Changed();
}

void _t_PDEState::SetDash() {
  DropLastStroke();
  PDEDash dash{};
  dash.phase = ContentFixed(ops_.PopNumber());
  const PoppedObject popped = ops_.PopArray(doc_);
  const CosArray array(popped.get());
  dash.count = array.size();
  Require(dash.count <= kMaxDashes, kErrBadDash);
  bool all_zero = true;
  for (int32_t i = 0; i < dash.count; ++i) {
    const std::optional<double> value = array[i].AsNumber();
    Require(value.has_value(), kErrBadDash);
    const float length = static_cast<float>(*value);
    Require(length >= 0, kErrBadDash);
    all_zero = all_zero && length == 0;
    dash.lengths[i] = KSDoubleToFixedChecked(length);
  }
  Require(dash.count == 0 || !all_zero, kErrBadDash);
  ReaderGState& g = cur().gstate;
  g.dash = dash;
  g.was_set |= kPDEDashWasSet;
  g.Changed();
}

void _t_PDEState::SetIntent() {
  DropLastStroke();
  ReaderGState& g = cur().gstate;
  g.rendering_intent = ops_.PopName();
  g.was_set |= kPDERenderIntentWasSet;
  g.Changed();
}

void _t_PDEState::SetExtGState() {
  DropLastStroke();
  const std::string_view name = ops_.PopNameText();
  FullStateRec& state = cur();
  ReaderGState& g = state.gstate;
  const CosValue dict = FindResource(atoms::ExtGState, name);
  double matrix[6] = {state.ctm.a, state.ctm.b, state.ctm.c, state.ctm.d, state.ctm.h, state.ctm.v};
  const KSFixedMatrix fixed_ctm = KSDoubleMatrixToFixed(state.ctm);
  for (int i = 0; i < 6; ++i) matrix[i] = KSFixedToDouble((&fixed_ctm.a)[i]);
  Ref<_t_PDEExtGState> result;
  bool new_mask = false;
  if (repaired_ && dict.IsNull()) {
    result = Ref<_t_PDEExtGState>::Adopt(
        reinterpret_cast<_t_PDEExtGState*>(PDEExtGStateCreateNew(doc_)));
  } else {
    const CosValue mask = dict.AsDict().Get(atoms::SMask);
    new_mask = !mask.IsNull() && !mask.IsName();
    if (g.ext_gstate) {
      if (!new_mask) PDEExtGStateGetMatrix(*g.ext_gstate, matrix);
      result = PDEExtGStateMergeDict(*g.ext_gstate, dict, matrix);
    } else {
      result = PDEExtGStateAcquireForDict(dict, matrix);
    }
  }
  if (new_mask && PDEExtGStateHasSoftMask(reinterpret_cast<PDEExtGState>(result.get()))) {
    g.was_set |= kPDESoftMaskWasSet;
    g.soft_mask_matrix = fixed_ctm;
  }
  g.ext_gstate = std::move(result);
  g.was_set |= kPDEExtGStateWasSet;
  g.Changed();
  SetFontOfExtGState(dict.AsDict().FindArray(atoms::Font));
}

// A state's Font entry, [font size], sets the text font as Tf would (ISO 32000-1, 8.4.5).
void _t_PDEState::SetFontOfExtGState(CosArray font) {
  if (font.size() != 2) return;
  const CosValue dict = font.Get(0);
  const std::optional<double> size = font.Get(1).AsNumber();
  if (!dict.IsDict() || !size) return;
  FullStateRec& state = cur();
  state.text_state.font_size = ContentFixed(*size);
  state.text_state.flags |= kTextFontSize;
  state.font = _t_PDEFont::FindOrCreateShown(dict);
  state.font_inherited = false;
  NoteStandInMetrics(*state.font);
  // No Tf name matches this one, so a later Tf sets its font again.
  state.font_name.assign(1, '\0');
}

// --- Colour ---

Ref<_t_PDEColorSpace> _t_PDEState::FindColorSpace(KSAtom name, bool abbreviations_first) {
  const bool is_abbreviation = name == atoms::G || name == atoms::RGB || name == atoms::CMYK;
  if (name == atoms::DeviceGray || name == atoms::DeviceRGB || name == atoms::DeviceCMYK ||
      name == atoms::Pattern || (is_abbreviation && abbreviations_first)) {
    return PDEColorSpaceFromName(PDEColorSpaceFullFamily(name));
  }
  const CosValue space = FindResource(atoms::ColorSpace, name);
  if (!space.IsNull()) {
    if (Ref<_t_PDEColorSpace> made = PDEColorSpaceFromCosObj(space)) return made;
  }
  if (is_abbreviation) return PDEColorSpaceFromName(PDEColorSpaceFullFamily(name));
  Require(repaired_, kErrBadColorSpace);
  return PDEColorSpaceFromName(atoms::DeviceRGB);
}

void _t_PDEState::SetDeviceColor(bool fill, KSAtom family, int32_t count) {
  DropLastStroke();
  ReaderGState& g = cur().gstate;
  ReaderColor& color = fill ? g.fill : g.stroke;
  KSFixed values[4];
  for (int32_t i = count - 1; i >= 0; --i) values[i] = ContentFixed(ops_.PopNumber());
  color.space = PDEColorSpaceFromName(family);
  color.pattern = {};
  color.devicen = {};
  std::fill(std::begin(color.values), std::end(color.values), 0);
  std::copy_n(values, count, color.values);
  color.count = count;
  g.was_set |= fill ? kPDEFillSpaceWasSet | kPDEFillValueWasSet
                    : kPDEStrokeSpaceWasSet | kPDEStrokeValueWasSet;
  g.Changed();
}

void _t_PDEState::SetColorSpace(bool fill) {
  DropLastStroke();
  const KSAtom name = ops_.PopName();
  ReaderGState& g = cur().gstate;
  ReaderColor& color = fill ? g.fill : g.stroke;
  color.space = FindColorSpace(name, false);
  color.pattern = {};
  const KSAtom family = PDEColorSpaceFullFamily(color.space->family);
  if (family == atoms::Separation) {
    color.values[0] = 0x10000;
    color.count = 1;
    color.devicen = {};
  } else if (family == atoms::DeviceN) {
    const int32_t n = PDECosColorSpaceNumComps(color.space->cos_obj(), false);
    color.count = n;
    const Vector<KSFixed> ones(static_cast<size_t>(n), 0x10000);
    color.devicen = MakeRef<_t_PDEDeviceNColors>(ones);
  } else {
    color.devicen = {};
  }
  g.was_set |= fill ? kPDEFillSpaceWasSet : kPDEStrokeSpaceWasSet;
  g.Changed();
}

void _t_PDEState::SetColorValues(bool fill) {
  DropLastStroke();
  ReaderGState& g = cur().gstate;
  ReaderColor& color = fill ? g.fill : g.stroke;
  Require(!ops_.empty());
  int64_t k = static_cast<int64_t>(ops_.size());
  bool devicen = color.space && PDEColorSpaceFullFamily(color.space->family) == atoms::DeviceN;
  CosValue base;
  // The colour changes only once every check has passed: an operator that fails is left out.
  Ref<_t_PDEObject> pattern = color.pattern;
  bool is_coloured_tiling = false;
  if (ops_.Peek().kind == kCosName) {
    const std::string_view name = ops_.PopNameText();
    --k;
    const CosDict found = FindResource(atoms::Pattern, name).AsDict();
    if (found) {
      const int32_t pattern_type = found.FindInt(atoms::PatternType).value_or(0);
      const int32_t paint_type = found.FindInt(atoms::PaintType).value_or(0);
      base = PatternBase(color.space.get(), repaired_);
      pattern = SharedPattern(found);
      devicen = FamilyOfSpace(base) == atoms::DeviceN;
      // A coloured tiling pattern takes no components: any left over are too many.
      is_coloured_tiling = pattern_type == 1 && paint_type == 1;
    }
  }
  KSFixed values[kMaxComponents] = {};
  Ref<_t_PDEDeviceNColors> devicen_values = color.devicen;
  if (is_coloured_tiling) {
    // Nothing more to read.
  } else if (devicen) {
    const int32_t n =
        PDECosColorSpaceNumComps(base.IsNull() ? color.space->cos_obj() : base, false);
    Require(k >= n, kErrTooFewArguments);
    Require(k <= n, kErrTooManyArguments);
    Vector<KSFixed> components(static_cast<size_t>(n));
    for (int32_t i = n - 1; i >= 0; --i) components[i] = ContentFixed(ops_.PopNumber());
    devicen_values = MakeRef<_t_PDEDeviceNColors>(components);
  } else if (k > kMaxComponents) {
    // The record holds seven values; a space of more components, as an ICC profile of eight
    // inks, keeps all of them as DeviceN colours do.
    Require(color.space, kErrTooManyArguments);
    const int32_t n =
        PDECosColorSpaceNumComps(base.IsNull() ? color.space->cos_obj() : base, false);
    Require(k == n, kErrTooManyArguments);
    Vector<KSFixed> components(static_cast<size_t>(k));
    for (int64_t i = k - 1; i >= 0; --i) components[i] = ContentFixed(ops_.PopNumber());
    std::copy_n(components.begin(), kMaxComponents, values);
    devicen_values = MakeRef<_t_PDEDeviceNColors>(components);
  } else {
    for (int64_t i = k - 1; i >= 0; --i) values[i] = ContentFixed(ops_.PopNumber());
  }
  std::copy(std::begin(values), std::end(values), std::begin(color.values));
  color.pattern = std::move(pattern);
  color.devicen = std::move(devicen_values);
  color.count = k;
  g.was_set |= fill ? kPDEFillValueWasSet : kPDEStrokeValueWasSet;
  g.Changed();
}

}  // namespace zolf::reader

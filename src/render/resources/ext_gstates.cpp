// Graphics state parameter dictionaries (ISO 32000-1, 8.4.5) and soft-mask dictionaries (11.6.5.2).

#include <algorithm>
#include <limits>

#include "document/pages/page_errors.h"
#include "fonts/font.h"
#include "render/resources/entries.h"
#include "render/resources/functions.h"
#include "render/resources/resource_cache.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

using vexel::BlendMode;

// The largest finite float, so the range tests made with it refuse a double that would not survive
// narrowing: 1e39 lies beyond about 3.4e38 and is a fault, not an infinite line width.
constexpr float kUnbounded = std::numeric_limits<float>::max();

// ReadBlendMode goes through these pairs in order and compares names exactly, case included. Two
// names share kNormal, so the table cannot be turned round to find a mode's name.
constexpr std::pair<std::string_view, BlendMode> kBlendModes[] = {
    {"Normal", BlendMode::kNormal},         {"Compatible", BlendMode::kNormal},
    {"Multiply", BlendMode::kMultiply},     {"Screen", BlendMode::kScreen},
    {"Overlay", BlendMode::kOverlay},       {"Darken", BlendMode::kDarken},
    {"Lighten", BlendMode::kLighten},       {"ColorDodge", BlendMode::kColorDodge},
    {"ColorBurn", BlendMode::kColorBurn},   {"HardLight", BlendMode::kHardLight},
    {"SoftLight", BlendMode::kSoftLight},   {"Difference", BlendMode::kDifference},
    {"Exclusion", BlendMode::kExclusion},   {"Hue", BlendMode::kHue},
    {"Saturation", BlendMode::kSaturation}, {"Color", BlendMode::kColor},
    {"Luminosity", BlendMode::kLuminosity},
};

// Of an array, the first name that is known (ISO 32000-1, 11.6.3). Anything met before it that is
// no name makes the entry faulty.
BlendMode ReadBlendMode(CosValue value) {
  // A value that is no array is looked at once, as itself. An array is read only as far as the
  // limit: [/Foo /Multiply 3] gives kMultiply at its second element and never reaches the 3, while
  // [3 /Multiply] raises at the first.
  const CosArray names = value;
  for (int32_t i = 0; i < (names ? std::min(names.size(), limits::kBlendModeNames) : 1); ++i) {
    const std::optional<CosName> name = (names ? names[i] : value).AsCosName();
    Require(name.has_value(), kErrValueOutOfRange);
    for (const auto& [known, mode] : kBlendModes) {
      if (known == name->Text()) return mode;
    }
  }
  // Reached when no name was known, when the array is empty, or when the known name lies past the
  // limit. None of these is a fault.
  return BlendMode::kNormal;
}

// A flag of the wrong type is left out, like any other faulty entry.
std::optional<bool> FindFlag(CosDict dict, KSAtom key) {
  // Absence has to be told apart from a wrong type: a missing entry gives an empty optional
  // quietly, and one that is there but no boolean raises for ReadEntry to record.
  const CosValue value = dict.Get(key);
  if (!value) return std::nullopt;
  const std::optional<bool> flag = value.AsBool();
  Require(flag.has_value(), kErrValueOutOfRange);
  return flag;
}

// Both ends are included, and the test is made on the double before it is narrowed. Has comes
// first because FindNumber alone could not tell a missing entry, which is fine, from one that is
// no number, which is a fault.
std::optional<float> FindInRange(CosDict dict, KSAtom key, float least, float most) {
  if (!dict.Has(key)) return std::nullopt;
  const std::optional<double> number = dict.FindNumber(key);
  Require(number && *number >= least && *number <= most, kErrValueOutOfRange);
  return static_cast<float>(*number);
}

// Line styles are integers; a real stands for its nearest one, as the Cos layer reads them.
std::optional<int32_t> FindStyle(CosDict dict, KSAtom key, int32_t most) {
  // As in FindInRange, a missing style is no fault but a present one that cannot be read as an
  // integer is.
  if (!dict.Has(key)) return std::nullopt;
  const std::optional<int32_t> style = dict.FindInt(key);
  Require(style && *style >= 0 && *style <= most, kErrValueOutOfRange);
  return style;
}

// Alpha is forgiving where other numbers are not: 1.5 becomes 1 and -0.2 becomes 0 without a
// fault. Only something that is no number, or a number too large for a float, raises.
std::optional<float> FindAlpha(CosDict dict, KSAtom key) {
  const std::optional<float> alpha = FindInRange(dict, key, -kUnbounded, kUnbounded);
  return alpha ? std::optional(std::clamp(*alpha, 0.f, 1.f)) : std::nullopt;
}

// An entry that is out of range or malformed is left out, and the others hold (ISO 32000-1,
// 8.4.5): the first such fault is kept for the content to report.
template <class Read>
void ReadEntry(EGState& state, Read read) {
  // The readers assign their field as their last act, so one that raises leaves the field as it
  // stood. A passing error is raised again instead of being recorded, since it says nothing about
  // the entry and must end the whole reading.
  const KSErrorCode error = Try(read);
  Require(!IsPassingError(error), error);
  // Runs after a success too, which leaves an unset fault unset. Once a fault is held, later ones
  // do not replace it.
  if (!state.fault) state.fault = error;
}

// The entry is a pair, the array of lengths and then the phase: [[3 2] 0] is three on, two off,
// from the start.
EGState::Dash ReadDash(CosArray entry) {
  const CosArray array = entry[0];
  const std::optional<double> phase = entry[1].AsNumber();
  Require(entry.size() == 2 && array && phase, kErrBadDash);
  // No lengths at all is valid and means a solid line. Otherwise none may be negative and at least
  // one must be above zero: [0 3] passes, while [0 0], a pattern that would never advance, and [-1
  // 3] are refused.
  Vector<float> lengths = ReadFloats(array, array.size());
  Require(lengths.empty() || (std::ranges::min(lengths) >= 0 && std::ranges::max(lengths) > 0),
          kErrBadDash);
  return {std::move(lengths), *phase};
}

// Each entry has a ReadEntry of its own, so a bad miter limit does not cost the dictionary its
// line width. Joining two in one call would let the first fault skip the second.
void ReadLineEntries(CosDict dict, EGState& state) {
  constexpr int32_t kLastStyle = 2;
  constexpr float kMostFlatness = 100;
  ReadEntry(state, [&] { state.line_width = FindInRange(dict, atoms::LW, 0, kUnbounded); });
  ReadEntry(state, [&] { state.miter_limit = FindInRange(dict, atoms::ML, 1, kUnbounded); });
  ReadEntry(state, [&] { state.flatness = FindInRange(dict, atoms::FL, 0, kMostFlatness); });
  ReadEntry(state, [&] { state.stroke_adjust = FindFlag(dict, atoms::SA); });
  // The cast to LineCap relies on FindStyle having limited the value to 0 to 2. A cap of 3 is a
  // fault, unlike a join of 3.
  ReadEntry(state, [&] {
    if (const std::optional<int32_t> cap = FindStyle(dict, atoms::LC, kLastStyle)) {
      state.line_cap = static_cast<vexel::LineCap>(*cap);
    }
  });
  ReadEntry(state, [&] {
    // A join beyond the three is taken as the last.
    constexpr int32_t kAnyJoin = std::numeric_limits<int32_t>::max();
    // With no upper limit here, a join of 7 passes FindStyle and is brought down to 2 before the
    // cast. A negative one is still a fault.
    if (const std::optional<int32_t> join = FindStyle(dict, atoms::LJ, kAnyJoin)) {
      state.line_join = static_cast<vexel::LineJoin>(std::min(*join, kLastStyle));
    }
  });
  ReadEntry(state, [&] {
    if (const CosValue dash = dict.Get(atoms::D)) state.dash = ReadDash(dash);
  });
}

// The entry is either one function for all four components or an array of exactly four. With a
// single value each turn of the loop asks for that same value.
Ref<const vexel::TransferFunctions> ReadTransfer(PDDoc doc, CosValue value) {
  std::array<Ref<const vexel::Function>, 4> functions;
  const CosArray array = value;
  Require(!array || array.size() == std::ssize(functions), kErrBadArrayLength);
  bool has_any = false;
  for (size_t i = 0; i < functions.size(); ++i) {
    const CosValue function = array ? array[i] : value;
    Require(function.IsName() || function.AsDict(), kErrWrongOperandType);
    functions[i] = AcquireTransferFunction(doc, function);
    // AcquireTransferFunction gives null for an identity, so a null element means that the
    // component is left as it is. When all four are null the result is null as well, and no
    // TransferFunctions is made.
    has_any |= functions[i] != nullptr;
  }
  return has_any ? MakeRef<vexel::TransferFunctions>(std::move(functions)) : nullptr;
}

// Of a pair of keys, the older is read in the dictionary's order until the newer is met, which
// then holds over it; a newer one that is faulty is left out and leaves the older's value.
template <class Value, class Build>
void ReadPair(CosDict dict, EGState& state, KSAtom newer, KSAtom older, std::optional<Value>& field,
              Build build) {
  // With TR before TR2, both are built and TR2 overwrites. With TR2 first, TR is not read at all,
  // even if TR2 was faulty. A faulty older entry that comes first still leaves its fault in the
  // state, although the newer one then supplies the value.
  bool newer_met = false;
  for (const CosEntry& entry : dict.Entries()) {
    if (entry.key == newer) newer_met = true;
    if (entry.key == newer || (entry.key == older && !newer_met)) {
      ReadEntry(state, [&] { field = build(entry.value); });
    }
  }
}

// These entries can call on functions and halftones, which come from the document's resource
// cache; that is why the document is passed and the line entries do without it.
void ReadDeviceEntries(PDDoc doc, CosDict dict, EGState& state) {
  // Default must be caught before AcquireFunction, which would take it for the identity function.
  // Here it stores a null function, and the field is then set but null, which differs from a field
  // that no entry touched.
  const auto function = [&](CosValue value) {
    return value.IsName(atoms::Default) ? nullptr : AcquireFunction(doc, value);
  };
  ReadPair(dict, state, atoms::BG2, atoms::BG, state.black_generation, function);
  ReadPair(dict, state, atoms::UCR2, atoms::UCR, state.undercolor_removal, function);
  ReadPair(dict, state, atoms::TR2, atoms::TR, state.transfer,
           [&](CosValue value) { return ReadTransfer(doc, value); });
  ReadEntry(state, [&] {
    if (const CosValue value = dict.Get(atoms::HT)) state.halftone = AcquireHalftone(doc, value);
  });
  // The phase is checked but not stored: its only effect on the state is a fault when it is not a
  // pair of integers.
  ReadEntry(state, [&] {
    if (const CosValue value = dict.Get(atoms::HTP)) {
      const CosArray phase = value;
      Require(phase.size() == 2 && phase[0].IsInteger() && phase[1].IsInteger(),
              kErrBadArrayLength);
    }
  });

  ReadEntry(state, [&] { state.smoothness = FindInRange(dict, atoms::SM, 0, 1); });
  ReadEntry(state, [&] { state.stroke_overprint = FindFlag(dict, atoms::OP); });
  ReadEntry(state, [&] { state.fill_overprint = FindFlag(dict, atoms::op); });
  ReadEntry(state, [&] {
    if (!dict.Has(atoms::OPM)) return;
    const std::optional<int> mode = dict.FindInt(atoms::OPM);
    Require(mode && *mode <= 1, kErrValueOutOfRange);
    state.overprint_mode = mode;
  });
  ReadEntry(state, [&] {
    // Only a value that is no name is a fault. An unknown name is accepted and becomes relative
    // colorimetric in RenderingIntentFromName.
    if (const CosValue value = dict.Get(atoms::RI)) {
      const std::optional<CosName> intent = value.AsCosName();
      Require(intent.has_value(), kErrValueOutOfRange);
      state.intent = RenderingIntentFromName(intent->Text());
    }
  });
}

// Everything here raises for the mask as a whole; ReadTransparencyEntries runs it inside
// ReadEntry, so a bad mask is left out and the other entries of the graphics state hold.
Ref<const SoftMaskResource> ReadSoftMask(const ResourceScope& scope, CosDict dict) {
  CheckType(dict, atoms::Mask, kErrBadSoftMask);
  const bool is_alpha = dict.HasName(atoms::S, atoms::Alpha);
  const auto mask = MakeRef<SoftMaskResource>();
  mask->group = dict.FindStream(atoms::G);
  // The subtype must be one of two names. As is_alpha is already known, Luminosity is looked for
  // only when it is false.
  Require(mask->group && (is_alpha || dict.HasName(atoms::S, atoms::Luminosity)), kErrBadSoftMask);
  const Ref<const FormResource> form = AcquireForm(scope.doc, mask->group);
  // A luminosity mask needs the group's colour space to work out brightness; an alpha mask can do
  // without.
  Require(form->is_transparency_group && (is_alpha || form->group_color_space), kErrBadSoftMask);

  vexel::SoftMaskInfo& info = mask->info;
  info.kind = is_alpha ? vexel::SoftMaskKind::kAlpha : vexel::SoftMaskKind::kLuminosity;
  if (const CosValue transfer = dict.Get(atoms::TR)) {
    info.transfer = AcquireTransferFunction(scope.doc, transfer);
  }
  // Colour space and backdrop serve only luminosity, so an alpha mask ends here and a BC entry in
  // it is ignored.
  if (is_alpha) return mask;
  info.color_space = AcquireColorSpace(scope, form->group_color_space)->space;
  Require(info.color_space, kErrBadSoftMask);
  if (const CosValue backdrop = dict.Get(atoms::BC)) {
    // The backdrop is one number for each component of the group's space, so the space has to be
    // acquired first.
    info.backdrop = ReadFloats(backdrop, info.color_space->components());
  }
  return mask;
}

void ReadTransparencyEntries(const ResourceScope& scope, CosDict dict, EGState& state) {
  ReadEntry(state, [&] { state.stroke_alpha = FindAlpha(dict, atoms::CA); });
  ReadEntry(state, [&] { state.fill_alpha = FindAlpha(dict, atoms::ca); });
  ReadEntry(state, [&] { state.alpha_is_shape = FindFlag(dict, atoms::AIS); });
  ReadEntry(state, [&] { state.text_knockout = FindFlag(dict, atoms::TK); });
  ReadEntry(state, [&] {
    if (const CosValue mode = dict.Get(atoms::BM)) state.blend_mode = ReadBlendMode(mode);
  });

  // There are three cases: None stores null, to take away a mask in force; another value is read
  // as a mask; a missing entry leaves the field alone, so that the state says nothing about masks.
  const CosValue mask = dict.Get(atoms::SMask);
  if (mask.IsName(atoms::None)) {
    state.soft_mask = nullptr;
  } else if (mask) {
    ReadEntry(state, [&] {
      state.soft_mask = ResCache::Acquire<SoftMaskResource>(
          scope, ResourceKind::kSoftMask, mask, [&] { return ReadSoftMask(scope, mask); });
    });
  }
}

// The two checks at the top stand outside ReadEntry and fail the whole dictionary. After them
// faults belong to single entries, and the one kept is the first in the order of these calls, not
// in the dictionary's order.
Ref<const EGState> ReadExtGState(const ResourceScope& scope, CosDict dict) {
  Require(dict, kErrBadExtGState);
  CheckType(dict, atoms::ExtGState, kErrWrongOperandType);
  const auto state = MakeRef<EGState>();
  ReadLineEntries(dict, *state);
  ReadDeviceEntries(scope.doc, dict, *state);
  ReadTransparencyEntries(scope, dict, *state);
  ReadEntry(*state, [&] {
    if (!dict.Has(atoms::Font)) return;
    const CosArray font = dict.Get(atoms::Font);
    // A size that is missing or no number reads as 0, which the test below refuses together with
    // zero and negative sizes.
    const double size = font[1].AsNumber().value_or(0);
    Require(font.size() == 2 && font[0].IsDict() && size > 0, kErrValueOutOfRange);
    // A font that cannot be built is left out here, not when the state is set.
    PDFontCreateFromCosObj(scope.doc, font[0]);
    // What is kept is the font's dictionary and size. The assignment comes after the font has been
    // built, so a failure there leaves the field unset.
    state->font = {font[0], static_cast<float>(size)};
  });
  return state;
}

}  // namespace

// A dictionary with faulty entries still yields a state, with its first fault inside; a caller has
// to look at that field, as nothing is raised for it.
Ref<const EGState> AcquireExtGState(const ResourceScope& scope, CosValue object) {
  return ResCache::Acquire<EGState>(scope, ResourceKind::kExtGState, object,
                                    [&] { return ReadExtGState(scope, object); });
}

// Never fails: RelativeColorimetric itself, an unknown name and an empty one all take the last
// return.
vexel::Intent RenderingIntentFromName(std::string_view name) {
  if (name == "Perceptual") return vexel::Intent::kPerceptual;
  if (name == "Saturation") return vexel::Intent::kSaturation;
  if (name == "AbsoluteColorimetric") return vexel::Intent::kAbsoluteColorimetric;
  return vexel::Intent::kRelativeColorimetric;
}

}  // namespace zolf

// The colours of a conversion walk: colour values read and written, colour specifications,
// graphics states, gray mapped to an ink, and tiling patterns rebuilt.

#include "color_conversion/content_walk.h"

#include <algorithm>
#include <utility>

#include "color_conversion/actions.h"
#include "color_conversion/cos_writing.h"
#include "color_conversion/matching.h"
#include "color_conversion/tint_resampling.h"
#include "content/model/color_space.h"
#include "content/model/form.h"
#include "cos/objects/views.h"
#include "document/reference_map.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_ext_gstate.h"
#include "zolf/content_forms.h"
#include "zolf/content_shadings.h"
#include "zolf/content_text.h"
#include "zolf/content_transparency.h"
#include "zolf/content_writer.h"
#include "zolf/cos.h"
#include "zolf/geometry.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorFamily;
using vexel::ColorSpace;
using vexel::ConversionKey;

constexpr KSFixed kFixedOne = 0x10000;
constexpr int32_t kUncoloredPaint = 2;  // the PaintType of a tiling pattern that takes its colour

int ValueCount(const ColorSpace& space) {
  return space.family() == ColorFamily::kIndexed ? 1 : space.components();
}

// A DeviceN colour's values are in a DeviceN colours object: the value's own, or the one beside
// its pattern.
PDEDeviceNColors DeviceNColorsOf(const PDEColorValueRec& value) {
  for (const PDEObject object : {value.color_obj, value.color_obj2})
    if (object && PDEObjectGetType(object) == kPDEDeviceNColors)
      return reinterpret_cast<PDEDeviceNColors>(object);
  return nullptr;
}

void ReadValues(const PDEColorSpec& spec, const ColorSpace& space, float* values) {
  const int n = ValueCount(space);
  const PDEDeviceNColors colors =
      space.family() == ColorFamily::kDeviceN ? DeviceNColorsOf(spec.value) : nullptr;
  for (int i = 0; i < n; ++i) {
    const KSFixed value =
        colors ? PDEDeviceNColorsGetColorValue(colors, i) : (i < 7 ? spec.value.color[i] : 0);
    values[i] = KSFixedToFloat(value);
  }
}

bool IsPureBlack(const ColorSpace& space, const float* values) {
  switch (space.family()) {
    case ColorFamily::kGray:
      return values[0] == 0;
    case ColorFamily::kRgb:
    case ColorFamily::kLab:
      return values[0] == 0 && values[1] == 0 && values[2] == 0;
    case ColorFamily::kCmyk:
      return values[0] == 0 && values[1] == 0 && values[2] == 0 && values[3] == 1;
    default:
      return false;
  }
}

}  // namespace

void ContentWalk::WriteValues(PDEColorSpec& spec, const ColorSpace& space, const float* values) {
  const int count = ValueCount(space);
  spec.value = {};
  if (space.family() == ColorFamily::kDeviceN) {
    KSFixed fixed[vexel::kMaxComponents] = {};
    for (int i = 0; i < count; ++i) fixed[i] = PDEFixedFromFloat(values[i]);
    held_.emplace_back(PDEDeviceNColorsCreate(fixed, count));
    spec.value.color_obj = held_.back().get();
    return;
  }
  constexpr int kRecordComponents = 7;
  for (int i = 0; i < std::min(count, kRecordComponents); ++i)
    spec.value.color[i] = PDEFixedFromFloat(values[i]);
}

bool ContentWalk::ConvertSpec(PDEColorSpec& spec, uint32_t object_attributes, int32_t intent,
                              double size) {
  if (!spec.space) return false;
  const KSAtom name = PDEColorSpaceFullFamily(PDEColorSpaceGetName(spec.space));
  if (name == atoms::Pattern) {
    // An uncoloured pattern's colour is of the space under it.
    const bool colour = ConvertUncolored(spec, object_attributes, intent, size);
    return ConvertPattern(spec) || colour;
  }
  const Ref<const ColorSpace> space = SpaceOf(spec.space);
  if (!space) return false;
  const uint32_t attributes = ColorSpaceAttributes(space.get());
  const ActionMatch match =
      MatchAction(run_.colors_, *space, object_attributes, attributes, intent, size);
  if (match.index == kNoAction) return false;
  const CCActionRec& action = run_.colors_[match.index];
  const ConversionRun::Destination& destination = run_.destinations_[match.index];

  const auto convert = [&] {
    if (!destination.space) return false;
    float in[vexel::kMaxComponents] = {};
    float out[vexel::kMaxComponents] = {};
    ReadValues(spec, *space, in);
    if (run_.colors_[0].preserveBlack && IsPureBlack(*space, in)) {
      if (destination.space->family() == ColorFamily::kCmyk) out[3] = 1;
    } else {
      vexel::ConvertOneColor(space, in, destination.space, out, OptionsFor(match.index, intent));
    }
    WriteValues(spec, *destination.space, out);
    spec.space = Held(destination.element_space);
    return true;
  };
  // Into the alternate, for a spot whose ink asks for it; the actions' own destinations after.
  const auto convert_inks = [&](bool into_alternate) {
    if (!into_alternate) return convert();
    const AlternateTargets alternate(*this, space);
    return convert();
  };
  const auto replace = [&](const Ref<const ColorSpace>& with) {
    if (with == space) return false;
    spec.space = ElementSpace(with, spec.space);
    return true;
  };

  if (match.via_alternate) {
    Report(object_attributes, attributes, action.action);
    return replace(ConvertAlternate(space, match.index, intent));
  }

  const ColorFamily family = Colorants(*space).family();
  if (family <= ColorFamily::kLab) {
    Report(object_attributes, attributes, action.action);
    if (action.action == kCCActionPreserve && family == ColorFamily::kGray &&
        !Colorants(*space).profile())
      return MapGrayToInk(spec, action);
    const bool calibrated = Colorants(*space).profile() != nullptr;
    if (action.action == kCCActionConvert) return convert();
    if (action.action == kCCActionDecalibrate && calibrated) {
      if (family == ColorFamily::kLab || space->family() == ColorFamily::kIndexed) return convert();
      return replace(Decalibrate(space));
    }
    return false;
  }

  // Separation and DeviceN colours: what their inks ask for. A Separation is decalibrated as a
  // whole; a DeviceN colour goes as its inks ask under every colour action.
  const auto& colorants = Colorants(*space).colorants();
  if (family == ColorFamily::kSeparation) {
    if (action.action == kCCActionDecalibrate) {
      Report(object_attributes, attributes, action.action);
      return replace(Decalibrate(space));
    }
    if (colorants[0] == vexel::kAllColorants || colorants[0] == vexel::kNoColorant) {
      Report(object_attributes, attributes, kCCActionPreserve);
      return false;
    }
    // The ink of the colourant's name decides over the colour action; 4 converts as 1 does, but
    // into the spot's alternate.
    const CCActionRec* ink = run_.InkActionNamed(Intern(colorants[0]));
    const uint32_t taken = !ink                                 ? action.action
                           : ink->action == kCCActionConvertInk ? uint32_t{kCCActionConvert}
                                                                : ink->action;
    Report(object_attributes, attributes, taken);
    if (taken == kCCActionPreserve) {
      // A kept ink with an alias prints on its alias ink's plate, in the same tint.
      if (!ink || ink->inkAlias == KSAtomNull) return false;
      Ref<const ColorSpace> alias = InkSpaceFor(ink->inkName, action);
      if (alias && space->family() == ColorFamily::kIndexed)
        alias = ColorSpace::Indexed(alias, space->table());
      return alias && replace(alias);
    }
    if (taken != kCCActionConvert) return false;
    const bool spot_only_action = action.csAttrsAll == 0 && (action.csAttrsAny == kCCCsSeparation ||
                                                             action.csAttrsAny == kCCCsDeviceN);
    // A spot that its ink converts goes to process whatever the colour action says; under the
    // colour action a CMYK destination keeps it, as its plate can print it.
    if (!ink && !spot_only_action && destination.space &&
        destination.space->family() == ColorFamily::kCmyk)
      return false;
    return convert_inks(ink && ink->action == kCCActionConvertInk);
  }
  // A spot of the space whose ink asks for the alternate takes the whole colour there.
  bool into_alternate = false;
  for (const String& colorant : colorants) {
    if (colorant == vexel::kAllColorants || colorant == vexel::kNoColorant) continue;
    const InkLookup ink = FindInk(run_.inks_, Intern(colorant));
    if (!ink.is_process && ink.index != kNoAction)
      into_alternate |= run_.inks_[ink.index].action == kCCActionConvertInk;
  }
  const InkState state = InkStateOf(Colorants(*space), object_attributes, size);
  const bool keeps = state.keep;
  Report(object_attributes, attributes,
         action.action == kCCActionPreserve && !keeps ? uint32_t{kCCActionConvert} : action.action);
  if (keeps) return false;
  if (state.remap && RemapOntoAliasPlates(spec, space, action)) return true;
  return convert_inks(into_alternate);
}

std::optional<InkMapping> ContentWalk::InkMappingOf(const Ref<const ColorSpace>& space,
                                                    const CCActionRec& action) const {
  std::optional<InkMapping> mapping = run_.InkManagerFor(action).Map(space);
  if (!mapping || mapping->to_process()) return std::nullopt;
  return mapping;
}

Ref<const ColorSpace> ContentWalk::AsWritten(const Ref<const ColorSpace>& space,
                                             const CCActionRec& action) const {
  // A plate's Separation over a profile goes over the device space unless profiles are embedded.
  if (space && !action.embedProfile && space->base() && space->base()->profile())
    return Decalibrate(space);
  return space;
}

bool ContentWalk::RemapOntoAliasPlates(PDEColorSpec& spec, const Ref<const ColorSpace>& space,
                                       const CCActionRec& action) {
  const std::optional<InkMapping> mapping = InkMappingOf(space, action);
  if (!mapping) return false;
  // An index keeps its entry, whose colour is mapped in the table.
  if (space->family() == ColorFamily::kIndexed) {
    const Ref<const ColorSpace> indexed = run_.InkManagerFor(action).MapIndexed(space);
    if (!indexed) return false;
    spec.space = ElementSpace(AsWritten(indexed, action), spec.space);
    return true;
  }
  float in[vexel::kMaxComponents] = {}, out[vexel::kMaxComponents] = {};
  ReadValues(spec, *space, in);
  mapping->MapValue(in, out);
  WriteValues(spec, *mapping->space, out);
  spec.space = ElementSpace(AsWritten(mapping->space, action), spec.space);
  return true;
}

Ref<const ColorSpace> ContentWalk::ConvertAlternate(const Ref<const ColorSpace>& space, int index,
                                                    int32_t intent) {
  const ColorSpace& colorants = Colorants(*space);
  const ColorFamily family = colorants.family();
  if (family != ColorFamily::kSeparation && family != ColorFamily::kDeviceN) return space;
  const CCActionRec& action = run_.colors_[index];
  Ref<const ColorSpace> rebuilt;
  switch (action.action) {
    case kCCActionDecalibrate:
      return Decalibrate(space);
    case kCCActionConvert: {
      const Ref<const ColorSpace>& destination = run_.destinations_[index].space;
      if (!destination) return space;
      const Ref<const ColorSpace> target =
          action.embedProfile ? destination : Decalibrate(destination);
      const vexel::ConversionOptions options = OptionsFor(index, intent).ToConversionOptions();
      const auto resampled = [&](const ColorSpace& each) {
        return ResampleTintTransform(each, target, options);
      };
      if (family == ColorFamily::kSeparation) {
        rebuilt = ColorSpace::Separation(colorants.colorants()[0], target, resampled(colorants));
        break;
      }
      // An NChannel space's own colourant spaces go the same way.
      vexel::DeviceNAttributes attributes = colorants.attributes();
      for (Ref<const ColorSpace>& each : attributes.colorants) {
        if (each && each->family() == ColorFamily::kSeparation && each->base())
          each = ColorSpace::Separation(each->colorants()[0], target, resampled(*each));
      }
      rebuilt = ColorSpace::DeviceN(colorants.colorants(), target, resampled(colorants),
                                    std::move(attributes));
      break;
    }
    case kCCActionPlainDeviceN:
      if (family != ColorFamily::kDeviceN || !colorants.attributes().is_n_channel) return space;
      rebuilt =
          ColorSpace::DeviceN(colorants.colorants(), colorants.base(), colorants.tint_transform());
      break;
    default:
      return space;
  }
  if (rebuilt && space->family() == ColorFamily::kIndexed)
    rebuilt = ColorSpace::Indexed(rebuilt, space->table());
  return rebuilt ? rebuilt : space;
}

Ref<const ColorSpace> ContentWalk::InkSpaceFor(KSAtom ink, const CCActionRec& action) const {
  Ref<const ColorSpace> space = run_.InkColorSpace(ink, true);
  // A spot's Separation over a profile goes over the device space unless profiles are embedded.
  if (space && !action.embedProfile && space->base() && space->base()->profile())
    space = Decalibrate(space);
  return space;
}

Bytes InvertedTable(ByteSpan table) {
  Bytes inverted(table.begin(), table.end());
  for (uint8_t& byte : inverted) byte = static_cast<uint8_t>(255 - byte);
  return inverted;
}

Ref<const ColorSpace> ContentWalk::BlackAliasSpace(const CCActionRec& action) const {
  const CCActionRec* black = run_.InkActionNamed(Intern(vexel::kProcessInks[3]));
  if (!black || black->inkAlias == KSAtomNull) return nullptr;
  return InkSpaceFor(black->inkName, action);
}

bool ContentWalk::MapGrayToInk(PDEColorSpec& spec, const CCActionRec& action) {
  const Ref<const ColorSpace> ink = BlackAliasSpace(action);
  if (!ink) return false;
  const Ref<const ColorSpace> gray = SpaceOf(spec.space);
  // An index keeps its entry, whose gray level becomes a tint as a gray value does: the table is
  // inverted, since gray 0 is black where tint 0 is no ink, and the same table would print the
  // picture as its negative.
  if (gray->family() == ColorFamily::kIndexed) {
    const auto indexed = ColorSpace::Indexed(ink, InvertedTable(gray->table()));
    if (!indexed) return false;
    spec.space = ElementSpace(indexed, spec.space);
    if (run_.client_.changed) *run_.client_.changed = 1;
    return true;
  }
  float value[vexel::kMaxComponents] = {};
  ReadValues(spec, *gray, value);
  value[0] = 1 - value[0];
  WriteValues(spec, *ink, value);
  spec.space = ElementSpace(ink, spec.space);
  if (run_.client_.changed) *run_.client_.changed = 1;
  return true;
}

InkState ContentWalk::InkStateOf(const ColorSpace& colorants, uint32_t object_attributes,
                                 double size) const {
  InkState state;
  bool special = false;
  bool unknown_spot = false;
  for (const String& colorant : colorants.colorants()) {
    if (colorant == vexel::kAllColorants || colorant == vexel::kNoColorant) {
      special = true;
      continue;
    }
    const KSAtom atom = Intern(colorant);
    const InkLookup ink = FindInk(run_.inks_, atom);
    if (ink.is_process) {
      if (InkActionFor(run_.colors_, run_.inks_, atom, object_attributes, size).action ==
          kCCActionConvert)
        state.keep = false;
    } else if (ink.index == kNoAction) {
      state.keep = false;
      unknown_spot = true;
    } else if (run_.inks_[ink.index].action != kCCActionPreserve) {
      state.keep = false;
    } else if (run_.inks_[ink.index].inkAlias != KSAtomNull) {
      state.remap = true;
    }
  }
  if (unknown_spot) state.remap = false;
  if (state.remap) state.keep = false;
  if (special) state.remap = false;
  return state;
}

bool ContentWalk::ConvertGState(PDEGraphicState& state, uint32_t object_kind, double size) {
  uint32_t fill_attributes = object_kind;
  uint32_t stroke_attributes = object_kind;
  if (state.ext_gstate) {
    if (PDEExtGStateGetOPFill(state.ext_gstate)) fill_attributes |= kCCObjOverprint;
    if (PDEExtGStateGetOPStroke(state.ext_gstate)) stroke_attributes |= kCCObjOverprint;
    if (PDEExtGStateGetOpacityFill(state.ext_gstate) < kFixedOne)
      fill_attributes |= kCCObjTransparent;
    if (PDEExtGStateGetOpacityStroke(state.ext_gstate) < kFixedOne)
      stroke_attributes |= kCCObjTransparent;
  }
  const int32_t intent = IntentFromName(AtomName(state.rendering_intent));
  // A colour that a form never sets is its caller's, converted where the caller sets it.
  const bool fill =
      !(inherited_colors_ & kFillChanged) && ConvertSpec(state.fill, fill_attributes, intent, size);
  const bool stroke = !(inherited_colors_ & kStrokeChanged) &&
                      ConvertSpec(state.stroke, stroke_attributes, intent, size);
  if (fill) state.was_set |= kFillChanged;
  if (stroke) state.was_set |= kStrokeChanged;
  return fill || stroke;
}

bool ContentWalk::ConvertUncolored(PDEColorSpec& spec, uint32_t object_attributes, int32_t intent,
                                   double size) {
  CosObj obj;
  PDEColorSpaceGetCosObj(spec.space, &obj);
  const CosArray array = CosValue(obj).AsArray();
  if (!array || array.size() != 2) return false;
  const Ref<const ColorSpace> base = ReadColorSpace(array[1], run_.cache_);
  if (!base) return false;
  const uint32_t attributes = ColorSpaceAttributes(base.get());
  const ColorSpace& colorants = Colorants(*base);
  const ColorFamily family = colorants.family();
  const bool has_inks = family == ColorFamily::kSeparation || family == ColorFamily::kDeviceN;
  ActionMatch match = MatchAction(run_.colors_, *base, object_attributes, attributes, intent, size);
  uint32_t act = 0;
  if (match.index == kNoAction) {
    // A spot colour that no colour action takes goes as its ink asks: into the destination of the
    // first colour action that has one, or, kept with an alias, onto its alias ink's plate.
    if (family != ColorFamily::kSeparation) return false;
    const InkAction ink = InkActionFor(run_.colors_, run_.inks_, Intern(colorants.colorants()[0]),
                                       object_attributes, size);
    const bool converts = ink.action == kCCActionConvert || ink.action == kCCActionConvertInk;
    const bool remaps =
        ink.action == kCCActionPreserve && InkStateOf(colorants, object_attributes, size).remap;
    if (!converts && !remaps) return false;
    for (size_t i = 0; i < run_.destinations_.size() && match.index == kNoAction; ++i)
      if (run_.destinations_[i].space) match.index = static_cast<int>(i);
    if (match.index == kNoAction && remaps && !run_.colors_.empty()) match.index = 0;
    if (match.index == kNoAction) return false;
    act = converts ? kCCActionConvert : kCCActionPreserve;
  } else {
    act = run_.colors_[match.index].action;
  }
  const CCActionRec& action = run_.colors_[match.index];
  const ConversionRun::Destination& destination = run_.destinations_[match.index];
  Ref<const ColorSpace> under = base;
  PDEColorSpace written = nullptr;
  if (match.via_alternate) {
    Report(object_attributes, attributes, act);
    under = ConvertAlternate(base, match.index, intent);
  } else {
    if (has_inks) {
      const InkState state = InkStateOf(colorants, object_attributes, size);
      act = state.keep ? kCCActionPreserve : kCCActionConvert;
      Report(object_attributes, attributes, act);
      // A kept ink with an alias prints on its alias ink's plate.
      const CCActionRec* ink = family == ColorFamily::kSeparation && state.remap
                                   ? run_.InkActionNamed(Intern(colorants.colorants()[0]))
                                   : nullptr;
      if (ink) {
        under = InkSpaceFor(ink->inkName, action);
        if (under && base->family() == ColorFamily::kIndexed)
          under = ColorSpace::Indexed(under, base->table());
        if (!under) return false;
        act = kCCActionPreserve;
      } else if (state.remap && base->family() == ColorFamily::kIndexed) {
        // An Indexed colour keeps its index; the table goes onto the plates.
        if (const Ref<const ColorSpace> mapped = run_.InkManagerFor(action).MapIndexed(base)) {
          under = AsWritten(mapped, action);
          act = kCCActionPreserve;
        }
      } else if (const std::optional<InkMapping> mapping =
                     state.remap ? InkMappingOf(base, action) : std::nullopt) {
        // A DeviceN colour goes onto the plates of its colourants' aliases.
        float in[vexel::kMaxComponents] = {}, out[vexel::kMaxComponents] = {};
        // Beside the pattern, a DeviceN colours object may hold the values.
        const PDEObject colors = spec.value.color_obj2;
        const bool held = colors && PDEObjectGetType(colors) == kPDEDeviceNColors;
        for (int i = 0; i < base->components(); ++i)
          in[i] = KSFixedToFloat(
              held ? PDEDeviceNColorsGetColorValue(reinterpret_cast<PDEDeviceNColors>(colors), i)
                   : (i < 7 ? spec.value.color[i] : 0));
        mapping->MapValue(in, out);
        const int plates = mapping->space->components();
        for (int i = 0; i < 7; ++i)
          spec.value.color[i] = i < plates ? PDEFixedFromFloat(out[i]) : 0;
        // The values are the plates' now: beside the pattern, in a DeviceN colours object of
        // their own when the record cannot hold them all.
        spec.value.color_obj2 = nullptr;
        if (plates > 7) {
          KSFixed fixed[vexel::kMaxComponents] = {};
          for (int i = 0; i < plates; ++i) fixed[i] = PDEFixedFromFloat(out[i]);
          held_.emplace_back(PDEDeviceNColorsCreate(fixed, plates));
          spec.value.color_obj2 = held_.back().get();
        }
        under = AsWritten(mapping->space, action);
        act = kCCActionPreserve;
      }
    } else {
      Report(object_attributes, attributes, act);
    }
    if (under == base && act == kCCActionPreserve && family == ColorFamily::kGray &&
        !colorants.profile()) {
      // Kept gray goes on the plate of the Black ink's alias.
      if (const Ref<const ColorSpace> ink = BlackAliasSpace(action)) {
        if (base->family() == ColorFamily::kIndexed) {
          under = ColorSpace::Indexed(ink, InvertedTable(base->table()));
        } else {
          under = ink;
          spec.value.color[0] = kFixedOne - spec.value.color[0];
        }
      }
    } else if (under == base && act == kCCActionConvert && destination.space) {
      float in[vexel::kMaxComponents] = {}, out[vexel::kMaxComponents] = {};
      ReadValues(spec, *base, in);
      vexel::ConvertOneColor(base, in, destination.space, out, OptionsFor(match.index, intent));
      for (int i = 0; i < 7; ++i)
        spec.value.color[i] = i < destination.space->components() ? PDEFixedFromFloat(out[i]) : 0;
      // The record holds the converted values whole.
      if (spec.value.color_obj2 &&
          spec.value.color_obj2 == reinterpret_cast<PDEObject>(DeviceNColorsOf(spec.value)))
        spec.value.color_obj2 = nullptr;
      under = destination.space;
      written = destination.element_space.as<PDEColorSpace>();
    } else if (under == base && act == kCCActionDecalibrate) {
      under = Decalibrate(base);
    }
  }
  if (!under || under == base) return false;
  // One pattern space replaces the old one wherever it occurs.
  const PDEColorSpace old = spec.space;
  for (const auto& [from, to] : run_.replaced_) {
    if (from.get() != reinterpret_cast<PDEObject>(old)) continue;
    spec.space = Held(to);
    return true;
  }
  if (!written) written = ElementSpace(under, nullptr);
  CosObj written_obj;
  PDEColorSpaceGetCosObj(written, &written_obj);
  const CosArray made = CosArray::New(
      run_.cos_doc_, {CosValue::Name(atoms::Pattern), CosValue(written_obj)}, CosKind::kIndirect);
  const CosObj made_obj = made;
  PDERef pattern_space(PDEColorSpaceCreateFromCosObj(&made_obj));
  PDEAcquire(reinterpret_cast<PDEObject>(old));
  run_.replaced_.emplace_back(PDERef(reinterpret_cast<PDEObject>(old)), pattern_space);
  spec.space = Held(std::move(pattern_space));
  return true;
}

bool ContentWalk::ConvertPattern(PDEColorSpec& spec) {
  // A tiling pattern's own content is converted; its cell is drawn in the colours it has then.
  PDEObject pattern = spec.value.color_obj;
  if (!pattern || PDEObjectGetType(pattern) != kPDEPattern) return false;
  CosObj obj;
  PDEPatternGetCosObj(reinterpret_cast<PDEPattern>(pattern), &obj);
  // A pattern is rebuilt once a run; one that draws itself keeps drawing the old cell inside.
  for (const auto& [from, to] : run_.converted_patterns_) {
    if (from != obj) continue;
    if (CosValue(to).IsNull()) return false;
    held_.emplace_back(reinterpret_cast<PDEObject>(PDEPatternCreate(&to)));
    spec.value.color_obj = held_.back().get();
    return true;
  }
  if (const CosDict dict = CosValue(obj).AsDict();
      dict && !dict.IsStream() && dict.FindInt(atoms::PatternType).value_or(0) == 2) {
    const CosObj shading = ConvertShading(dict.Get(atoms::Shading), kCCObjVector, -1);
    if (CosValue(shading).IsNull()) return false;
    // The converted shading goes into a copy of the pattern, not into the pattern itself: pages
    // that the host did not ask to convert may share the pattern and must keep drawing in its
    // old colours. The run takes the copy wherever it meets the pattern again.
    const CosDict made = CosDict::New(run_.cos_doc_, CosKind::kIndirect);
    for (const CosEntry entry : dict) made.Put(entry.key, CopyForEntry(run_.cos_doc_, entry.value));
    made.Put(atoms::Shading, shading);
    const CosObj made_obj = made;
    run_.converted_patterns_.emplace_back(obj, made_obj);
    held_.emplace_back(PDEPatternCreate(&made_obj));
    spec.value.color_obj = held_.back().get();
    return true;
  }
  const CosStream stream = CosValue(obj).AsStream();
  if (!stream || stream.FindInt(atoms::PatternType).value_or(0) != 1) return false;
  const KSAtom converted = Intern(kConvertedKey);
  if (stream.Has(converted)) return false;
  const size_t slot = run_.converted_patterns_.size();
  run_.converted_patterns_.emplace_back(obj, kCosNullObj);
  const CosObj resources = stream.Find(atoms::Resources).value_or(CosValue());
  const PDERef content(reinterpret_cast<PDEObject>(PDEContentCreateFromCosObj(&obj, &resources)));
  // An uncoloured cell paints in the colour of the pattern's user: its colours are the caller's.
  const bool uncolored = stream.FindInt(atoms::PaintType).value_or(0) == kUncoloredPaint;
  const uint32_t inherited =
      std::exchange(inherited_colors_, uncolored ? kFillChanged | kStrokeChanged : 0);
  Walk(reinterpret_cast<PDEContent>(content.get()));
  inherited_colors_ = inherited;
  CosObj new_stream, new_resources;
  PDEContentToCosObj(reinterpret_cast<PDEContent>(content.get()), 1, nullptr, 0, run_.cos_doc_,
                     nullptr, &new_stream, &new_resources);
  const CosDict dict = CosValue(new_stream).AsStream();
  run_.marked_.push_back(dict);
  static constexpr KSAtom kKept[] = {atoms::PatternType, atoms::PaintType, atoms::TilingType,
                                     atoms::BBox,        atoms::XStep,     atoms::YStep,
                                     atoms::Matrix,      atoms::Shading,   atoms::ExtGState};
  for (const KSAtom key : kKept)
    if (const auto value = stream.Find(key); value && !dict.Has(key))
      dict.Put(key, CosValue(CosObjCopy(*value, run_.cos_doc_, true)));
  dict.PutInt(converted, 1);
  dict.Put(atoms::Resources, new_resources);
  run_.converted_patterns_[slot].second = new_stream;
  held_.emplace_back(reinterpret_cast<PDEObject>(PDEPatternCreate(&new_stream)));
  spec.value.color_obj = held_.back().get();
  return true;
}

}  // namespace zolf::color_conversion

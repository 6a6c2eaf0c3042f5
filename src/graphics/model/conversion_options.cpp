/*
 * Holds conversion options in one slot for each key and applies them when colours are converted.
 * Set checks a value before it is stored, and the typed getters then need only ask the variant
 * whether it holds their alternative. Both converting functions take the same path: SourceFor may
 * swap the source for a default space, ToConversionOptions gathers intent and compensation, and
 * the shared converter code does the rest. The dictionary is only read on that path.
 */
#include "graphics/model/conversion_options.h"

#include <algorithm>

#include "runtime/error.h"

namespace zolf::vexel {
namespace {

// Indexed by the key's number, so the names must stand in the order of the ConversionKey
// enumerators.
constexpr std::string_view kNames[kConversionKeys] = {
    "VexelCCODefaultGrayProfile",
    "VexelCCODefaultRGBProfile",
    "VexelCCODefaultCMYKProfile",
    "VexelCCODefaultLabProfile",
    "VexelCCOFastColorTransform",
    "VexelCCOPromoteDeviceGrayToSeparationBlack",
    "VexelCCOUseClassicBlending",
    "VexelCCOProfilePolicy",
    "VexelCCODICProfilePolicy",
    "VexelCCOInkList",
    "VexelCCOPreserveBlack",
    "VexelCCOPreservePrimariesK",
    "VexelCCOPreservePrimariesCMYK",
    "VexelCCOMapGrayToK",
    "VexelCCOPromoteDeviceNUndefinedProcess",
    "VexelCCOIntent",
    "VexelCCOBlackPointCompensation",
};

// The kind of value that each key holds, as the index of its alternative in Value.
constexpr size_t KindOf(ConversionKey key) {
  // The numbers follow the order of alternatives in Value: 1 is bool, 2 uint32_t, 3 one space, 4 a
  // list of spaces. 0 is not among them, so Set refuses an empty value and Remove is the way to
  // clear a slot. A key not listed here counts as a switch.
  switch (key) {
    case ConversionKey::kDefaultGrayProfile:
    case ConversionKey::kDefaultRgbProfile:
    case ConversionKey::kDefaultCmykProfile:
    case ConversionKey::kDefaultLabProfile:
      return 3;
    case ConversionKey::kInkList:
      return 4;
    case ConversionKey::kProfilePolicy:
    case ConversionKey::kDicProfilePolicy:
    case ConversionKey::kMapGrayToK:
    case ConversionKey::kIntent:
      return 2;
    default:
      return 1;
  }
}

// Separation, DeviceN and Indexed spaces have no default key, so SourceFor passes them through.
std::optional<ConversionKey> DefaultKeyOf(ColorFamily family) {
  switch (family) {
    case ColorFamily::kGray:
      return ConversionKey::kDefaultGrayProfile;
    case ColorFamily::kRgb:
      return ConversionKey::kDefaultRgbProfile;
    case ColorFamily::kCmyk:
      return ConversionKey::kDefaultCmykProfile;
    case ColorFamily::kLab:
      return ConversionKey::kDefaultLabProfile;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string_view ConversionKeyName(ConversionKey key) { return kNames[static_cast<size_t>(key)]; }

// The match is exact, case included, and its position in the table is the key.
std::optional<ConversionKey> ConversionKeyFromName(std::string_view name) {
  const auto* found = std::find(std::begin(kNames), std::end(kNames), name);
  if (found == std::end(kNames)) return std::nullopt;
  return static_cast<ConversionKey>(found - std::begin(kNames));
}

// The slot is assigned last, so a refused value leaves the earlier one in place.
void ConversionOptionsDict::Set(ConversionKey key, Value value) {
  Require(value.index() == KindOf(key), kErrBadParameter);
  // The null test must come first, as the other two read through the pointer. An RGB space under
  // kDefaultCmykProfile is refused because its family leads to kDefaultRgbProfile.
  if (const auto* space = std::get_if<Ref<const ColorSpace>>(&value)) {
    // A default is a space of the key's family that has a profile.
    Require(*space && (*space)->profile() && DefaultKeyOf((*space)->family()) == key,
            kErrBadParameter);
  }
  // ToConversionOptions casts this number straight to Intent and relies on the limit.
  if (key == ConversionKey::kIntent) Require(std::get<uint32_t>(value) <= 3, kErrBadParameter);
  values_[Index(key)] = std::move(value);
}

// A switch set to false gives an optional that holds false, which differs from nullopt for an
// unset key.
std::optional<bool> ConversionOptionsDict::GetBool(ConversionKey key) const {
  const bool* value = std::get_if<bool>(&values_[Index(key)]);
  return value ? std::optional(*value) : std::nullopt;
}

std::optional<uint32_t> ConversionOptionsDict::GetNumber(ConversionKey key) const {
  const uint32_t* value = std::get_if<uint32_t>(&values_[Index(key)]);
  return value ? std::optional(*value) : std::nullopt;
}

Ref<const ColorSpace> ConversionOptionsDict::GetSpace(ConversionKey key) const {
  const auto* value = std::get_if<Ref<const ColorSpace>>(&values_[Index(key)]);
  return value ? *value : nullptr;
}

// The pointer leads into the dictionary's own slot, so it must not be used after that key is set
// again or removed.
const Vector<Ref<const ColorSpace>>* ConversionOptionsDict::GetSpaces(ConversionKey key) const {
  return std::get_if<Vector<Ref<const ColorSpace>>>(&values_[Index(key)]);
}

ConversionOptions ConversionOptionsDict::ToConversionOptions() const {
  ConversionOptions options;
  if (const auto intent = GetNumber(ConversionKey::kIntent))
    options.intent = static_cast<Intent>(*intent);
  if (const auto compensate = GetBool(ConversionKey::kBlackPointCompensation))
    options.black_point_compensation = *compensate;
  return options;
}

Ref<const ColorSpace> ConversionOptionsDict::SourceFor(
    const Ref<const ColorSpace>& space, const Ref<const ColorSpace>& destination) const {
  if (!space || space->profile()) return space;
  const auto key = DefaultKeyOf(space->family());
  if (!key) return space;
  Ref<const ColorSpace> assumed = GetSpace(*key);
  if (!assumed) return space;
  // With a calibrated gray default, DeviceGray going to CMYK stays as it is, but going to RGB it
  // becomes the default. A null destination counts as not CMYK. Set has made sure that the default
  // has a profile to ask.
  const bool keeps_gray = space->family() == ColorFamily::kGray && destination &&
                          destination->family() == ColorFamily::kCmyk &&
                          assumed->profile()->calibration();
  return keeps_gray ? space : assumed;
}

void ConvertOneColor(const Ref<const ColorSpace>& source, const float* color,
                     const Ref<const ColorSpace>& destination, float* result,
                     const ConversionOptionsDict& options) {
  ConvertOneColor(options.SourceFor(source, destination), color, destination, result,
                  options.ToConversionOptions());
}

void ConvertColors(const Ref<const ColorSpace>& source, const Ref<const ColorSpace>& destination,
                   size_t count, const uint8_t* pixels, uint8_t* converted,
                   const ConversionOptionsDict& options) {
  // One converter serves the whole row, so the source is resolved once and not for each pixel.
  ColorConverter converter(options.SourceFor(source, destination), destination,
                           options.ToConversionOptions());
  converter.ConvertRow(pixels, converted, count);
}

}  // namespace zolf::vexel

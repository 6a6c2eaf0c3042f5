// Colour spaces (ISO 32000-1, 8.6).

#include <algorithm>

#include "document/color_preferences.h"
#include "render/resources/color_settings.h"
#include "render/resources/entries.h"
#include "render/resources/functions.h"
#include "render/resources/resource_cache.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {
namespace {

using kce::ProfileSpace;
using vexel::ColorSpace;
using Family = vexel::ColorFamily;
using SpaceRef = Ref<const ColorSpace>;

// Any space but a Pattern space.
SpaceRef AcquirePlainSpace(const ResourceScope& scope, CosValue object) {
  const Ref<const ColorSpaceResource> resource = AcquireColorSpace(scope, object);
  // A lone Pattern has a null space, so it has to be refused here: callers use the result without
  // testing it.
  Require(!resource->is_pattern, kErrBadColorSpace);
  return resource->space;
}

std::optional<Family> DeviceFamily(CosValue name) {
  if (name.IsName(atoms::DeviceGray)) return Family::kGray;
  if (name.IsName(atoms::DeviceRGB)) return Family::kRgb;
  if (name.IsName(atoms::DeviceCMYK)) return Family::kCmyk;
  return std::nullopt;
}

// These names go straight to WorkingSpace(), past scope.colors, so neither the Default spaces of
// the resources nor an output intent changes them. Another name raises kErrWrongOperandType.
SpaceRef NamedWorkingSpace(CosName name) {
  if (name.Text() == "__WorkingGray") return WorkingSpace(Family::kGray);
  if (name.Text() == "__WorkingRGB") return WorkingSpace(Family::kRgb);
  Require(name.Text() == "__WorkingCMYK", kErrWrongOperandType);
  return WorkingSpace(Family::kCmyk);
}

std::array<float, 4> ReadLabRange(CosArray array) {
  // What some producers write for the whole of Lab, and mean as the range of a signed byte.
  constexpr std::array<float, 4> kNominal = {-500, 500, -200, 200}, kBytes = {-128, 127, -128, 127};
  Require(array.size() == 4, kErrBadColorSpace);
  const std::array<float, 4> range = ReadFloats<4>(array);
  Require(range[0] <= range[1] && range[2] <= range[3], kErrValueOutOfRange);
  // Only the exact four numbers are replaced: [-500 500 -200 200] becomes -128 to 127 on both
  // axes, while [-100 100 -100 100] stays as it is.
  return range == kNominal ? kBytes : range;
}

SpaceRef ReadCalibrated(CosArray array, ProfileSpace space) {
  Require(array.size() == 2, kErrBadColorSpace);
  const CosDict dict = array[1];
  kce::Calibration record;
  // WhitePoint has no default, so a missing one raises in ReadFloats, whereas a missing BlackPoint
  // keeps the value that the record starts with.
  record.white_point = ReadFloats<3>(dict.Get(atoms::WhitePoint));
  record.black_point = ReadFloatsOr(dict.Get(atoms::BlackPoint), record.black_point);
  Require(record.white_point[1] == 1 && std::ranges::min(record.black_point) >= 0,
          kErrValueOutOfRange);
  if (space == ProfileSpace::kGray) {
    // Gamma is a single number for gray, 1 when absent, but an array of three for RGB.
    record.gamma[0] = static_cast<float>(dict.FindNumber(atoms::Gamma).value_or(1));
    Require(record.gamma[0] > 0, kErrValueOutOfRange);
  } else if (space == ProfileSpace::kRgb) {
    record.gamma = ReadFloatsOr(dict.Get(atoms::Gamma), record.gamma);
    record.matrix = ReadFloatsOr(dict.Get(atoms::Matrix), record.matrix);
  } else if (dict.Has(atoms::Range)) {
    // Reached for Lab alone; without a Range the record keeps its own.
    record.range = ReadLabRange(dict.Get(atoms::Range));
  }
  return ColorSpace::Calibrated(kce::Profile::FromCalibration(space, record));
}

SpaceRef ReadIndexed(const ResourceScope& scope, CosArray array) {
  constexpr size_t kMostEntries = 256;
  const CosValue lookup = array[3];
  const int32_t highest = array[2].AsInt().value_or(-1);
  // A stream's highest index may be 256, one more than a string's 255, to let through the miscount
  // that is put right below. An index that is missing or no integer becomes -1 and fails before
  // the cast to an unsigned type.
  Require(array.size() == 4 && (lookup.IsString() || lookup.IsStream()) && highest >= 0 &&
              static_cast<size_t>(highest) < kMostEntries + (lookup.IsStream() ? 1 : 0),
          kErrWrongOperandType);
  const SpaceRef base = AcquirePlainSpace(scope, array[1]);
  Require(base->family() != Family::kIndexed, kErrBadColorSpace);

  const size_t entry_size = base->components();
  // With an RGB base and a stream, a highest index of 256 makes 257 entries and asks for 771
  // bytes. If 768 come, exactly one entry is lacking, so the count drops to 256 and passes. If all
  // 771 come, it stays at 257 and raises kErrWrongOperandType.
  size_t entries = highest + 1;
  const Bytes table = lookup.IsString() ? Bytes(AsBytes(*lookup.AsString()))
                                        : ReadLeadingData(lookup, entries * entry_size);
  // Producers mistake the number of entries for the highest index.
  if (lookup.IsStream() && table.size() + entry_size == entries * entry_size) --entries;
  // A string that is short, or a stream still short after the correction, raises here. Surplus
  // bytes of a string are cut off by first() below.
  Require(table.size() >= entries * entry_size, kErrExpectedColorSpaceEnd);
  Require(entries <= kMostEntries, kErrWrongOperandType);
  return ColorSpace::Indexed(base, ByteSpan(table).first(entries * entry_size));
}

// A bare stream has no alternate to fall back on.
SpaceRef ReadIccBased(const ResourceScope& scope, CosStream stream, bool is_bare) {
  Require(stream, kErrBadColorSpace);
  // Null is not yet an error: with a usable N, the alternate or the device space can still take
  // the profile's place.
  const SpaceRef space = AcquireProfileSpace(scope.doc, stream);
  // N wins over the profile's own count, which serves only when N is absent. With neither, the
  // count is 0 and is refused.
  const int count = stream.FindInt(atoms::N).value_or(space ? space->components() : 0);
  Require(count == 1 || count == 3 || count == 4, kErrValueOutOfRange);
  const Family family = count == 1 ? Family::kGray : count == 3 ? Family::kRgb : Family::kCmyk;
  // When the family's ICC spaces are suppressed, the plain device space is returned before Range
  // and Alternate are looked at. A Lab profile has three components and so counts as RGB above,
  // but it is exempt.
  if (ColorPrefs().suppress_icc_spaces[static_cast<size_t>(family)] &&
      (!space || space->family() != Family::kLab)) {
    return PlainDeviceSpace(family);
  }
  // Decoding takes the profile's own ranges, but a Range that cannot be one is still a fault.
  if (const CosValue range = stream.Get(atoms::Range)) {
    const std::optional<Vector<vexel::Interval>> intervals = FindIntervals(range);
    Require(intervals && std::ssize(*intervals) == count &&
                std::ranges::all_of(*intervals,
                                    [](vexel::Interval each) { return each.min <= each.max; }),
            kErrBadColorSpace);
  }
  // The alternate must fit even when the profile is good.
  const CosValue alternate = stream.Get(atoms::Alternate);
  const SpaceRef fallback =
      alternate ? AcquirePlainSpace(scope, alternate) : scope.colors.DeviceSpace(family);
  Require(fallback->components() == count, kErrBadColorSpace);
  // A profile whose count disagrees with N is passed over: N of 3 with a four-component profile
  // gives the alternate, or else what DeviceRGB stands for.
  if (space && space->components() == count) return space;

  Require(!is_bare, kErrBadColorSpace);
  return fallback;
}

// The third and fourth elements of a Separation or DeviceN array.
struct Tinting {
  // The callers check the array's length first. `colorants` is 1 for Separation and the number of
  // names for DeviceN: three names over a DeviceCMYK alternate need a function with 3 inputs and 4
  // outputs.
  Tinting(const ResourceScope& scope, CosArray array, size_t colorants)
      : alternate(AcquirePlainSpace(scope, array[2])) {
    Require(!alternate->base(), kErrBadColorSpace);
    transform = AcquireFunction(scope.doc, array[3]);
    Require(static_cast<size_t>(transform->inputs()) == colorants &&
                transform->outputs() == alternate->components(),
            kErrWrongOperandType);
  }

  SpaceRef alternate;
  Ref<const vexel::Function> transform;
};

SpaceRef ReadSeparation(const ResourceScope& scope, CosArray array) {
  Require(array.size() == 4, kErrBadArrayLength);
  const Tinting tinting(scope, array, 1);
  return ColorSpace::Separation(CosNameObjGetString(array[1]), tinting.alternate,
                                tinting.transform);
}

// Serves both the colorants of a DeviceN space and the components of its process space, so the
// limits below hold for both.
Vector<String> ReadNames(CosArray array) {
  Require(!array.empty(), kErrBadArrayLength);
  Require(array.size() <= vexel::kMaxComponents, kErrTooManyComponents);
  Vector<String> names;
  for (const CosValue name : array) names.emplace_back(CosNameObjGetString(name));
  return names;
}

vexel::DeviceNAttributes ReadAttributes(const ResourceScope& scope, CosDict dict) {
  vexel::DeviceNAttributes attributes;
  attributes.is_n_channel = dict.HasName(atoms::Subtype, atoms::NChannel);
  const CosDict colorants = dict.FindDict(atoms::Colorants);
  // Only an NChannel space with MixingHints must have Colorants; other spaces may go without.
  Require(colorants || !attributes.is_n_channel || !dict.Has(atoms::MixingHints),
          kErrBadColorSpace);
  for (const CosEntry& entry : colorants.Entries()) {
    SpaceRef space = AcquirePlainSpace(scope, entry.value);
    // Key and space must agree: the key Orange has to hold a Separation space whose colorant is
    // Orange. RequireNChannelColorants later finds spots by that colorants()[0].
    Require(space->family() == Family::kSeparation && space->colorants()[0] == entry.key.Text(),
            kErrWrongOperandType);
    attributes.colorants.push_back(std::move(space));
  }
  if (const CosDict process = dict.FindDict(atoms::Process)) {
    attributes.process_space = AcquirePlainSpace(scope, process.Get(atoms::ColorSpace));
    Require(!attributes.process_space->base() && process.Has(atoms::Components), kErrBadColorSpace);
    attributes.process_components = ReadNames(process.Get(atoms::Components));
    // A DeviceCMYK process space, for example, needs exactly four component names.
    Require(std::ssize(attributes.process_components) == attributes.process_space->components(),
            kErrBadColorSpace);
  }
  return attributes;
}

// Each colorant of an NChannel space is a component of a gray, RGB or CMYK process space, or a
// spot that the Colorants dictionary describes (ISO 32000-2, 8.6.6.5).
void RequireNChannelColorants(std::span<const String> names,
                              const vexel::DeviceNAttributes& attributes) {
  for (const String& name : names) {
    if (std::ranges::count(attributes.process_components, name) != 0) {
      // process_space cannot be null here, because ReadAttributes fills process_components only
      // after it has set and used the space.
      Require(attributes.process_space->IsProcess(), kErrBadColorSpace);
      continue;
    }
    Require(std::ranges::any_of(attributes.colorants,
                                [&](const SpaceRef& spot) { return spot->colorants()[0] == name; }),
            kErrBadColorSpace);
  }
}

SpaceRef ReadDeviceN(const ResourceScope& scope, CosArray array) {
  Require(array.size() == 4 || array.size() == 5, kErrBadArrayLength);
  Vector<String> names = ReadNames(array[1]);
  // Refused in DeviceN however many names there are; ReadSeparation makes no such test.
  Require(std::ranges::count(names, vexel::kAllColorants) == 0, kErrBadColorSpace);
  const Tinting tinting(scope, array, names.size());
  vexel::DeviceNAttributes attributes = ReadAttributes(scope, array[4]);
  // A plain DeviceN space may name colorants that its attributes leave out; an NChannel space may
  // not.
  if (attributes.is_n_channel) RequireNChannelColorants(names, attributes);
  return ColorSpace::DeviceN(std::move(names), tinting.alternate, tinting.transform,
                             std::move(attributes));
}

// Null when the graphics library refuses it.
SpaceRef ReadSpace(const ResourceScope& scope, CosValue object) {
  // ReadResource has already taken the device names and Pattern, so a name that gets here can only
  // be a working space's or an error.
  if (const std::optional<CosName> name = object.AsCosName()) return NamedWorkingSpace(*name);
  if (object.IsStream()) return ReadIccBased(scope, object, true);
  const CosArray array = object;
  Require(array, kErrWrongOperandType);
  const CosValue family = array[0];
  if (family.IsName(atoms::CalGray)) return ReadCalibrated(array, ProfileSpace::kGray);
  if (family.IsName(atoms::CalRGB)) return ReadCalibrated(array, ProfileSpace::kRgb);
  if (family.IsName(atoms::Lab)) return ReadCalibrated(array, ProfileSpace::kLab);
  if (family.IsName(atoms::Indexed) || family.IsName(atoms::I)) return ReadIndexed(scope, array);
  if (family.IsName(atoms::Separation)) return ReadSeparation(scope, array);
  if (family.IsName(atoms::DeviceN)) return ReadDeviceN(scope, array);
  // Being the last family tested, this also refuses every family that is not known.
  Require(family.IsName(atoms::ICCBased) && array.size() == 2, kErrBadColorSpace);
  return ReadIccBased(scope, array[1], false);
}

Ref<const ColorSpaceResource> ReadResource(const ResourceScope& scope, CosValue object) {
  const auto resource = MakeRef<ColorSpaceResource>();
  const CosArray array = object;
  // A name and a one-element array are treated alike: /DeviceRGB and [/DeviceRGB] both give the
  // family DeviceRGB.
  const CosValue family = array ? array[0] : object;
  if (const std::optional<Family> device = DeviceFamily(family)) {
    Require(array.size() <= 1, kErrBadColorSpace);
    resource->is_device = true;
    resource->space = scope.colors.DeviceSpace(*device);
  } else if (family.IsName(atoms::Pattern)) {
    Require(array.size() <= 2, kErrWrongOperandType);
    resource->is_pattern = true;
    // A lone Pattern leaves `space` null, while [/Pattern /DeviceRGB] keeps what DeviceRGB stands
    // for. Whoever uses a resource must therefore look at is_pattern before `space`.
    if (array.size() == 2) resource->space = AcquireColorSpace(scope, array[1])->space;
  } else {
    resource->is_working = object.IsName();
    resource->space = ReadSpace(scope, object);
    Require(resource->space, kErrBadColorSpace);
  }
  return resource;
}

}  // namespace

// Inner spaces, such as the base of an Indexed space or the alternate of a Separation, come back
// through here, so each goes to ResCache::Acquire as a resource of its own.
Ref<const ColorSpaceResource> AcquireColorSpace(const ResourceScope& scope, CosValue object) {
  return ResCache::Acquire<ColorSpaceResource>(scope, ResourceKind::kColorSpace, object,
                                               [&] { return ReadResource(scope, object); });
}

}  // namespace zolf

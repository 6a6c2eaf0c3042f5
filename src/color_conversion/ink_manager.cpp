/*
 * Decides on which plates the colourants of a Separation, DeviceN or Indexed space print under an
 * ink list, and converts colours to match. Map is the hub: it takes each ordinary colourant
 * through PlateOf, builds the target space and returns both in an InkMapping. MapIndexed and
 * MapColorSpaceAndValue call Map themselves, while MapPaint takes a mapping that its caller
 * already holds. The mapping then converts floats in MapValue and bytes in MapRow; both read an
 * empty plate_of as conversion into the process space.
 */
#include "color_conversion/ink_manager.h"

#include <algorithm>

#include "color_conversion/tint_resampling.h"
#include "graphics/model/calculator.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorFamily;
using vexel::ColorSpace;

// These two names bypass the ink list in Map, so no entry of the list can alias or convert them.
bool IsSpecial(std::string_view colorant) {
  return colorant == vexel::kAllColorants || colorant == vexel::kNoColorant;
}

// A DeviceN space over `plates`, colourants on one plate taking the larger tint, that keeps the
// look of the source's tint transform; null when the source has none or its table would be too
// large.
Ref<const ColorSpace> SharedPlatesSpace(const ColorSpace& source, Vector<String> plates,
                                        const Vector<size_t>& plate_of) {
  const Ref<const vexel::Function>& tint = source.tint_transform();
  const Ref<const ColorSpace>& alternate = source.base();
  if (!tint || !alternate) return nullptr;
  // Table size as alternate components times samples per input, once for each plate: at 10
  // samples, 3 plates over a 4-component alternate need 4 * 10 * 10 * 10 = 4000. A double holds
  // the product, since the power could overflow an integer before it meets the limit.
  double points = static_cast<double>(alternate->components());
  for (size_t i = 0; i < plates.size(); ++i)
    points *= TintSamplesPerInput(static_cast<int>(plates.size()));
  if (points > static_cast<double>(limits::kTintTableBytes)) return nullptr;
  Vector<vexel::Interval> range;
  for (int c = 0; c < alternate->components(); ++c) range.push_back(alternate->Range(c));
  const size_t n = source.colorants().size();
  const auto function = SampleFunction(Vector<vexel::Interval>(plates.size()), std::move(range),
                                       [&](const float* in, float* out) {
                                         vexel::Components tints{};
                                         // Each old colourant reads the tint of the plate it now
                                         // shares: with plate_of {0, 1, 0}, plate tints (0.2, 0.7)
                                         // reach the old transform as (0.2, 0.7, 0.2).
                                         for (size_t i = 0; i < n; ++i) tints[i] = in[plate_of[i]];
                                         return tint->TryEvaluate(tints.data(), out);
                                       });
  // `plates` may be moved only here, since its size sets the sample count and the domain above.
  return ColorSpace::DeviceN(std::move(plates), alternate, function);
}

}  // namespace

// A process ink's Separation over the device space of its family, tinted by a calculator function
// that puts the tint on the ink's own component; null for a spot ink.
Ref<const ColorSpace> ProcessInkSpace(std::string_view name) {
  struct Process {
    std::string_view name;
    ColorFamily family;
    std::string_view program;
  };
  // Each program finds the tint t on the stack and must leave one value per component of its
  // family, first component lowest. Yellow runs t, then t 0 0, then 0 0 t after the roll, then 0 0
  // t 0.
  static constexpr Process kInks[] = {{"Cyan", ColorFamily::kCmyk, "{0 0 0}"},
                                      {"Magenta", ColorFamily::kCmyk, "{0 exch 0 0}"},
                                      {"Yellow", ColorFamily::kCmyk, "{0 0 3 -1 roll 0}"},
                                      // Black goes into gray, as 1 - t.
                                      {"Black", ColorFamily::kGray, "{1 exch sub}"},
                                      {"Red", ColorFamily::kRgb, "{0 0}"},
                                      {"Green", ColorFamily::kRgb, "{0 exch 0}"},
                                      {"Blue", ColorFamily::kRgb, "{0 0 3 -1 roll}"}};
  for (const Process& ink : kInks) {
    if (ink.name != name) continue;
    const Ref<const ColorSpace> device = ColorSpace::Device(ink.family);
    std::optional<vexel::CalculatorProgram> program = vexel::CalculatorProgram::Parse(ink.program);
    Require(program.has_value(), kErrInternal);
    const Vector<vexel::Interval> range(static_cast<size_t>(device->components()),
                                        vexel::Interval{0, 1});
    return ColorSpace::Separation(ink.name, device,
                                  vexel::Function::Make({{0, 1}}, range, std::move(*program)));
  }
  return nullptr;
}

void InkMapping::MapValue(const float* in, float* out) const {
  if (to_process()) {
    vexel::ConvertOneColor(source, in, space, out, options);
    return;
  }
  // Plates start at zero so that the maximum can build up: tints (0.3, 0.5, 0.4) with plate_of {0,
  // 1, 0} give (0.4, 0.5). `out` must not overlap `in`, or this would wipe tints not yet read.
  std::fill(out, out + space->components(), 0.f);
  for (size_t i = 0; i < plate_of.size(); ++i) out[plate_of[i]] = std::max(out[plate_of[i]], in[i]);
}

void InkMapping::MapRow(const uint8_t* in, uint8_t* out, size_t count) const {
  if (to_process()) {
    vexel::ColorConverter(source, space, options).ConvertRow(in, out, count);
    return;
  }
  const size_t colorants = plate_of.size();
  const auto plates = static_cast<size_t>(space->components());
  // The two pointers advance by different widths: three colourants on two plates read 3 bytes and
  // write 2 for each pixel.
  for (size_t x = 0; x < count; ++x, in += colorants, out += plates) {
    std::fill(out, out + plates, uint8_t{0});
    for (size_t c = 0; c < colorants; ++c) out[plate_of[c]] = std::max(out[plate_of[c]], in[c]);
  }
}

InkMgrUtils::InkMgrUtils(const vexel::IExtInkList& inks, Ref<const ColorSpace> process,
                         vexel::ConversionOptions options)
    : inks_(inks), process_(std::move(process)), options_(std::move(options)) {}

std::optional<String> InkMgrUtils::PlateOf(std::string_view name, bool& too_long) const {
  String plate(name);
  // Each pass looks up the name reached so far, so aliases of aliases are followed. The step count
  // also ends a cycle such as A to B to A.
  for (size_t steps = 0;; ++steps) {
    const uint32_t index = inks_.IndexOfName(plate);
    if (index == vexel::IExtInkList::kNotFound) return plate;
    const vexel::IExtInk& ink = inks_.InkAt(index);
    // Tested before the convert flag and the alias, so a process ink keeps its own plate whatever
    // else is set on it.
    if (ink.IsProcess()) return plate;
    // The flag counts anywhere along the chain: if A is an alias of B and B converts, A goes into
    // the process space too.
    if (ink.ConvertToProcess()) return std::nullopt;
    const std::string_view alias = ink.AliasName();
    if (alias.empty()) return plate;
    // With a limit of 2, A to B to C is accepted if C ends the chain, and a third alias is
    // refused. The flag is needed because an empty result alone means convert to process.
    if (steps == limits::kInkActions) {
      too_long = true;
      return std::nullopt;
    }
    plate = String(alias);
  }
}

Ref<const ColorSpace> InkMgrUtils::PlateSpace(std::string_view plate,
                                              const ColorSpace& source) const {
  // The order decides which definition of the plate wins: the built-in process ink, then the space
  // in the ink list, then the source's own colourant.
  if (Ref<const ColorSpace> process = ProcessInkSpace(plate)) return process;
  if (const uint32_t index = inks_.IndexOfName(plate); index != vexel::IExtInkList::kNotFound)
    if (Ref<const ColorSpace> space = inks_.InkAt(index).Space()) return space;
  const auto& colorants = source.colorants();
  const auto found = std::ranges::find(colorants, plate);
  // An alias can lead to a plate that is no colourant of the source; with no space found for it,
  // Map gives up the mapping.
  if (found == colorants.end()) return nullptr;
  return source.ColorantSpace(static_cast<int>(found - colorants.begin()));
}

std::optional<InkMapping> InkMgrUtils::Map(const Ref<const ColorSpace>& space) const {
  const Ref<const ColorSpace>& source =
      space->family() == ColorFamily::kIndexed ? space->base() : space;
  if (!source ||
      (source->family() != ColorFamily::kSeparation && source->family() != ColorFamily::kDeviceN))
    return std::nullopt;
  const Vector<String>& colorants = source->colorants();
  InkMapping mapping{.source = source, .options = options_};
  Vector<String> plates;
  bool changed = false;
  bool to_process = false;
  for (const String& colorant : colorants) {
    std::optional<String> plate;
    if (IsSpecial(colorant)) {
      plate = colorant;
    } else {
      bool too_long = false;
      plate = PlateOf(colorant, too_long);
      // One chain that is too long drops the mapping of the whole space, so no colour is mapped in
      // part.
      if (too_long) return std::nullopt;
    }
    if (!plate) {
      to_process = true;
      continue;
    }
    changed |= *plate != colorant;
    const auto found = std::ranges::find(plates, *plate);
    // For a new plate `found` is the end, so the index is the slot that the push below fills; it
    // must be taken first, as the push can invalidate `found`. Colourants A, B, C with C aliased
    // to A give plates {A, B} and plate_of {0, 1, 0}.
    mapping.plate_of.push_back(static_cast<size_t>(found - plates.begin()));
    if (found == plates.end()) plates.push_back(std::move(*plate));
  }
  // A spot that goes into the process colours takes the whole colour with it, through the
  // alternate, so that the look stays.
  if (to_process) {
    if (!process_) return std::nullopt;
    // Other colourants may have added indices already, and to_process() holds only when none are
    // left.
    mapping.plate_of.clear();
    mapping.space = process_;
    return mapping;
  }
  // Must follow the process branch, because a colourant that converts never sets `changed`.
  if (!changed) return std::nullopt;
  if (plates.size() == 1) {
    mapping.space = PlateSpace(plates[0], *source);
  } else {
    mapping.space = SharedPlatesSpace(*source, std::move(plates), mapping.plate_of);
  }
  if (!mapping.space) return std::nullopt;
  return mapping;
}

Ref<const ColorSpace> InkMgrUtils::MapIndexed(const Ref<const ColorSpace>& indexed) const {
  if (indexed->family() != ColorFamily::kIndexed) return nullptr;
  const std::optional<InkMapping> mapping = Map(indexed);
  if (!mapping) return nullptr;
  const auto entries = static_cast<size_t>(indexed->table_entries());
  // Entry count and order stay, so existing indices remain valid; only the entry width changes.
  // 256 entries on 3 plates take 768 bytes.
  Bytes table(entries * static_cast<size_t>(mapping->space->components()));
  mapping->MapRow(indexed->table().data(), table.data(), entries);
  return ColorSpace::Indexed(mapping->space, table);
}

Ref<const ColorSpace> InkMgrUtils::MapColorSpaceAndValue(const Ref<const ColorSpace>& space,
                                                         const float* in, float* out) const {
  if (space->family() == ColorFamily::kIndexed) {
    Ref<const ColorSpace> mapped = MapIndexed(space);
    // The index passes through as it is, because the mapped colour sits at the same place in the
    // new table. When nothing maps, `out` is left unwritten.
    if (mapped) out[0] = in[0];
    return mapped;
  }
  const std::optional<InkMapping> mapping = Map(space);
  if (!mapping) return nullptr;
  mapping->MapValue(in, out);
  return mapping->space;
}

Ref<const vexel::Function> InkMgrUtils::MapPaint(const InkMapping& mapping,
                                                 const Ref<const vexel::Function>& function) const {
  if (!function || function->outputs() != mapping.source->components()) return nullptr;
  Vector<vexel::Interval> range;
  for (int c = 0; c < mapping.space->components(); ++c) range.push_back(mapping.space->Range(c));
  return SampleFunction(function->domain(), std::move(range), [&](const float* in, float* out) {
    vexel::Components colour{};
    // A failed evaluation is handed on to SampleFunction before MapValue can turn a half-filled
    // colour into tints.
    if (!function->TryEvaluate(in, colour.data())) return false;
    mapping.MapValue(colour.data(), out);
    return true;
  });
}

}  // namespace zolf::color_conversion

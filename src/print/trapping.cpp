/*
 * Writes a print job's trapping styles and ink list into its dictionary, and works out for each
 * page which plates print. At job level, RegisterTrapStyles gathers the styles of the listed
 * pages, and SetDocumentInks or SetSeparations fills the ink list through the shared PutInk. At
 * page level, SetUnusedInks has UpdatePageInks decide each plate's state from what the page
 * paints, notes the skipped plates and puts the job's states back. The plates' EmitState is thus
 * both input and working storage, which makes the order of these steps matter. The setters expect
 * the job's "PostScript" and "Color" dictionaries to exist already.
 */
#include "print/trapping.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "document/pages/detectors.h"
#include "document/pages/page.h"
#include "print/job_options.h"
#include "print/page_geometry.h"
#include "print/separations/separations.h"
#include "render/page/inks.h"
#include "runtime/error.h"
#include "values/encoding/unicode.h"
#include "zolf/atom.h"

namespace zolf::print {

using namespace vexel;

// Puts a fresh dictionary in place of any earlier one, styles included, so it has to run before
// the first AddTrapStyle. Only mode 4 gets a type.
void SetTrappingType(ValueDict& job, uint16_t separation_mode) {
  Ref<ValueDict> trapping = NewPrintDict();
  if (separation_mode == 4) PrintPutString(*trapping, "Type", "InRIP");
  PrintPutDict(*PrintGetDict(job, "PostScript"), "Trapping", std::move(trapping));
}

// Needs the "Trapping" dictionary that SetTrappingType makes. Limits and scaling held as
// percentages are written as fractions, so a sliding limit of 70 becomes 0.7, while widths and the
// density limit go in unchanged.
void AddTrapStyle(ValueDict& job, const TrapStyle& s) {
  ValueDict& trapping = *PrintGetDict(*PrintGetDict(job, "PostScript"), "Trapping");
  Ref<ValueDict> style = NewPrintDict();
  const char* name = s.name != KSAtomNull ? KSAtomGetString(s.name) : nullptr;
  PrintPutString(*style, "Name", name ? name : "");
  PrintPutSwitch(*style, "Enabled", true);
  PrintPutNumber(*style, "TrapWidth", s.trap_width);
  PrintPutNumber(*style, "BlackWidth", s.black_width);
  PrintPutNumber(*style, "MinimumBlackWidth", s.black_width);
  PrintPutNumber(*style, "ImageTrapWidth", s.image_trap_width);
  static constexpr const char* kJoins[] = {"Miter", "Round", "Bevel"};
  // A join style out of range leaves the key out, unlike the placement below, which falls back to
  // "Center".
  if (s.join_style >= 0 && s.join_style <= 2) {
    PrintPutString(*style, "TrapJoinStyle", kJoins[s.join_style]);
  }
  PrintPutString(*style, "TrapEndStyle", s.end_style == 0 ? "Miter" : "Overlap");
  // These two are single-precision values; the colour limit and scaling are not.
  PrintPutNumber(*style, "StepLimit", static_cast<float>(s.step_limit / 100.0));
  PrintPutNumber(*style, "BlackColorLimit", s.black_color_limit / 100.0);
  PrintPutNumber(*style, "BlackDensityLimit", s.black_density_limit);
  PrintPutNumber(*style, "SlidingTrapLimit", static_cast<float>(s.sliding_trap_limit / 100.0));
  PrintPutNumber(*style, "TrapColorScaling", s.trap_color_scaling / 100.0);
  static constexpr const char* kPlacements[] = {"Center", "Choke", "Normal", "Spread"};
  const int32_t placement = s.image_trap_placement;
  PrintPutString(*style, "ImageTrapPlacement",
                 kPlacements[placement >= 1 && placement <= 3 ? placement : 0]);
  PrintPutSwitch(*style, "ImageToImageTrapping", s.image_to_image != 0);
  PrintPutSwitch(*style, "ImageToObjectTrapping", s.image_to_object != 0);
  PrintPutSwitch(*style, "ImageInternalTrapping", s.image_internal != 0);
  PrintPutSwitch(*style, "ImagemaskTrapping", s.imagemask != 0);
  // The earlier list is read as const, so a new array takes over its items, gains this style at
  // the end and replaces it. Styles stay in the order they were added.
  Ref<ValueArray> list = NewPrintArray();
  if (const ValueArray* earlier = PrintGetArray(trapping, "StyleList", true)) {
    list->items = earlier->items;
  }
  list->items.push_back(Ref<const ValueDict>(std::move(style)));
  PrintPutArray(trapping, "StyleList", std::move(list));
}

namespace {

// Gives the ink's place in kProcessInks, by which the flags and lists below are indexed. The match
// is exact, and a null name counts as no process ink.
std::optional<size_t> ProcessIndex(const char* name) {
  if (!name) return std::nullopt;
  const auto* found = std::ranges::find(kProcessInks, std::string_view(name));
  if (found == std::end(kProcessInks)) return std::nullopt;
  return static_cast<size_t>(found - std::begin(kProcessInks));
}

}  // namespace

// The result has one flag for each plate, at the plate's own index. It is empty when there are no
// plates, and has no value when the page's drawing fails, which callers must tell apart from
// "nothing used".
std::optional<Vector<bool>> PlateInkUse(PDPage page, const PDSeparationSpec& spec) {
  if (!spec.plates || spec.plateCount == 0) return Vector<bool>{};
  const std::span<const PDSeparationPlate* const> plates(spec.plates, spec.plateCount);
  // What the page's drawing, with the record's layers when it has them, leaves ink of; an ink that
  // prints as another's alias paints that one.
  Vector<String> painted;
  if (Try([&] { painted = PaintedInks(page, InksToProcess(&spec), spec.ocContext); }) != kNoError) {
    return std::nullopt;
  }
  // Plate order matters here: an alias added for one plate counts as painted when a later plate
  // carries that name and has an alias of its own.
  for (const PDSeparationPlate* plate : plates) {
    if (!plate || plate->Alias == KSAtomNull) continue;
    const char* name = KSAtomGetString(plate->Colorant);
    const char* alias = KSAtomGetString(plate->Alias);
    if (name && alias && std::ranges::find(painted, std::string_view(name)) != painted.end()) {
      painted.emplace_back(alias);
    }
  }
  std::array<bool, 4> process{};
  for (size_t i = 0; i < process.size(); ++i) {
    process[i] = std::ranges::find(painted, kProcessInks[i]) != painted.end();
  }
  // Device-independent colour may come out on any process ink; a printing plate that is a
  // process ink's alias prints on it; OPI proxies name the process colours of their images.
  if (PDPageHasDeviceIndependentColor(page)) process.fill(true);
  for (const PDSeparationPlate* plate : plates) {
    if (!plate || plate->EmitState != 0 || plate->Alias == KSAtomNull) continue;
    if (const auto index = ProcessIndex(KSAtomGetString(plate->Alias))) process[*index] = true;
  }
  // The OPI search can only add process inks, so it is left out once all four are in use.
  if (std::ranges::find(process, false) != process.end()) {
    const std::array<bool, 4> opi = PDPageDetectOPIColors(page);
    for (size_t i = 0; i < process.size(); ++i) process[i] = process[i] || opi[i];
  }
  Vector<bool> used(plates.size());
  for (size_t i = 0; i < plates.size(); ++i) {
    const char* name = plates[i] ? KSAtomGetString(plates[i]->Colorant) : nullptr;
    // A null or nameless plate keeps its place in the result, as not used.
    if (!name || !*name) continue;
    const std::optional<size_t> index = ProcessIndex(name);
    used[i] = index ? process[*index]
                    : std::ranges::find(painted, std::string_view(name)) != painted.end();
  }
  return used;
}

// The four process inks come first whether or not a plate has them, in the order of kProcessInks
// and with state 0 by default, so UpdatePageInks can look them up by index. The other plates
// follow in plate order, repeated names included.
Vector<InkState> SecondInkList(const PDSeparationSpec& spec) {
  Vector<InkState> list;
  for (const std::string_view process : kProcessInks) list.push_back({process.data(), 0});
  if (!spec.plates) return list;
  std::array<bool, 4> seen{};
  for (const PDSeparationPlate* plate : std::span(spec.plates, spec.plateCount)) {
    if (!plate) continue;
    const char* name = KSAtomGetString(plate->Colorant);
    if (!name || !*name) continue;
    if (const auto index = ProcessIndex(name)) {
      // The first plate of a process ink gives its state.
      if (!std::exchange(seen[*index], true)) list[*index].state = plate->EmitState;
      continue;
    }
    list.push_back({name, plate->EmitState});
  }
  return list;
}

void SetUnusedInks(ValueDict& page_params, PDPage page, const PDSeparationSpec& spec) {
  if (!spec.plates || spec.plateCount == 0) return;
  const std::span<PDSeparationPlate* const> plates(spec.plates, spec.plateCount);
  // A null plate takes a 0 here so that the indices of the two lists stay in step.
  Vector<uint8_t> given(plates.size());
  for (size_t i = 0; i < plates.size(); ++i) given[i] = plates[i] ? plates[i]->EmitState : 0;
  // This has to be built before UpdatePageInks, which overwrites the very EmitState values that
  // the list carries.
  const Vector<InkState> second = SecondInkList(spec);
  UpdatePageInks(page, spec, second);
  Ref<ValueArray> unused = NewPrintArray();
  // After the update a state of 1 means that this page skips the plate, because the page does not
  // use it or because the job said so.
  for (PDSeparationPlate* plate : plates) {
    if (!plate || plate->EmitState != 1) continue;
    const char* name = KSAtomGetString(plate->Colorant);
    if (name && *name) unused->items.emplace_back(String(name));
  }
  // Each plate then takes back the print flag that the job gave it, for the next page.
  for (size_t i = 0; i < plates.size(); ++i) {
    if (plates[i]) plates[i]->EmitState = given[i];
  }
  if (unused->items.empty()) return;
  PrintPutArray(PrintEnsureDict(page_params, "Color"), "UnusedInks", std::move(unused));
}

// Carries the working copy's results back to the caller's plates, matched by index up to the
// shorter count. When both records share one plate array there is nothing to carry.
void ReturnPlateStates(const PDSeparationSpec& copy, const PDSeparationSpec& given) {
  if (copy.plates == given.plates || !copy.plates || !given.plates) return;
  const uint32_t count = std::min(copy.plateCount, given.plateCount);
  for (uint32_t i = 0; i < count; ++i) {
    const PDSeparationPlate* own = copy.plates[i];
    PDSeparationPlate* host = given.plates[i];
    if (!own || !host) continue;
    // The record's own size tells how much of it the host allocated. A field past that end is not
    // written, as that would overwrite the host's other memory.
    if (host->size >= offsetof(PDSeparationPlate, EmitState) + sizeof host->EmitState) {
      host->EmitState = own->EmitState;
    }
    if (host->size >= offsetof(PDSeparationPlate, wasPrinting) + sizeof host->wasPrinting) {
      host->wasPrinting = own->wasPrinting;
    }
  }
}

// Works in two passes: the first puts each plate in its starting state, the second settles it from
// the page's use of the ink and from `second`. Plates that convert to process keep their state
// throughout.
void UpdatePageInks(PDPage page, const PDSeparationSpec& spec, std::span<const InkState> second) {
  if (!spec.plates || spec.plateCount == 0) return;
  const std::span<PDSeparationPlate* const> plates(spec.plates, spec.plateCount);
  // Every ink starts out printing but the leading run of process inks, which starts skipped.
  bool leading = true;
  for (PDSeparationPlate* plate : plates) {
    if (!plate) continue;
    // Kept before EmitState is overwritten, since the second pass needs to know whether the caller
    // had the plate printing.
    plate->wasPrinting = plate->EmitState == 0 ? 1 : 0;
    // The first plate that is not a process ink ends the run for good. Plates in the order
    // process, spot, process start out as 1, 0, 0.
    leading = leading && ProcessIndex(KSAtomGetString(plate->Colorant)).has_value();
    if (plate->EmitState != kPDInkConvertToProcess) plate->EmitState = leading ? 1 : 0;
  }
  // The page's use of the inks sees the plates as they start out: a plate that prints as a
  // process ink makes that ink used even when the caller skips the plate, a skip that the second
  // list carries.
  const std::optional<Vector<bool>> use = PlateInkUse(page, spec);
  for (size_t i = 0; i < plates.size(); ++i) {
    PDSeparationPlate* plate = plates[i];
    if (!plate || plate->EmitState == kPDInkConvertToProcess) continue;
    const char* name = KSAtomGetString(plate->Colorant);
    // A page that cannot be drawn here counts every ink as used: its drawing reports its fault.
    const bool used = !use || (*use)[i];
    if (const auto index = ProcessIndex(name)) {
      // The caller's state of a process ink is the one among its list's four process entries.
      const bool kept = *index >= second.size() || second[*index].state == 0;
      // A process plate is only switched on here. It takes all three: the page uses the ink, the
      // list does not skip it, and the plate was printing on entry.
      if (used && kept && plate->wasPrinting == 1) plate->EmitState = 0;
      continue;
    }
    const bool skipped =
        name && std::ranges::any_of(second, [&](const InkState& entry) {
          return entry.state == 1 && entry.name && std::string_view(entry.name) == name;
        });
    // A spot plate works the other way round: it starts out printing and is switched off here. One
    // entry of its name with state 1 is enough, even if another entry of that name prints.
    if (!used || skipped) plate->EmitState = 1;
  }
}

// Gives the page a single zone, its whole scaled crop box, under the name that DefaultTrapStyle
// registers; the two strings must stay the same.
void SetTrapZones(ValueDict& page_params, PDPage page) {
  const Rect box = ScaledCropBox(page);
  Ref<ValueArray> region = NewPrintArray();
  const auto segment = [&](std::string_view op, double x, double y) {
    Ref<ValueArray> point = NewPrintArray();
    point->items = {x, y};
    Ref<ValueArray> item = NewPrintArray();
    // Each segment is a pair of the operator and its point. A box of 0 0 612 792 gives MoveTo [0,
    // 0], then LineTo [0, 792], [612, 792] and [612, 0], with no segment back to the start.
    item->items = {String(op), Ref<const ValueArray>(std::move(point))};
    region->items.push_back(Ref<const ValueArray>(std::move(item)));
  };
  segment("MoveTo", box.x0, box.y0);
  segment("LineTo", box.x0, box.y1);
  segment("LineTo", box.x1, box.y1);
  segment("LineTo", box.x1, box.y0);
  Ref<ValueDict> zone = NewPrintDict();
  PrintPutString(*zone, "Style", "kDefaultTrapStyleName");
  PrintPutArray(*zone, "Region", std::move(region));
  Ref<ValueArray> zones = NewPrintArray();
  zones->items.push_back(Ref<const ValueDict>(std::move(zone)));
  PrintPutArray(page_params, "TrapZones", std::move(zones));
}

// Records the colour space of a spot colour with the job. A space that is not a Separation space,
// or that names all colourants or none, is passed over without an error.
void AddSpotInk(ValueDict& job, const Ref<const ColorSpace>& space,
                const PDSeparationSpec* separations) {
  if (!space || space->family() != ColorFamily::kSeparation || space->colorants().empty()) return;
  const std::string_view colorant = space->colorants()[0];
  if (colorant == kAllColorants || colorant == kNoColorant) return;
  // A process ink's Separation space has no spot component.
  if (std::ranges::find(kProcessInks, colorant) != std::end(kProcessInks)) return;
  // The alias entry and the ink entry both get this one value, so they share the same space.
  const Value held{Ref<const RefCounted>(space)};

  // When a plate's alias is this colourant, the space is also filed under the plate's own name.
  // The first such plate decides, and the colourant still goes into the ink list below.
  if (separations && separations->plates) {
    for (uint32_t i = 0; i < separations->plateCount; ++i) {
      const PDSeparationPlate* plate = separations->plates[i];
      if (!plate || plate->Alias == KSAtomNull) continue;
      const char* alias = KSAtomGetString(plate->Alias);
      if (!alias || colorant != alias) continue;
      const char* name = KSAtomGetString(plate->Colorant);
      ValueDict& postscript = *PrintGetDict(job, "PostScript");
      PrintEnsureDict(postscript, "SpotColorAliases").Set(name ? name : "", held);
      break;
    }
  }

  ValueArray& inks = *PrintGetArray(*PrintGetDict(job, "Color"), "InkList");
  for (const Value& item : inks.items) {
    const auto* ink = std::get_if<Ref<const ValueDict>>(&item);
    if (!ink || PrintGetString(**ink, "Name", true) != colorant) continue;
    // The list's dictionaries are the job's own, changed in place (print_values.h).
    const_cast<ValueDict&>(**ink).Set("SeparationColorSpace", held);
    return;
  }
  // An ink that the list lacks is added with default screen and trapping values, last in the
  // trapping order: with five inks listed it gets 6.
  Ref<ValueDict> ink = NewPrintDict();
  PrintPutString(*ink, "Name", colorant);
  PrintPutString(*ink, "Type", "Spot");
  PrintPutNumber(*ink, "NeutralDensity", 1.0);
  Ref<ValueDict> trapping = NewPrintDict();
  PrintPutString(*trapping, "Type", "Normal");
  PrintPutNumber(*trapping, "Order", static_cast<double>(inks.items.size() + 1));
  PrintPutDict(*ink, "Trapping", std::move(trapping));
  Ref<ValueDict> halftoning = NewPrintDict();
  PrintPutNumber(*halftoning, "Frequency", 150.0);
  PrintPutNumber(*halftoning, "Angle", 45.0);
  PrintPutDict(*ink, "Halftoning", std::move(halftoning));
  PrintPutSwitch(*ink, "ConvertToProcess", false);
  ink->Set("SeparationColorSpace", held);
  inks.items.push_back(Ref<const ValueDict>(std::move(ink)));
}

}  // namespace zolf::print

namespace zolf::print {
namespace {

using namespace vexel;

std::string_view TrapTypeName(uint8_t type) {
  switch (type) {
    case 1:
      return "Transparent";
    case 2:
      return "Opaque";
    case 3:
      return "OpaqueIgnore";
    default:
      return "Normal";
  }
}

// What the setters read of an ink, whether a document's ink record or a plate.
struct InkValues {
  KSAtom atom = KSAtomNull;
  std::string_view name;  // the atom's string
  // `leave_out` keeps a spot ink from being listed; PutInk pays no heed to it for a process ink.
  bool leave_out = false, to_process = false;
  float frequency = 0, angle = 0;
  uint8_t trap_type = 0;
  int64_t trap_order = 0;
  float density = 0;
};

void SetColorMode(ValueDict& job, std::string_view mode, bool spots_to_process,
                  bool overprint_black) {
  ValueDict& color = *PrintGetDict(job, "Color");
  PrintPutString(color, "SeparationMode", mode);
  PrintPutNumber(color, "SpotsToProcess", spots_to_process ? 1 : 0);
  PrintPutNumber(color, "OverprintBlack", overprint_black ? 1 : 0);
}

// Updates a process ink in place and adds any other ink as a new entry. It does not look for an
// earlier spot entry of the same name, so a repeated ink is listed twice.
void PutInk(ValueDict& job, const InkValues& ink) {
  ValueArray& list = *PrintGetArray(*PrintGetDict(job, "Color"), "InkList");
  ValueDict* entry = nullptr;
  Ref<ValueDict> made;
  if (std::ranges::find(kProcessInks, ink.name) != std::end(kProcessInks)) {
    for (const Value& item : list.items) {
      const auto* dict = std::get_if<Ref<const ValueDict>>(&item);
      // A process ink's entry is known by its "Type", which holds the ink's name, whereas a spot
      // ink's type is "Spot". A process ink that the list lacks is not added.
      if (dict && PrintGetString(**dict, "Type", true) == ink.name) {
        // The list's dictionaries are the job's own, changed in place (print_values.h).
        entry = const_cast<ValueDict*>(dict->get());
        break;
      }
    }
    if (!entry) return;
  } else {
    if (ink.leave_out || ink.name.empty()) return;
    made = NewPrintDict();
    // An ink named in 8-bit bytes that are not UTF-8 has them in the host encoding.
    PrintPutUnicode(*made, "UName", AtomUnicode(ink.atom));
    PrintPutString(*made, "Name", ink.name);
    PrintPutString(*made, "Type", "Spot");
    PrintPutSwitch(*made, "ConvertToProcess", ink.to_process);
    entry = made.get();
  }
  // Keeps the density above zero and at most 10: 0 becomes 0.001 and 12 becomes 10.
  PrintPutNumber(*entry, "NeutralDensity", std::clamp(double{ink.density}, 0.001, 10.0));
  Ref<ValueDict> halftoning = NewPrintDict();
  PrintPutNumber(*halftoning, "Frequency", ink.frequency);
  PrintPutNumber(*halftoning, "Angle", ink.angle);
  PrintPutDict(*entry, "Halftoning", std::move(halftoning));
  Ref<ValueDict> trapping = NewPrintDict();
  PrintPutString(*trapping, "Type", TrapTypeName(ink.trap_type));
  PrintPutNumber(*trapping, "Order", static_cast<double>(ink.trap_order));
  PrintPutDict(*entry, "Trapping", std::move(trapping));
  // Added only once complete; for a process ink `made` is null and the entry is in the list
  // already.
  if (made) list.items.push_back(Ref<const ValueDict>(std::move(made)));
}

// Turns a null atom, or one without a string, into an empty name, which PutInk then drops. The
// view does not copy the atom's string.
std::string_view AtomText(KSAtom atom) {
  const char* text = atom != KSAtomNull ? KSAtomGetString(atom) : nullptr;
  return text ? std::string_view(text) : std::string_view();
}

}  // namespace

// Limits and scaling are percentages, which AddTrapStyle divides by 100: the step limit of 10 is
// written as 0.1. Fields not set here keep the initial values of TrapStyle.
TrapStyle DefaultTrapStyle() {
  TrapStyle s;
  s.trap_width = 0.25f;
  s.black_width = 0.5f;
  s.image_trap_width = 0.25f;
  s.step_limit = 10;
  s.black_color_limit = 100;
  s.black_density_limit = 1.6f;
  s.sliding_trap_limit = 70;
  s.trap_color_scaling = 100;
  s.image_to_image = s.image_to_object = s.imagemask = 1;
  s.name = KSAtomFromString("kDefaultTrapStyleName");
  return s;
}

// Writes nothing for mode 1, for a list without pages, or when no listed page traps. Otherwise it
// sets the trapping type and then adds each style once.
void RegisterTrapStyles(ValueDict& job, PDDoc doc, const PageList& list, uint32_t mode,
                        const TrapStyle& default_style) {
  if (mode == 1 || list.page_count() <= 0) return;
  // The bound also makes sure that the later cast to 16 bits loses nothing.
  Require(mode <= 0x7FFF, kErrNumberOutOfRange);
  // Each listed page once, in list order, with the preset the document keeps for it.
  Vector<int32_t> pages;
  for (int32_t i = 0; i < list.slot_count(); ++i) {
    // Negative slots hold no page and are skipped.
    if (list.slot(i) >= 0 && std::ranges::find(pages, list.slot(i)) == pages.end()) {
      pages.push_back(list.slot(i));
    }
  }
  // No value means that the document keeps no preset for the page, which then takes the default
  // style. A failure to read the preset is raised instead.
  const auto preset_of = [doc](int32_t number) -> std::optional<TrapStyle> {
    PDTrapPresetRec preset{};
    if (!PDPageGetTrapPreset(SmartPDPage(doc, number), &preset)) return std::nullopt;
    // Filled by position, so this order has to follow the order of the fields in TrapStyle.
    return TrapStyle{preset.state,
                     preset.secondState,
                     preset.trapWidth,
                     preset.blackWidth,
                     preset.imageTrapWidth,
                     preset.joinStyle,
                     preset.endStyle,
                     preset.stepLimit,
                     preset.blackColorLimit,
                     preset.blackDensityLimit,
                     preset.slidingTrapLimit,
                     preset.trapColorScaling,
                     preset.imageTrapPlacement,
                     preset.imageToImage,
                     preset.imageToObject,
                     preset.imageInternal,
                     preset.imagemask,
                     preset.name};
  };
  // Nothing to trap unless a page traps, with its own style or the default one.
  const bool traps = std::ranges::any_of(pages, [&](int32_t number) {
    std::optional<TrapStyle> style;
    // A page that cannot be read does not count as trapping here; its error is logged by the loop
    // below, provided that another page traps.
    if (Try([&] { style = preset_of(number); })) return false;
    return !style || style->state == 0;
  });
  if (!traps) return;
  SetTrappingType(job, static_cast<uint16_t>(mode));
  bool default_added = false;
  std::map<KSAtom, int32_t> uses;  // by style name
  for (const int32_t number : pages) {
    const KSErrorCode error = Try([&] {
      const std::optional<TrapStyle> style = preset_of(number);
      if (!style) {
        // The flag is set before the style is added, so the default style is tried once even if
        // adding it raises.
        if (!std::exchange(default_added, true)) AddTrapStyle(job, default_style);
      } else if (style->state == 0) {
        // Styles are told apart by name alone: of several presets with the same name, that of the
        // first page in list order is the one written.
        const auto [at, added] = uses.try_emplace(style->name, 0);
        if (added) {
          AddTrapStyle(job, *style);
        } else {
          ++at->second;
        }
      }
    });
    // A page whose style cannot be read traps with none; the job goes on with the next page.
    if (error) LogHandledError(error, __FILE_NAME__, __LINE__);
  }
}

// Marks the inks that none of the listed pages has, by setting their state to 1. The records are
// left alone when the list has no pages or as many as the document.
void RestrictInks(PDDoc doc, const PageList& list, std::span<PDPageInkRec> inks) {
  if (list.page_count() <= 0 || list.page_count() == PDDocGetNumPages(doc)) return;
  Vector<int32_t> pages;
  for (int32_t i = 0; i < list.slot_count(); ++i) {
    if (list.slot(i) >= 0) pages.push_back(list.slot(i));
  }
  // Sorting brings equal page numbers together, since std::unique drops only neighbours: 3, 1, 3
  // becomes 1, 3 and each page is searched once.
  std::ranges::sort(pages);
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  Vector<KSAtom> used;
  for (const int32_t number : pages) {
    PDPageEnumInks(
        SmartPDPage(doc, number),
        [](PDPageInkRec* ink, void* data) -> KSBool {
          // `data` is the `used` list passed below. Names may repeat in it, which does no harm as
          // it is only searched.
          static_cast<Vector<KSAtom>*>(data)->push_back(ink->colorantName);
          return true;
        },
        &used, false);
  }
  for (PDPageInkRec& ink : inks) {
    if (std::ranges::find(used, ink.colorantName) == used.end()) ink.emitState = 1;
  }
}

void SetDocumentInks(ValueDict& job, PDDoc doc, const PageList& list) {
  uint32_t count = 0;
  // The first call, without a buffer, only asks for the count; the second fills the records.
  if (!PDDocGetInks(doc, &count, nullptr)) return;
  // Inks that do not start with the process inks are cleared from the document itself, and the
  // job's colour settings stay as they were.
  if (!PDDocInksStartWithProcess(doc)) {
    PDDocClearInks(doc);
    return;
  }
  Vector<PDPageInkRec> inks(count);
  PDDocGetInks(doc, &count, inks.data());
  // Has to come before the inks are written, as its state of 1 is what SetCompositeInks reads as
  // `leave_out`.
  RestrictInks(doc, list, inks);
  SetCompositeInks(job, inks, false, false);
}

void SetCompositeInks(ValueDict& job, std::span<const PDPageInkRec> inks, bool spots_to_process,
                      bool overprint_black) {
  SetColorMode(job, "Composite", spots_to_process, overprint_black);
  for (const PDPageInkRec& ink : inks) {
    PutInk(job, {.atom = ink.colorantName,
                 .name = AtomText(ink.colorantName),
                 .leave_out = ink.emitState == 1,
                 .to_process = ink.emitState == kPDInkConvertToProcess,
                 .frequency = ink.frequency,
                 .angle = ink.angle,
                 .trap_type = ink.inkType,
                 .trap_order = ink.order,
                 .density = ink.neutralDensity});
  }
}

// The colour mode is written even when there are no plates. `leave_out` is not set, so a plate
// that does not print is listed too; SetUnusedInks names the plates that a page skips.
void SetSeparations(ValueDict& job, std::string_view mode, bool spots_to_process,
                    bool overprint_black, const PDSeparationSpec* spec) {
  SetColorMode(job, mode, spots_to_process, overprint_black);
  if (!spec || !spec->plates) return;
  for (uint32_t i = 0; i < spec->plateCount; ++i) {
    const PDSeparationPlate* plate = spec->plates[i];
    if (!plate) continue;
    PutInk(job, {.atom = plate->Colorant,
                 .name = AtomText(plate->Colorant),
                 .to_process = plate->EmitState == kPDInkConvertToProcess,
                 .frequency = plate->Frequency < 0 ? 80.0f : plate->Frequency,
                 .angle = plate->Angle < 0 ? 75.0f : plate->Angle,
                 .trap_type = plate->InkType,
                 .trap_order = plate->Sequence,
                 .density = plate->Density});
  }
}

}  // namespace zolf::print

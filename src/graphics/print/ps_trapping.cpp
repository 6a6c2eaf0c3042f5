/*
 * Turns a job's ink list, separation mode and trapping styles into PostScript for a device that
 * separates and traps by itself. PlateInks settles which inks have a plate and in what order;
 * separations, screens, trap order and sheet plates are all written from its result, so their
 * names agree. InRipSetup joins the job-wide pieces, while InRipPageInks and TrapZoneSetup write
 * what one sheet adds. The pieces pass through Guarded, where cleartomark also drops whatever a
 * failed operator left on the stack. Nothing is kept between calls, and what the job does not ask
 * for yields an empty string.
 */
#include "graphics/print/ps_trapping.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "graphics/model/color_space.h"
#include "graphics/print/ps_writer.h"

namespace zolf::vexel {
namespace {

// A colorant or style name as a PostScript name: a literal when its characters allow one, else
// made from a string, so that a name with spaces stays the same name.
void WriteName(PsWriter& w, std::string_view name) {
  // NameLiteral writes other characters as #xx, which PostScript does not decode in a name: "Gold
  // 1" would become a colorant called Gold#201. Such a name goes out as (Gold 1) cvn instead, and
  // so does an empty one. This test has to stay in step with the one in NameLiteral.
  const bool regular = !name.empty() && std::ranges::all_of(name, [](char c) {
    const auto byte = static_cast<uint8_t>(c);
    return byte > 32 && byte < 127 && std::string_view("()<>[]{}/%#").find(c) == String::npos;
  });
  if (regular) {
    w.NameLiteral(name);
  } else {
    w.StringLiteral(name) << "cvn ";
  }
}

// Wraps device set-up that an interpreter without the feature refuses, so that it goes on.
String Guarded(PsWriter& body) { return "[{\n" + body.text() + "} stopped cleartomark\n"; }

// Borrows its name and dictionary, so it must not outlive the job. A null dictionary marks a
// process ink that the list does not describe.
struct Ink {
  std::string_view name;
  const ValueDict* dict;
};

// The inks of the job's list that become plates: spots converted to process print on the process
// plates.
Vector<Ink> PlateInks(const ValueDict& job) {
  // The process inks are always the device's; the list may describe them.
  Vector<Ink> inks;
  // These go in first, in fixed order, because InRipSetup finds the spots by skipping this many
  // entries.
  for (const std::string_view process : kProcessInks) inks.push_back({process, nullptr});
  const ValueDict* color = PrintGetDict(job, "Color", true);
  const ValueArray* list = color ? PrintGetArray(*color, "InkList", true) : nullptr;
  if (!list) return inks;
  const Vector<std::pair<String, String>> aliases = SpotAliases(job);
  for (const Value& item : list->items) {
    const auto* ink = std::get_if<Ref<const ValueDict>>(&item);
    if (!ink) continue;
    std::optional<std::string_view> name = PrintGetString(**ink, "Name", true);
    // An entry without a name is known by its type, except for "Spot", which names no particular
    // ink.
    if (!name || name->empty()) name = PrintGetString(**ink, "Type", true);
    if (!name || name->empty() || *name == "Spot") continue;
    if (PrintGetSwitch(**ink, "ConvertToProcess")) continue;
    // An ink printed on another's plate has none of its own.
    const auto aliased = [&](const auto& alias) { return alias.first == *name; };
    if (std::ranges::any_of(aliases, aliased)) continue;
    const auto same = [&](const Ink& other) { return other.name == *name; };
    const auto found = std::ranges::find_if(inks, same);
    // One plate per name. The first entry in the list describes it; later duplicates are dropped.
    // A process ink is already present without a dictionary, so its first entry only fills that in
    // and its position stays.
    if (found == inks.end()) {
      inks.push_back({*name, ink->get()});
    } else if (!found->dict) {
      found->dict = ink->get();
    }
  }
  return inks;
}

const ValueDict* InRipTrapping(const ValueDict& job) {
  const ValueDict* postscript = PrintGetDict(job, "PostScript", true);
  const ValueDict* trapping = postscript ? PrintGetDict(*postscript, "Trapping", true) : nullptr;
  // An absent type compares unequal too, so trapping has to be asked for explicitly.
  if (!trapping || PrintGetString(*trapping, "Type", true) != "InRIP") return nullptr;
  return trapping;
}

// A trap parameter dictionary of the style, with the entries a device knows.
void WriteTrapParams(PsWriter& w, const ValueDict& style) {
  static constexpr std::string_view kNumbers[] = {
      "TrapWidth",         "BlackWidth",       "StepLimit",       "BlackColorLimit",
      "BlackDensityLimit", "SlidingTrapLimit", "TrapColorScaling"};
  static constexpr std::string_view kSwitches[] = {"Enabled", "ImageInternalTrapping",
                                                   "ImageToObjectTrapping", "ImagemaskTrapping"};
  w << "<< ";
  for (const std::string_view key : kNumbers) {
    const std::optional<double> value = PrintGetNumber(style, key, true);
    // Infinity and NaN have no PostScript number, and one bad token would lose the whole parameter
    // set.
    if (value && std::isfinite(*value)) w.NameLiteral(key).Number(*value, 4);
  }
  for (const std::string_view key : kSwitches) {
    // An absent switch is left out, not written as false, so that the device's own default holds.
    if (!style.Find(key)) continue;
    w.NameLiteral(key) << (PrintGetSwitch(style, key) ? "true " : "false ");
  }
  static constexpr std::string_view kPlacements[] = {"Center", "Choke", "Normal", "Spread"};
  const std::optional<std::string_view> placement =
      PrintGetString(style, "ImageTrapPlacement", true);
  // An unknown placement is dropped, which keeps the rest of the style usable.
  if (placement && std::ranges::find(kPlacements, *placement) != std::end(kPlacements)) {
    w.NameLiteral("ImageTrapPlacement").NameLiteral(*placement);
  }
  w << ">>";
}

// The screens of the inks that carry one, as a halftone of one screen per colorant; the first of
// them also screens any other colorant. Empty when no ink has a screen.
String InkScreens(const Vector<Ink>& inks) {
  PsWriter screens;
  String first;
  for (const Ink& ink : inks) {
    const ValueDict* halftone = ink.dict ? PrintGetDict(*ink.dict, "Halftoning", true) : nullptr;
    const std::optional<double> frequency =
        halftone ? PrintGetNumber(*halftone, "Frequency", true) : std::nullopt;
    const std::optional<double> angle =
        halftone ? PrintGetNumber(*halftone, "Angle", true) : std::nullopt;
    // A screen needs both values. The negated comparison also turns away a NaN frequency.
    if (!frequency || !angle || !(*frequency > 0) || !std::isfinite(*frequency) ||
        !std::isfinite(*angle)) {
      continue;
    }
    // Built apart from the list because the first screen is written twice: under its ink's name
    // and as the default.
    PsWriter screen;
    screen << "<< /HalftoneType 1 /Frequency ";
    screen.Number(*frequency, 4) << "/Angle ";
    // The spot function leaves 1 - (x² + y²): 1 at the centre of the cell and 0.5 at (0.5, 0.5),
    // so dots grow round from the centre.
    screen.Number(*angle, 4) << "/SpotFunction {dup mul exch dup mul add 1 exch sub} >>\n";
    if (first.empty()) first = screen.text();
    WriteName(screens, ink.name);
    screens << screen.text();
  }
  // A type 5 halftone must have a Default entry, so without a screen there is nothing valid to
  // write.
  if (first.empty()) return {};
  PsWriter w;
  w << "<< /HalftoneType 5 /Default " << first << screens.text() << ">> sethalftone\n";
  return Guarded(w);
}

// The device's trapping switched on, with each ink's type and density and the order in which
// inks trap: an ink without an order keeps its place in the list.
String TrappingDetails(const Vector<Ink>& inks) {
  Vector<std::pair<double, std::string_view>> order;
  PsWriter w;
  w << "<< /Trapping true /TrappingDetails << /Type 1001 /ColorantDetails <<\n";
  for (const Ink& ink : inks) {
    const ValueDict* details = ink.dict ? PrintGetDict(*ink.dict, "Trapping", true) : nullptr;
    std::string_view type = details ? PrintGetString(*details, "Type", true).value_or("") : "";
    static constexpr std::string_view kTypes[] = {"Normal", "Transparent", "Opaque",
                                                  "OpaqueIgnore"};
    // A missing type arrives here as an empty string and becomes "Normal" like an unknown one.
    if (std::ranges::find(kTypes, type) == std::end(kTypes)) type = "Normal";
    WriteName(w, ink.name);
    w << "<< /ColorantType ";
    w.NameLiteral(type);
    if (const std::optional<double> density =
            ink.dict ? PrintGetNumber(*ink.dict, "NeutralDensity", true) : std::nullopt) {
      w << "/NeutralDensity ";
      // Keeps the density above zero and within range: 0 is written as 0.001 and 12 as 10.
      w.Number(std::clamp(*density, 0.001, 10.0), 4);
    }
    w << ">>\n";
    // Places count from 1. If the third ink alone gives an order, and it is 1, the places are 1,
    // 2, 1 and the inks trap as first, third, second. To come before the first ink it would need
    // an order below 1.
    const double place = details
                             ? PrintGetNumber(*details, "Order", true).value_or(order.size() + 1)
                             : static_cast<double>(order.size() + 1);
    order.emplace_back(place, ink.name);
  }
  // The sort must be stable: inks with equal places keep their order in the list.
  std::ranges::stable_sort(order, {}, &std::pair<double, std::string_view>::first);
  w << ">> /TrappingOrder [";
  for (const auto& [place, name] : order) WriteName(w, name);
  w << "] >> >> setpagedevice\n";
  return Guarded(w);
}

// The styles, as named trap parameter sets that the zones choose.
String TrapStyles(const ValueDict& trapping) {
  String out;
  if (const ValueArray* styles = PrintGetArray(trapping, "StyleList", true)) {
    for (const Value& item : styles->items) {
      const auto* style = std::get_if<Ref<const ValueDict>>(&item);
      if (!style) continue;
      const std::string_view name = PrintGetString(**style, "Name", true).value_or("");
      // Zones select a style by name, so one without a name could not be reached.
      if (name.empty()) continue;
      PsWriter s;
      WriteName(s, name);
      WriteTrapParams(s, **style);
      // TrapZoneSetup looks the style up under this category, with its name written by the same
      // WriteName. The pop removes the instance that defineresource leaves.
      s << " /TrapParams defineresource pop\n";
      // Guarded one by one, so that a style the device refuses does not take the others with it.
      out += Guarded(s);
    }
  }
  return out;
}

}  // namespace

Vector<std::pair<String, String>> SpotAliases(const ValueDict& job) {
  Vector<std::pair<String, String>> aliases;
  const ValueDict* postscript = PrintGetDict(job, "PostScript", true);
  const ValueDict* given =
      postscript ? PrintGetDict(*postscript, "SpotColorAliases", true) : nullptr;
  if (!given) return aliases;
  for (const ValueDict::Entry& entry : given->entries()) {
    const auto* held = std::get_if<Ref<const RefCounted>>(&entry.value);
    const auto* space = held ? static_cast<const ColorSpace*>(held->get()) : nullptr;
    if (!space || space->colorants().empty() || entry.key.empty()) continue;
    // Only the first colorant of the space counts. An ink whose alias is its own name is left out,
    // since PlateInks would otherwise take away its plate.
    if (space->colorants()[0] != entry.key) aliases.emplace_back(entry.key, space->colorants()[0]);
  }
  return aliases;
}

String InRipSetup(const ValueDict& job) {
  String out;
  const ValueDict* color = PrintGetDict(job, "Color", true);
  // Needed by both halves: a job can trap in the device without separating there.
  const Vector<Ink> inks = PlateInks(job);
  if (color && PrintGetString(*color, "SeparationMode", true) == "InRIP") {
    PsWriter w;
    w << "<< /Separations true /ProcessColorModel /DeviceCMYK\n/SeparationColorNames [";
    // Only the spots are named here, as the process inks come with the color model; the order
    // below lists both. With one spot, Gold, the names are [/Gold] and the order is the process
    // inks followed by /Gold.
    for (const Ink& ink : std::span(inks).subspan(std::size(kProcessInks))) WriteName(w, ink.name);
    w << "] /SeparationOrder [";
    for (const Ink& ink : inks) WriteName(w, ink.name);
    w << "] >> setpagedevice\n";
    out += Guarded(w);
    out += InkScreens(inks);
  }
  const ValueDict* trapping = InRipTrapping(job);
  if (!trapping) return out;
  out += TrappingDetails(inks);
  out += TrapStyles(*trapping);
  return out;
}

String InRipPageInks(const ValueDict& job, const ValueDict* page) {
  const ValueDict* color = PrintGetDict(job, "Color", true);
  if (!page || !color || PrintGetString(*color, "SeparationMode", true) != "InRIP") return {};
  const ValueDict* page_color = PrintGetDict(*page, "Color", true);
  const ValueArray* unused = page_color ? PrintGetArray(*page_color, "UnusedInks", true) : nullptr;
  // With nothing unused the sheet needs no order of its own.
  if (!unused || unused->items.empty()) return {};
  const auto is_unused = [&](std::string_view name) {
    return std::ranges::any_of(unused->items, [&](const Value& item) {
      const auto* text = std::get_if<String>(&item);
      // Names must match exactly, case included; an item that is no string matches nothing.
      return text && std::string_view(*text) == name;
    });
  };
  PsWriter w;
  // Only the order is given, because setpagedevice leaves entries it is not handed as they were.
  // The spot names and the separation mode come from InRipSetup, which has to run earlier.
  w << "<< /SeparationOrder [";
  for (const Ink& ink : PlateInks(job)) {
    if (!is_unused(ink.name)) WriteName(w, ink.name);
  }
  w << "] >> setpagedevice\n";
  return Guarded(w);
}

String TrapZoneSetup(const ValueDict& job, const ValueDict* page, const Rect& page_area) {
  const ValueArray* zones = page ? PrintGetArray(*page, "TrapZones", true) : nullptr;
  // Without trapping in the device there are no parameter sets for a zone to choose.
  if (!zones || !InRipTrapping(job)) return {};
  String out;
  for (const Value& item : zones->items) {
    const auto* zone = std::get_if<Ref<const ValueDict>>(&item);
    const ValueArray* region = zone ? PrintGetArray(**zone, "Region", true) : nullptr;
    if (!region) continue;
    // The region's segments: an operator's name and its point.
    Vector<std::pair<std::string_view, Point>> segments;
    Rect bounds = Rect::Nothing();
    for (const Value& part : region->items) {
      const auto* segment = std::get_if<Ref<const ValueArray>>(&part);
      // A segment has the form [operator, [x, y]]. One that does not fit is skipped alone, and the
      // zone goes on with the others.
      if (!segment || (*segment)->items.size() != 2) continue;
      const auto* op = std::get_if<String>(&(*segment)->items[0]);
      const auto* at = std::get_if<Ref<const ValueArray>>(&(*segment)->items[1]);
      if (!op || !at || (*at)->items.size() != 2) continue;
      const auto* x = std::get_if<double>(&(*at)->items[0]);
      const auto* y = std::get_if<double>(&(*at)->items[1]);
      if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) continue;
      // Tested before the bounds grow, so that a skipped operator's point does not count towards
      // them.
      if (*op != "MoveTo" && *op != "LineTo") continue;
      segments.emplace_back(*op, Point{*x, *y});
      bounds.Include({*x, *y});
    }
    // Both sizes are divisors below; a region that is a point or a straight line encloses nothing.
    if (segments.empty() || !(bounds.width() > 0) || !(bounds.height() > 0)) continue;
    // The region is in the page's space; the page's crop box fills its area on the sheet.
    const double sx = page_area.width() / bounds.width(), sy = page_area.height() / bounds.height();
    PsWriter w;
    // On a device without the operator, where gives false and the zone is passed over. Otherwise
    // pop drops the dictionary that where found, and gsave shields the page's path and trap
    // parameters.
    w << "/settrapzone where { pop gsave newpath\n";
    for (const auto& [op, p] : segments) {
      w.Number(page_area.x0 + (p.x - bounds.x0) * sx).Number(page_area.y0 + (p.y - bounds.y0) * sy);
      // Other operators were filtered out above, so whatever is not a move is a line.
      w << (op == "MoveTo" ? "moveto\n" : "lineto\n");
    }
    w << "closepath ";
    WriteName(w, PrintGetString(**zone, "Style", true).value_or("kDefaultTrapStyleName"));
    w << "/TrapParams findresource settrapparams settrapzone grestore } if\n";
    out += Guarded(w);
  }
  return out;
}

}  // namespace zolf::vexel

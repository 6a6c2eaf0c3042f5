#include "print/trapping.h"

#include <algorithm>

#include "print/page_geometry.h"
#include "zolf/atom.h"

namespace zolf::print {

using namespace vexel;

void SetTrappingType(ValueDict& job, uint16_t separation_mode) {
  Ref<ValueDict> trapping = NewPrintDict();
  if (separation_mode == 4) PrintPutString(*trapping, "Type", "InRIP");
  PrintPutDict(*PrintGetDict(job, "PostScript"), "Trapping", std::move(trapping));
}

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
  Ref<ValueArray> list = NewPrintArray();
  if (const ValueArray* earlier = PrintGetArray(trapping, "StyleList", true)) {
    list->items = earlier->items;
  }
  list->items.push_back(Ref<const ValueDict>(std::move(style)));
  PrintPutArray(trapping, "StyleList", std::move(list));
}

void SetTrapZones(ValueDict& page_params, PDPage page) {
  const Rect box = ScaledCropBox(page);
  Ref<ValueArray> region = NewPrintArray();
  const auto segment = [&](std::string_view op, double x, double y) {
    Ref<ValueArray> point = NewPrintArray();
    point->items = {x, y};
    Ref<ValueArray> item = NewPrintArray();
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

void AddSpotInk(ValueDict& job, const Ref<const ColorSpace>& space,
                const PDSeparationSpec* separations) {
  if (!space || space->family() != ColorFamily::kSeparation || space->colorants().empty()) return;
  const std::string_view colorant = space->colorants()[0];
  if (colorant == kAllColorants || colorant == kNoColorant) return;
  // A process ink's Separation space has no spot component.
  if (std::ranges::find(kProcessInks, colorant) != std::end(kProcessInks)) return;
  const Value held{Ref<const RefCounted>(space)};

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

/*
 * Collects the inks of a page range into one plate record per colorant, with default angle,
 * frequency, density and printing order. TakeInk adds the plates while the pages are enumerated,
 * then the densities of spots whose alternate space is not CMYK are computed anew. Only after that
 * are the pointers and the separation record filled, because they refer to the finished plate
 * list.
 */
#include "print/separations/gathering.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/pages/page.h"
#include "graphics/model/color_converter.h"
#include "render/page/inks.h"
#include "render/page/port_tools.h"
#include "render/page/spot_colors.h"
#include "runtime/error.h"
#include "zolf/atom.h"
#include "zolf/draw.h"

namespace zolf::print {
namespace {

// A job of one page takes its density from this table; a longer one takes the density that the ink
// record gives.
struct ProcessInk {
  std::string_view name;
  int32_t sequence;
  float angle;
  float single_page_density;
};
constexpr ProcessInk kProcess[] = {{"Cyan", 1, 105, 0.61f},
                                   {"Magenta", 2, 75, 0.76f},
                                   {"Yellow", 3, 90, 0.16f},
                                   {"Black", 4, 45, 1.7f}};
// The inks of an RGB device: they are process inks only where the page's model is RGB.
constexpr std::pair<std::string_view, float> kRgb[] = {{"Red", 105}, {"Green", 75}, {"Blue", 90}};

// What TakeInk needs, passed through the enumeration's untyped data pointer.
struct Gathering {
  bool single_page = false;
  Vector<PDSeparationPlate>* plates = nullptr;
};

KSBool TakeInk(PDPageInkRec* ink, void* data) {
  auto& g = *static_cast<Gathering*>(data);
  const auto same = [&](const PDSeparationPlate& p) { return p.Colorant == ink->colorantName; };
  // The first record met for a colorant decides its plate; later pages add only inks not seen
  // before. Returning true keeps the enumeration going.
  if (std::ranges::any_of(*g.plates, same)) return true;
  const char* text = KSAtomGetString(ink->colorantName);
  // An atom without text becomes an empty name, which matches neither table and so is treated as a
  // spot.
  const std::string_view name = text ? text : "";
  PDSeparationPlate plate{};
  plate.size = sizeof plate;
  plate.Colorant = ink->colorantName;
  plate.EmitState = 0;
  plate.Frequency = 85;
  plate.Alias = KSAtomNull;
  const auto* process = std::ranges::find(kProcess, name, &ProcessInk::name);
  const auto* rgb = std::ranges::find(kRgb, name, &std::pair<std::string_view, float>::first);
  if (process != std::end(kProcess)) {
    plate.Sequence = process->sequence;
    plate.Angle = process->angle;
    plate.Density = g.single_page ? process->single_page_density : ink->neutralDensity;
  } else {
    const float* a = ink->alternate;
    // Reads the four values as CMYK, which holds only for a CMYK alternate;
    // MeasureSpotsOfOtherAlternates replaces the result for the others.
    plate.Density = NeutralDensity(a[0], a[1], a[2], a[3]);
    // Red, Green and Blue get -1 in a job of one page; in a longer job they share 0 with the
    // spots, though they keep their own angles.
    plate.Sequence = rgb != std::end(kRgb) && g.single_page ? -1 : 0;
    plate.Angle = rgb != std::end(kRgb) ? rgb->second : 45;
  }
  g.plates->push_back(plate);
  return true;
}

bool IsProcessInk(KSAtom colorant) {
  const char* text = KSAtomGetString(colorant);
  return std::ranges::find(kProcess, std::string_view(text ? text : ""), &ProcessInk::name) !=
         std::end(kProcess);
}

// A spot's density comes from its full tint in CMYK, but its ink record holds the tint in the
// spot's own alternate space, which may be RGB, Lab or another: such a spot is measured again by
// its colour space, which the document keeps once its pages' inks are enumerated.
void MeasureSpotsOfOtherAlternates(PDDoc doc, Vector<PDSeparationPlate>& plates) {
  const SpotColors& spots = PDDocGetSpotColorInfo(doc, false);
  for (PDSeparationPlate& plate : plates) {
    if (IsProcessInk(plate.Colorant)) continue;
    const char* name = KSAtomGetString(plate.Colorant);
    const vexel::ColorSpace* spot = name ? spots.Find(name) : nullptr;
    // Only a space with one colorant can be measured by a single full tint, and a CMYK base
    // already gave the right density in TakeInk.
    if (!spot || spot->colorants().size() != 1 || !spot->base() ||
        spot->base()->family() == vexel::ColorFamily::kCmyk) {
      continue;
    }
    const float full_tint = 1;
    vexel::Components alternate{};
    // Full tint goes through the spot's own tint transform to its base space, and from there to
    // CMYK for the density formula.
    spot->ToBase(&full_tint, alternate.data());
    float cmyk[4] = {};
    vexel::ConvertOneColor(spot->base(), alternate.data(), DisplaySpace(vexel::ColorFamily::kCmyk),
                           cmyk);
    plate.Density = NeutralDensity(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
  }
}

}  // namespace

// Each ink adds its full-tint density scaled by 1.7, so full black gives 1.7 * 1.02 = 1.734. Tints
// are not linear: half black gives about 0.44, not 0.87, because the paper left bare dominates.
float NeutralDensity(float c, float m, float y, float k) {
  const auto term = [](float exponent, float amount) {
    // Without the clamp, an amount such as 1.2 of black would ask for the logarithm of a negative
    // number.
    const float share = std::clamp(amount, 0.0f, 1.0f);
    return std::log10(1.0f - (1.0f - std::pow(10.0f, -exponent)) * share);
  };
  const float sum = term(0.366f, c) + term(0.456f, m) + term(0.096f, y) + term(1.02f, k);
  return std::max(-1.7f * sum, 0.001f);
}

void GatherPlates(PDDoc doc, int32_t first, int32_t last, const PDPrintSettings& settings,
                  GatheredPlates& out) {
  Gathering g{first == last, &out.plates};
  for (int32_t i = first; i <= last; ++i) {
    const SmartPDPage page(doc, i);
    PDPageEnumInks(page, TakeInk, &g, false);
  }
  MeasureSpotsOfOtherAlternates(doc, out.plates);
  out.pointers.clear();
  // Taken only now, since each push_back during the enumeration could have moved the records.
  for (PDSeparationPlate& plate : out.plates) out.pointers.push_back(&plate);
  out.spec = {};
  out.spec.size = sizeof out.spec;
  out.spec.psLevel = static_cast<uint32_t>(std::max(settings.psLevel, 1));
  std::memcpy(out.spec.colorManagementName, settings.colorManagementName,
              sizeof out.spec.colorManagementName);
  // Ends the copied name even if the setting fills the whole array.
  out.spec.colorManagementName[sizeof out.spec.colorManagementName - 1] = 0;
  out.spec.negative = settings.negative;
  out.spec.marks = settings.marks;
  out.spec.marksValue = settings.marksValue;
  out.spec.plateCount = static_cast<uint32_t>(out.pointers.size());
  // Points into `out`, so the record holds only while its vectors are left unchanged.
  out.spec.plates = out.pointers.data();
}

}  // namespace zolf::print

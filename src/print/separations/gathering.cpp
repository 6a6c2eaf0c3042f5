#include "print/separations/gathering.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/pages/page.h"
#include "runtime/error.h"
#include "zolf/atom.h"
#include "zolf/draw.h"

namespace zolf::print {
namespace {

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

struct Gathering {
  bool single_page = false;
  Vector<PDSeparationPlate>* plates = nullptr;
};

KSBool TakeInk(PDPageInkRec* ink, void* data) {
  auto& g = *static_cast<Gathering*>(data);
  const auto same = [&](const PDSeparationPlate& p) { return p.Colorant == ink->colorantName; };
  if (std::ranges::any_of(*g.plates, same)) return true;
  const char* text = KSAtomGetString(ink->colorantName);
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
    plate.Density = NeutralDensity(a[0], a[1], a[2], a[3]);
    plate.Sequence = rgb != std::end(kRgb) && g.single_page ? -1 : 0;
    plate.Angle = rgb != std::end(kRgb) ? rgb->second : 45;
  }
  g.plates->push_back(plate);
  return true;
}

}  // namespace

float NeutralDensity(float c, float m, float y, float k) {
  const auto term = [](float exponent, float amount) {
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
  out.pointers.clear();
  for (PDSeparationPlate& plate : out.plates) out.pointers.push_back(&plate);
  out.spec = {};
  out.spec.size = sizeof out.spec;
  out.spec.psLevel = static_cast<uint32_t>(std::max(settings.psLevel, 1));
  std::memcpy(out.spec.colorManagementName, settings.colorManagementName,
              sizeof out.spec.colorManagementName);
  out.spec.colorManagementName[sizeof out.spec.colorManagementName - 1] = 0;
  out.spec.negative = settings.negative;
  out.spec.marks = settings.marks;
  out.spec.marksValue = settings.marksValue;
  out.spec.plateCount = static_cast<uint32_t>(out.pointers.size());
  out.spec.plates = out.pointers.data();
}

}  // namespace zolf::print

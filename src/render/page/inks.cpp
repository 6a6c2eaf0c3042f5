/*
 * Reports the inks that printing a page takes, and keeps in a slot of the document both the inks
 * that a client set and the spot colours that enumerations met. PDPageEnumInksEx reports process
 * inks first, then spot inks, then OPI colours, and adds the spots to the slot as it goes.
 * PDDocGetSpotColorInfo relies on that side effect: it enumerates the pages with a callback that
 * does nothing, then reads the slot.
 */
#include "render/page/inks.h"

#include <algorithm>

#include "document/document.h"
#include "document/pages/detectors.h"
#include "document/pages/page.h"
#include "graphics/model/color_converter.h"
#include "render/page/port_tools.h"
#include "runtime/error.h"
#include "runtime/notifications.h"

using namespace zolf;

namespace zolf {
namespace {

using vexel::ColorSpace;

static_assert(sizeof(PDPageInkRec) == 64);

struct DocumentInks {
  static constexpr Layer kLayer = Layer::kRender;

  Vector<PDPageInkRec> inks;
  SpotColors spots;
  // Set once the pages have been walked; PDDocSetInks without inks resets it, so that the next
  // request walks them again.
  bool enumerated = false;
};

DocumentInks& InksOf(PDDoc doc) { return Checked(doc).slots.Get<DocumentInks>(); }

struct ProcessInk {
  const char* name;
  float neutral_density;
};

constexpr ProcessInk kCmykInks[] = {
    {"Cyan", 0.61f}, {"Magenta", 0.76f}, {"Yellow", 0.16f}, {"Black", 1.7f}};
constexpr ProcessInk kRgbInks[] = {{"Red", 0}, {"Green", 0}, {"Blue", 0}};

// The ink that looks like that colour.
PDPageInkRec MakeInk(std::string_view name, const Ref<const ColorSpace>& space,
                     const float* color) {
  float rgb[3];
  vexel::ConvertOneColor(space, color, DisplaySpace(vexel::ColorFamily::kRgb), rgb);
  // Expects 0 to 1 and truncates: 0.5 gives 127, and only 1 gives 255.
  const auto byte = [](float value) { return static_cast<uint8_t>(value * UINT8_MAX); };
  return {.size = sizeof(PDPageInkRec),
          .colorantName = KSAtomFromString(String(name).c_str()),
          .red = byte(rgb[0]),
          .green = byte(rgb[1]),
          .blue = byte(rgb[2]),
          .alias = KSAtomNull};
}

// A process space other than gray or RGB gets the four CMYK inks.
Vector<PDPageInkRec> ProcessInks(KSAtom process_space) {
  const bool is_rgb = process_space == atoms::DeviceRGB;
  const std::span<const ProcessInk> all =
      is_rgb ? std::span<const ProcessInk>(kRgbInks) : kCmykInks;
  Vector<PDPageInkRec> inks;
  // Gray is printed with black ink alone.
  for (size_t i = process_space == atoms::DeviceGray ? all.size() - 1 : 0; i < all.size(); ++i) {
    vexel::Components color{};
    // The index is both the ink's place in its table and its colour component: gray starts at 3,
    // which gives 0, 0, 0, 1 in DeviceCMYK.
    color[i] = 1;
    PDPageInkRec ink = MakeInk(
        all[i].name, is_rgb ? ColorSpace::DeviceRgb() : ColorSpace::DeviceCmyk(), color.data());
    ink.isProcess = true;
    ink.neutralDensity = all[i].neutral_density;
    inks.push_back(ink);
  }
  return inks;
}

PDPageInkRec SpotInk(const Ref<const ColorSpace>& spot) {
  const float full_tint = 1;
  PDPageInkRec ink = MakeInk(spot->colorants()[0], spot, &full_tint);
  // Starts at zero, so that components which the base space lacks stay zero in the record.
  vexel::Components alternate{};
  spot->ToBase(&full_tint, alternate.data());
  std::copy_n(alternate.begin(), std::size(ink.alternate), ink.alternate);
  ink.neutralDensity = 1;
  return ink;
}

}  // namespace

void PDDocSetInks(PDDoc doc, uint32_t count, const PDPageInkRec* inks) {
  if (!doc) return;
  Require(inks || count == 0);
  DocumentInks& state = InksOf(doc);
  if (count == 0) state = {};
  state.inks.assign(inks, inks + count);
  Broadcast(kPDDocInksDidChange, doc);
}

void PDDocClearInks(PDDoc doc) { PDDocSetInks(doc, 0, nullptr); }

// Leaves the count as it was when no inks are kept. The array needs room for all of them, so a
// caller asks for the count first, with null inks.
KSBool PDDocGetInks(PDDoc doc, uint32_t* count, PDPageInkRec* inks) {
  const Vector<PDPageInkRec>& kept = InksOf(doc).inks;
  if (count && !kept.empty()) {
    *count = static_cast<uint32_t>(kept.size());
    if (inks) std::ranges::copy(kept, inks);
  }
  return !kept.empty();
}

KSBool PDDocInksStartWithProcess(PDDoc doc) {
  const Vector<PDPageInkRec>& inks = InksOf(doc).inks;
  // Only cyan counts as a process start: a list that begins with black gives false.
  return inks.empty() || inks.front().colorantName == KSAtomFromString(kCmykInks[0].name);
}

const SpotColors& PDDocGetSpotColorInfo(PDDoc doc, bool enumerate) {
  DocumentInks& state = InksOf(doc);
  if (enumerate && !state.enumerated && state.inks.empty()) {
    for (int32_t number = 0; number < PDDocGetNumPages(doc); ++number) {
      // Returning true carries the enumeration to the last spot. OPI colours are left out because
      // they do not enter the slot.
      PDPageEnumInks(
          SmartPDPage(doc, number), [](PDPageInkRec*, void*) -> KSBool { return true; }, nullptr,
          false);
    }
    state.enumerated = true;
  }
  return state.spots;
}

}  // namespace zolf

void PDPageEnumInks(PDPage page, PDPageEnumInksProc proc, void* client_data, KSBool include_opi) {
  PDPageEnumInksEx(page, proc, client_data, include_opi, atoms::DeviceCMYK);
}

void PDPageEnumInksEx(PDPage page, PDPageEnumInksProc proc, void* client_data, KSBool include_opi,
                      KSAtom process_space) {
  Guard([&] {
    Require(proc);
    // The callback gets a copy, so its changes to the record are lost and the pointer is valid
    // only during the call.
    const auto report = [&](PDPageInkRec ink) { return proc(&ink, client_data) != 0; };
    const SpotColors spots =
        PDPageCollectSpotColors(Checked(page).dict, kVisitAnnots | kVisitWidgets);
    if (!std::ranges::all_of(ProcessInks(process_space), report)) return;
    for (const auto& spot : spots.spaces()) {
      if (!report(SpotInk(spot))) return;
      // Comes after the report, so a spot at which the callback stops is not added.
      InksOf(page->doc).spots.AddUnique(spot);
    }
    if (!include_opi) return;
    // These are CMYK whatever the process space, and their isProcess and neutralDensity stay zero.
    PDPageDetectOPIColors(page, [&](std::string_view name, const std::array<double, 4>& cmyk) {
      vexel::Components color{};
      std::ranges::copy(cmyk, color.begin());
      return report(MakeInk(name, ColorSpace::DeviceCmyk(), color.data()));
    });
  });
}

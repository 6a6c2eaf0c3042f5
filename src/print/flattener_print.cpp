// Pages with transparency on their way to PostScript: the page is drawn into a flattening port,
// or into one for each tile of it, and what comes out is opaque.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "document/pages/resource_enumerator.h"
#include "graphics/flatten/flat_manager.h"
#include "graphics/flatten/unroll_segments.h"
#include "print/color_management.h"
#include "print/flattener.h"
#include "print/print_interface.h"
#include "print/records.h"
#include "render/page/page_content.h"
#include "render/page/page_drawing.h"
#include "runtime/error.h"

namespace zolf::print {
namespace {

enum : uint32_t { kConstantTiles = 1, kAdaptiveTiles = 2 };

// Whole tiles of `size` points across a side, at least one. A side counts in whole points, to
// the nearest sixteenth of a point below.
float TilesAlong(double length, uint32_t size) {
  if (size == 0) return 1;
  const auto points = static_cast<int64_t>(std::abs(length) * 65536.0 + 0x1000) >> 16;
  return static_cast<float>(std::max<int64_t>(points / size, 1));
}

// Pages flattened for print take turns, whichever job they belong to; a job that a page's
// drawing starts on the same thread goes on.
std::recursive_mutex print_lock;

// What a flattening port on the way to PostScript runs its leaves through: patterns and Type 3
// text as what they draw (stencil text in one colour stays text, which the PostScript port
// writes as a font), and the patterns kept reached by the colour segments. Gray RGB goes on the
// black ink only at the target, once blended: a half-transparent gray turned into black here
// would be blended as CMYK into the page's RGB and print as a tint.
void InstallFlatteningPipeline(vexel::PrintPort& port) {
  const Ref<vexel::ColorPipeline> pipeline = vexel::ColorPipeline::New();
  pipeline->AppendSegment(vexel::CreatePatternDecoderSegment(true, true));
  pipeline->AppendSegment(vexel::CreateType3FontUnrollSegment(true));
  pipeline->AppendSegment(vexel::CreatePatternCollectorSegment());
  port.InstallPipeline(pipeline);
}

// The space a page blends in: the custom profile's when the job has one that is found; else the
// page group's own space, else RGB. Pixels in DeviceCMYK, or in the CMYK that the job's colour
// management converts into, would show in the printer's CMYK, not in the colours that the
// page's RGB content has on screen.
Ref<const vexel::ColorSpace> FlatteningSpace(PDPage page, const PDPrintSettings& settings) {
  if (settings.customProfile) {
    const std::string_view name(
        settings.customProfileName,
        strnlen(settings.customProfileName, sizeof settings.customProfileName));
    if (Ref<const vexel::ColorSpace> profile = MakeOutputSpace(name, {})) return profile;
  }
  const auto* stated =
      reinterpret_cast<const vexel::ColorSpace*>(PDPageGetBlendingColorSpace(page));
  return stated ? Ref<const vexel::ColorSpace>(stated) : vexel::ColorSpace::DeviceRgb();
}

}  // namespace

uint32_t PrintDetectorOptions(const PDPrintSettings& settings) {
  switch (settings.printWhat) {
    case kPDPrintDocumentAndComments:
    case kPDPrintDocumentAndStamps:
      return kVisitAnnots | kVisitWidgets;
    case kPDPrintFormFieldsOnly:
      return kVisitAnnots | kVisitWidgets | kVisitForPrinting;
    default:
      return kVisitWidgets;
  }
}

bool PageNeedsFlattening(PDPage page, const PDPrintSettings& settings) {
  return PageContent::Of(page)->HasTransparencyToDraw(PrintDetectorOptions(settings));
}

bool PageNeedsOverprint(PDPage page, const PDPrintSettings& settings) {
  if (settings.blending == 0) return false;
  const Ref<PageContent> content = PageContent::Of(page);
  const uint32_t detect = PrintDetectorOptions(settings);
  if (!content->HasOverprintToDraw(detect)) return false;
  return settings.overprintScope != 1 || !content->SpotsToDraw(detect).empty();
}

std::string FlattenerComment(const FlattenerParams& params, uint32_t balance, bool overprint) {
  // The resolutions with two decimals and a point whatever the host's locale; "%3.2f" and "%4.2f"
  // pad nothing, as two decimals take four bytes at least.
  char ex[64] = {}, in[64] = {};  // the largest float takes 43 bytes
  std::to_chars(ex, ex + sizeof ex - 1, double{params.exResolution}, std::chars_format::fixed, 2);
  std::to_chars(in, in + sizeof in - 1, double{params.inResolution}, std::chars_format::fixed, 2);
  char line[128];
  const int length = std::snprintf(
      line, sizeof line,
      "%%%%VRXFlattenerSettings: Flattener used: %s, Level: %u, ex: %s, in: %s, %s, %s, %s",
      overprint ? "OPP" : "Transparency:", balance, ex, in, params.textToOutlines ? "TX" : "tx",
      params.strokesToOutlines ? "ST" : "st", params.clipComplexRegions ? "CC" : "cc");
  if (length < 0 || static_cast<size_t>(length) >= sizeof line) return {};
  return std::string(line, static_cast<size_t>(length));
}

bool PrintProgress::Progress(float percent) {
  if (params_.cancel && params_.cancel(const_cast<PDPrintParams*>(&params_))) return true;
  return params_.progress &&
         params_.progress(-1, -1, percent, nullptr, nullptr, params_.progressData) != 0;
}

void DrawPageFlattened(PDPage page, vexel::PrintPort& target, const PDPrintParams& job,
                       DrawRequest request, const vexel::Rect& visible, bool overprint) {
  const PDPrintSettings& settings = *job.settings;
  FlattenerParams params = settings.flattenerParams ? CopyFlattenerParams(*settings.flattenerParams)
                                                    : DefaultFlattenerParams();
  // The overprints are what the page shows; the job's record keeps its switch for later pages.
  if (overprint) {
    params.preserveOverprint = 0;
    request.options.flags |= kPDDrawOverprintPreview;
  }
  const Ref<vexel::FlatSettings> flat =
      FlattenerMakeSettings(params, static_cast<float>(settings.rasterVectorBalance));
  // The record's image limits are for printing only.
  flat->SetMaxImageSize(params.maxImageSize);
  flat->SetAdaptiveThreshold(params.adaptiveThreshold);
  const Ref<const vexel::ColorSpace> space = FlatteningSpace(page, settings);

  float columns = 1, rows = 1;
  vexel::FlatTiling tiling = vexel::FlatTiling::kConstant;
  if (params.tilingMode == kConstantTiles) {
    columns = TilesAlong(visible.width(), params.tileSize);
    rows = TilesAlong(visible.height(), params.tileSize);
  } else if (params.tilingMode == kAdaptiveTiles) {
    tiling = vexel::FlatTiling::kAdaptive;
  }
  const bool tiled = tiling == vexel::FlatTiling::kAdaptive || columns > 1 || rows > 1;
  if (!tiled || visible.IsNothing()) {
    const std::lock_guard lock(print_lock);
    target.Comment(FlattenerComment(params, settings.rasterVectorBalance, overprint));
    const Ref<vexel::FlatteningPort> port = vexel::FlatteningPort::New(flat, space);
    port->PassPostScriptTo(&target);
    InstallFlatteningPipeline(*port);
    PDPageDrawToPort(page, *port, request);
    // The session's progress client hears how the page's flattening goes.
    const auto* iface = static_cast<const PrintInterface*>(settings.printInterface);
    vexel::PrintProgressClient* client = iface ? vexel::GetPrintProgress(iface->job()) : nullptr;
    vexel::FlatProgress progress;
    if (client) progress = [client](float percent) { return client->Progress(percent); };
    port->ShowPage(target, progress);
    return;
  }
  const Ref<vexel::FlatManager> manager = vexel::FlatManager::New(
      flat, space, visible, tiling, columns, rows, Ref<vexel::Port>(&target));
  PrintProgress answer(job);
  const vexel::FlatProgress progress = [&answer](float percent) {
    return answer.Progress(percent);
  };
  do {
    const std::lock_guard lock(print_lock);
    const Ref<vexel::FlatteningPort> port = manager->GetFlatteningPortForCurrentTile();
    if (!port) break;
    port->PassPostScriptTo(&target);
    InstallFlatteningPipeline(*port);
    PDPageDrawToPort(page, *port, request);
  } while (manager->NextTile(progress));
}

}  // namespace zolf::print

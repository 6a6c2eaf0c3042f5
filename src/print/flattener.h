// Transparency flattening for print and for documents: the flattening settings that the
// parameter record and the raster/vector balance give, and a page drawn through the flattening
// port into a print port.
#pragma once

#include <string>

#include "graphics/flatten/flat_settings.h"
#include "graphics/print/print_progress.h"
#include "render/page/content_drawing.h"
#include "zolf/print.h"

namespace zolf::vexel {
class PrintPort;
}

namespace zolf::print {

// Settings flags from the record's switches; the complexity level from `balance` (0 to 100):
// 0 rasterises the page, 100 (or 99.9) takes no limit. The record's image limits are left to
// printing, which sets them.
Ref<vexel::FlatSettings> FlattenerMakeSettings(const FlattenerParams& params, float balance);

// The level and whether it applies, for a balance (exposed for its tests).
struct ComplexityLevel {
  bool use = false;
  uint16_t level = 0xFFFF;
};
ComplexityLevel ComplexityForBalance(float balance);

// The appearances that the page's detectors look at for the settings' print mode: of widgets and
// watermarks; of every annotation when comments, stamps or form fields print, narrowed to widgets
// for form fields only.
uint32_t PrintDetectorOptions(const PDPrintSettings& settings);

// True when the page, with the appearances that the print mode asks about, uses transparency.
bool PageNeedsFlattening(PDPage page, const PDPrintSettings& settings);

// True when the job simulates overprinting (its blending field is set) and the page, with the
// appearances that the print mode asks about, overprints, under the overprint scope 1 only where
// the page also names a spot colour.
bool PageNeedsOverprint(PDPage page, const PDPrintSettings& settings);

// The DSC comment that tells how a page was flattened; empty when it would not fit in 128 bytes.
std::string FlattenerComment(const FlattenerParams& params, uint32_t balance, bool overprint);

// The job's answer to the flattener's progress through a page: stop when the job's cancel test
// says so, or when its progress procedure, told the percentage, answers non-zero; go on without
// either. It lends the parameters, which outlive it.
class PrintProgress final : public vexel::PrintProgressClient {
 public:
  explicit PrintProgress(const PDPrintParams& params) : params_(params) {}
  bool Progress(float percent) override;

 private:
  const PDPrintParams& params_;
};

// Draws the page into a flattening port (a tiled manager's when the record asks for tiles) and
// hands the opaque result to `target`. `visible` is the page's visible box in the page's space.
// On the overprint path the page is drawn as its overprinting shows, without the record's
// preserving of overprints, for this page only. A page flattened whole is preceded by the
// flattener comment. The tiles' progress goes to `params`' client, a whole page's to the progress
// client of the settings' print interface when it has one, and `request`'s placement
// places the page's annotations. The page blends in the space of the settings' custom profile
// when it is found, else in its group's space or RGB. Raises what the drawing raises.
void DrawPageFlattened(PDPage page, vexel::PrintPort& target, const PDPrintParams& params,
                       DrawRequest request, const vexel::Rect& visible, bool overprint);

}  // namespace zolf::print

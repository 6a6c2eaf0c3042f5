// Separations: a page as one plate per ink, each the gray of its ink.
#pragma once

#include <span>

#include <memory>
#include <string_view>

#include "graphics/model/geometry.h"
#include "layers/visibility.h"
#include "runtime/containers.h"
#include "zolf/print.h"

namespace zolf::vexel {
class Port;
}

namespace zolf::print {

struct InkRaster;
class PrintInterface;

// The plates of one page, drawn once for all the plates that its jobs print on the host: the
// process inks after conversion to the job's CMYK and each spot ink, overprinting as the graphics
// state says. The spot inks named in `to_process` are drawn through their alternate into the
// process plates instead. With `gray_to_black`, gray RGB colours print on the black plate alone.
// The page shows the layers of `layers`, held while the plates live, or without it those that
// the document prints.
class HostPlates {
 public:
  HostPlates(PDPage page, Vector<String> to_process, bool gray_to_black = false,
             PDOCContext layers = nullptr);
  ~HostPlates();
  HostPlates(const HostPlates&) = delete;
  HostPlates& operator=(const HostPlates&) = delete;

  // Paints the plate of `ink` (white for an ink the page does not take) as a gray image onto
  // `area` of the port's space, the page's top left corner at the area's top left.
  void Paint(vexel::Port& port, std::string_view ink, const vexel::Rect& area);

 private:
  PDPage page_;
  Vector<String> to_process_;
  bool gray_to_black_;
  AutoFreeOCContext layers_;
  std::unique_ptr<InkRaster> raster_;
};

// The inks a page prints with: the four process inks, then its spot colours in the order the
// page first uses them (at most 27).
Vector<String> PageInks(PDPage page);

// The inks that drawing the page leaves ink of, on the plates' raster: of the four process inks
// and its spot colours, those of `to_process` through the process inks. The page shows the
// layers of `layers`, or without it those that the document prints.
Vector<String> PaintedInks(PDPage page, std::span<const String> to_process,
                           PDOCContext layers = nullptr);

// The colourants of the plates of `spec` whose EmitState converts their ink to process.
Vector<String> InksToProcess(const PDSeparationSpec* spec);

// Chooses the printer description that a page's separations are written for: of the session's
// descriptions, the first whose model names this library's own PDF printer, else the first of
// all. `text` is left as it was when there is none or no interface; an error is logged, not
// raised.
void PDPrintChooseSeparationPPD(PrintInterface* iface, String& text);

}  // namespace zolf::print

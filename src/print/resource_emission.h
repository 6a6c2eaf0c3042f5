// The resources of a print run as the page loop hands them to the print session: the pre-scan
// that notes every resource once (spot inks, what the job paints, the fonts to download), and the
// walks of the resource tree that register what the job downloads once, for the whole job or from
// the page that first uses it, calling the job's resource and font procedures around each.
#pragma once

#include <cstdint>
#include <string_view>

#include "cos/objects/views.h"
#include "print/resource_tree.h"
#include "render/page/spot_colors.h"
#include "zolf/print.h"

namespace zolf::print {

class PrintInterface;
struct Controller;

// The resource phases of the walks: the document's, a page's first uses, all of a page's.
enum ResourcePhase : int16_t {
  kPhaseDocument = 0,
  kPhaseAllOfPage = 1,
  kPhaseFirstUse = 4,
};

// Whether a font of this base name is one that every printer has: the standard names but
// "ZapfDingbats".
bool IsStandardFontName(std::string_view name);
// The download mode of a font under the job's settings, from its class (embedded, standard,
// subtype): 0 and 1 download it with the document or with each page that uses it, 2 leaves it
// to the printer, 4 downloads it at its first use.
uint16_t FontDownloadMode(PDFont font, const ResNode* node, const PDPrintSettings& settings);

// The process-colour bits of the controller.
enum ProcessColorBit : uint32_t {
  kProcessBlack = 1,
  kProcessCyan = 2,
  kProcessMagenta = 4,
  kProcessYellow = 8,
};
// Whether an ink is left out of the controller's ink table: a process ink, "All", "None", or one
// the table has.
bool SkipInk(KSAtom name, const Controller& controller);
// Adds a spot ink with its CMYK alternate, or none; false when SkipInk holds.
bool AddInk(KSAtom name, const float* cmyk, Controller& controller);
// Notes the inks of an image's or form's OPI dictionary: an OPI 1.3 spot colour or the inks of a
// monochrome OPI 2.0 image join the ink table, process colours set their bits. A dictionary that
// cannot be read adds nothing.
void ScanOpiInks(CosDict opi, Controller& controller);

// The Separation space of a DeviceN space's colourant: the one the space's attributes give, else
// the one the document defines for that colourant, else one that follows the tint transform.
Ref<const vexel::ColorSpace> DeviceNColorantSpace(const vexel::ColorSpace& space, int index,
                                                  const SpotColors& spots);

// The pre-scan of the controller's tree, which holds the pages to print: spot inks join the job's
// ink list, mesh shadings and Type 3 fonts tell the session what the job paints, and each font
// gets its download flag in the controller's font table.
void ScanResources(PrintInterface& iface, Controller& controller,
                   const PDSeparationSpec* separations);
// The document's walk, before the first sheet, and a page's two walks, as its sheet begins.
void EmitDocResources(PrintInterface& iface, Controller& controller);
void EmitPageResources(PrintInterface& iface, Controller& controller, int32_t page);

// A stream's decoded length, counted once: the stream, the length and whether it was counted.
struct DecodedLengthRecord {
  CosObj stream{};
  int32_t length = 0;
  bool computed = false;
};
// Reads the stream decoded the first time (a length past 32 bits saturates) and keeps the count.
// A stream that cannot be opened or read raises its error, and the length stays uncounted.
int32_t PDStreamDecodedLength(DecodedLengthRecord& record);

}  // namespace zolf::print

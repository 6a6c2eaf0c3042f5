// The page loop: prints a document's page list through a print interface, answering the print
// session's events until it reports the end of the job.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "print/resource_tree.h"
#include "print/tiles.h"

#include "graphics/model/group.h"
#include "print/page_list.h"
#include "print/print_interface.h"
#include "print/separations/separations.h"
#include "render/page/spot_colors.h"
#include "zolf/print.h"

namespace zolf::vexel {
class PrintPort;
}

namespace zolf::print {

// What one run of the page loop shares with the event handling and the page drawing.
struct Controller {
  PDPrintParams* params = nullptr;
  PDPrintSettings* settings = nullptr;
  PDDoc doc = nullptr;
  bool cancelled = false;
  bool aborted = false;
  PDOCContext layers = nullptr;             // owned
  vexel::PrintPort* target_port = nullptr;  // while a sheet is drawn
  const TileSheet* tile = nullptr;          // the tile that the sheet prints, if it is one
  // Where the sheet's page stands on its paper, after the page is turned onto the sheet.
  vexel::Matrix placement;
  // What the settings' orientation does to the placed page on its sheet (not on a tile's).
  vexel::Matrix sheet_flip;
  // The sheet's space as the session's "DrawPage" gave it, within the output.
  vexel::Matrix drawing_matrix;
  // Where the flattener is to place the page, when given; the sheet is then not clipped to it.
  vexel::Rect placement_rect = vexel::Rect::Nothing();
  // The rotation of the sheet's page when the paper turns it from its own.
  std::optional<int32_t> rotation;
  // The part of the sheet's page that prints, when its placement on the paper moved it.
  std::optional<KSFixedRect> moved_part;
  // The part of the sheet that the session asks to draw, in the sheet's space, when the job
  // prints a part of its pages or tiles them: the page is then clipped to it.
  std::optional<vexel::Rect> drawing_rect;
  // The resources of the pages to print, which of them the walk in progress handles, and for
  // each font whether it may be downloaded.
  std::unique_ptr<ResourceTree> tree;
  int16_t resource_phase = 0;
  std::map<PDFont, uint16_t> fonts;
  // The drawings of the forms registered so far, each built once for the run.
  std::map<CosObj, Ref<const vexel::Group>, CosObjLess> form_graphics;
  // For separations made on the host: the page's plates, of which the job prints the one that
  // its separation record emits.
  HostPlates* host_plates = nullptr;
  // The caller's separation record, of which the job prints its own copy.
  const PDSeparationSpec* given_separation = nullptr;
  // For a whole job separated on the host: each sheet is one emitted plate of one page, the
  // plates of a page in the record's order; the plates of the page being printed.
  Vector<const PDSeparationPlate*> emitted_plates;
  std::unique_ptr<HostPlates> page_plates;
  PDPage plates_page = nullptr;
  int32_t sheet = 0;  // the session's sheet being drawn
  // Above 0 while the sheet's page prints as a bitmap of that many pixels an inch.
  int32_t bitmap_dpi = 0;
  // The spot inks that the resources name beyond their colour spaces (OPI images' inks), each
  // with its component count (4 when a CMYK alternate is given, else 1) and that alternate, and
  // the process inks they name: kProcessBlack and the others.
  struct Ink {
    float components = 1;
    float color[4] = {1, 0, 0, 0};
  };
  std::map<KSAtom, Ink> inks;
  // The Separation spaces that the pages to print define, one for each colourant.
  SpotColors spots;
  uint32_t ink_count = 0;
  uint32_t process_colors = 0;

  Controller() = default;
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;
  ~Controller();

  // True once the client's cancel test asked to stop.
  bool IsCancelled();
};

// Runs a job described by the caller's params (checked and copied). Returns the number of pages
// of the printed list, or 0 when there was nothing to print. `cancelled` tells whether the
// client stopped it. With `host_plates`, the job prints the plate that its separation record
// emits, from those plates, in place of the page.
int32_t PrintPages(const PDPrintParams& params, bool* cancelled, HostPlates* host_plates = nullptr);

// Counts, in the controller's tree, each drawing of a form on page `number` (its annotations'
// appearances included) as the job shows its layers.
void CountFormUse(Controller& controller, int32_t number);
// Reports the characters that the run's fonts had no glyph for and that nothing reported yet.
void ReportFontWarnings(Controller& controller);

// Draws one page onto the sheet in the controller's target port.
void DrawPage(Controller& controller, PDPage page);

}  // namespace zolf::print

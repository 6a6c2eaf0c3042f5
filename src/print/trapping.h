// Trapping parameters of a job that separates colours: the trapping type, the trap styles that
// its pages use, and each page's zones to trap.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "graphics/model/color_space.h"
#include "graphics/print/print_values.h"
#include "print/page_list.h"
#include "runtime/containers.h"
#include "zolf/draw.h"
#include "zolf/page.h"
#include "zolf/print.h"

namespace zolf::print {

// One trap style, with the values a document keeps for the pages that use it.
struct TrapStyle {
  uint16_t state = 0;  // 0: the page is trapped with this style
  uint16_t second_state = 0;
  float trap_width = 0;
  float black_width = 0;
  float image_trap_width = 0;
  int32_t join_style = 0;   // 0 miter, 1 round, 2 bevel
  int32_t end_style = 0;    // 0 miter, else overlap
  uint32_t step_limit = 0;  // the limits and the scaling in percent
  uint32_t black_color_limit = 0;
  float black_density_limit = 0;
  uint32_t sliding_trap_limit = 0;
  uint32_t trap_color_scaling = 0;
  int32_t image_trap_placement = 0;  // 1 choke, 2 normal, 3 spread, else centre
  uint16_t image_to_image = 0;
  uint16_t image_to_object = 0;
  uint16_t image_internal = 0;
  uint16_t imagemask = 0;
  KSAtom name = KSAtomNull;
};

// A fresh "PostScript" "Trapping" of the job, of type "InRIP" for separation mode 4; it has no
// styles yet.
void SetTrappingType(vexel::ValueDict& job, uint16_t separation_mode);
// Appends the style to the job's trapping "StyleList".
void AddTrapStyle(vexel::ValueDict& job, const TrapStyle& style);
// The page's "TrapZones": its crop box, trapped with the default style.
void SetTrapZones(vexel::ValueDict& page_params, PDPage page);
// Adds the colorant of a spot Separation space to the job's "Color" "InkList", or gives the ink
// of that name the space; a plate of `separations` printed on that ink's plate (its alias) gets
// the space under "PostScript" "SpotColorAliases". Other spaces, "All" and "None" add nothing.
void AddSpotInk(vexel::ValueDict& job, const Ref<const vexel::ColorSpace>& space,
                const PDSeparationSpec* separations);

// An entry of a caller's list of ink states: the four process inks first (Cyan, Magenta, Yellow,
// Black), then the other inks by name.
struct InkState {
  const char* name;
  uint8_t state;
};
// The list of ink states that the plates of `spec` give: a process ink takes the state of its
// first plate (0 without one), every other plate follows in plate order.
Vector<InkState> SecondInkList(const PDSeparationSpec& spec);
// "Color" "UnusedInks" of the page parameters of a sheet that prints `page` for a job with the
// separation record `spec`: the plates' states are brought up to date for the page (below, with
// the states the plates come with), each plate skipped on the page gives its ink's name, and each
// plate then takes back the state it came with; its wasPrinting stays written. Spots converted to
// process are no plates. Nothing is put when every ink prints.
void SetUnusedInks(vexel::ValueDict& page_params, PDPage page, const PDSeparationSpec& spec);
// Writes the states and wasPrinting of the plates of `copy`, a job's own copy of the separation
// record `given`, into the plates of `given`, each as far as its size goes.
void ReturnPlateStates(const PDSeparationSpec& copy, const PDSeparationSpec& given);
// Whether the page uses the ink of each plate of `spec`, in plate order (a process ink also
// through device-independent colour, a printing plate's alias or an OPI proxy); none when the
// page cannot be drawn here.
std::optional<Vector<bool>> PlateInkUse(PDPage page, const PDSeparationSpec& spec);
// The plates' states for `page`: each records in wasPrinting whether it was printing (state 0).
// Every plate then prints but those of the leading run of process inks. A process ink prints when
// the page uses it, it printed before and its entry among the first four of `second` (when there)
// is 0; otherwise it keeps that first state, so that one after another ink stays printing. Any
// other ink is skipped when the page leaves it unused or `second` holds it with state 1. A plate
// that converts its ink to process keeps its state.
void UpdatePageInks(PDPage page, const PDSeparationSpec& spec, std::span<const InkState> second);

// The trap style of pages that have none: a quarter point, black half a point, images and
// imagemasks trapped against objects, named "kDefaultTrapStyleName" as the zones name it.
TrapStyle DefaultTrapStyle();
// Gives the job's trapping the styles of the listed pages under `mode` (1: no trapping, 4: in
// the RIP), in list order, each name once. A page without a preset of its document traps with
// `default_style`, registered once; a page whose preset's state is not 0 is not trapped. A page
// whose preset cannot be read is logged in the document's log and skipped.
// A mode beyond 16 bits raises kErrNumberOutOfRange.
void RegisterTrapStyles(vexel::ValueDict& job, PDDoc doc, const PageList& list, uint32_t mode,
                        const TrapStyle& default_style);
// Composite output with the document's inks: the process inks' entries of the job's "InkList"
// take the records' screens, densities and trapping; a spot ink becomes a new entry unless it is
// left out (emit state 1) or has no name.
// Gives every ink of `inks` that no page of `list` uses emitState 1 (left out); the others keep
// theirs. A list of no page, or of as many pages as the document, changes nothing.
void RestrictInks(PDDoc doc, const PageList& list, std::span<PDPageInkRec> inks);
// A composite job of a document that keeps an ink list: the list, restricted to the printed pages,
// says which spots print and which go to process. A list that does not start with the process
// inks is cleared instead.
void SetDocumentInks(vexel::ValueDict& job, PDDoc doc, const PageList& list);
void SetCompositeInks(vexel::ValueDict& job, std::span<const PDPageInkRec> inks,
                      bool spots_to_process, bool overprint_black);
// Separations made by `mode` ("OnHost" or "InRIP"), each plate of `spec` (may be null) an ink as
// in the composite case; a spot plate of emit state 2 converts to process.
void SetSeparations(vexel::ValueDict& job, std::string_view mode, bool spots_to_process,
                    bool overprint_black, const PDSeparationSpec* spec);

}  // namespace zolf::print

// Trapping parameters of a job that separates colours: the trapping type, the trap styles that
// its pages use, and each page's zones to trap.
#pragma once

#include "graphics/model/color_space.h"
#include "graphics/print/print_values.h"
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

}  // namespace zolf::print

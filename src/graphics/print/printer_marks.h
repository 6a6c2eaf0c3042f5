#pragma once

// The printer marks of a PostScript job: crop, bleed and registration marks, colour bars and the
// page information, drawn in the margin round each page.
#include <string_view>

#include "graphics/model/geometry.h"
#include "graphics/print/print_values.h"
#include "runtime/containers.h"

namespace zolf::vexel {

// Printer marks stand in a margin of this width around the page.
inline constexpr double kMarksMargin = 36;
inline constexpr double kDefaultMarkOffset = 9;

// The printer marks a job asks for ("PageMarks").
struct Marks {
  bool crop = false, bleed = false, registration = false, bars = false, info = false;
  double line_width = 0.25;
  bool any() const { return crop || bleed || registration || bars || info; }
};

Marks MarksOf(const ValueDict& job);

// Four numbers of a dictionary of sides, each 0 to `limit`.
struct Sides {
  double left = 0, bottom = 0, right = 0, top = 0;
};

Sides SidesOf(const ValueDict* dict, double fallback, double limit);

// Where the page information starts: below the page, in 6-point type.
vexel::Point LabelOrigin(const vexel::Rect& area, const vexel::Rect& trim);

// The marks around a page that stands at `area` on the sheet, trimmed at `trim`, which the bleed
// exceeds by `bleed`. They are painted in every ink.
// The page information, `label`, goes out in the printer's Helvetica unless it is empty.
String MarksText(const Marks& marks, const vexel::Rect& area, const vexel::Rect& trim,
                 const Sides& bleed, const Sides& offset, std::string_view label);

}  // namespace zolf::vexel

/*
 * Turns a job's printer-mark settings into the PostScript that draws the marks round a page.
 * MarksOf and SidesOf read the settings and put defaults in place of missing or unusable values,
 * and MarksText writes the drawing from them and from the page's area and trim. All that MarksText
 * writes stands between one gsave and grestore, so its colour, line width and dash never reach the
 * page's own content.
 */
#include "graphics/print/printer_marks.h"

#include <algorithm>
#include <cmath>

#include "graphics/print/ps_writer.h"

namespace zolf::vexel {
namespace {

// The page information's type size.
constexpr std::string_view kLabelSize = "6";

}  // namespace

Marks MarksOf(const ValueDict& job) {
  Marks marks;
  const ValueDict* dict = PrintGetDict(job, "PageMarks", true);
  if (!dict) return marks;
  // A mark needs a dictionary of its own with a nonzero Enabled number; if either is missing, the
  // mark is off.
  const auto enabled = [&](std::string_view key) {
    const ValueDict* mark = PrintGetDict(*dict, key, true);
    return mark && PrintGetNumber(*mark, "Enabled", true).value_or(0) != 0;
  };
  marks.crop = enabled("Crop");
  marks.bleed = enabled("Bleed");
  marks.registration = enabled("Registration");
  marks.bars = enabled("ColorBars");
  marks.info = enabled("PageInfo");
  const double width = PrintGetNumber(*dict, "PrinterMarkLineWidth", true).value_or(0);
  // Widths outside the open range 0 to 10 leave the default: 2 is taken, while 0 and 12 both give
  // 0.25.
  if (width > 0 && width < 10) marks.line_width = width;
  return marks;
}

Sides SidesOf(const ValueDict* dict, double fallback, double limit) {
  Sides sides{fallback, fallback, fallback, fallback};
  if (!dict) return sides;
  const auto side = [&](std::string_view key) {
    const double value = PrintGetNumber(*dict, key, true).value_or(fallback);
    // The finite test comes before the clamp because std::clamp would let a NaN through. With a
    // limit of 36, 50 becomes 36 and -3 becomes 0. `limit` must not be negative.
    return std::isfinite(value) ? std::clamp(value, 0.0, limit) : fallback;
  };
  return {side("Left"), side("Bottom"), side("Right"), side("Top")};
}

vexel::Point LabelOrigin(const vexel::Rect& area, const vexel::Rect& trim) {
  // With area.y0 at 36 the text starts at y = 4; with area.y0 at 30 the sum is -2, so it is raised
  // to 2.
  return {trim.x0 + 20, std::max(area.y0 - kMarksMargin + 4, 2.0)};
}

String MarksText(const Marks& marks, const vexel::Rect& area, const vexel::Rect& trim,
                 const Sides& bleed, const Sides& offset, std::string_view label) {
  PsWriter w;
  // The tint procedure copies the one tint to all four CMYK components, for a device that has to
  // use the alternate space.
  w << "gsave [/Separation /All /DeviceCMYK {dup dup dup}] setcolorspace 1 setcolor ";
  w.Number(marks.line_width, 3) << "setlinewidth 0 setlinecap [] 0 setdash\n";
  // How far from the trim the marks keep, on each side, and how long a crop mark is.
  const double left = std::max(offset.left, bleed.left),
               right = std::max(offset.right, bleed.right);
  const double bottom = std::max(offset.bottom, bleed.bottom);
  const double top = std::max(offset.top, bleed.top);
  const auto line = [&](double x0, double y0, double x1, double y1) {
    w.Number(x0, 3).Number(y0, 3) << "moveto ";
    w.Number(x1, 3).Number(y1, 3) << "lineto stroke\n";
  };
  // Two lines at each corner start outside `at` by the side's gap and run outward, so none enters
  // the rectangle. With at.x0 = 100, l = 9 and length 24, the left lines run from x = 91 to 67.
  const auto corner_marks = [&](const vexel::Rect& at, double l, double b, double r, double t,
                                double length) {
    line(at.x0 - l, at.y0, at.x0 - l - length, at.y0);
    line(at.x0, at.y0 - b, at.x0, at.y0 - b - length);
    line(at.x1 + r, at.y0, at.x1 + r + length, at.y0);
    line(at.x1, at.y0 - b, at.x1, at.y0 - b - length);
    line(at.x0 - l, at.y1, at.x0 - l - length, at.y1);
    line(at.x0, at.y1 + t, at.x0, at.y1 + t + length);
    line(at.x1 + r, at.y1, at.x1 + r + length, at.y1);
    line(at.x1, at.y1 + t, at.x1, at.y1 + t + length);
  };
  const double room = kMarksMargin - 3;
  if (marks.crop) {
    // The widest gap is taken off the room so that the marks stay in the margin: a gap of 9 leaves
    // 33 - 9 = 24, while a gap of 31 would leave 2 and gets the minimum of 4.
    corner_marks(trim, left, bottom, right, top,
                 std::max(4.0, room - std::max({left, bottom, right, top})));
  }
  if (marks.bleed) {
    const vexel::Rect box{trim.x0 - bleed.left, trim.y0 - bleed.bottom, trim.x1 + bleed.right,
                          trim.y1 + bleed.top};
    w << "[2 1] 0 setdash\n";
    // These gaps are never negative, since `left` and the others are at least the bleed. With
    // offset 9 and bleed 3 the lines start 6 outside the bleed box, level with the crop marks.
    corner_marks(box, left - bleed.left, bottom - bleed.bottom, right - bleed.right,
                 top - bleed.top, 6);
    // The targets below are stroked in the same graphics state and need a solid line.
    w << "[] 0 setdash\n";
  }
  if (marks.registration) {
    // A target in the middle of each side, clear of the crop marks.
    const double cx = (trim.x0 + trim.x1) / 2, cy = (trim.y0 + trim.y1) / 2;
    const vexel::Point centres[] = {{trim.x0 - left - 12, cy},
                                    {trim.x1 + right + 12, cy},
                                    {cx, trim.y0 - bottom - 12},
                                    {cx, trim.y1 + top + 12}};
    for (const vexel::Point& c : centres) {
      w.Point(c, 3).Number(5) << "0 360 arc closepath stroke\n";
      w.Point(c, 3).Number(2.5) << "0 360 arc closepath fill\n";
      line(c.x - 8, c.y, c.x + 8, c.y);
      line(c.x, c.y - 8, c.x, c.y + 8);
    }
  }
  if (marks.bars) {
    // Process inks, their overprints and steps of black, above the page from its left.
    static constexpr float kBars[][4] = {{1, 0, 0, 0},  {0, 1, 0, 0},  {0, 0, 1, 0}, {0, 0, 0, 1},
                                         {0, 1, 1, 0},  {1, 0, 1, 0},  {1, 1, 0, 0}, {0, 0, 0, .25},
                                         {0, 0, 0, .5}, {0, 0, 0, .75}};
    // The second bound keeps the bars in the margin. With trim and area both ending at 800 and a
    // gap of 9, 829 is cut to 824, and the 9-high bars end at 833 of 836.
    const double y = std::min(trim.y1 + top + 20, area.y1 + kMarksMargin - 12);
    double x = trim.x0 + 20;
    for (const auto& ink : kBars) {
      w.Number(ink[0]).Number(ink[1]).Number(ink[2]).Number(ink[3]) << "setcmykcolor ";
      w.Number(x, 3).Number(y, 3) << "9 9 rectfill\n";
      x += 10;
    }
  }
  // Setting gray replaces the All colour or the last bar's ink, so the label does not print on
  // each plate.
  if (marks.info && !label.empty()) {
    w << "/Helvetica findfont " << kLabelSize << " scalefont setfont 0 setgray ";
    w.Point(LabelOrigin(area, trim), 3) << "moveto ";
    w.StringLiteral(label) << "show\n";
  }
  w << "grestore\n";
  return std::move(w.text());
}

}  // namespace zolf::vexel

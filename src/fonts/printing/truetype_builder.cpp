// The glyphs of a TrueType file under construction. The other tables are in truetype_tables.cpp.
#include "fonts/printing/truetype_builder.h"

#include <algorithm>
#include <cmath>

#include "fonts/printing/sfnt_writing.h"
#include "values/geometry/fixed.h"

namespace zolf {
namespace {

// The font box's top is at least this, however low the glyphs are; see NoteMetrics.
constexpr int16_t kLeastFontHeight = 505;
constexpr int kMostPieces = 16;
constexpr double kFractionOne = 1 << 30;

// Multiplies by a fraction of 30 bits.
int64_t FixMul30(int64_t value, int64_t fraction) {
  return SaturateFixed(
      std::llround(static_cast<double>(value) * static_cast<double>(fraction) / kFractionOne));
}

// One coordinate of a cubic curve, as start + ((a t + b) t + c) t.
struct CubicAxis {
  // Evenly spaced points on a line leave only c: 0, 40, 80, 120 give a = 0, b = 0 and c = 120.
  CubicAxis(int64_t p0, int64_t p1, int64_t p2, int64_t p3)
      : start(p0), a(3 * (p1 - p2) - p0 + p3), b(3 * (p0 - 2 * p1 + p2)), c(3 * (p1 - p0)) {}

  // Halved, because ControlOfPiece adds two of these to get a mean.
  int64_t HalfPosition(int64_t t) const {
    return (start + FixMul30(FixMul30(FixMul30(a, t) + b, t) + c, t)) >> 1;
  }
  // The derivative 3at² + 2bt + c times the step, over four: half for the half step, half again
  // for the mean.
  int64_t QuarterTangent(int64_t t, int64_t step) const {
    return FixMul30(FixMul30(FixMul30(3 * a, t) + 2 * b, t) + c, step) >> 2;
  }
  // The mean of the two points that lie half a step along the tangents at the piece's ends.
  KSFixed ControlOfPiece(int64_t t, int64_t step) const {
    return SaturateFixed(HalfPosition(t) + QuarterTangent(t, step) + HalfPosition(t + step) -
                         QuarterTangent(t + step, step));
  }

  int64_t start, a, b, c;
};

// The error of a quadratic piece grows with the cubic coefficient and the cube of its length.
int TTSplitCount(const CubicAxis& x, const CubicAxis& y) {
  // An eighth of the larger coefficient, rounded up from 16.16 to whole units. For 80 units the
  // error is 10, and since 2 cubed is 8 and 3 cubed is 27, the curve gets 3 pieces. Both axes
  // share the count, as each control point needs both coordinates.
  const int64_t error = ((std::max(std::abs(x.a), std::abs(y.a)) >> 3) + 0xFFFF) >> 16;
  int pieces = 1;
  while (pieces < kMostPieces && pieces * pieces * pieces < error) ++pieces;
  return pieces;
}

}  // namespace

void TTBuilder::BeginGlyph(uint32_t code, uint16_t advance) {
  // Must come before the push, while the size is still the number of the new glyph. EndGlyph fills
  // in the left bearing.
  MapCode(code, glyphs_.size());
  glyphs_.push_back({static_cast<uint32_t>(glyf_.size()), advance, 0});
  points_.clear();
  current_ = {};
  contour_open_ = false;
}

void TTBuilder::MapCode(uint32_t code, size_t glyph) {
  // The map has one byte for each of 256 codes; a code that is never mapped stays at glyph 0.
  if (code <= UINT8_MAX && glyph <= UINT8_MAX) code_map_[code] = static_cast<uint8_t>(glyph);
}

void TTBuilder::AddPoint(KSFixedPoint point, bool on_curve) {
  // Keeps the unrounded point, so that the next curve starts from the exact position and rounding
  // does not add up.
  current_ = point;
  points_.push_back({static_cast<int16_t>(KSFixedRoundToInt(point.h)),
                     static_cast<int16_t>(KSFixedRoundToInt(point.v)), on_curve, false});
}

void TTBuilder::OpenContour() {
  // The start point is added only when something is drawn, so a move alone leaves no point behind.
  if (!contour_open_) AddPoint(current_, true);
  contour_open_ = true;
}

void TTBuilder::LineTo(KSFixedPoint to) {
  OpenContour();
  AddPoint(to, true);
}

void TTBuilder::CurveTo(KSFixedPoint first, KSFixedPoint second, KSFixedPoint to) {
  OpenContour();
  const CubicAxis x(current_.h, first.h, second.h, to.h);
  const CubicAxis y(current_.v, first.v, second.v, to.v);
  const int pieces = TTSplitCount(x, y);
  const int64_t step = std::llround(kFractionOne / pieces);
  // The points on the curve between the pieces are implied.
  for (int piece = 0; piece < pieces; ++piece) {
    AddPoint({x.ControlOfPiece(piece * step, step), y.ControlOfPiece(piece * step, step)}, false);
  }
  // The exact end, not one computed from steps: three steps of a rounded third fall just short of
  // one.
  AddPoint(to, true);
}

void TTBuilder::ClosePath() {
  // The mark goes on the last point drawn; closing with nothing drawn does nothing.
  if (contour_open_) points_.back().ends_contour = true;
  contour_open_ = false;
}

void TTBuilder::EndGlyph() {
  // An empty glyph needs the zero box: the default one starts its minima at INT16_MAX, which would
  // become the left bearing.
  Box box = points_.empty() ? Box{0, 0, 0, 0} : Box();
  size_t contours = 0;
  for (const Point& point : points_) {
    box = {std::min(box.x_min, point.x), std::min(box.y_min, point.y), std::max(box.x_max, point.x),
           std::max(box.y_max, point.y)};
    if (point.ends_contour) ++contours;
  }
  glyphs_.back().left_side_bearing = box.x_min;
  NoteMetrics(box, contours);
  // Without contours no data is written, so the glyph's offset equals the next one, which marks it
  // as empty.
  if (contours > 0) WriteGlyph(box, contours);
}

void TTBuilder::NoteMetrics(const Box& box, size_t contours) {
  const uint16_t advance = glyphs_.back().advance;
  max_points_ = std::max(max_points_, points_.size());
  max_contours_ = std::max(max_contours_, contours);
  max_advance_ = std::max(max_advance_, advance);
  min_left_bearing_ = std::min(min_left_bearing_, box.x_min);
  // An advance of 600 with a box that ends at 550 leaves 50.
  min_right_bearing_ = std::min(min_right_bearing_, static_cast<int16_t>(advance - box.x_max));
  max_extent_ = std::max(max_extent_, box.x_max);
  font_box_ = {std::min(font_box_.x_min, box.x_min), std::min(font_box_.y_min, box.y_min),
               std::max(font_box_.x_max, box.x_max),
               std::max({kLeastFontHeight, font_box_.y_max, box.y_max})};
}

void TTBuilder::WriteGlyph(const Box& box, size_t contours) {
  // TrueType's outer contours run clockwise, against PostScript's.
  std::reverse(points_.begin(), points_.end());
  Put16(glyf_, contours, box.x_min, box.y_min, box.x_max, box.y_max);
  // After the reversal each mark stands on the first point of its contour, so a contour ends just
  // before the next mark, and the last one at the last point. Contours of 3 and 4 points have
  // marks at 2 and 6, then at 4 and 0, and give the ends 3 and 6.
  for (size_t i = 1; i < points_.size(); ++i) {
    if (points_[i].ends_contour) Put16(glyf_, i - 1);
  }
  Put16(glyf_, points_.size() - 1, /* instruction length */ 0);
  // Only the on-curve bit is ever set, which means that every coordinate follows as a 16-bit
  // difference.
  for (const Point& point : points_) glyf_.push_back(point.on_curve ? 1 : 0);
  for (int16_t Point::*coordinate : {&Point::x, &Point::y}) {
    // Differences run on across contours, and start from 0 for each axis.
    int16_t previous = 0;
    for (const Point& point : points_) {
      Put16(glyf_, point.*coordinate - previous);
      previous = point.*coordinate;
    }
  }
  // Keeps every glyph at an even offset, which LocaTable relies on when it stores halves.
  if (glyf_.size() % 2 != 0) glyf_.push_back(0);
}

}  // namespace zolf

/*
 * Follows each polyline against a table of cumulative dash and gap ends, and hands the dashes to
 * the sink as open polylines. Dash starts the pattern afresh at the phase; Follow takes one side,
 * jumping over long stretches outside the area, and Walk cuts the rest. The place in the pattern
 * and the unfinished dash carry over between sides, so a dash can bend round corners.
 */
#include "graphics/outline/dasher.h"

#include <algorithm>
#include <cmath>

#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

// Narrows a stretch of a line to where one of its coordinates lies between `low` and `high`.
void Narrow(double start, double slope, double low, double high, double& begin, double& end) {
  if (slope == 0) {
    if (start < low || start > high) end = begin;
    return;
  }
  const double first = (low - start) / slope, second = (high - start) / slope;
  begin = std::max(begin, std::min(first, second));
  end = std::min(end, std::max(first, second));
}

}  // namespace

Dasher::Dasher(const StrokeStyle& style, const Rect& area, double tolerance)
    : phase_(std::isfinite(style.dash_phase) ? style.dash_phase : 0),
      area_(area),
      dashes_left_(limits::kDashesPerPath) {
  const auto& dashes = style.dashes;
  if (!std::all_of(dashes.begin(), dashes.end(), [](float dash) { return dash >= 0; })) return;
  // An odd number of lengths serves as dashes and as gaps in turn.
  const size_t count = dashes.size() * (1 + dashes.size() % 2);
  double period = 0;
  // Lengths {3} give ends 3 and 6; lengths {2, 1} give 2 and 3. An even index is thus always a
  // dash.
  for (size_t i = 0; i < count; ++i) ends_.push_back(period += dashes[i % dashes.size()]);
  if (!(period > tolerance) || !std::isfinite(period)) ends_.clear();
}

void Dasher::Dash(Polyline polyline, bool closed, Sink sink) {
  if (ends_.empty() || dashes_left_ <= 0) return sink(polyline, closed, {});
  Seek(phase_);
  direction_ = {};
  double length = 0;
  for (size_t i = 1; i < polyline.size() + closed; ++i) {
    length += (polyline[i % polyline.size()].point - polyline[i - 1].point).Length();
  }
  // The sum includes the closing side, so a closed polyline that fits into its first dash stays
  // closed and keeps the join at its start.
  if (InDash() && length <= remaining_) return sink(polyline, closed, {});
  for (size_t i = 1; i < polyline.size() + closed; ++i) {
    Follow(polyline[i - 1].point, polyline[i % polyline.size()], sink);
  }
  EndDash(sink);
}

void Dasher::Seek(double distance) {
  const double period = ends_.back();
  distance = std::fmod(distance, period);
  if (distance < 0) distance += period;
  // At the very start a dash without length is still to be drawn.
  const auto end =
      distance > 0 ? std::upper_bound(ends_.begin(), ends_.end() - 1, distance) : ends_.begin();
  // With ends 3 and 6, a distance of 4 gives index 1 with 2 remaining; a distance on a boundary
  // belongs to what starts there.
  index_ = end - ends_.begin();
  remaining_ = *end - distance;
}

void Dasher::Follow(Point from, const PolylineVertex& to, Sink sink) {
  const double length = (to.point - from).Length();
  if (length == 0) return;
  const Point direction = (to.point - from) * (1 / length);
  double begin = 0, end = length;
  Narrow(from.x, direction.x, area_.x0, area_.x1, begin, end);
  Narrow(from.y, direction.y, area_.y0, area_.y1, begin, end);
  const auto skip = [&](double distance) {
    EndDash(sink);
    // The first two terms are the position within the period, so a skip costs the same however
    // many periods it spans.
    Seek(ends_[index_] - remaining_ + distance);
  };
  if (!(begin < end)) return skip(length);
  // Cutting a dash moves its edges by a rounding error, which would show between bands.
  constexpr double kPeriodsWorthSkipping = 1024;
  if (length < kPeriodsWorthSkipping * ends_.back()) {
    begin = 0;
    end = length;
  }
  if (begin > 0) skip(begin);
  Walk(from, direction, begin, end, sink);
  if (end < length) return skip(length - end);
  if (!dash_.empty()) dash_.back().inside_curve = to.inside_curve;
}

void Dasher::Walk(Point from, Point direction, double begin, double end, Sink sink) {
  direction_ = direction;
  double position = begin;
  if (InDash() && dash_.empty()) dash_.push_back({from + direction * position});
  // A dash that ends exactly where the side does stays pending, for the next side or Dash to end.
  // The budget of cuts is shared by all polylines of this object.
  while (remaining_ < end - position && dashes_left_-- > 0) {
    position += remaining_;
    // This point ends a dash or, after a gap, starts the next; a dash of length zero gets it twice
    // and so still reaches the sink.
    dash_.push_back({from + direction * position});
    if (InDash()) EndDash(sink);
    index_ = (index_ + 1) % ends_.size();
    remaining_ = ends_[index_] - (index_ ? ends_[index_ - 1] : 0);
  }
  remaining_ = std::max(remaining_ - (end - position), 0.0);
  if (InDash()) dash_.push_back({from + direction * end});
}

void Dasher::EndDash(Sink sink) {
  if (!dash_.empty()) sink(dash_, false, direction_);
  dash_.clear();
}

}  // namespace zolf::vexel

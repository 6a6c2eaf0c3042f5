#include "marking/redaction/curve_piece.h"

#include <algorithm>
#include <cmath>

#include "runtime/error.h"

namespace zolf::redaction {
namespace {

// How near a point must come to a curve to lie on it, and to a line.
constexpr double kOnCurve = 0.05;
constexpr double kOnLine = 0.001;
constexpr double kSearchEnd = 1e-9;
// A curve whose ends coincide has no chord to project on: it is searched from this many evenly
// spaced parameters.
constexpr int kClosedCurveSamples = 65;

double Distance(RealPoint a, RealPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

CurvePiece::CurvePiece(RealPoint p0, RealPoint p1, RealPoint p2, RealPoint p3)
    : p0_(p0), p1_(p1), p2_(p2), p3_(p3) {
  AddPoint(p0);
  AddPoint(p3);
}

CurvePiece CurvePiece::Cut(RealPoint p0, RealPoint p1, RealPoint p2, RealPoint p3,
                           RealPoint start_ref, RealPoint end_ref) {
  CurvePiece piece;
  piece.p0_ = p0, piece.p1_ = p1, piece.p2_ = p2, piece.p3_ = p3;
  piece.start_ref_ = start_ref, piece.end_ref_ = end_ref;
  return piece;
}

bool CurvePiece::IsLine() {
  if (chord_ < 0) {
    is_line_ = p0_ == p1_ && p3_ == p2_;
    chord_ = Distance(p0_, p3_);
    direction_ =
        chord_ > 0 ? RealPoint{(p3_.x - p0_.x) / chord_, (p3_.y - p0_.y) / chord_} : RealPoint{};
  }
  return is_line_;
}

RealPoint CurvePiece::PointAt(double t) {
  if (!(t >= 0 && t <= 1)) KSAssertFailed(__FILE__, __LINE__, "(t >= 0) && (t <= 1)");
  if (IsLine()) return {(1 - t) * p0_.x + t * p3_.x, (1 - t) * p0_.y + t * p3_.y};
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
  return {a * p0_.x + b * p1_.x + c * p2_.x + d * p3_.x,
          a * p0_.y + b * p1_.y + c * p2_.y + d * p3_.y};
}

std::optional<double> CurvePiece::LocateOnClosedCurve(RealPoint p) {
  int best = 0;
  double nearest = INFINITY;
  for (int i = 0; i < kClosedCurveSamples; ++i) {
    const double distance =
        Distance(PointAt(static_cast<double>(i) / (kClosedCurveSamples - 1)), p);
    if (distance < nearest) nearest = distance, best = i;
  }
  // Bisection between the neighbours of the nearest sample, keeping the nearer half.
  double lo = std::max(0, best - 1) / double(kClosedCurveSamples - 1);
  double hi = std::min(kClosedCurveSamples - 1, best + 1) / double(kClosedCurveSamples - 1);
  while (hi - lo > kSearchEnd) {
    const double mid = (lo + hi) / 2;
    if (Distance(PointAt(mid), p) < kOnCurve) return mid;
    const double left = Distance(PointAt((lo + mid) / 2), p);
    const double right = Distance(PointAt((mid + hi) / 2), p);
    (left < right ? hi : lo) = mid;
  }
  return std::nullopt;
}

std::optional<double> CurvePiece::Locate(RealPoint p) {
  if (p == p0_) return 0.0;
  if (p == p3_) return 1.0;
  if (IsLine()) {
    if (std::fabs(Distance(p, p0_) + Distance(p, p3_) - chord_) > kOnLine) return std::nullopt;
    // Measured along the coordinate that changes most: on a nearly vertical or horizontal line
    // the other one is all rounding.
    const double dx = p3_.x - p0_.x, dy = p3_.y - p0_.y;
    if (std::fabs(dx) >= std::fabs(dy) && dx != 0) return (p.x - p0_.x) / dx;
    if (dy != 0) return (p.y - p0_.y) / dy;
    return 0.0;
  }
  if (chord_ == 0) return LocateOnClosedCurve(p);
  // The search takes the projection on the chord to grow along the piece.
  const auto along = [&](RealPoint q) {
    return std::fabs((q.x - p0_.x) * direction_.x + (q.y - p0_.y) * direction_.y);
  };
  const double target = along(p);
  double lo = 0, hi = 1;
  while (hi - lo > kSearchEnd) {
    const double mid = (lo + hi) / 2;
    const RealPoint q = PointAt(mid);
    if (Distance(q, p) < kOnCurve) return mid;
    const double projected = along(q);
    if (std::fabs(projected - target) <= kSearchEnd) return std::nullopt;
    (projected > target ? hi : lo) = mid;
  }
  return std::nullopt;
}

bool CurvePiece::AddPoint(RealPoint p) {
  const std::optional<double> t = Locate(p);
  if (!t || *t < 0) return false;
  params_[*t] = p;
  return true;
}

bool CurvePiece::Orient() {
  const auto reverse = [&] {
    std::swap(p0_, p3_);
    std::swap(p1_, p2_);
    chord_ = -1;
    params_.clear();
    return true;
  };
  if (p0_ == end_ref_) return reverse();
  if (p3_ == end_ref_) return false;
  const double d1 = Distance(start_ref_, p0_), d2 = Distance(end_ref_, p0_);
  const double d3 = Distance(start_ref_, p3_), d4 = Distance(end_ref_, p3_);
  // Nearer the end at its start than at its end, relative to the start: it runs backwards.
  if (d1 * d4 > d3 * d2) return reverse();
  return false;
}

double CurvePiece::StartRatio() const {
  const double to_end = Distance(end_ref_, p0_);
  return to_end > 0 ? Distance(start_ref_, p0_) / to_end : INFINITY;
}

bool CurvePiece::Before(const CurvePiece& other) const {
  if (!(start_ref_ == other.start_ref_ && end_ref_ == other.end_ref_)) {
    KSAssertFailed(__FILE__, __LINE__,
                   "(mStartRef == data.mStartRef) && (mEndRef == data.mEndRef)");
  }
  return StartRatio() < other.StartRatio();
}

void SortAlongCurve(Vector<CurvePiece>& pieces) {
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const CurvePiece& a, const CurvePiece& b) { return a.Before(b); });
}

}  // namespace zolf::redaction

/*
 * Computes bounds of rectangles and the inverse, scale and alignment of affine matrices. Empty
 * rectangles and matrices that are not finite are dealt with first, so the arithmetic after them
 * works on usable numbers.
 */
#include "graphics/model/geometry.h"

#include <cmath>

namespace zolf::vexel {

Rect Rect::Union(const Rect& r) const {
  if (IsNothing()) return r;
  if (r.IsNothing()) return *this;
  return {std::min(x0, r.x0), std::min(y0, r.y0), std::max(x1, r.x1), std::max(y1, r.y1)};
}

IntRect Rect::RoundOut() const {
  if (IsNothing()) return {};
  // Forgives small errors so that an edge does not claim another pixel: 9.999 rounds to 10 as a
  // left edge, and 20.001 to 20 as a right one.
  constexpr double kRoundingError = 1.0 / 512;
  const auto to_int = [](double value) {
    // Clamped before the cast, since converting a double beyond the range of int is undefined.
    return static_cast<int>(
        std::clamp<double>(value, -IntRect::kMaxCoordinate, IntRect::kMaxCoordinate));
  };
  return {to_int(std::floor(x0 + kRoundingError)), to_int(std::floor(y0 + kRoundingError)),
          to_int(std::ceil(x1 - kRoundingError)), to_int(std::ceil(y1 - kRoundingError))};
}

Rect Matrix::MapRect(const Rect& r) const {
  if (r.IsNothing() || !IsFinite()) return Rect::Nothing();
  Rect bounds = Rect::Between(Apply({r.x0, r.y0}), Apply({r.x1, r.y1}));
  // A rotation or skew can put the extremes at any corner, so two opposite ones are not enough.
  bounds.Include(Apply({r.x1, r.y0}));
  bounds.Include(Apply({r.x0, r.y1}));
  return bounds;
}

std::optional<Matrix> Matrix::Inverse() const {
  const double determinant = Determinant();
  if (determinant == 0 || !std::isfinite(determinant)) return std::nullopt;
  const Matrix inverse = {d / determinant,
                          -b / determinant,
                          -c / determinant,
                          a / determinant,
                          (c * f - d * e) / determinant,
                          (b * e - a * f) / determinant};
  // A tiny determinant passes the first test, yet dividing by it can overflow.
  if (!inverse.IsFinite()) return std::nullopt;
  return inverse;
}

// One infinity or NaN among the entries is enough to spoil the sum.
bool Matrix::IsFinite() const { return std::isfinite(a + b + c + d + e + f); }

bool Matrix::IsRectilinear() const {
  // Quarter turns made from sines and cosines leave a trace in the other two entries.
  constexpr double kTrace = 1e-6;
  const auto negligible = [](double small, double large) {
    return std::abs(small) <= kTrace * std::abs(large);
  };
  // The first pair accepts matrices that keep the axes, the second those that swap them.
  return (negligible(b, a) && negligible(c, d)) || (negligible(a, b) && negligible(d, c));
}

double Matrix::ScaleX() const { return std::sqrt(a * a + b * b); }

double Matrix::ScaleY() const { return std::sqrt(c * c + d * d); }

double Matrix::MaxScale() const {
  // The larger singular value.
  const double turn = std::sqrt((a + d) * (a + d) + (b - c) * (b - c));
  const double mirror = std::sqrt((a - d) * (a - d) + (b + c) * (b + c));
  // Scaling by 2 and 3 gives a turn of 5 and a mirror of 1, hence 3.
  return (turn + mirror) / 2;
}

}  // namespace zolf::vexel

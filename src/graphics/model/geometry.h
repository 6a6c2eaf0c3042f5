// Points, rectangles and matrices of the graphics library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace zolf::vexel {

struct Point {
  double x = 0, y = 0;

  bool operator==(const Point&) const = default;
  Point operator+(Point p) const { return {x + p.x, y + p.y}; }
  Point operator-(Point p) const { return {x - p.x, y - p.y}; }
  Point operator*(double factor) const { return {x * factor, y * factor}; }
  double Length() const { return std::sqrt(x * x + y * y); }
};

// Whole device pixels: x0 <= x < x1 and y0 <= y < y1.
struct IntRect {
  // No device coordinate is larger, so that sums and differences cannot overflow.
  static constexpr int kMaxCoordinate = 1 << 29;

  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool operator==(const IntRect&) const = default;
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  bool IsEmpty() const { return x0 >= x1 || y0 >= y1; }
  int64_t Area() const { return IsEmpty() ? 0 : int64_t{width()} * height(); }
  bool Contains(const IntRect& r) const {
    return x0 <= r.x0 && y0 <= r.y0 && x1 >= r.x1 && y1 >= r.y1;
  }
  IntRect Intersect(const IntRect& r) const {
    return {std::max(x0, r.x0), std::max(y0, r.y0), std::min(x1, r.x1), std::min(y1, r.y1)};
  }
  IntRect Union(const IntRect& r) const {
    if (IsEmpty()) return r;
    if (r.IsEmpty()) return *this;
    return {std::min(x0, r.x0), std::min(y0, r.y0), std::max(x1, r.x1), std::max(y1, r.y1)};
  }
  IntRect Inflate(int by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
  IntRect Offset(int dx, int dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
};

// The smaller coordinates come first. A rectangle without width or height still holds points.
struct Rect {
  static constexpr double kHuge = 1e30;

  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static constexpr Rect Nothing() { return {kHuge, kHuge, -kHuge, -kHuge}; }
  static constexpr Rect Everything() { return {-kHuge, -kHuge, kHuge, kHuge}; }
  static constexpr Rect Unit() { return {0, 0, 1, 1}; }
  static Rect From(const IntRect& r) { return {1.0 * r.x0, 1.0 * r.y0, 1.0 * r.x1, 1.0 * r.y1}; }
  static Rect Between(Point a, Point b) { return Rect{a.x, a.y, b.x, b.y}.Normalized(); }

  bool operator==(const Rect&) const = default;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  // True when it holds no point, or a coordinate is not a number.
  bool IsNothing() const { return !(x0 <= x1 && y0 <= y1); }
  bool Contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  bool Contains(const Rect& r) const {
    return r.x0 >= x0 && r.y0 >= y0 && r.x1 <= x1 && r.y1 <= y1;
  }
  Rect Normalized() const {
    return {x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0};
  }
  Rect Intersect(const Rect& r) const {
    return {std::max(x0, r.x0), std::max(y0, r.y0), std::min(x1, r.x1), std::min(y1, r.y1)};
  }
  Rect Union(const Rect& r) const;
  Rect Inflate(double by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
  void Include(Point p) {
    *this = {std::min(x0, p.x), std::min(y0, p.y), std::max(x1, p.x), std::max(y1, p.y)};
  }
  // The pixels that it touches; what is only a rounding error away from a boundary is on it.
  IntRect RoundOut() const;
};

// Maps (x, y) to (a x + c y + e, b x + d y + f).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static Matrix Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Matrix Scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }

  bool operator==(const Matrix&) const = default;
  // This matrix first and then `m`, as in PDF: cm sets ctm = operand * ctm.
  Matrix operator*(const Matrix& m) const {
    return {a * m.a + b * m.c, a * m.b + b * m.d,       c * m.a + d * m.c,
            c * m.b + d * m.d, e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
  }
  Point Apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Point ApplyLinear(Point p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
  // The bounds of the mapped rectangle.
  Rect MapRect(const Rect& r) const;
  Matrix Linear() const { return {a, b, c, d, 0, 0}; }
  double Determinant() const { return a * d - b * c; }
  // Nothing when the matrix is singular or not finite.
  std::optional<Matrix> Inverse() const;
  bool IsIdentity() const { return *this == Matrix{}; }
  bool IsFinite() const;
  // Whether rectangles stay rectangles with sides along the axes.
  bool IsRectilinear() const;
  // The lengths that the unit vectors get, and the most that any length is stretched.
  double ScaleX() const;
  double ScaleY() const;
  double MaxScale() const;
};

}  // namespace zolf::vexel

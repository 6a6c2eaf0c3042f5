// The geometry of words, in default user space. Coordinates stay within the range of KSFixed.
#pragma once

#include <algorithm>
#include <cmath>

#include "values/geometry/fixed.h"

namespace zolf::words {

// Whatever a file says, this gives a finite number that can be sorted by.
inline float Bounded(double value) {
  constexpr double kLimit = 32767;
  return static_cast<float>(value > kLimit ? kLimit : value >= -kLimit ? value : -kLimit);
}

struct Point {
  float x = 0, y = 0;

  bool operator==(const Point&) const = default;
  Point operator+(Point p) const { return {x + p.x, y + p.y}; }
  Point operator-(Point p) const { return {x - p.x, y - p.y}; }
  Point operator*(float factor) const { return {x * factor, y * factor}; }
  float Dot(Point p) const { return x * p.x + y * p.y; }
  float Length() const { return std::sqrt(Dot(*this)); }
  // A quarter turn counter-clockwise.
  Point Turned() const { return {-y, x}; }
};

struct Box {
  float left = 0, top = 0, right = 0, bottom = 0;

  static Box Between(Point a, Point b) {
    return {std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)};
  }
  float width() const { return right - left; }
  float height() const { return top - bottom; }
  Box Union(const Box& b) const {
    return {std::min(left, b.left), std::max(top, b.top), std::max(right, b.right),
            std::min(bottom, b.bottom)};
  }
  // Edges count in all three.
  bool Contains(Point p) const {
    return left <= p.x && p.x <= right && bottom <= p.y && p.y <= top;
  }
  bool Contains(const Box& b) const {
    return left <= b.left && b.right <= right && bottom <= b.bottom && b.top <= top;
  }
  bool Intersects(const Box& b) const {
    return left <= b.right && b.left <= right && bottom <= b.top && b.bottom <= top;
  }
};

// The corners are named as the text is read.
struct Quad {
  Point tl, tr, bl, br;

  // `reversed` text runs from right to left or, if it is vertical, from top to bottom.
  static Quad Of(const Box& box, bool vertical, bool reversed) {
    const Point tl{box.left, box.top}, tr{box.right, box.top};
    const Point bl{box.left, box.bottom}, br{box.right, box.bottom};
    if (vertical) return reversed ? Quad{tr, br, tl, bl} : Quad{bl, tl, br, tr};
    return reversed ? Quad{br, bl, tr, tl} : Quad{tl, tr, bl, br};
  }
  Box Bounds() const { return Box::Between(tl, br).Union(Box::Between(tr, bl)); }
};

inline KSFixedPoint ToFixed(Point p) { return {KSDoubleToFixed(p.x), KSDoubleToFixed(p.y)}; }
inline KSFixedQuad ToFixed(const Quad& q) {
  return {ToFixed(q.tl), ToFixed(q.tr), ToFixed(q.bl), ToFixed(q.br)};
}
inline KSFixedRect ToFixed(const Box& b) {
  return {KSDoubleToFixed(b.left), KSDoubleToFixed(b.top), KSDoubleToFixed(b.right),
          KSDoubleToFixed(b.bottom)};
}

inline float FromFixed(KSFixed value) { return static_cast<float>(KSFixedToDouble(value)); }
inline Point FromFixed(KSFixedPoint p) { return {FromFixed(p.h), FromFixed(p.v)}; }
inline Quad FromFixed(const KSFixedQuad& q) {
  return {FromFixed(q.tl), FromFixed(q.tr), FromFixed(q.bl), FromFixed(q.br)};
}
inline Box FromFixed(const KSFixedRect& r) {
  return {FromFixed(r.left), FromFixed(r.top), FromFixed(r.right), FromFixed(r.bottom)};
}

}  // namespace zolf::words

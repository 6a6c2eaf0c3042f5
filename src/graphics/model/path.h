// Paths of lines and cubic curves, and the parameters with which they are filled and stroked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graphics/model/geometry.h"
#include "runtime/containers.h"

namespace zolf::vexel {

// Every point has a kind. A curve has three points; the point of a close is its subpath's start.
enum class PointKind : uint8_t { kMove = 0, kLine = 1, kCurve = 2, kClose = 3 };

enum class FillRule : uint8_t { kNonZero, kEvenOdd };
enum class LineCap : uint8_t { kButt = 0, kRound = 1, kProjecting = 2 };
enum class LineJoin : uint8_t { kMiter = 0, kRound = 1, kBevel = 2 };

// ISO 32000-1, 8.4.3. A width of 0 is the thinnest line that the device can draw.
struct StrokeStyle {
  double width = 1;
  LineCap cap = LineCap::kButt;
  LineJoin join = LineJoin::kMiter;
  double miter_limit = 10;
  Vector<float> dashes;
  double dash_phase = 0;
  bool adjust = false;  // automatic stroke adjustment (10.6.5)
};

// A plain value that is built in place; a Shape makes it shareable.
class Path {
 public:
  struct Node {
    Point point;
    PointKind kind;
  };

  void MoveTo(Point p);
  // Without a current point these begin a subpath at their first point.
  void LineTo(Point p);
  void CurveTo(Point control1, Point control2, Point end);
  // Does nothing when no subpath is open.
  void Close();
  // As the re operator: the signs of the sizes give the direction.
  void AddRectangle(double x, double y, double width, double height);
  void AddRectangle(const Rect& r) { AddRectangle(r.x0, r.y0, r.width(), r.height()); }
  void Append(const Path& other, const Matrix& matrix = {});
  // Keeps the memory for the next path.
  void Clear() { nodes_.clear(); }

  bool empty() const { return nodes_.empty(); }
  std::span<const Node> nodes() const { return nodes_; }
  // The path must not be empty.
  Point current_point() const { return nodes_.back().point; }

  // The bounds of all points, control points included.
  Rect Bounds() const;
  // The area, when filling the path fills just one rectangle with sides along the axes.
  std::optional<Rect> AsRectangle() const;

 private:
  Vector<Node> nodes_;
  Point subpath_start_;
};

}  // namespace zolf::vexel

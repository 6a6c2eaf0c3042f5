/*
 * Turns a shape into polygons or a single rectangle for the scanner. ScanShape begins the scanner
 * and chooses the route: text goes in as contours, fills as a rectangle where possible, and
 * strokes as outlines made by StrokePath. ScanStroke decides whether a line is outlined in user or
 * device space, and whether its outline or its path is moved to the pixel grid. Image areas are
 * filled through the matrix from FitImageToGrid.
 */
#include "graphics/raster/shape_scanner.h"

#include <cmath>

#include "graphics/outline/stroker.h"

namespace zolf::vexel {
namespace {

// In pixels.
constexpr double kThinnestSmoothLine = 0.3;
constexpr double kStrokeTolerance = 0.04;

// Widens evenly on both sides so that the middle stays put: 10.0 to 10.1 becomes 9.9 to 10.2.
void Thicken(double& low, double& high) {
  const double lack = kThinnestSmoothLine - (high - low);
  if (lack <= 0) return;
  low -= lack / 2;
  high += lack / 2;
}

// Rules are often drawn as rectangles, and must not fade away.
Rect KeptVisible(Rect rect) {
  // A side is thickened only if the other is at least a pixel long, so a rule 50 by 0.1 grows to
  // 50 by 0.3, while a tiny speck stays as it is.
  if (rect.width() >= 1) Thicken(rect.y0, rect.y1);
  if (rect.height() >= 1) Thicken(rect.x0, rect.x1);
  return rect;
}

// Moves may go in any direction since they draw nothing. The test is made in the path's own space,
// so it holds on the device only under a rectilinear matrix, which callers check as well.
bool RunsAlongAxes(const Path& path) {
  const auto nodes = path.nodes();
  for (size_t i = 1; i < nodes.size(); ++i) {
    const Point step = nodes[i].point - nodes[i - 1].point;
    if (nodes[i].kind == PointKind::kCurve) return false;
    if (nodes[i].kind != PointKind::kMove && step.x != 0 && step.y != 0) return false;
  }
  return true;
}

// Moves the points to where a line of a whole number of pixels has its edges between pixels.
Path SnapToGrid(const Path& path, const Matrix& to_device, const Matrix& to_user, double width) {
  // For width 1, 10.3 goes to 10.5 with edges at 10 and 11; for width 2 it goes to 10, with edges
  // at 9 and 11.
  const auto snap = [half = width / 2](double value) {
    return std::floor(value - half + 0.5) + half;
  };
  Path snapped;
  for (const Path::Node& node : path.nodes()) {
    const Point device = to_device.Apply(node.point);
    // Goes back to user space because StrokePath applies the pen's matrix to the path again.
    const Point point = to_user.Apply({snap(device.x), snap(device.y)});
    // Curves are not copied, so the path must have passed RunsAlongAxes().
    if (node.kind == PointKind::kMove) snapped.MoveTo(point);
    if (node.kind == PointKind::kLine) snapped.LineTo(point);
    if (node.kind == PointKind::kClose) snapped.Close();
  }
  return snapped;
}

void ScanStroke(const Path& path, const StrokeStyle& style, const Matrix& to_device,
                const IntRect& area, bool smooth, Scanner& scanner) {
  const std::optional<Matrix> to_user = to_device.Inverse();
  if (!to_user) return;
  const double scale = to_device.MaxScale();
  const double width = std::abs(style.width) * scale;
  // Lines of zero width, adjusted lines and lines without smoothing get at least one whole pixel.
  const double thinnest = smooth && width > 0 && !style.adjust ? kThinnestSmoothLine : 1;
  const Rect visible = Rect::From(area.Inflate(1));
  Pen device_pen = {std::max(width, thinnest), to_device, kStrokeTolerance, visible};
  const auto add = [&](Polyline polygon, bool) { scanner.AddPolygon(polygon); };

  // The determinant equals the squared scale only if both axes are scaled alike; scaling by 2 and
  // 1 gives 2 against 4. The pen's mark is then an ellipse on the device, so the line is outlined
  // in user space and the outline is mapped, with tolerance and clip converted to match.
  const bool pen_is_round = std::abs(to_device.Determinant()) > 0.99 * scale * scale;
  if (width > thinnest && !pen_is_round) {
    const Pen pen = {
        std::abs(style.width), {}, kStrokeTolerance / scale, to_user->MapRect(visible)};
    StrokePath(path, style, pen,
               [&](Polyline polygon, bool) { scanner.AddPolygon(polygon, to_device); });
  } else if (style.adjust && to_device.IsRectilinear() && RunsAlongAxes(path) && width >= 1 &&
             style.cap != LineCap::kRound && style.join != LineJoin::kRound) {
    // Each edge of the outline moves to the nearest pixel boundary, so a line's width in pixels
    // depends on where it lies; one thinner than a pixel keeps one whole pixel.
    Vector<PolylineVertex> snapped;
    StrokePath(path, style, device_pen, [&](Polyline polygon, bool) {
      snapped.assign(polygon.begin(), polygon.end());
      for (PolylineVertex& vertex : snapped) {
        vertex.point = {std::floor(vertex.point.x + 0.5), std::floor(vertex.point.y + 0.5)};
      }
      scanner.AddPolygon(snapped);
    });
  } else if (style.adjust && to_device.IsRectilinear() && RunsAlongAxes(path)) {
    // The width must be whole before the path is snapped, because the snapping depends on it. A
    // width of 0.4 was raised to 1 above, and 2.6 with round caps becomes 3.
    device_pen.width = std::round(device_pen.width);
    StrokePath(SnapToGrid(path, to_device, *to_user, device_pen.width), style, device_pen, add);
  } else {
    // Only lines that are snapped gain from being a whole pixel wide.
    if (smooth && width > 0) device_pen.width = std::max(width, kThinnestSmoothLine);
    StrokePath(path, style, device_pen, add);
  }
}

void ScanFill(const Shape& shape, const Matrix& to_device, Scanner& scanner) {
  const std::optional<Rect> rect = shape.path().AsRectangle();
  if (!rect || !to_device.IsRectilinear()) return scanner.AddPath(shape.path(), to_device);
  const Rect mapped = to_device.MapRect(*rect);
  // Image areas are not thickened, since FitImageToGrid has already given them whole pixels.
  scanner.SetRectangle(shape.kind() == ShapeKind::kPath ? KeptVisible(mapped) : mapped);
}

}  // namespace

void ScanShape(const Shape& shape, const Matrix& to_device, const IntRect& area, bool smooth,
               Scanner& scanner) {
  const bool is_text = shape.kind() == ShapeKind::kText;
  const uint8_t threshold = is_text || shape.stroke() ? Scanner::kHalfCovered : Scanner::kTouched;
  // Comes before any return, so that a shape that cannot be drawn leaves the scanner empty and not
  // with the previous shape.
  scanner.Begin(area, shape.fill_rule(), smooth ? Scanner::kSmooth : threshold);
  if (shape.kind() == ShapeKind::kEverything) return scanner.SetRectangle(Rect::From(area));
  if (!to_device.IsFinite() || to_device.Determinant() == 0) return;
  if (is_text && shape.stroke()) {
    ScanStroke(shape.Contours(), *shape.stroke(), to_device, area, smooth, scanner);
  } else if (is_text) {
    scanner.AddPath(shape.Contours(), to_device);
  } else if (shape.stroke()) {
    ScanStroke(shape.path(), *shape.stroke(), to_device, area, smooth, scanner);
  } else {
    ScanFill(shape, shape.kind() == ShapeKind::kImageArea ? FitImageToGrid(to_device) : to_device,
             scanner);
  }
}

Matrix FitImageToGrid(const Matrix& m) {
  if (!m.IsRectilinear() || m.Determinant() == 0) return m;
  // Fits one device axis, along which the image runs from `start` for `extent`.
  const auto fit = [](double& start, double& extent) {
    // Keeps an edge that is off a boundary by a rounding error from claiming another pixel: 9.995
    // counts as 10. Otherwise 10.4 to 15.6 grows to 10 to 16, and `low + 1` ensures at least one
    // pixel.
    constexpr double kRoundingError = 0.01;
    const double low = std::floor(std::min(start, start + extent) + kRoundingError);
    const double high =
        std::max(std::ceil(std::max(start, start + extent) - kRoundingError), low + 1);
    // A negative extent marks a mirrored image, which must still start at its high end: start 20
    // with extent -5.2 becomes 20 with -6.
    start = extent > 0 ? low : high;
    extent = extent > 0 ? high - low : low - high;
  };
  // The larger product tells whether the image is upright or turned by a quarter. The other pair
  // holds at most rounding residue and is set to zero.
  const bool upright = std::abs(m.a * m.d) >= std::abs(m.b * m.c);
  Matrix fitted = upright ? Matrix{m.a, 0, 0, m.d, m.e, m.f} : Matrix{0, m.b, m.c, 0, m.e, m.f};
  fit(fitted.e, upright ? fitted.a : fitted.c);
  fit(fitted.f, upright ? fitted.d : fitted.b);
  return fitted;
}

}  // namespace zolf::vexel

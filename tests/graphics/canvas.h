// A raster to draw on and read back, and short ways to make graphics.
#pragma once

#include <vector>

#include "graphics/ports/raster_port.h"
#include "graphics/ports/recording_port.h"
#include "support/library.h"

namespace zolf::vexel::test {

using Levels = std::vector<int>;

// It starts as blank paper.
class Canvas {
 public:
  // Blank is 0 for CMYK, where 0 means no ink, and 255 for other families. port_ gets a raw
  // pointer into pixels_, so pixels_ has to be declared before it and must keep its buffer while
  // the port draws.
  explicit Canvas(const IntRect& bounds, Ref<const ColorSpace> space = ColorSpace::DeviceRgb(),
                  Vector<Ref<const ColorSpace>> spots = {})
      : bounds_(bounds),
        channels_(space->components() + spots.size()),
        pixels_(bounds.Area() * channels_, space->family() == ColorFamily::kCmyk ? 0 : 255),
        port_(
            RasterPort::Make({pixels_.data(), bounds.width() * channels_, bounds, space, spots})) {}

  RasterPort* operator->() const { return port_.get(); }
  const Bytes& pixels() const { return pixels_; }
  // x and y are in the coordinates of the bounds and are not checked. With bounds {-400, -400,
  // -100, -100} and three channels, At(-395, -105) reads row 295, column 5, at byte (295 * 300 +
  // 5) * 3 = 265515.
  Levels At(int x, int y) const {
    const uint8_t* pixel =
        &pixels_[((y - bounds_.y0) * bounds_.width() + x - bounds_.x0) * channels_];
    return {pixel, pixel + channels_};
  }
  // How many pixels' worth of the first channel has been darkened.
  double Ink() const {
    double ink = 0;
    // A 0 counts as one pixel and a 51 as 0.8. On an RGB canvas blue counts in full, since its red
    // is 0, while pure red counts nothing.
    for (size_t i = 0; i < pixels_.size(); i += channels_) ink += 1 - pixels_[i] / 255.0;
    return ink;
  }

 private:
  IntRect bounds_;
  ptrdiff_t channels_;
  Bytes pixels_;
  Ref<RasterPort> port_;
};

// The four-iterator std::equal also fails when the lengths differ, so a missing channel is not
// overlooked.
inline testing::AssertionResult Near(const Levels& got, const Levels& wanted, int tolerance = 2) {
  const auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
  if (std::equal(got.begin(), got.end(), wanted.begin(), wanted.end(), near))
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << testing::PrintToString(got) << " is not " << testing::PrintToString(wanted);
}

inline Leaf Painted(Ref<const Shape> shape, Ref<const Paint> paint = Paint::Gray(0),
                    Compositing compositing = {}) {
  return {
      .shape = std::move(shape), .paint = std::move(paint), .compositing = std::move(compositing)};
}

inline Leaf Box(const Rect& rect, Ref<const Paint> paint = Paint::Gray(0),
                Compositing compositing = {}) {
  return Painted(Shape::Rectangle(rect), std::move(paint), std::move(compositing));
}

// There is no MoveTo: the first LineTo has to open the subpath. The path is left open, which
// matters to strokes and their caps.
inline Path Through(std::initializer_list<Point> points) {
  Path path;
  for (const Point point : points) path.LineTo(point);
  return path;
}

// Each quarter is one Bézier curve, and turning `from` by 90 degrees gives its end. For radius 1
// the first runs from (1, 0) by (1, 0.5523) and (0.5523, 1) to (0, 1).
inline Path Circle(Point center, double radius) {
  Path path;
  Point from = {radius, 0};
  path.MoveTo(center + from);
  for (int quarter = 0; quarter < 4; ++quarter) {
    const Point to = {-from.y, from.x};
    path.CurveTo(center + from + to * 0.5523, center + to + from * 0.5523, center + to);
    from = to;
  }
  path.Close();
  return path;
}

template <typename... Graphics>
Ref<const Group> GroupOf(GroupAttributes attributes, const Graphics&... graphics) {
  const auto group = MakeRef<Group>(std::move(attributes));
  (group->Append(graphics), ...);
  // Finalize comes after the last Append, once the contents are complete.
  group->Finalize();
  return group;
}

inline Ref<const Function> Ramp(Vector<float> from, Vector<float> to) {
  return Function::Make({Interval{}}, {}, ExponentialDefinition{std::move(from), std::move(to)});
}

inline Ref<const Paint> Shaded(Shading::Geometry geometry,
                               Vector<Ref<const Function>> functions = {}) {
  return Paint::Make(ShadingPaint{
      Shading::Make({ColorSpace::DeviceRgb(), std::move(functions)}, std::move(geometry))});
}

// Each byte of the data is a flag, a coordinate from 0 to 255 or a component.
inline Ref<const Paint> Mesh(MeshType type, Bytes data) {
  return Shaded(MeshGeometry{type, 8, 8, 8, 2, {{0, 255}, {0, 255}, {}, {}, {}}, std::move(data)});
}

// Every glyph is a ring, or, if there is a procedure, that.
class TestFont final : public GlyphSource {
 public:
  void AppendOutline(uint32_t, Path& path) const override {
    path.Append(Circle({0.4, 0.4}, 0.4));
    // The inner circle is mirrored in x, which reverses its winding and leaves a hole under the
    // nonzero rule. The ring's area is (0.16 - 0.04) * pi = 0.12 * pi.
    path.Append(Circle({}, 0.2), {-1, 0, 0, 1, 0.4, 0.4});
  }
  bool HasProcedures() const override { return procedure.content != nullptr; }
  GlyphProcedure Procedure(uint32_t) const override { return procedure; }

  GlyphProcedure procedure;
};

// The size scales the glyphs but not their positions, which stay in the units of the page.
inline Ref<const Shape> TextOf(Ref<const GlyphSource> font, double size, Vector<Glyph> glyphs) {
  return Shape::Text(TextRun{std::move(font), Matrix::Scale(size, size), std::move(glyphs)});
}

}  // namespace zolf::vexel::test

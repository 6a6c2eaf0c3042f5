/*
 * Turns a shading into a shader that yields rows of colours in the layer's format. For axial and
 * radial gradients, each pixel's centre is taken back to the shading's space, its position from 0
 * to 1 is found there, and that picks a colour from a ramp computed beforehand. Function and mesh
 * shadings are drawn into a pixmap when the shader is made, and rows are then read from it.
 * MakeShadingShader chooses by the kind of geometry, then wraps the result in a frame if there is
 * a bounding box or a background to apply.
 */
#include "graphics/raster/shading_shader.h"

#include <cmath>

#include "graphics/model/pixel_math.h"
#include "graphics/raster/mesh_rasterizer.h"
#include "graphics/raster/pixmap_shader.h"

namespace zolf::vexel {
namespace {

constexpr int kMostRampSteps = 1024;
constexpr int kMostFunctionSamples = 512;  // along each axis of the domain
constexpr int kLevels = 256;
// Where a gradient paints nothing.
constexpr double kNowhere = -1;

// The two extra steps give the ramp or grid both of its ends, so even 0 pixels yield 2 steps and a
// division by steps - 1 is never by zero. With `most` at 1024, 100.7 pixels give 102 steps, and
// 1022 or more give 1024. The comparison comes before the cast, so a huge value is never converted
// to int.
int StepsFor(double pixels, int most) {
  return pixels < most - 2 ? static_cast<int>(pixels) + 2 : most;
}

// Gives a shading's colours as the layer's.
struct ShadingColors {
  void Map(const float* color, uint8_t* pixel) const {
    const ColorSpace& space = *shading.info().color_space;
    // An Indexed colour is only a number in a table, so it is first looked up in the base space,
    // which is the space the mapper was made for.
    if (space.family() != ColorFamily::kIndexed) return mapper.Map(color, pixel);
    Components base;
    space.ToBase(color, base.data());
    mapper.Map(base.data(), pixel);
  }

  void Evaluate(const float* inputs, uint8_t* pixel) const {
    Components color;
    shading.Evaluate(inputs, color.data());
    Map(color.data(), pixel);
  }

  // Evenly spaced colours from one end of `domain` to the other.
  Bytes Ramp(Interval domain, int steps) const {
    Bytes ramp(static_cast<size_t>(steps) * mapper.channels());
    for (int i = 0; i < steps; ++i) {
      // The first input is the domain's start and the last its end, as i runs from 0 to steps - 1.
      const float input = domain.At(i / (steps - 1.f));
      Evaluate(&input, &ramp[i * mapper.channels()]);
    }
    return ramp;
  }

  const Shading& shading;
  InkMapper& mapper;
};

// A position on a gradient, brought within 0 to 1 if the gradient is extended so far.
template <typename Geometry>
double Extend(const Geometry& geometry, double position) {
  // Positions beyond an extended end take that end's colour. A NaN fails all of these comparisons
  // and so comes out as kNowhere.
  if (position >= 0 && position <= 1) return position;
  if (position < 0) return geometry.extend_start ? 0 : kNowhere;
  return position > 1 && geometry.extend_end ? 1 : kNowhere;
}

struct AxialPositions {
  explicit AxialPositions(const AxialGeometry& axial)
      : geometry(axial), gradient(axial.end - axial.start) {
    length = gradient.Length();
    // Dividing by the squared length makes the dot product in At() 0 at the start and 1 at the
    // end. For an axis from (0, 0) to (10, 0) the gradient is (0.1, 0), and the point (5, 3) gets
    // 0.5.
    gradient = length > 0 ? gradient * (1 / (length * length)) : Point{};
  }

  double At(Point p) const {
    // Without a direction there is nothing to interpolate: all points take the end colour if the
    // gradient is extended there, or else stay unpainted.
    if (length == 0) return geometry.extend_end ? 1 : kNowhere;
    p = p - geometry.start;
    return Extend(geometry, p.x * gradient.x + p.y * gradient.y);
  }

  AxialGeometry geometry;
  Point gradient;
  double length;
};

// The last of the blend circles that pass through a point gives its colour.
struct RadialPositions {
  explicit RadialPositions(const RadialGeometry& radial)
      : geometry(radial),
        drift(radial.end - radial.start),
        growth(radial.end_radius - radial.start_radius) {
    // The sum bounds how far a circle's edge travels between the ends. It decides the number of
    // ramp steps and scales the test for a vanishing `a`.
    length = drift.Length() + std::abs(growth);
    a = drift.x * drift.x + drift.y * drift.y - growth * growth;
    // When the centre moves just as far as the radius grows, the equation is linear. Rounding
    // would leave a tiny `a` there, and dividing by it would give wild positions.
    if (std::abs(a) < 1e-9 * length * length) a = 0;
  }

  // Solves a s^2 - 2 b s + c = 0.
  double At(Point p) const {
    // A point lies on circle s when its distance from start + s * drift is start_radius + s *
    // growth; squaring both sides gives the equation. For concentric circles of radius 0 and 10
    // and a point 5 from the centre, a = -100, b = 0 and c = 25, so the roots are 0.5 and -0.5,
    // and 0.5 is taken.
    p = p - geometry.start;
    const double radius = geometry.start_radius;
    const double b = p.x * drift.x + p.y * drift.y + radius * growth;
    const double c = p.x * p.x + p.y * p.y - radius * radius;
    if (a == 0) return b == 0 ? kNowhere : OnCircle(c / (2 * b));
    const double discriminant = b * b - a * c;
    if (discriminant < 0) return kNowhere;
    // Dividing by the absolute value keeps `spread` from being negative, so that middle + spread
    // is the larger root even when `a` is negative.
    const double middle = b / a, spread = std::sqrt(discriminant) / std::abs(a);
    // The smaller root counts only if the larger one has a negative radius or lies beyond an end
    // that is not extended.
    const double later = OnCircle(middle + spread);
    return later != kNowhere ? later : OnCircle(middle - spread);
  }

  double OnCircle(double s) const {
    // Squaring also lets in circles of negative radius. They are rejected by the unclamped s,
    // before Extend() can move it to an end.
    return geometry.start_radius + s * growth < 0 ? kNowhere : Extend(geometry, s);
  }

  RadialGeometry geometry;
  Point drift;
  double growth, length, a;
};

template <typename Positions>
class GradientShader final : public Shader {
 public:
  // The ramp gets about two steps per device pixel: a length of 100 at scale 1 makes 202. It is
  // complete when the constructor ends, so the shader keeps no reference to the shading or the
  // mapper.
  GradientShader(const Positions& positions, const ShadingColors& colors, const Matrix& to_device,
                 const Matrix& to_shading)
      : positions_(positions),
        to_shading_(to_shading),
        channels_(colors.mapper.channels()),
        steps_(StepsFor(2 * positions.length * to_device.MaxScale(), kMostRampSteps)),
        ramp_(colors.Ramp(positions.geometry.domain, steps_)) {}

  ShadedRow Shade(int x, int y, int count) override {
    indexes_.resize(count);
    alpha_.ResizeForOverwrite(count);
    color_.ResizeForOverwrite(static_cast<size_t>(count) * channels_);
    // `start` belongs to device column 0, and each pixel multiplies its own column by `step`.
    // Adding up steps from `x` would make the result depend on where a row is split.
    const Point start = to_shading_.Apply({0.5, y + 0.5}), step = {to_shading_.a, to_shading_.b};
    const Positions positions = positions_;
    bool opaque = true;
    for (int i = 0; i < count; ++i) {
      const double position = positions.At(start + step * (x + i));
      const bool painted = position != kNowhere;
      // Rounds to the nearest step: of 202 steps, position 1 takes index 201. Unpainted pixels
      // take index 0 just to have a valid one, as their alpha is 0.
      indexes_[i] = painted ? static_cast<uint16_t>(position * (steps_ - 1) + 0.5) : 0;
      alpha_[i] = painted ? kOpaque : 0;
      opaque &= painted;
    }
    LookUpPixels(indexes_.data(), count, ramp_.data(), channels_, color_.data());
    const uint8_t* alpha = opaque ? nullptr : alpha_.data();
    return {color_.data(), alpha, alpha};
  }

 private:
  const Positions positions_;
  const Matrix to_shading_;
  // `ramp_` is computed from `steps_` and must stay declared after it, since members are
  // initialised in this order.
  const int channels_, steps_;
  const Bytes ramp_;
  Vector<uint16_t> indexes_;
  Bytes color_, alpha_;
};

// Confines a shading to a rectangle of its own space, and fills the rest of that rectangle with
// the background, if there is one.
class FramedShader final : public Shader {
 public:
  FramedShader(ShaderPtr inner, const Matrix& to_frame, const Rect& frame, Bytes background = {})
      : inner_(std::move(inner)),
        to_frame_(to_frame),
        frame_(frame),
        background_(std::move(background)) {}

  ShadedRow Shade(int x, int y, int count) override {
    const ShadedRow row = inner_->Shade(x, y, count);
    // An inner row without alpha has no gaps, so its colours can be passed on without a copy.
    const bool fills_gaps = row.alpha && !background_.empty();
    const size_t n = background_.size();
    alpha_.ResizeForOverwrite(count);
    color_.clear();
    if (fills_gaps) color_.Append({row.color, count * n});
    for (int i = 0; i < count; ++i) {
      const bool inside = frame_.Contains(to_frame_.Apply({x + i + 0.5, y + 0.5}));
      // Inside the frame, a pixel keeps the inner alpha only if there is no background for the
      // gaps; otherwise it is opaque.
      alpha_[i] = !inside ? 0 : row.alpha && !fills_gaps ? row.alpha[i] : kOpaque;
      if (fills_gaps && row.alpha[i] == 0) std::copy_n(background_.data(), n, &color_[i * n]);
    }
    // The inner row's colours stay valid long enough, because the inner shader is not called again
    // before the next call here.
    return {fills_gaps ? color_.data() : row.color, alpha_.data(), alpha_.data()};
  }

 private:
  const ShaderPtr inner_;
  const Matrix to_frame_;
  const Rect frame_;
  const Bytes background_;
  Bytes color_, alpha_;
};

// Makes the shader of each kind of geometry.
struct ShaderMaker {
  ShaderPtr operator()(const AxialGeometry& axial) const { return Gradient(AxialPositions(axial)); }
  ShaderPtr operator()(const RadialGeometry& radial) const {
    return Gradient(RadialPositions(radial));
  }

  ShaderPtr operator()(const FunctionGeometry& geometry) const {
    const Interval x = geometry.domain_x, y = geometry.domain_y;
    // Maps the unit square through the domain and the shading's matrix to the device, so that the
    // grid of samples can be laid evenly over that square.
    const Matrix to_device =
        Matrix{x.max - x.min, 0, 0, y.max - y.min, x.min, y.min} * geometry.matrix * site.to_device;
    const std::optional<Matrix> to_unit = to_device.Inverse();
    if (!to_unit) return nullptr;
    const int width = StepsFor(to_device.ScaleX(), kMostFunctionSamples);
    const int height = StepsFor(to_device.ScaleY(), kMostFunctionSamples);
    const Matrix to_grid = *to_unit * Matrix::Scale(width, height);
    // Only the samples that the area needs are computed. Clipping before rounding keeps far-off
    // coordinates within the range of int. In a grid 100 wide, a stretch from 40.3 to 59.8 becomes
    // 40 to 60, and 39 to 61 with the margin.
    const IntRect window = to_grid.MapRect(Rect::From(site.area))
                               .Intersect({-1, -1, width + 1.0, height + 1.0})
                               .RoundOut()
                               .Inflate(1)
                               .Intersect({0, 0, width, height});
    if (window.IsEmpty()) return nullptr;
    Plane grid(window, colors.mapper.channels(), site.budget);
    for (int row = window.y0; row < window.y1; ++row) {
      site.Poll();
      for (int column = window.x0; column < window.x1; ++column) {
        // Samples are taken at the middle of their cells: column 0 of 100 lies at 0.005 of the
        // domain.
        const float inputs[] = {x.At((column + 0.5f) / width), y.At((row + 0.5f) / height)};
        colors.Evaluate(inputs, grid.At(column, row));
      }
    }
    ShaderPtr samples =
        MakePixmapShader(MakeRef<SharedPixmap>(Pixmap{std::move(grid), {}}), {to_grid, true});
    // The frame is tested in unit space, where the domain is the unit square, so nothing outside
    // the domain is painted.
    return std::make_unique<FramedShader>(std::move(samples), *to_unit, Rect::Unit());
  }

  // With functions, each rasterized pixel is a level from 0 to 255 that indexes a ramp over the
  // third decode interval. Without them it is already a colour and goes through the mapper. Only
  // the colour plane is replaced; the alpha from the rasterizer stays.
  ShaderPtr operator()(const MeshGeometry& mesh) const {
    Pixmap pixels = RasterizeMesh(colors.shading, site);
    const bool by_function = !colors.shading.info().functions.empty();
    const Bytes ramp = by_function ? colors.Ramp(mesh.decode[2], kLevels) : Bytes();
    Plane mapped(site.area, colors.mapper.channels(), site.budget);
    for (int y = site.area.y0; y < site.area.y1; ++y) {
      if (by_function) {
        LookUpPixels(pixels.color.Row(y), site.area.width(), ramp.data(), mapped.channels(),
                     mapped.Row(y));
      } else {
        colors.mapper.MapRow(pixels.color.Row(y), mapped.Row(y), site.area.width());
      }
    }
    pixels.color = std::move(mapped);
    return MakePixmapShader(MakeRef<SharedPixmap>(std::move(pixels)));
  }

  template <typename Positions>
  ShaderPtr Gradient(const Positions& positions) const {
    return std::make_unique<GradientShader<Positions>>(positions, colors, site.to_device,
                                                       to_shading);
  }

  // References suffice because a maker lives only for the duration of the visit.
  const ShadingColors& colors;
  const PaintSite& site;
  const Matrix& to_shading;
};

}  // namespace

const Ref<const ColorSpace>& InterpolationSpace(const Shading& shading) {
  const Ref<const ColorSpace>& space = shading.info().color_space;
  return space->family() == ColorFamily::kIndexed ? space->base() : space;
}

ShaderPtr MakeShadingShader(const ShadingPaint& paint, const PaintSite& site, InkMapper& mapper) {
  const std::optional<Matrix> to_shading = site.to_device.Inverse();
  if (!to_shading) return nullptr;
  const ShadingInfo& info = paint.shading->info();
  const ShadingColors colors = {*paint.shading, mapper};
  ShaderPtr shader = std::visit(ShaderMaker{colors, site, *to_shading}, paint.shading->geometry());
  Bytes background;
  if (paint.with_background && !info.background.empty()) {
    colors.Map(info.background.data(), background.Extend(mapper.channels()));
  }
  if (!shader && !background.empty()) {
    // The shading lies wholly outside the area, and leaves all to the background.
    Pixmap nothing = {Plane({0, 0, 1, 1}, mapper.channels(), site.budget),
                      Plane({0, 0, 1, 1}, 1, site.budget)};
    // With alpha 0, the pixels count as gaps, which FramedShader fills with the background.
    nothing.color.Fill(0);
    nothing.alpha.Fill(0);
    shader = MakePixmapShader(MakeRef<SharedPixmap>(std::move(nothing)));
  }
  // A background without a bounding box still needs the frame, which then excludes nothing.
  if (!shader || (!info.bbox && background.empty())) return shader;
  return std::make_unique<FramedShader>(std::move(shader), *to_shading,
                                        info.bbox.value_or(Rect::Everything()),
                                        std::move(background));
}

}  // namespace zolf::vexel

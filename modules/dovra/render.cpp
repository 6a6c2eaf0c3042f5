/*
 * Draws a scene in software into a buffer of premultiplied pixels. Scene instances and extra
 * meshes are first flattened into world-space drawables, which also give the bounds that cameras
 * are fitted to. Each triangle is lit, cut by the optional clip plane in world space, moved to
 * camera space, cut at the near plane and only then projected and filled against a depth buffer
 * whose larger keys are nearer. Opaque faces go before see-through ones, lines and points, which
 * test the depth left there but write none. Images and labels ignore depth, so only drawing order
 * decides what covers them.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dovra {
namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 Scale(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A vector of no length comes back as zero instead of being divided by it. A face without area
// thus gets a zero normal, and its dot product with a light's direction is 0.
Vec3 Normalised(const Vec3& a) {
  const double length = std::sqrt(Dot(a, a));
  return length > 0 ? Scale(a, 1 / length) : Vec3{0, 0, 0};
}

// The matrix is column major, so a row's factors lie four apart and elements 12 to 14 add the
// translation. The fourth row is not read: the matrix is taken as affine.
Vec3 Apply(const Matrix& m, const std::array<float, 3>& p) {
  Vec3 out;
  for (int row = 0; row < 3; ++row) {
    out[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
  }
  return out;
}

using Colour = std::array<double, 4>;  // premultiplied red, green, blue, alpha

// The share of a headlamp's light that reaches every face, whichever way it turns.
constexpr double kHeadlampAmbient = 0.4;

// A camera ready for points: the inverse of its axes and how camera points reach pixels.
class Projector {
 public:
  Projector(const Camera& camera, int width, int height, double near)
      : camera_(camera), near_(near), cx_(width / 2.0), cy_(height / 2.0) {
    const auto& m = camera.c2w;
    // Rows X, Y, Z of the camera's axes: p - T = [x y z] · A, so [x y z] = (p - T) · A⁻¹.
    const double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2],
                 g = m[2][0], h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // Axes that do not span space have determinant 0. The zero factor then makes the whole inverse
    // zero, which puts every finite point at the camera's own position instead of dividing by
    // zero.
    const double k = det != 0 ? 1 / det : 0;
    inverse_ = {{{(e * i - f * h) * k, (c * h - b * i) * k, (b * f - c * e) * k},
                 {(f * g - d * i) * k, (a * i - c * g) * k, (c * d - a * f) * k},
                 {(d * h - e * g) * k, (b * g - a * h) * k, (a * e - b * d) * k}}};
    double dimension;
    // The binding picks the side of the frame that the scale is measured against: for 800 by 600
    // it is 600 with kMin and 800 by default. With kAbsolute the scale no longer follows the
    // frame's size.
    switch (camera.binding) {
      case Camera::kMin:
        dimension = std::min(width, height);
        break;
      case Camera::kWidth:
        dimension = width;
        break;
      case Camera::kHeight:
        dimension = height;
        break;
      case Camera::kAbsolute:
        dimension = 1;
        break;
      default:
        dimension = std::max(width, height);
        break;
    }
    // Pixels that a unit spans: at depth 1 under perspective, at every depth when orthographic. A
    // dimension of 600 and a field of 90 degrees give 300 / tan(45 degrees) = 300. The clamp keeps
    // the half angle above 0 and below a right angle, so the tangent stays positive and finite.
    scale_ = camera.orthographic
                 ? camera.ortho_scale * dimension
                 : (dimension / 2) / std::tan(std::clamp(camera.field_of_view, 1e-4, 3.1) / 2);
  }

  // Undoes the camera's transform: the origin is subtracted first, then the row vector is
  // multiplied by the inverse axes. The result's z is the depth along the view.
  Vec3 ToCamera(const Vec3& world) const {
    const Vec3 p = Sub(world, camera_.c2w[3]);
    Vec3 out;
    for (int column = 0; column < 3; ++column) {
      out[column] =
          p[0] * inverse_[0][column] + p[1] * inverse_[1][column] + p[2] * inverse_[2][column];
    }
    return out;
  }
  // An orthographic view has no near limit, since nothing is divided by depth there.
  bool InFront(const Vec3& c) const { return camera_.orthographic || c[2] > near_; }
  // Pixel x, pixel y and a depth key that is linear across the screen, larger when nearer.
  Vec3 ToScreen(const Vec3& c) const {
    // Both keys grow towards the viewer, so one depth test serves both projections. The
    // perspective branch divides by z, so points have to be clipped or tested with InFront first.
    if (camera_.orthographic) return {cx_ + scale_ * c[0], cy_ + scale_ * c[1], -c[2]};
    return {cx_ + scale_ * c[0] / c[2], cy_ + scale_ * c[1] / c[2], 1 / c[2]};
  }
  double Near() const { return near_; }
  bool Orthographic() const { return camera_.orthographic; }
  // Pixels a world unit spans across the view at a point in camera coordinates.
  double PixelsPerUnit(const Vec3& c) const {
    return camera_.orthographic ? scale_ : scale_ / c[2];
  }

 private:
  Camera camera_;
  std::array<std::array<double, 3>, 3> inverse_{};
  double near_;
  double cx_, cy_;
  double scale_ = 1;
};

// A triangle's corner: where it is, its premultiplied colour and its texture coordinates.
struct Corner {
  Vec3 p;
  Colour colour;
  double u = 0, v = 0;
};

// Blends position, colour and texture coordinates linearly, which holds in world and camera space
// but not after the perspective division; clipping therefore comes before projection.
Corner Between(const Corner& a, const Corner& b, double t) {
  Corner out{Add(a.p, Scale(Sub(b.p, a.p), t)), {}, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
  for (int k = 0; k < 4; ++k) out.colour[k] = a.colour[k] + (b.colour[k] - a.colour[k]) * t;
  return out;
}

// Keeps the part of a polygon where plane · (p, 1) <= 0.
std::vector<Corner> ClipPolygon(const std::vector<Corner>& polygon,
                                const std::array<double, 4>& plane) {
  // Walks the edges in order, keeping corners inside and adding a point where an edge crosses the
  // plane. A triangle comes out with its winding unchanged and up to four corners, or empty when
  // it lies wholly outside.
  std::vector<Corner> out;
  const auto side = [&](const Vec3& p) {
    return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
  };
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Corner& a = polygon[i];
    const Corner& b = polygon[(i + 1) % polygon.size()];
    const double sa = side(a.p), sb = side(b.p);
    if (sa <= 0) out.push_back(a);
    // The two sides differ here, so the divisor is not zero. With -1 at a and 3 at b the crossing
    // lies -1 / (-1 - 3) = 0.25 of the way from a to b.
    if ((sa <= 0) != (sb <= 0)) out.push_back(Between(a, b, sa / (sa - sb)));
  }
  return out;
}

// The image's colour at u, v (v = 0 at its last row), blended from the four nearest pixels,
// premultiplied; coordinates outside 0 to 1 take the nearest edge.
Colour Sample(const Image& image, double u, double v) {
  // Pixel centres lie at halves, hence the 0.5: with a width of 4, u = 0.5 gives x = 1.5, an even
  // mix of pixels 1 and 2. At u = 0, x is -0.5 and both neighbours clamp to pixel 0.
  const double x = std::clamp(u, 0.0, 1.0) * image.width - 0.5;
  const double y = (1 - std::clamp(v, 0.0, 1.0)) * image.height - 0.5;
  const double fx = std::floor(x), fy = std::floor(y);
  const double tx = x - fx, ty = y - fy;
  const auto at = [&](double px, double py) {
    const int cx = std::clamp(static_cast<int>(px), 0, image.width - 1);
    const int cy = std::clamp(static_cast<int>(py), 0, image.height - 1);
    return &image.rgba[(static_cast<size_t>(cy) * image.width + cx) * 4];
  };
  const uint8_t* p[4] = {at(fx, fy), at(fx + 1, fy), at(fx, fy + 1), at(fx + 1, fy + 1)};
  const double w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
  Colour out{0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    // A pixel's colour counts by its alpha as well as its weight, so the colour stored in a fully
    // see-through pixel does not bleed into the blend.
    const double a = p[i][3] / 255.0 * w[i];
    for (int k = 0; k < 3; ++k) out[k] += p[i][k] / 255.0 * a;
    out[3] += a;
  }
  return out;
}

// Sample and Stretch index pixels without checking the buffer's length, so an image with fewer
// bytes than its size needs has to be turned away here.
bool Usable(const Image* image) {
  return image && image->width > 0 && image->height > 0 &&
         image->rgba.size() >= size_t{4} * image->width * image->height;
}

class Rasteriser {
 public:
  // Depth starts at minus infinity, so the first triangle over a pixel passes with any finite key.
  // The projector is held by reference and must outlive the rasteriser.
  Rasteriser(const Projector& projector, int width, int height, double depth_bias)
      : projector_(projector),
        width_(width),
        height_(height),
        bias_(depth_bias),
        depth_(static_cast<size_t>(width) * height, -std::numeric_limits<float>::infinity()),
        colour_(static_cast<size_t>(width) * height) {}

  void Clear(const Colour& colour) { std::fill(colour_.begin(), colour_.end(), colour); }

  // Each pixel takes the image's pixel under its centre, over what is there.
  void Stretch(const Image& image) {
    if (!Usable(&image)) return;
    for (int y = 0; y < height_; ++y) {
      // The index of the image row's first pixel. Multiplying in 64 bits before dividing keeps the
      // ratio exact: two image rows over a frame of four give rows 0, 0, 1, 1.
      const size_t row = static_cast<size_t>(int64_t{y} * image.height / height_) * image.width;
      for (int x = 0; x < width_; ++x) {
        const uint8_t* p = &image.rgba[(row + int64_t{x} * image.width / width_) * 4];
        const double a = p[3] / 255.0;
        Colour& dst = colour_[static_cast<size_t>(y) * width_ + x];
        // The image's colour is not yet multiplied by its alpha while the frame's is, so that
        // happens here. Depth is left alone, so a stretched image never hides what is drawn after
        // it.
        for (int k = 0; k < 3; ++k) dst[k] = p[k] / 255.0 * a + dst[k] * (1 - a);
        dst[3] = a + dst[3] * (1 - a);
      }
    }
  }

  // A triangle in camera coordinates in one colour.
  void Triangle(const std::array<Vec3, 3>& camera, const Colour& colour, bool write_depth) {
    Triangle({Corner{camera[0], colour}, Corner{camera[1], colour}, Corner{camera[2], colour}},
             nullptr, write_depth);
  }

  // A triangle in camera coordinates, clipped at the near plane, its corners' colours blended
  // across it and, with a texture, multiplied by the texture's colour.
  void Triangle(const std::array<Corner, 3>& camera, const Image* texture, bool write_depth) {
    std::vector<Corner> polygon(camera.begin(), camera.end());
    // This has to precede ToScreen, which divides by z. The plane keeps points where near - z <=
    // 0, so a triangle reaching past the camera loses only the part in front of the near plane.
    if (!projector_.Orthographic()) polygon = ClipPolygon(polygon, {0, 0, -1, projector_.Near()});
    for (Corner& corner : polygon) corner.p = projector_.ToScreen(corner.p);
    // The clipped polygon is convex and is filled as a fan from its first corner: four corners
    // give two triangles, an empty polygon none. The texture is checked here, so Fill can sample
    // it as it is.
    for (size_t i = 2; i < polygon.size(); ++i) {
      Fill(polygon[0], polygon[i - 1], polygon[i], Usable(texture) ? texture : nullptr,
           write_depth);
    }
  }

  void Line(const Vec3& a, const Vec3& b, const Colour& colour) {
    if (!projector_.InFront(a) || !projector_.InFront(b)) return;
    Vec3 p = projector_.ToScreen(a), q = projector_.ToScreen(b);
    // Only the part over the frame is stepped through, however long the whole.
    double t0 = 0, t1 = 1;
    const double d[2] = {q[0] - p[0], q[1] - p[1]};
    const double limit[2] = {static_cast<double>(width_), static_cast<double>(height_)};
    for (int axis = 0; axis < 2; ++axis) {
      // A line that does not move along this axis is either outside for its whole length or not
      // limited by it, and the divisions below would be by zero.
      if (d[axis] == 0) {
        if (p[axis] < 0 || p[axis] > limit[axis]) return;
        continue;
      }
      // Where the line meets the frame's two sides, as fractions of its length. From x = -100 to
      // 300 over a width of 200 they are 0.25 and 0.75. A line running the other way meets them in
      // reverse, hence the swap.
      double enter = (0 - p[axis]) / d[axis], leave = (limit[axis] - p[axis]) / d[axis];
      if (enter > leave) std::swap(enter, leave);
      t0 = std::max(t0, enter);
      t1 = std::min(t1, leave);
    }
    if (!(t0 <= t1)) return;
    // Both ends are worked out before p is overwritten, since each needs the unclipped p and q.
    const Vec3 from = Add(p, Scale(Sub(q, p), t0)), to = Add(p, Scale(Sub(q, p), t1));
    p = from;
    q = to;
    // One step a pixel along the longer axis leaves no gaps: a span of 10 by 4 takes 10 steps and
    // 11 dots. A line with no length on screen becomes a single dot.
    const double steps = std::ceil(std::max(std::abs(q[0] - p[0]), std::abs(q[1] - p[1])));
    if (!std::isfinite(steps)) return;
    for (int s = 0; s <= static_cast<int>(steps); ++s) {
      const double t = steps > 0 ? s / steps : 0;
      Plot(p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, p[2] + (q[2] - p[2]) * t, colour);
    }
  }

  void Point(const Vec3& a, const Colour& colour) {
    if (!projector_.InFront(a)) return;
    const Vec3 p = projector_.ToScreen(a);
    Plot(p[0], p[1], p[2], colour);
  }

  // Screen polygons filled by the non-zero winding rule at pixel centres, over everything.
  void FillContours(const std::vector<std::vector<std::array<double, 2>>>& contours,
                    const Colour& colour) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const auto& contour : contours) {
      for (const auto& p : contour) low = std::min(low, p[1]), high = std::max(high, p[1]);
    }
    // Without any points low stays at infinity, above high, and nothing is filled.
    if (!(low <= high)) return;
    const int first = static_cast<int>(std::max(0.0, std::floor(low)));
    const int last = static_cast<int>(std::min(height_ - 1.0, std::ceil(high)));
    std::vector<std::pair<double, int>> crossings;
    for (int y = first; y <= last; ++y) {
      const double centre = y + 0.5;
      crossings.clear();
      for (const auto& contour : contours) {
        for (size_t i = 0; i < contour.size(); ++i) {
          const auto& a = contour[i];
          const auto& b = contour[(i + 1) % contour.size()];
          // An end exactly on the centre line falls on the same side for both edges that meet
          // there, so a contour passing through it is crossed once. Level edges are skipped too,
          // which keeps the division below from being by zero.
          if ((a[1] <= centre) == (b[1] <= centre)) continue;
          const double x = a[0] + (centre - a[1]) / (b[1] - a[1]) * (b[0] - a[0]);
          crossings.emplace_back(x, b[1] > a[1] ? 1 : -1);
        }
      }
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        // The span up to the next crossing is inside while the sum is not zero. A contour nested
        // in another and wound the opposite way brings the sum to 0 and leaves a hole; wound the
        // same way it reaches 2 and is filled.
        winding += crossings[i].second;
        if (winding == 0) continue;
        // Takes pixels whose centres lie from this crossing up to, but not including, the next.
        // Crossings at 2.3 and 5.5 give pixels 2 to 4; pixel 5, centred on 5.5, is left to a
        // following span, so no pixel is blended twice.
        const double from = std::max(0.0, std::ceil(crossings[i].first - 0.5));
        const double to = std::min(width_ - 1.0, std::ceil(crossings[i + 1].first - 0.5) - 1);
        for (double x = from; x <= to; ++x) {
          Shade(static_cast<size_t>(y) * width_ + static_cast<size_t>(x), 0, colour, false);
        }
      }
    }
  }

  void Write(std::vector<uint8_t>& pixels) const {
    pixels.resize(colour_.size() * 4);
    for (size_t i = 0; i < colour_.size(); ++i) {
      const Colour& c = colour_[i];
      const auto byte = [](double v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
      };
      // The bytes go out as blue, green, red, alpha. A premultiplied component may not exceed its
      // alpha, so each is held to the alpha byte.
      const uint8_t alpha = byte(c[3]);
      pixels[i * 4 + 0] = std::min(byte(c[2]), alpha);
      pixels[i * 4 + 1] = std::min(byte(c[1]), alpha);
      pixels[i * 4 + 2] = std::min(byte(c[0]), alpha);
      pixels[i * 4 + 3] = alpha;
    }
  }

 private:
  // Lays a premultiplied colour over the pixel: half-opaque red (0.5, 0, 0, 0.5) on opaque white
  // gives (1, 0.5, 0.5, 1). The caller has already done the depth test and made sure that `at` is
  // inside the frame.
  void Shade(size_t at, float key, const Colour& colour, bool write_depth) {
    Colour& dst = colour_[at];
    const double a = colour[3];
    if (a >= 1) {
      dst = colour;
    } else {
      for (int k = 0; k < 4; ++k) dst[k] = colour[k] + dst[k] * (1 - a);
    }
    if (write_depth) depth_[at] = key;
  }

  void Plot(double x, double y, double key, const Colour& colour) {
    const auto px = static_cast<long>(std::floor(x)), py = static_cast<long>(std::floor(y));
    if (px < 0 || py < 0 || px >= width_ || py >= height_) return;
    const size_t at = static_cast<size_t>(py) * width_ + static_cast<size_t>(px);
    // Lets a line lying on a face win against that face's own depth despite rounding. Under
    // perspective the key is 1 / z, so the bias is a share of it: at distance 10 the key is 0.1
    // and the bias 0.0001, which lets through a line up to about 0.01 behind the face.
    const double bias = projector_.Orthographic() ? bias_ : std::abs(key) * 1e-3;
    if (key + bias >= depth_[at]) Shade(at, static_cast<float>(key), colour, false);
  }

  // One pass over the triangle's box with edge functions stepped by constants; pixel centres
  // on an edge belong to the triangle on its top or left. Colours and texture coordinates are
  // blended in the camera's space: through the depth key, which is the inverse distance under
  // perspective.
  void Fill(const Corner& ca, Corner cb, Corner cc, const Image* texture, bool write_depth) {
    const Vec3& a = ca.p;
    Vec3 b = cb.p, c = cc.p;
    // Twice the signed area on screen. Triangles seen exactly edge-on and corners that are not
    // finite stop below, before anything is divided by it.
    double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    if (!std::isfinite(area) || area == 0) return;
    // A triangle wound the other way is turned round, not dropped, so both sides of a face are
    // drawn. The corners swap along with their positions, or colours and texture coordinates would
    // go to the wrong vertex.
    if (area < 0) {
      std::swap(b, c);
      std::swap(cb, cc);
      area = -area;
    }
    const Corner* corners[3] = {&ca, &cb, &cc};
    // One colour and no texture need no blending, so such triangles skip the weights at each
    // pixel.
    const bool blend = texture || ca.colour != cb.colour || ca.colour != cc.colour;
    const bool perspective = !projector_.Orthographic();
    // The box stays in doubles until it is held to the frame, since a corner near the camera can
    // project further out than an int can hold.
    const double min_x = std::max(0.0, std::floor(std::min({a[0], b[0], c[0]})));
    const double max_x = std::min(width_ - 1.0, std::ceil(std::max({a[0], b[0], c[0]})));
    const double min_y = std::max(0.0, std::floor(std::min({a[1], b[1], c[1]})));
    const double max_y = std::min(height_ - 1.0, std::ceil(std::max({a[1], b[1], c[1]})));
    if (min_x > max_x || min_y > max_y) return;
    struct Edge {
      double step_x, step_y, row;
      bool inclusive;
    };
    const auto edge = [&](const Vec3& p, const Vec3& q) {
      // E(x, y) = (q.x - p.x)(y - p.y) - (q.y - p.y)(x - p.x), positive inside.
      const double dx = q[0] - p[0], dy = q[1] - p[1];
      // The function is evaluated in full only once, at the centre of the box's first pixel. From
      // there one pixel to the right adds -dy and one row down adds dx.
      const double x = min_x + 0.5, y = min_y + 0.5;
      // Two triangles on either side of a shared edge run along it in opposite directions, so just
      // one of them finds it inclusive. A pixel centre on the edge is then drawn once, with
      // neither a gap nor a double blend.
      const bool top_left = (dy == 0 && dx < 0) || dy > 0;
      return Edge{-dy, dx, dx * (y - p[1]) - dy * (x - p[0]), top_left};
    };
    // The three values at a pixel add up to the area, so each divided by it is the weight of the
    // vertex opposite. The order has to match `corners`, which is a, b, c after the swap.
    Edge edges[3] = {edge(b, c), edge(c, a), edge(a, b)};
    // Weights of a, b and c: each the edge function opposite the vertex.
    const double inverse_area = 1 / area;
    for (double y = min_y; y <= max_y; ++y) {
      double w[3] = {edges[0].row, edges[1].row, edges[2].row};
      const size_t row = static_cast<size_t>(y) * width_;
      for (double x = min_x; x <= max_x; ++x) {
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
          inside = inside && (w[k] > 0 || (w[k] == 0 && edges[k].inclusive));
        }
        if (inside) {
          const double key = (w[0] * a[2] + w[1] * b[2] + w[2] * c[2]) * inverse_area;
          const size_t at = row + static_cast<size_t>(x);
          // Faces that write no depth are tested as well, so a see-through face stays hidden
          // behind an opaque one already drawn.
          if (key > depth_[at]) {
            if (!blend) {
              Shade(at, static_cast<float>(key), ca.colour, write_depth);
            } else {
              double weight[3] = {w[0], w[1], w[2]};
              // Screen weights are scaled by each corner's inverse distance, then brought back to
              // a sum of 1. Halfway on screen between corners at distances 1 and 3, weights of 0.5
              // and 0.5 become 0.75 and 0.25; without this a texture would slide across a tilted
              // face.
              if (perspective) {
                for (int k = 0; k < 3; ++k) weight[k] *= corners[k]->p[2];
              }
              const double sum = weight[0] + weight[1] + weight[2];
              if (sum != 0) {
                for (double& v : weight) v /= sum;
              }
              Colour colour{0, 0, 0, 0};
              double u = 0, v = 0;
              for (int k = 0; k < 3; ++k) {
                for (int i = 0; i < 4; ++i) colour[i] += corners[k]->colour[i] * weight[k];
                u += corners[k]->u * weight[k];
                v += corners[k]->v * weight[k];
              }
              bool seen = true;
              if (texture) {
                const Colour texel = Sample(*texture, u, v);
                seen = texel[3] > 0;  // a see-through texel leaves what lies behind it seen
                // Both colours are premultiplied, so the product of all four components is
                // premultiplied too; scaling only the alpha would leave the colour too bright.
                for (int i = 0; i < 4; ++i) colour[i] *= texel[i];
              }
              if (seen) Shade(at, static_cast<float>(key), colour, write_depth);
            }
          }
        }
        // This runs for pixels outside the triangle too, since the next pixel's values build on
        // these.
        for (int k = 0; k < 3; ++k) w[k] += edges[k].step_x;
      }
      for (Edge& e : edges) e.row += e.step_y;
    }
  }

  const Projector& projector_;
  int width_, height_;
  // A depth in world units, which Plot uses only for orthographic views, where the key is a
  // distance.
  double bias_;
  std::vector<float> depth_;
  std::vector<Colour> colour_;
};

// One drawable: triangles in world coordinates with their node's settings.
struct Drawable {
  size_t node = SIZE_MAX;
  std::vector<Vec3> positions;  // world
  // A model's indices are copied without a check, so one may lie past the end of `positions`; code
  // that follows them has to test it first.
  std::vector<std::array<uint32_t, 3>> faces;
  // Each face's corners' unlit diffuse colours, then the face's ambient and emissive colours.
  std::vector<std::array<Vec3, 3>> corner_colours;
  // Colour lists run parallel to `faces`, so a face that is skipped has to be skipped in all of
  // them.
  std::vector<Vec3> face_ambient;
  std::vector<Vec3> face_emissive;
  // Each face's texture (null for none) and its corners' texture coordinates; both empty when
  // no face has a texture.
  std::vector<const Image*> face_textures;
  std::vector<std::array<std::array<double, 2>, 3>> texture_coordinates;
  double opacity = 1;
  int32_t mode = kSolid;
};

// Gathers the visible model instances first, then the extra meshes. Positions and colours are
// copied, but textures stay pointers to images held by the settings, so the drawables must not
// outlive those.
std::vector<Drawable> Collect(const Scene& scene, const RenderSettings& settings) {
  std::vector<Drawable> out;
  size_t elements = 0;
  for (const Instance& instance : scene.instances) {
    const Node& node = scene.nodes[instance.node];
    if (node.kind != kModelNodeBlock || node.visibility == 0) continue;
    const auto found = settings.overrides.find(instance.node);
    const NodeOverride* change = found == settings.overrides.end() ? nullptr : &found->second;
    if (change && change->visible == false) continue;
    const auto mesh = scene.meshes.find(node.resource);
    if (mesh == scene.meshes.end()) continue;
    const BaseMesh& base = mesh->second.mesh;
    elements += base.positions.size() + base.faces.size();
    // The total runs on through both loops. The drawable that takes it past the limit is left out
    // together with everything after it, extra meshes included.
    if (elements > kMaxDrawnElements) break;
    Drawable d;
    d.node = instance.node;
    // A matrix in the override replaces the instance's own; the two are not multiplied.
    const Matrix& world = change && change->matrix ? *change->matrix : instance.world;
    for (const auto& p : base.positions) d.positions.push_back(Apply(world, p));
    double opacity = 1;
    const auto& shading = mesh->second.declaration.shadings;
    size_t texture_at = 0;  // where the face's texture coordinate indices start
    for (const MeshFace& face : base.faces) {
      d.faces.push_back(
          {face.corners[0].position, face.corners[1].position, face.corners[2].position});
      const Material material = scene.MaterialFor(instance.node, face.shading);
      const Vec3 diffuse = {material.diffuse[0], material.diffuse[1], material.diffuse[2]};
      // The material's diffuse colour is the starting value, and a corner whose colour index is
      // out of range below keeps it.
      std::array<Vec3, 3> corners = {diffuse, diffuse, diffuse};
      const MeshShading* layout = face.shading < shading.size() ? &shading[face.shading] : nullptr;
      if (layout && (layout->attributes & MeshShading::kDiffuseColours)) {
        // Each corner keeps its own colour, blended across the face when it is drawn.
        for (int c = 0; c < 3; ++c) {
          const uint32_t at = face.corners[c].diffuse;
          if (at >= base.diffuse_colours.size()) continue;
          for (int k = 0; k < 3; ++k) corners[c][k] = base.diffuse_colours[at][k];
        }
      }
      d.corner_colours.push_back(corners);
      d.face_ambient.push_back({material.ambient[0], material.ambient[1], material.ambient[2]});
      d.face_emissive.push_back({material.emissive[0], material.emissive[1], material.emissive[2]});
      // The lowest opacity among the faces' materials goes for the whole drawable: materials of 1
      // and 0.4 draw all of its faces at 0.4, because the passes treat a drawable as a unit.
      if (material.attributes & Material::kOpacity)
        opacity = std::min<double>(opacity, material.opacity);
      // A texture bound to the face's material covers it through the first texture layer.
      const size_t layers = layout ? layout->texture_dimensions.size() : 0;
      const auto texture = settings.textures.find(material.name);
      std::array<std::array<double, 2>, 3> uv{};
      const Image* image = nullptr;
      if (layers > 0 && texture != settings.textures.end() &&
          texture_at + 3 * layers <= base.texture_indices.size()) {
        image = texture->second.get();
        for (int c = 0; c < 3 && image; ++c) {
          // Indices are grouped by corner, one for each layer, so the first layer is found by
          // stepping over whole groups: with two layers and a face starting at 6, the corners read
          // entries 6, 8 and 10.
          const uint32_t at = base.texture_indices[texture_at + c * layers];
          // One bad index leaves the whole face without its texture rather than drawing it with
          // partly read coordinates.
          if (at >= base.texture_coordinates.size()) {
            image = nullptr;
            break;
          }
          uv[c] = {base.texture_coordinates[at][0], base.texture_coordinates[at][1]};
        }
      }
      // This advances for faces that show no texture as well; otherwise every later face would
      // read its neighbour's indices.
      texture_at += 3 * layers;
      // The lists are created at the first textured face. The face itself is already in `faces`,
      // so the ones before it, size - 1 of them, get empty entries and its own follows below.
      if (image && d.face_textures.empty()) {
        d.face_textures.assign(d.faces.size() - 1, nullptr);
        d.texture_coordinates.assign(d.faces.size() - 1, {});
      }
      if (!d.face_textures.empty()) {
        d.face_textures.push_back(image);
        d.texture_coordinates.push_back(uv);
      }
    }
    d.opacity =
        std::clamp(opacity * (change && change->opacity ? *change->opacity : 1.0f), 0.0, 1.0);
    // A render mode of zero in an override means that none was chosen, and the mode for the whole
    // scene applies.
    d.mode = change && change->render_mode ? change->render_mode : settings.render_mode;
    out.push_back(std::move(d));
  }
  for (const ExtraMesh& extra : settings.extra_meshes) {
    elements += extra.positions.size() + extra.faces.size();
    if (elements > kMaxDrawnElements) break;
    Drawable d;
    d.node = extra.node;
    Matrix world = kIdentity;
    if (extra.node != SIZE_MAX) {
      // The first instance of the node places the mesh. When the node has none, the positions are
      // taken as world coordinates.
      for (const Instance& instance : scene.instances) {
        if (instance.node == extra.node) {
          world = instance.world;
          break;
        }
      }
    }
    const size_t count = extra.positions.size();
    for (const auto& p : extra.positions) d.positions.push_back(Apply(world, p));
    const auto texture = settings.textures.find(extra.material);
    const Image* image = texture == settings.textures.end() ? nullptr : texture->second.get();
    // The coordinate indices have to match the faces one to one; otherwise the mesh is drawn
    // without its texture.
    const bool textured = image && extra.face_textures.size() == extra.faces.size();
    const Vec3 diffuse = {extra.colour[0], extra.colour[1], extra.colour[2]};
    for (size_t f = 0; f < extra.faces.size(); ++f) {
      const auto& face = extra.faces[f];
      // A face naming a missing position is passed over before anything is stored, which keeps the
      // lists aligned.
      if (face[0] >= count || face[1] >= count || face[2] >= count) continue;
      d.faces.push_back(face);
      d.corner_colours.push_back({diffuse, diffuse, diffuse});
      d.face_ambient.push_back({extra.ambient[0], extra.ambient[1], extra.ambient[2]});
      d.face_emissive.push_back({extra.emissive[0], extra.emissive[1], extra.emissive[2]});
      if (!textured) continue;
      std::array<std::array<double, 2>, 3> uv{};
      const Image* face_image = image;
      for (int c = 0; c < 3; ++c) {
        const uint32_t at = extra.face_textures[f][c];
        if (at >= extra.texture_coordinates.size()) {
          face_image = nullptr;
          break;
        }
        uv[c] = {extra.texture_coordinates[at][0], extra.texture_coordinates[at][1]};
      }
      // A null is stored for a face whose coordinates failed, so that the entries after it still
      // belong to their own faces.
      d.face_textures.push_back(face_image);
      d.texture_coordinates.push_back(uv);
    }
    d.opacity = extra.opacity;
    d.mode = settings.render_mode;
    out.push_back(std::move(d));
  }
  return out;
}

// A light in world terms: ambient, or shining along a direction, or from a position.
struct WorldLight {
  uint8_t type;
  // The intensity is already multiplied in.
  Vec3 colour;
  Vec3 direction;  // towards which it shines
  Vec3 position;
};

// Gives one light for each instance of an enabled light node, so a light placed twice shines
// twice.
std::vector<WorldLight> FileLights(const Scene& scene) {
  std::vector<WorldLight> out;
  for (const Instance& instance : scene.instances) {
    const Node& node = scene.nodes[instance.node];
    if (node.kind != kLightNodeBlock) continue;
    const auto light = scene.lights.find(node.resource);
    if (light == scene.lights.end() || !(light->second.attributes & LightResource::kEnabled)) {
      continue;
    }
    const LightResource& l = light->second;
    const Matrix& m = instance.world;
    // A light shines along its own negative z axis, which is the matrix's third column negated. It
    // is normalised because the matrix may also scale.
    out.push_back(
        {l.type,
         {l.colour[0] * l.intensity, l.colour[1] * l.intensity, l.colour[2] * l.intensity},
         Normalised({-m[8], -m[9], -m[10]}),
         {m[12], m[13], m[14]}});
  }
  return out;
}

}  // namespace

Vec3 Bounds::Centre() const { return Scale(Add(low, high), 0.5); }
// Half the box's diagonal, the radius of a sphere around it: sides of 2, 4 and 4 have a diagonal
// of 6 and give 3.
double Bounds::Radius() const {
  return empty ? 0 : std::sqrt(Dot(Sub(high, low), Sub(high, low))) / 2;
}

// Goes through Collect, so hidden nodes do not count and matrices from overrides do. Positions
// that are not finite are passed over, since one of them would spoil the whole box.
Bounds SceneBounds(const Scene& scene, const RenderSettings& settings) {
  Bounds bounds;
  for (const Drawable& d : Collect(scene, settings)) {
    for (const Vec3& p : d.positions) {
      if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
      for (int k = 0; k < 3; ++k) {
        bounds.low[k] = bounds.empty ? p[k] : std::min(bounds.low[k], p[k]);
        bounds.high[k] = bounds.empty ? p[k] : std::max(bounds.high[k], p[k]);
      }
      bounds.empty = false;
    }
  }
  return bounds;
}

// Nothing to draw, or a single point, gives 1, so that a camera fitted to it still stands at some
// distance.
double FittedRadius(const Bounds& bounds) {
  return bounds.empty || !(bounds.Radius() > 0) ? 1 : bounds.Radius();
}

Camera StandardCamera(StandardView view, const Bounds& bounds, double field_of_view) {
  // The direction each looks in and its +x; +y follows as z × x. The world's +z is up.
  static constexpr double kAxes[kStandardViews][2][3] = {
      {{0, 1, 0}, {1, 0, 0}},   {{0, -1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, -1, 0}},
      {{-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}},  {{0, 0, 1}, {1, 0, 0}},
      {{-1, 1, -1}, {1, 1, 0}},
  };
  const auto& axes = kAxes[static_cast<int>(view)];
  const Vec3 z = Normalised({axes[0][0], axes[0][1], axes[0][2]});
  const Vec3 x = Normalised({axes[1][0], axes[1][1], axes[1][2]});
  // For the first view z = (0, 1, 0) and x = (1, 0, 0) give y = (0, 0, -1). The camera's y points
  // down in the world, matching screen rows, which count downwards.
  const Vec3 y = Cross(z, x);
  const double radius = FittedRadius(bounds);
  // The clamp keeps the sine below well away from zero.
  const double half = std::clamp(field_of_view, 1e-3, 3.0) / 2;
  // At radius / sin(half) the bounding sphere just touches the edges of the view, and the factor
  // adds a margin of 5%. A radius of 1 and a field of 60 degrees give 1 / 0.5 * 1.05 = 2.1.
  const double distance = radius / std::sin(half) * 1.05;
  Camera camera;
  camera.field_of_view = field_of_view;
  camera.c2w = {{x, y, z, Sub(bounds.Centre(), Scale(z, distance))}};
  return camera;
}

// The node looks along its negative z axis with y up, while the camera looks along positive z with
// y down, so those two axes are negated. Matrix columns become the camera's rows; its other
// settings keep their defaults.
Camera ViewNodeCamera(const Matrix& world) {
  Camera camera;
  camera.c2w = {{{world[0], world[1], world[2]},
                 {-world[4], -world[5], -world[6]},
                 {-world[8], -world[9], -world[10]},
                 {world[12], world[13], world[14]}}};
  return camera;
}

void Render(const Scene& scene, const Camera& camera, const RenderSettings& settings, int width,
            int height, std::vector<uint8_t>& pixels) {
  pixels.clear();
  // A frame without an area leaves the buffer empty.
  if (width <= 0 || height <= 0) return;
  const std::vector<Drawable> drawables = Collect(scene, settings);
  Bounds bounds;
  for (const Drawable& d : drawables) {
    for (const Vec3& p : d.positions) {
      for (int k = 0; k < 3; ++k) {
        bounds.low[k] = bounds.empty ? p[k] : std::min(bounds.low[k], p[k]);
        bounds.high[k] = bounds.empty ? p[k] : std::max(bounds.high[k], p[k]);
      }
      bounds.empty = false;
    }
  }
  const double radius = bounds.empty || !(bounds.Radius() > 0) ? 1 : bounds.Radius();
  // Without a distance from the camera, the near plane follows the model's size: a radius of 500
  // puts it at 0.5. It has to be above zero, as the perspective division relies on it.
  const double near = camera.near_distance > 0 ? camera.near_distance : radius * 1e-3;
  const Projector projector(camera, width, height, near);
  Rasteriser raster(projector, width, height, radius * 1e-3);
  if (settings.transparent) {
    raster.Clear({0, 0, 0, 0});
  } else {
    raster.Clear({settings.background[0], settings.background[1], settings.background[2], 1});
  }
  if (settings.backdrop) raster.Stretch(*settings.backdrop);

  const std::vector<WorldLight> file_lights = FileLights(scene);
  // A file without any enabled light falls back to the headlamp, in white, so that the model does
  // not come out black.
  const bool headlamp = settings.lighting != kLightsFromFile || file_lights.empty();
  const Vec3 headlamp_colour =
      settings.lighting == kLightsFromFile ? Vec3{1, 1, 1} : settings.headlamp;
  const Vec3 view_axis = Normalised(camera.c2w[2]);
  // What the lights give a face: a colour of its own (emissive and ambient) and what multiplies
  // each corner's diffuse colour.
  struct FaceLight {
    Vec3 constant{0, 0, 0};
    Vec3 diffuse{1, 1, 1};
  };
  const auto light_face = [&](const Drawable& d, size_t f, const std::array<Vec3, 3>& world) {
    FaceLight out;
    // With lights off the defaults stand: nothing is added and each diffuse colour is multiplied
    // by 1, so faces show their own colour.
    if (settings.lighting == kLightsOff) return out;
    const Vec3 normal = Normalised(Cross(Sub(world[1], world[0]), Sub(world[2], world[0])));
    const Vec3 centre = Scale(Add(Add(world[0], world[1]), world[2]), 1.0 / 3);
    out.constant = d.face_emissive[f];
    out.diffuse = {0, 0, 0};
    const auto add = [&](const Vec3& colour, double k) {
      for (int c = 0; c < 3; ++c) out.diffuse[c] += colour[c] * k;
    };
    if (headlamp) {
      // A light that travels with the camera along its view, with an even light around it;
      // faces are lit from both sides, so that an open surface shows from behind and a face
      // seen edge-on keeps its colour.
      const double facing = std::abs(Dot(normal, view_axis));
      // A face square to the view gets 0.4 + 0.6 = 1 of the light, one turned 60 degrees away 0.4
      // + 0.6 * 0.5 = 0.7, and one seen edge-on 0.4.
      add(headlamp_colour, kHeadlampAmbient + (1 - kHeadlampAmbient) * facing);
    } else {
      for (const WorldLight& light : file_lights) {
        if (light.type == LightResource::kAmbient) {
          // Ambient light meets the material's ambient colour rather than the corners' diffuse
          // ones, so it goes into the constant part.
          for (int c = 0; c < 3; ++c) out.constant[c] += light.colour[c] * d.face_ambient[f][c];
          continue;
        }
        // Lights that are neither ambient nor directional shine from their position towards the
        // face's centre, without fading over distance.
        const Vec3 towards = light.type == LightResource::kDirectional
                                 ? Scale(light.direction, -1)
                                 : Normalised(Sub(light.position, centre));
        add(light.colour, std::abs(Dot(normal, towards)));
      }
    }
    return out;
  };
  const auto lit_corner = [](const FaceLight& light, const Vec3& diffuse) {
    Vec3 out;
    for (int c = 0; c < 3; ++c) {
      // The sum of several lights can pass 1, so it is held to the range before it is multiplied
      // by alpha.
      out[c] = std::clamp(light.constant[c] + light.diffuse[c] * diffuse[c], 0.0, 1.0);
    }
    return out;
  };
  // A box around a drawable takes its first face's light and colour.
  const auto lit_box = [&](const Drawable& d, const std::array<Vec3, 3>& world) {
    // A drawable without faces has no colour to take, so its box is light grey.
    if (d.corner_colours.empty()) return Vec3{0.75, 0.75, 0.75};
    return lit_corner(light_face(d, 0, world), d.corner_colours[0][0]);
  };
  const auto premultiplied = [](const Vec3& rgb, double alpha) {
    return Colour{rgb[0] * alpha, rgb[1] * alpha, rgb[2] * alpha, alpha};
  };
  const Vec3 aux = {settings.aux_colour[0], settings.aux_colour[1], settings.aux_colour[2]};
  const Vec3 background = {settings.background[0], settings.background[1], settings.background[2]};

  // The triangles of a drawable after the cross section, in world coordinates, each corner
  // with the colour `paint` gives it (face, its whole triangle, corner) and its texture
  // coordinates.
  const auto faces_of = [&](const Drawable& d, auto&& paint, auto&& draw) {
    for (size_t f = 0; f < d.faces.size(); ++f) {
      const auto& face = d.faces[f];
      // Model faces arrive here unchecked, so this test guards the lookups below.
      if (face[0] >= d.positions.size() || face[1] >= d.positions.size() ||
          face[2] >= d.positions.size()) {
        continue;
      }
      const std::array<Vec3, 3> whole = {d.positions[face[0]], d.positions[face[1]],
                                         d.positions[face[2]]};
      // Colours come from the whole triangle, before it is cut, so the clip plane does not change
      // a face's normal or centre and with them its light.
      const std::array<Colour, 3> colours = paint(f, whole);
      std::vector<Corner> polygon(3);
      for (int c = 0; c < 3; ++c) {
        polygon[c] = {whole[c], colours[c]};
        if (f < d.texture_coordinates.size()) {
          polygon[c].u = d.texture_coordinates[f][c][0];
          polygon[c].v = d.texture_coordinates[f][c][1];
        }
      }
      if (settings.clip_plane) polygon = ClipPolygon(polygon, *settings.clip_plane);
      // Every piece of a cut face keeps the face's index, by which `draw` finds its texture.
      for (size_t i = 2; i < polygon.size(); ++i) draw(f, polygon[0], polygon[i - 1], polygon[i]);
    }
  };
  const auto camera_of = [&](const Vec3& a) { return projector.ToCamera(a); };
  const auto to_camera = [&](Corner corner) {
    corner.p = projector.ToCamera(corner.p);
    return corner;
  };

  // Opaque faces first, writing depth; then what is see-through, over them; then lines and
  // points, which lie on the faces.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Drawable& d : drawables) {
      const int32_t mode = d.mode;
      const bool faces = mode == kSolid || mode == kTransparent || mode == kSolidWireframe ||
                         mode == kTransparentWireframe || mode == kIllustration ||
                         mode == kSolidOutline || mode == kShadedIllustration ||
                         mode == kHiddenWireframe;
      const bool see_through = mode == kTransparent || mode == kTransparentWireframe;
      const double alpha = d.opacity * (see_through ? settings.mode_opacity : 1);
      // Opaque faces match in the first pass and see-through ones in the second, so each
      // drawable's faces are drawn exactly once.
      if (faces && (alpha < 1) == (pass == 1)) {
        // These modes ignore light and textures. Faces in the background's colour still write
        // depth when opaque, which is how a hidden wireframe covers the lines behind it.
        const bool plain = mode == kHiddenWireframe || mode == kIllustration;
        const auto paint = [&](size_t f, const std::array<Vec3, 3>& whole) {
          std::array<Colour, 3> out;
          if (plain) {
            out.fill(premultiplied(mode == kHiddenWireframe ? background : Vec3{1, 1, 1}, alpha));
            return out;
          }
          const FaceLight light = light_face(d, f, whole);
          for (int c = 0; c < 3; ++c) {
            out[c] = premultiplied(lit_corner(light, d.corner_colours[f][c]), alpha);
          }
          return out;
        };
        faces_of(d, paint, [&](size_t f, const Corner& a, const Corner& b, const Corner& c) {
          const Image* texture =
              !plain && f < d.face_textures.size() ? d.face_textures[f] : nullptr;
          // See-through faces write no depth, so one does not block another behind it that is
          // drawn later.
          raster.Triangle({to_camera(a), to_camera(b), to_camera(c)}, texture, alpha >= 1);
        });
      }
      const bool box = mode == kBoundingBox || mode == kTransparentBoundingBox ||
                       mode == kTransparentBoundingBoxOutline;
      if (box && pass == 1) {
        Bounds b;
        for (const Vec3& p : d.positions) {
          for (int k = 0; k < 3; ++k) {
            b.low[k] = b.empty ? p[k] : std::min(b.low[k], p[k]);
            b.high[k] = b.empty ? p[k] : std::max(b.high[k], p[k]);
          }
          b.empty = false;
        }
        if (b.empty) continue;
        // Each bit of the number chooses the high end of one axis: corner 5, bits 1 and 4, is high
        // in x, low in y and high in z.
        const auto corner = [&](int i) {
          return camera_of({(i & 1) ? b.high[0] : b.low[0], (i & 2) ? b.high[1] : b.low[1],
                            (i & 4) ? b.high[2] : b.low[2]});
        };
        if (mode != kBoundingBox) {
          // Neighbouring corners in a row differ in one bit, so each quad runs round its side and
          // splits into two triangles along a diagonal. The pairs of rows are the sides across z,
          // y and x.
          static constexpr int kQuads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                               {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
          const Colour colour = premultiplied(lit_box(d, {corner(0), corner(1), corner(3)}),
                                              d.opacity * settings.mode_opacity);
          for (const auto& q : kQuads) {
            raster.Triangle({corner(q[0]), corner(q[1]), corner(q[2])}, colour, false);
            raster.Triangle({corner(q[0]), corner(q[2]), corner(q[3])}, colour, false);
          }
        }
        if (mode != kTransparentBoundingBox) {
          for (int i = 0; i < 8; ++i) {
            // An edge joins two corners that differ in one bit. Drawing it only from the corner
            // without that bit gives each of the 12 edges once.
            for (int bit : {1, 2, 4}) {
              if (!(i & bit))
                raster.Line(corner(i), corner(i | bit), premultiplied(aux, d.opacity));
            }
          }
        }
      }
      if (pass == 1 && (mode == kVertices || mode == kShadedVertices)) {
        // Points are plotted by face corner, so a position shared by several faces is drawn once
        // for each, and one that no face uses is not drawn.
        for (size_t f = 0; f < d.faces.size(); ++f) {
          for (int c = 0; c < 3; ++c) {
            const uint32_t corner = d.faces[f][c];
            const Vec3 rgb = mode == kVertices ? aux : d.corner_colours[f][c];
            if (corner < d.positions.size()) {
              raster.Point(camera_of(d.positions[corner]), premultiplied(rgb, d.opacity));
            }
          }
        }
      }
      const bool edges = mode == kWireframe || mode == kShadedWireframe ||
                         mode == kSolidWireframe || mode == kTransparentWireframe ||
                         mode == kIllustration || mode == kSolidOutline ||
                         mode == kShadedIllustration || mode == kHiddenWireframe;
      if (edges && pass == 1) {
        const auto paint = [&](size_t f, const std::array<Vec3, 3>&) {
          std::array<Colour, 3> out;
          for (int c = 0; c < 3; ++c) {
            out[c] =
                premultiplied(mode == kShadedWireframe ? d.corner_colours[f][c] : aux, d.opacity);
          }
          return out;
        };
        faces_of(d, paint, [&](size_t, const Corner& a, const Corner& b, const Corner& c) {
          // Each edge in the colour of the corner it starts from.
          raster.Line(camera_of(a.p), camera_of(b.p), a.colour);
          raster.Line(camera_of(b.p), camera_of(c.p), b.colour);
          raster.Line(camera_of(c.p), camera_of(a.p), c.colour);
        });
      }
    }
  }
  if (settings.foreground) raster.Stretch(*settings.foreground);
  // Measurements and comments over the scene: their lines, then their labels facing the view.
  for (const MeasurementDrawing& m : settings.measurements) {
    const Colour colour = {m.colour[0], m.colour[1], m.colour[2], 1};
    // Measurement lines still pass through the depth test, so an opaque face in front hides them,
    // while the labels below are filled regardless of depth.
    for (const auto& line : m.lines) raster.Line(camera_of(line[0]), camera_of(line[1]), colour);
    const Vec3 at = camera_of(m.label_at);
    if (m.outline.empty() || !projector.InFront(at)) continue;
    const Vec3 origin = projector.ToScreen(at);
    // A label's size is the world length of 1000 outline units. With 50 pixels a unit and a size
    // of 2, k is 0.1, so a shape 500 units high covers 50 pixels.
    const double k = projector.PixelsPerUnit(at) * m.label_size / 1000;
    if (!std::isfinite(k) || k <= 0) continue;
    auto contours = OutlineContours(m.outline, m.codes);
    for (auto& contour : contours) {
      // Outline y runs upwards and screen y downwards, hence the minus.
      for (auto& p : contour) p = {origin[0] + p[0] * k, origin[1] - p[1] * k};
    }
    raster.FillContours(contours, colour);
  }
  raster.Write(pixels);
}

std::vector<std::vector<std::array<double, 2>>> OutlineContours(
    const std::vector<std::array<double, 2>>& points, const std::vector<uint16_t>& codes) {
  constexpr uint16_t kKind = 0x0f, kClose = 0x10;
  constexpr int kCurveSteps = 8;
  std::vector<std::vector<std::array<double, 2>>> contours;
  const size_t count = std::min(points.size(), codes.size());
  for (size_t i = 0; i < count; ++i) {
    const uint16_t kind = codes[i] & kKind;
    // Kind 0 begins a new contour. The second test gives a list that opens with some other kind a
    // contour to go into.
    if (kind == 0 || contours.empty()) contours.emplace_back();
    auto& contour = contours.back();
    // A curve needs its two following points and a point to start from; without them its control
    // point is taken as a plain corner.
    if (kind == 2 && i + 2 < count && !contour.empty()) {
      // A cubic segment: two control points, then its end.
      const auto p0 = contour.back(), p1 = points[i], p2 = points[i + 1], p3 = points[i + 2];
      // Step 0 is left out because the start is already in the contour. At step 4, t is 0.5 and
      // the weights are 0.125, 0.375, 0.375 and 0.125; step 8 lands exactly on the end point.
      for (int step = 1; step <= kCurveSteps; ++step) {
        const double t = static_cast<double>(step) / kCurveSteps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        contour.push_back({a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                           a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]});
      }
      // Together with the loop's own step this passes the whole segment. It also makes the close
      // flag below come from the segment's end point rather than its first control point.
      i += 2;
    } else {
      contour.push_back(points[i]);
    }
    // Closing only opens a fresh contour, as the fill joins the last point to the first by itself.
    if (codes[i] & kClose) contours.emplace_back();
  }
  // Drops the empty contours left by closing, and those with fewer than three points, which
  // enclose no area.
  std::erase_if(contours, [](const auto& contour) { return contour.size() < 3; });
  return contours;
}

}  // namespace dovra

#include "graphics/raster/pixmap_shader.h"

#include <cmath>

#include "graphics/model/pixel_math.h"

namespace zolf::vexel {
namespace {

constexpr int kFractionBits = 8;
constexpr int kOne = 1 << kFractionBits;

// Two neighbouring samples along one axis, counted from the pixmap's start, and the share of the
// second out of kOne.
struct Tap {
  int first, second;
  int weight;
};

// The sum of four samples under the weights of two taps, out of kOne x kOne.
unsigned Weigh(const Tap& x, const Tap& y, unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a * (kOne - x.weight) + b * x.weight) * (kOne - y.weight) +
         (c * (kOne - x.weight) + d * x.weight) * y.weight;
}

uint8_t Rounded(unsigned weighed) { return (weighed + kOne * kOne / 2) >> 2 * kFractionBits; }

// Keeps what is computed from a wild matrix within the integers' range.
int64_t ToFixed(double value) {
  constexpr double kFar = 1e12;
  return static_cast<int64_t>(((value > -kFar ? std::min(value, kFar) : -kFar) + kFar) * kOne +
                              0.5) -
         static_cast<int64_t>(kFar) * kOne;
}

class PixmapShader final : public Shader {
 public:
  PixmapShader(Ref<const SharedPixmap> pixmap, const Sampling& sampling)
      : pixmap_(std::move(pixmap)), sampling_(sampling), bounds_(pixmap_->bounds()) {}

  ShadedRow Shade(int x, int y, int count) override {
    const Matrix& m = sampling_.device_to_pixmap;
    const Point start = m.Apply({0.5, y + 0.5});
    const auto column_at = [&](int at) {
      return Locate(start.x + m.a * at, bounds_.x0, bounds_.width());
    };
    const auto row_at = [&](int at) {
      return Locate(start.y + m.b * at, bounds_.y0, bounds_.height());
    };

    if (m.b == 0 && std::abs(m.a - 1) < 1e-9) {
      // Where a pixel is a sample, the pixmap's own row serves.
      const Tap first = column_at(x), last = column_at(x + count - 1), row = row_at(x);
      if (first.weight + last.weight + row.weight == 0 && last.first - first.first == count - 1) {
        const auto at = [&](const Plane& plane) {
          return plane ? plane.At(bounds_.x0 + first.first, bounds_.y0 + row.first) : nullptr;
        };
        return Result(at(pixmap_->color), at(pixmap_->alpha));
      }
    }
    // Upright images meet the same columns in every row.
    if (m.c != 0 || x != columns_start_ || count != static_cast<int>(columns_.size())) {
      columns_start_ = x;
      columns_.resize(count);
      for (int i = 0; i < count; ++i) columns_[i] = column_at(x + i);
    }
    if (m.b == 0) {
      rows_.assign(count, row_at(x));
    } else {
      rows_.resize(count);
      for (int i = 0; i < count; ++i) rows_[i] = row_at(x + i);
    }
    const uint8_t* alpha = Sample(pixmap_->alpha, alpha_);
    const uint8_t* color = Sample(pixmap_->color, color_);
    if (alpha && color && sampling_.interpolate) RemoveFringes();
    return Result(color, alpha);
  }

 private:
  ShadedRow Result(const uint8_t* color, const uint8_t* alpha) const {
    return {color, alpha, sampling_.alpha_is_shape ? alpha : nullptr};
  }

  Tap Locate(double position, int origin, int size) const {
    const int64_t fixed = ToFixed(position) - (sampling_.interpolate ? kOne / 2 : 0);
    const int weight = sampling_.interpolate ? fixed & (kOne - 1) : 0;
    const int64_t index = (fixed >> kFractionBits) - origin;
    if (sampling_.repeat) {
      const auto first = static_cast<int>((index % size + size) % size);
      return {first, first + 1 == size ? 0 : first + 1, weight};
    }
    const auto inside = [size](int64_t i) {
      return static_cast<int>(std::clamp<int64_t>(i, 0, size - 1));
    };
    return {inside(index), inside(index + 1), weight};
  }

  // The four pixels of a plane around the i-th point of the row.
  std::array<const uint8_t*, 4> Corners(const Plane& plane, size_t i) const {
    const uint8_t* upper = plane.Row(bounds_.y0 + rows_[i].first);
    const uint8_t* lower = plane.Row(bounds_.y0 + rows_[i].second);
    const size_t n = plane.channels(), left = columns_[i].first * n, right = columns_[i].second * n;
    return {upper + left, upper + right, lower + left, lower + right};
  }

  const uint8_t* Sample(const Plane& plane, Bytes& buffer) const {
    if (!plane) return nullptr;
    buffer.ResizeForOverwrite(columns_.size() * plane.channels());
    WithChannels(plane.channels(), [&](auto n) {
      // Local copies, which the compiler need not read again after every store of a byte.
      const uint8_t* const pixels = plane.Row(bounds_.y0);
      const ptrdiff_t stride = plane.stride();
      const Tap* row = rows_.data();
      uint8_t* out = buffer.data();
      for (const Tap x : std::span(columns_)) {
        const Tap y = *row++;
        const uint8_t *upper = pixels + y.first * stride, *lower = pixels + y.second * stride;
        const ptrdiff_t left = ptrdiff_t{x.first} * n, right = ptrdiff_t{x.second} * n;
        if (x.weight + y.weight == 0) {
          for (int c = 0; c < n; ++c) *out++ = upper[left + c];
          continue;
        }
        for (int c = 0; c < n; ++c) {
          *out++ = Rounded(
              Weigh(x, y, upper[left + c], upper[right + c], lower[left + c], lower[right + c]));
        }
      }
    });
    return buffer.data();
  }

  // The colour of a transparent sample means nothing, and must not tint its neighbours.
  void RemoveFringes() {
    const size_t n = pixmap_->color.channels();
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (alpha_[i] == 0 || alpha_[i] == kOpaque) continue;
      const auto a = Corners(pixmap_->alpha, i), color = Corners(pixmap_->color, i);
      const uint64_t total = Weigh(columns_[i], rows_[i], *a[0], *a[1], *a[2], *a[3]);
      for (size_t c = 0; c < n; ++c) {
        const unsigned sum = Weigh(columns_[i], rows_[i], *a[0] * color[0][c], *a[1] * color[1][c],
                                   *a[2] * color[2][c], *a[3] * color[3][c]);
        color_[i * n + c] = (sum + total / 2) / total;
      }
    }
  }

  const Ref<const SharedPixmap> pixmap_;
  const Sampling sampling_;
  const IntRect bounds_;
  int columns_start_ = 0;
  Vector<Tap> columns_, rows_;
  Bytes color_, alpha_;
};

}  // namespace

ShaderPtr MakePixmapShader(Ref<const SharedPixmap> pixmap, const Sampling& sampling) {
  return std::make_unique<PixmapShader>(std::move(pixmap), sampling);
}

}  // namespace zolf::vexel

/*
 * Turns a finished group layer into rows of colour, alpha and shape for painting into its parent.
 * A group with a backdrop goes through BackdropRemover, which takes the backdrop's share out of
 * the colours; any other goes through IsolatedGroupShader, which converts to the parent's format
 * where the two differ. Alpha and shape point straight into the group's planes, while computed
 * colours lie in a buffer that lasts until the next Shade.
 */
#include "graphics/raster/group_shader.h"

#include <numeric>

#include "graphics/model/pixel_math.h"

namespace zolf::vexel {
namespace {

constexpr int kLevels = 256;

// A group that is not isolated has its parent's format, and holds its backdrop, which must not be
// counted twice.
class BackdropRemover final : public Shader {
 public:
  explicit BackdropRemover(const Layer& group) : group_(group) {}

  ShadedRow Shade(int x, int y, int count) override {
    const Layer& under = *group_.backdrop();
    const size_t n = group_.color().channels();
    const uint8_t *result = group_.color().At(x, y), *backdrop = under.color().At(x, y);
    const uint8_t* alpha = group_.group_alpha().At(x, y);
    const uint8_t* backdrop_alpha = under.alpha() ? under.alpha().At(x, y) : nullptr;
    color_.clear();
    color_.Append({result, count * n});
    for (int i = 0; i < count; ++i) {
      // With alpha 0 the division below would fail and no colour shows anyway; with full alpha the
      // factor is 0 and the colour is already right.
      if (alpha[i] == 0 || alpha[i] == kOpaque) continue;
      const float factor =
          (backdrop_alpha ? ToFraction(backdrop_alpha[i]) : 1) * (kOpaque - alpha[i]) / alpha[i];
      // Moves the colour away from the backdrop by as much as the backdrop had diluted it. With
      // alpha 128 on an opaque backdrop the factor is 127/128, so a result of 150 over 100 becomes
      // about 200, which at half strength over 100 gives 150 again.
      for (size_t c = i * n; c < (i + 1) * n; ++c) {
        color_[c] = ToByte((result[c] + (result[c] - backdrop[c]) * factor) * (1.f / kOpaque));
      }
    }
    return {color_.data(), alpha, group_.shape() ? group_.shape().At(x, y) : nullptr};
  }

 private:
  const Layer& group_;
  Bytes color_;
};

class IsolatedGroupShader final : public Shader {
 public:
  IsolatedGroupShader(const Layer& group, const PixelFormat& parent,
                      const ColorRendering& rendering, bool black_point_compensation)
      : group_(group),
        parent_(parent),
        same_format_(group.format().Equals(parent)),
        mapper_(group.format().space, parent, rendering, black_point_compensation) {
    // With equal formats the spots pass through as channels of their own, and no tables are
    // needed.
    if (same_format_) return;
    uint8_t tints[kLevels];
    std::iota(tints, tints + kLevels, 0);
    for (const auto& spot : group.format().spots) {
      // One table for each spot, with a parent pixel for each of its 256 tints, so that Shade
      // looks colours up instead of converting them.
      Bytes& colors = spot_colors_.emplace_back(kLevels * parent.channels());
      InkMapper(spot, parent, rendering, black_point_compensation)
          .MapRow(tints, colors.data(), kLevels);
    }
  }

  ShadedRow Shade(int x, int y, int count) override {
    const uint8_t* color = group_.color().At(x, y);
    if (!spot_colors_.empty()) {
      color = MapWithSpots(color, count);
    } else if (!same_format_ && !mapper_.IsIdentity()) {
      // If no conversion is needed, the layer's own row is handed on without a copy.
      color = Map(color, count);
    }
    return {color, group_.alpha().At(x, y), group_.shape() ? group_.shape().At(x, y) : nullptr};
  }

 private:
  // Takes packed process channels only. Layer rows qualify when the group has no spots; otherwise
  // MapWithSpots packs them first.
  uint8_t* Map(const uint8_t* process, size_t count) {
    color_.ResizeForOverwrite(count * mapper_.channels());
    mapper_.MapRow(process, color_.data(), count);
    return color_.data();
  }

  // Each spot's ink darkens what the process inks show.
  const uint8_t* MapWithSpots(const uint8_t* pixels, size_t count) {
    const size_t process = group_.format().process_channels(), step = group_.color().channels();
    process_.clear();
    for (size_t i = 0; i < count; ++i) process_.Append({pixels + i * step, process});
    const int n = mapper_.channels();
    uint8_t* out = Map(process_.data(), count);
    for (size_t i = 0; i < count; ++i, pixels += step, out += n) {
      for (size_t spot = 0; spot < spot_colors_.size(); ++spot) {
        const uint8_t tint = pixels[process + spot];
        if (tint == 0) continue;
        // The pixel for a tint starts at tint x n: for tint 128 and three channels, at byte 384.
        const uint8_t* ink = &spot_colors_[spot][tint * n];
        // Ink amounts unite and light multiplies, so in both cases the spot can only darken: light
        // 200 under a spot colour of 128 becomes about 100.
        for (int c = 0; c < n; ++c)
          out[c] = parent_.IsInk(c) ? Unite(out[c], ink[c]) : Multiply(out[c], ink[c]);
      }
    }
    return color_.data();
  }

  const Layer& group_;
  // Held by reference and read in Shade, so the parent's format must live as long as the shader.
  const PixelFormat& parent_;
  const bool same_format_;
  InkMapper mapper_;
  Vector<Bytes> spot_colors_;  // for each spot, every tint in the parent's format
  Bytes process_, color_;
};

}  // namespace

ShaderPtr MakeGroupShader(const Layer& group, const PixelFormat& parent, Intent intent,
                          bool black_point_compensation) {
  // The parent's format, the intent and black point compensation have no effect here, as such a
  // group is already in the parent's format.
  if (group.backdrop()) return std::make_unique<BackdropRemover>(group);
  return std::make_unique<IsolatedGroupShader>(group, parent, ColorRendering{.intent = intent},
                                               black_point_compensation);
}

}  // namespace zolf::vexel

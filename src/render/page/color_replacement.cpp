#include "render/page/color_replacement.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "graphics/model/color_converter.h"
#include "render/page/port_tools.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

constexpr RgbColor kBlack = {0, 0, 0}, kWhite = {1, 1, 1};
constexpr double kReadableContrast = 4.75;

// Relative luminance and contrast ratio are those of WCAG 2.
double Luminance(const RgbColor& color) {
  const auto linear = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(color[0]) + 0.7152 * linear(color[1]) + 0.0722 * linear(color[2]);
}

double Contrast(const RgbColor& a, const RgbColor& b) {
  const double first = Luminance(a), second = Luminance(b);
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// By way of YIQ, which keeps the hue.
RgbColor ScaleLuma(const RgbColor& color, double factor) {
  const auto [r, g, b] = color;
  const double y = std::clamp((0.299 * r + 0.587 * g + 0.114 * b) * factor, 0.0, 1.0);
  const double i = std::clamp(0.595716 * r - 0.274453 * g - 0.321263 * b, -0.5957, 0.5957);
  const double q = std::clamp(0.211456 * r - 0.522591 * g + 0.311135 * b, -0.5226, 0.5226);
  const auto unit = [](double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); };
  return {unit(y + 0.9563 * i + 0.621 * q), unit(y - 0.2721 * i - 0.6474 * q),
          unit(y - 1.107 * i + 1.7046 * q)};
}

Ref<const vexel::Paint> PaintOf(const RgbColor& color) {
  return vexel::Paint::Rgb(color[0], color[1], color[2]);
}

RgbColor ToRgb(const ContentColor& color) {
  RgbColor rgb;
  vexel::ConvertOneColor(color.space, color.components.data(),
                         DisplaySpace(vexel::ColorFamily::kRgb), rgb.data());
  return rgb;
}

bool IsPlain(const ContentColor& color) { return IsBlack(color) || ToRgb(color) == kBlack; }

using PathNode = vexel::Path::Node;

// Whether four corners, taken in turn, make a rectangle along the axes: its sides, the last one
// back to the first corner, go across and upright by turns, and none has no length.
bool AreCornersOfAnUprightRectangle(std::span<const vexel::Point, 4> corner) {
  const auto across = [](vexel::Point a, vexel::Point b) { return a.y == b.y && a.x != b.x; };
  const auto upright = [](vexel::Point a, vexel::Point b) { return a.x == b.x && a.y != b.y; };
  const auto sides_go = [&](auto first, auto second) {
    return first(corner[0], corner[1]) && second(corner[1], corner[2]) &&
           first(corner[2], corner[3]) && second(corner[3], corner[0]);
  };
  return sides_go(across, upright) || sides_go(upright, across);
}

// Whether the nodes after a path's fourth corner close it: a line back to its first corner, a
// close, or that line and then a close.
bool ClosesAt(std::span<const PathNode> ending, vexel::Point start) {
  using Kind = vexel::PointKind;
  const bool returns = ending[0].kind == Kind::kLine && ending[0].point == start;
  if (ending.size() == 1) return returns || ending[0].kind == Kind::kClose;
  return ending.size() == 2 && returns && ending[1].kind == Kind::kClose;
}

// A background is drawn as one closed rectangle along the axes: a move, three lines, and a line
// back to the start, a close or both. Four points left open do not make one, though filling them
// fills the same area.
std::optional<vexel::Rect> DrawnRectangle(const vexel::Path& path) {
  using Kind = vexel::PointKind;
  const std::span<const PathNode> nodes = path.nodes();
  if (nodes.size() != 5 && nodes.size() != 6) return std::nullopt;
  const auto is_line = [](const PathNode& node) { return node.kind == Kind::kLine; };
  const bool draws_sides =
      nodes[0].kind == Kind::kMove && std::ranges::all_of(nodes.subspan(1, 3), is_line);
  if (!draws_sides || !ClosesAt(nodes.subspan(4), nodes[0].point)) return std::nullopt;
  const std::array<vexel::Point, 4> corners = {nodes[0].point, nodes[1].point, nodes[2].point,
                                               nodes[3].point};
  if (!AreCornersOfAnUprightRectangle(corners)) return std::nullopt;
  return vexel::Rect::Between(corners[0], corners[2]);
}

}  // namespace

RgbColor AdjustColorContrast(const RgbColor& reference, const RgbColor& color, double target) {
  constexpr double kDarker = 0.9975;
  const double reference_luminance = Luminance(reference);
  const auto readable = [&](const RgbColor& candidate) {
    const double first = reference_luminance, second = Luminance(candidate);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05) >= target;
  };
  if (readable(color)) return color;

  // Away from the reference first, then back the other way from wherever that walk stopped: at a
  // colour that a step no longer changes, or at white or black.
  const double away = Luminance(color) > reference_luminance ? 1 / kDarker : kDarker;
  RgbColor current = color;
  for (const double factor : {away, 1 / away}) {
    // A walk that meets a colour it passed would go round for ever: the colour kept at each
    // power of two of steps finds such a loop (Brent).
    RgbColor kept = current;
    int64_t since_kept = 0, next_keep = 1;
    for (int64_t step = 0; step < limits::kContrastSearchSteps; ++step) {
      const RgbColor previous = std::exchange(current, ScaleLuma(current, factor));
      if (readable(current)) return current;
      if (current == previous || current == kWhite || current == kBlack || current == kept) break;
      if (++since_kept == next_keep) {
        kept = current;
        since_kept = 0;
        next_keep *= 2;
      }
    }
  }
  return Contrast(reference, kWhite) > Contrast(reference, kBlack) ? kWhite : kBlack;
}

Ref<const vexel::Paint> UserColors::GraphicPaint(const ContentColor& color, const vexel::Path* path,
                                                 const vexel::Matrix& ctm) {
  if (path) {
    if (CoversArea(*path, ctm)) background_ = color;
    if (IsBackground(color)) return PaintOf(settings_.background);
  }
  return LineArtPaint(color);
}

Ref<const vexel::Paint> UserColors::StrokePaint(const ContentColor& color) {
  return IsBackground(color) ? PaintOf(settings_.background) : LineArtPaint(color);
}

Ref<const vexel::Paint> UserColors::LineArtPaint(const ContentColor& color) {
  if (!settings_.includes_line_art) return nullptr;
  if (IsPlain(color)) return PaintOf(settings_.foreground);
  if (!settings_.replaces_all) return nullptr;
  const RgbColor rgb = ToRgb(color);
  auto [at, made] = readable_.try_emplace(rgb);
  if (made) at->second = AdjustColorContrast(settings_.foreground, rgb, kReadableContrast);
  return PaintOf(at->second);
}

Ref<const vexel::Paint> UserColors::TextPaint(const ContentColor& color) {
  if (!settings_.replaces_all && !IsPlain(color)) return nullptr;
  return PaintOf(IsBackground(color) ? settings_.background : settings_.foreground);
}

bool UserColors::CoversArea(const vexel::Path& path, const vexel::Matrix& ctm) const {
  const std::optional<vexel::Rect> rect = DrawnRectangle(path);
  if (!rect) return false;
  const vexel::Rect covered = vexel::Rect::From(ctm.MapRect(*rect).RoundOut()).Intersect(area_);
  return !covered.IsNothing() &&
         covered.width() * covered.height() > area_.width() * area_.height() / 2;
}

bool UserColors::IsBackground(const ContentColor& color) const {
  return background_ ? color == *background_ : IsWhite(color);
}

}  // namespace zolf

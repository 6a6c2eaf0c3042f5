// A glyph's shape, as plain data.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/containers.h"
#include "zolf/geometry.h"

namespace zolf {

// Names a glyph within one font.
using GlyphID = uint32_t;
inline constexpr GlyphID kNotdefGlyph = 0;

// A move and a line take one point, a cubic curve three and a close none.
enum class OutlineVerb : uint8_t { kMove, kLine, kCurve, kClose };

// At font size 1, with the origin on the baseline and y pointing DOWN. Every contour is closed.
// It is filled by the non-zero winding rule.
struct GlyphOutline {
  bool empty() const { return verbs.empty(); }

  // Calls `visit` with each verb and its points.
  template <typename Visit>
  void Walk(Visit visit) const {
    std::span<const KSFloatPoint> rest = points;
    for (OutlineVerb verb : verbs) {
      const size_t count = verb == OutlineVerb::kCurve ? 3 : verb == OutlineVerb::kClose ? 0 : 1;
      visit(verb, rest.first(count));
      rest = rest.subspan(count);
    }
  }

  // Encloses every point, control points included; `bottom` is the least y. Zeros when empty.
  KSFloatRect Bounds() const;

  // Squeezes or stretches the glyph about its origin so that it advances by `width`.
  void ScaleToAdvance(float width);
  // Moves the glyph to the middle of a cell `width` wide.
  void CenterInAdvance(float width);

  Vector<OutlineVerb> verbs;
  Vector<KSFloatPoint> points;
  float advance = 0;  // The font program's own; a PDF font's widths hold over it.
};

}  // namespace zolf

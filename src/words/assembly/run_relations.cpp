/*
 * Judges how two runs or glyphs lie to each other by projecting their origins or corners on a
 * direction and comparing the distances with advances and extents. Angled runs go another way:
 * while they point nearly alike they are still measured like this, and past a limit the test is
 * whether their quads touch. No state is kept between calls. AlignCrosswiseGlyphs, through
 * Reorient, is the one path that changes runs and glyphs, so relations worked out before it may no
 * longer hold.
 */
#include "words/assembly/run_relations.h"

#include "values/geometry/fixed_geometry.h"

namespace zolf::words {
namespace {

// A dot product at or below the limit counts as turned. Two runs 15 degrees apart are thus past
// the limit of HasGap but not that of CompareLines.
constexpr float kCosineOf10Degrees = 0.98480775f;
constexpr float kCosineOf20Degrees = 0.93969262f;

struct Extent {
  float low, high;

  float size() const { return high - low; }
  float middle() const { return (low + high) / 2; }
  bool Contains(float value) const { return low <= value && value <= high; }
  bool Contains(Extent other) const { return low <= other.low && other.high <= high; }
  // They overlap, and each reaches beyond the other.
  bool IsStaggeredWith(Extent other) const {
    // Extents that merely meet count as overlapping: 0..8 and 8..15 are staggered, while 0..8 and
    // 2..6 are not.
    return low <= other.high && other.low <= high && !Contains(other) && !other.Contains(*this);
  }
};

Extent ExtentAlong(Point axis, const Quad& quad) {
  const auto [low, high] =
      std::minmax({axis.Dot(quad.tl), axis.Dot(quad.tr), axis.Dot(quad.bl), axis.Dot(quad.br)});
  return {low, high};
}

bool Touch(const Run& a, const Run& b) {
  return KSFixedQuadsIntersect(ToFixed(a.quad()), ToFixed(b.quad()));
}

bool IsSingleGlyph(const Run& run, std::span<const Glyph> glyphs) {
  // Later glyphs without code bytes of their own do not matter here. Reads the first glyph, so the
  // span must not be empty.
  return run.end_offset == glyphs[0].offset + glyphs[0].code_bytes;
}

// Whether `b` continues `a` downwards or upwards; nothing if it does not sideways either.
std::optional<bool> IsStacked(const Box& a, const Box& b) {
  const Extent ax{a.left, a.right}, ay{a.bottom, a.top}, bx{b.left, b.right}, by{b.bottom, b.top};
  if (ay.Contains(by) || by.Contains(ay)) {
    // With `a` from 0 to 8 and `b` from 7 to 15 the left edges are 7 apart, more than 8 / 8, so
    // `b` continues sideways. Boxes with space between them give nothing.
    if (ax.IsStaggeredWith(bx) && std::abs(a.left - b.left) > a.width() / 8) return false;
  } else if (ax.Contains(bx) || bx.Contains(ax)) {
    if (ay.IsStaggeredWith(by) && std::abs(a.top - b.top) > a.height() / 8) return true;
  }
  return std::nullopt;
}

void Reorient(Run& run, std::span<Glyph> glyphs) {
  // Depends on the old mode, so it has to be worked out before the flag is toggled; afterwards the
  // opposite direction would be chosen.
  const Point direction =
      run.Has(kVerticalMode) ? run.along.Turned() : Point{} - run.along.Turned();
  run.flags ^= kVerticalMode;
  run.LayOver(run.quad().Bounds(), direction, glyphs);
}

}  // namespace

LineRelation CompareLines(const Run& a, const Run& b) {
  Extent first{a.low, a.high}, second{b.low, b.high};
  if (a.Has(kAngled) || b.Has(kAngled)) {
    if (a.along.Dot(b.along) <= kCosineOf20Degrees) return {.other_line = !Touch(a, b)};
    // The sum lies between both directions. It need not have length 1, since both extents are
    // scaled alike.
    const Point across = (a.along + b.along).Turned();
    first = ExtentAlong(across, a.quad());
    second = ExtentAlong(across, b.quad());
  }
  if (first.low == second.low) return {};
  const auto [taller, shorter] =
      first.size() > second.size() ? std::pair(first, second) : std::pair(second, first);
  // For 0..10 and 6..12 the shorter one's middle, 9, lies within the taller, so the line is the
  // same; the taller one's middle, 5, lies outside 6..12, so the run is shifted.
  return {.other_line = !taller.Contains(shorter.middle()),
          .shifted = !shorter.Contains(taller.middle())};
}

bool IsOutOfOrder(const Run& a, const Glyph& last, const Run& b, const Glyph& first) {
  if ((a.flags | b.flags) & (kVerticalMode | kAngled) || a.along != b.along) return false;
  // Positive when `first` starts before `last` does. With an average advance of 6 and a first
  // advance of 5, going back by 4 is out of order (4 > 6 / 2), going back by 2 is not.
  const float behind = a.along.Dot(last.origin - first.origin);
  return a.average_advance > 0 && behind > 0 &&
         (behind > first.advance || behind > a.average_advance / 2);
}

bool HasGap(const Run& run, const Glyph& glyph, const Run& next_run, const Glyph& next) {
  if ((run.flags | next_run.flags) & kNoGeometry) return false;
  if (run.Has(kAngled)) {
    if (&run == &next_run) return false;
    if (run.along.Dot(next_run.along) <= kCosineOf10Degrees) return !Touch(run, next_run);
  }
  // Averages of 6 and 5 and a height of 12 give max(6, 5, 4) / 4 = 1.5: after a glyph 5 wide, a
  // gap starts at a distance of 6.5, or below -1.5.
  const float threshold =
      std::max({run.average_advance, next_run.average_advance, run.height() / 3}) / 4;
  const float width = glyph.advance != 0
                          ? glyph.advance
                          : static_cast<float>(glyph.code_bytes) * run.average_advance;
  const float distance = run.along.Dot(next.origin - glyph.origin);
  return distance >= width + threshold || distance < -threshold;
}

bool IsSqueezed(const Run& run, const Glyph& before, const Glyph& space, const Glyph& after) {
  return run.char_spacing < 0 && space.Is(kCharSpace) && !after.Is(kCharSpace) &&
         run.along.Dot(after.origin - before.origin) < before.advance + space.advance / 8;
}

void AlignCrosswiseGlyphs(Run& a, std::span<Glyph> a_glyphs, Run& b, std::span<Glyph> b_glyphs) {
  if ((a.flags | b.flags) & kAngled) return;
  const bool b_may_turn = IsSingleGlyph(b, b_glyphs);
  // A lone separator in `a` does not turn, and one in `b` keeps `a` from turning, so that a
  // separator never decides the direction of a glyph.
  const bool a_may_turn = IsSingleGlyph(a, a_glyphs) && !a_glyphs[0].Has(kSeparator) &&
                          !(b_may_turn && b_glyphs[0].Has(kSeparator));
  const bool both = a_may_turn && b_may_turn;
  if (!both && (a_may_turn == b_may_turn || a.Has(kVerticalMode) == b.Has(kVerticalMode))) return;
  const std::optional<bool> vertical = IsStacked(a.quad().Bounds(), b.quad().Bounds());
  // A run that may not turn must already follow the direction of stacking, or else the other one
  // stays as it is too.
  if (!vertical || (!both && (a_may_turn ? b : a).IsVertical() != *vertical)) return;
  if (a_may_turn && a.IsVertical() != *vertical) Reorient(a, a_glyphs);
  if (b_may_turn && b.IsVertical() != *vertical) Reorient(b, b_glyphs);
}

}  // namespace zolf::words

/*
 * Places runs and their glyphs, and keeps the two rows of a chain in step. Run::Measure derives
 * the extent from the direction, start, ascent and descent, so LayOver and TurnAbout call it once
 * those are set. Append and Truncate keep each run's first glyph and each glyph's run index in
 * agreement.
 */
#include "words/runs/text_run.h"

namespace zolf::words {

void Run::Measure() {
  const Point across = Has(kAngled) ? along.Turned() : IsVertical() ? Point{1, 0} : Point{0, 1};
  const float a = across.Dot(start + ascent), b = across.Dot(start + descent);
  high = std::max(a, b);
  low = std::min(a, b);
}

void Run::LayOver(const Box& box, Point direction, std::span<Glyph> glyphs) {
  along = direction;
  // The corners depend on the new direction, so `along` must be set first.
  const Quad corners = Quad::Of(box, IsVertical(), IsReversed());
  start = corners.bl;
  end = corners.br;
  ascent = corners.tl - corners.bl;
  descent = {};
  char_spacing = 0;
  average_advance = along.Dot(end - start);
  Measure();
  for (Glyph& glyph : glyphs) {
    glyph.origin = start;
    glyph.advance = average_advance;
  }
}

void Run::TurnAbout(std::span<Glyph> glyphs) {
  // Each origin moves to the glyph's far end while `along` still points the old way: origin 0 with
  // advance 5 becomes 5, and then reaches back to 0.
  for (Glyph& glyph : glyphs) glyph.origin = glyph.origin + along * glyph.advance;
  along = Point{} - along;
  std::swap(start, end);
  std::swap(ascent, descent);
  Measure();
}

Run& RunChain::Append(const Run& run, std::span<const Glyph> run_glyphs) {
  const auto first = static_cast<uint32_t>(glyphs.size());
  glyphs.insert(glyphs.end(), run_glyphs.begin(), run_glyphs.end());
  Run& added = runs.emplace_back(run);
  added.first_glyph = first;
  added.glyph_count = static_cast<uint32_t>(run_glyphs.size());
  for (Glyph& glyph : GlyphsOf(added)) glyph.run = static_cast<uint32_t>(runs.size() - 1);
  return added;
}

void RunChain::Truncate(size_t run) {
  glyphs.resize(runs[run].first_glyph);
  runs.resize(run);
}

uint16_t RunChain::TrailingFlags(size_t glyph) const {
  uint16_t flags = glyphs[glyph].breaks;
  while (++glyph < glyphs.size() && (glyphs[glyph].Is(kCharSpace) || glyphs[glyph].Has(kDeleted))) {
    flags |= glyphs[glyph].breaks;
  }
  return flags;
}

}  // namespace zolf::words

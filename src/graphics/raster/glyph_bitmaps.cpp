/*
 * Stores strike numbers, glyph bitmaps and outlines under one shared byte count, and empties all
 * three together once it passes the limit. Whatever adds an entry calls Charge before inserting,
 * since Charge may purge and would otherwise destroy the entry about to be returned.
 */
#include "graphics/raster/glyph_bitmaps.h"

#include "runtime/limits.h"

namespace zolf::vexel {

Ref<GlyphCache> GlyphCache::Make() { return MakeRef<GlyphBitmaps>(); }

uint64_t GlyphBitmaps::FindStrike(const GlyphSource& source, const Matrix& m, uint8_t threshold) {
  // The translation is left out, so a glyph has the same strike wherever it stands on the page.
  const StrikeKey key = {source.identity(), m.a, m.b, m.c, m.d, threshold};
  if (const auto found = strikes_.find(key); found != strikes_.end()) return found->second;
  Charge(0);
  return strikes_[key] = next_strike_++;
}

const GlyphBitmap* GlyphBitmaps::Add(const Key& key, GlyphBitmap bitmap) {
  Charge(bitmap.coverage.size());
  return &(bitmaps_[key] = std::move(bitmap));
}

const Path& GlyphBitmaps::FindOutline(const GlyphSource& source, uint32_t glyph) {
  const OutlineKey key = {source.identity(), glyph};
  if (const auto found = outlines_.find(key); found != outlines_.end()) return found->second;
  Path outline;
  source.AppendOutline(glyph, outline);
  Charge(outline.nodes().size() * sizeof(Path::Node));
  return outlines_[key] = std::move(outline);
}

// Glyphs are quick to draw again, so a full cache simply starts afresh.
void GlyphBitmaps::Charge(size_t bytes) {
  constexpr size_t kEntryOverhead = 96;
  // Tested before the new bytes are added, so the total can pass the limit by one entry.
  if (bytes_ > limits::kGlyphCacheBytes) Purge();
  bytes_ += bytes + kEntryOverhead;
}

void GlyphBitmaps::Purge() {
  strikes_.clear();
  bitmaps_.clear();
  outlines_.clear();
  // These point into bitmaps_ and would dangle if they outlived its entries.
  recent_.fill({});
  bytes_ = 0;
}

}  // namespace zolf::vexel

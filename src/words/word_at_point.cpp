// The word under a point of a page: the first word in reading order one of whose areas holds it.

#include <cstdint>

#include "runtime/error.h"
#include "words/finder.h"
#include "zolf/word.h"
#include "zolf/word_finder.h"

namespace zolf::words {
namespace {

int64_t Cross(KSFixedPoint from, KSFixedPoint to, KSFixedPoint point) {
  return static_cast<int64_t>(to.h - from.h) * (point.v - from.v) -
         static_cast<int64_t>(to.v - from.v) * (point.h - from.h);
}

// Whether the point lies inside the quadrilateral or on its edges, whichever way it turns.
bool QuadHolds(const KSFixedQuad& quad, KSFixedPoint point) {
  const KSFixedPoint ring[4] = {quad.tl, quad.tr, quad.br, quad.bl};
  bool negative = false, positive = false;
  for (int i = 0; i < 4; ++i) {
    const int64_t side = Cross(ring[i], ring[(i + 1) % 4], point);
    negative |= side < 0;
    positive |= side > 0;
  }
  return !(negative && positive);
}

bool WordHolds(PDWord word, KSFixedPoint point) {
  KSFixedQuad quad;
  for (int16_t n = 0; PDWordGetNthQuad(word, n, &quad); ++n) {
    if (QuadHolds(quad, point)) return true;
  }
  return false;
}

// The glyph of the word whose area holds the point; 0 when none does.
int32_t GlyphAt(PDWord word, KSFixedPoint point) {
  const uint32_t glyphs = PDWordGetNumHiliteChar(word);
  for (uint32_t glyph = 0; glyph < glyphs; ++glyph) {
    KSFixedQuad quad;
    const uint32_t record = PDWordGetByteIdxFromHiliteChar(word, glyph);
    if (PDWordGetCharQuad(word, record, &quad) && QuadHolds(quad, point)) {
      return static_cast<int32_t>(glyph);
    }
  }
  return 0;
}

}  // namespace
}  // namespace zolf::words

using namespace zolf;

KSBool PDWordFinderWordAtPoint(PDWordFinder finder, int32_t page, KSFixedPoint point,
                               int32_t* word_index, int32_t* char_index) {
  return Guard([&]() -> KSBool {
    Require(finder);
    // Held whatever the page holds, a page without words too, and let go on the way out.
    const HeldWords held(finder, page, HeldWords::kVisible);
    const auto& reading_order = held->reading_order;
    for (size_t i = 0; i < reading_order.size(); ++i) {
      const PDWord word = reading_order[i];
      if (!word || !words::WordHolds(word, point)) continue;
      if (word_index) *word_index = static_cast<int32_t>(i);
      if (char_index) *char_index = words::GlyphAt(word, point);
      return true;
    }
    return false;
  });
}

/*
 * Finds a word for a point in three steps, each tried only when the one before gives nothing: a
 * word whose bounds hold the point, the nearest word in a growing square, and then the next word
 * in reading order. The last step picks a word whenever the reading order has one. The caret is
 * then chosen among the glyph edges of that word alone.
 */
#include "words/selection/hit_test.h"

#include <algorithm>
#include <limits>

#include "runtime/error.h"
#include "words/finder.h"
#include "words/selection/selection.h"

namespace zolf {
namespace {

using namespace words;

constexpr float kFar = std::numeric_limits<float>::max();

bool Touches(const _t_PDWord& word, const Box& area) {
  for (size_t n = 0; n < word.QuadCount(); ++n) {
    if (word.NthQuad(n).Bounds().Intersects(area)) return true;
  }
  return false;
}

// A word without quads is kFar away, so it never displaces one that has corners.
float DistanceToCorners(const _t_PDWord& word, Point point) {
  float distance = kFar;
  for (size_t n = 0; n < word.QuadCount(); ++n) {
    const Quad quad = word.NthQuad(n);
    for (const Point corner : {quad.tl, quad.tr, quad.bl, quad.br}) {
      distance = std::min(distance, (corner - point).Length());
    }
  }
  return distance;
}

PDWord WordAt(const WordList& list, Point point) {
  const auto found = std::ranges::find_if(
      list.reading_order, [&](PDWord word) { return Touches(*word, Box::Between(point, point)); });
  return found == list.reading_order.end() ? nullptr : *found;
}

// Among the words in the smallest of a few squares that has any, as a selection of the square
// would take them. The squares stop at the origin.
PDWord WordNear(WordList& list, Point point) {
  constexpr float kReaches[] = {2, 4, 8, 16, 32};
  for (const float reach : kReaches) {
    // Point (1, 1) with reach 4 gives the square from (0, 0) to (5, 5).
    const Point low{std::max(point.x - reach, 0.0F), std::max(point.y - reach, 0.0F)};
    const Point high = point + Point{reach, reach};
    // A point left of or below the origin by more than the reach leaves no square: at x = -10 and
    // reach 4, low is 0 but high is -6. A larger reach may still give one.
    if (low.x > high.x || low.y > high.y) continue;
    const KSFixedRect square = ToFixed(Box::Between(low, high));
    PDWord nearest = nullptr;
    for (_t_PDWord& word : list.words) {
      if (WordMeetsArea(word, square) &&
          (!nearest || DistanceToCorners(word, point) < DistanceToCorners(*nearest, point))) {
        nearest = &word;
      }
    }
    if (nearest) return nearest;
  }
  return nullptr;
}

// Beside the left edge a point precedes the box from its bottom upwards, elsewhere only from above
// its top. For a box with left 100, bottom 50 and top 60, (90, 55) precedes it but (150, 55) does
// not. Vertical columns are read from right to left.
bool Precedes(Point point, const Box& box, bool vertical) {
  if (vertical) return point.x > box.right;
  return point.y > (point.x < box.left ? box.bottom : box.top);
}

// The first word after the point, in the block that holds it or that it follows.
PDWord WordAfter(const WordList& list, Point point) {
  const Vector<PDWord>& order = list.reading_order;
  // Without blocks, the whole reading order serves as one. It must not be empty, or the last index
  // would wrap.
  TextBlock block{0, static_cast<uint32_t>(order.size() - 1), {}, false};
  const auto holder =
      std::ranges::find_if(list.blocks, [&](auto& b) { return b.box.Contains(point); });
  if (holder != list.blocks.end()) {
    block = *holder;
  } else if (!list.blocks.empty()) {
    const auto next = std::ranges::find_if(list.blocks, [&](const TextBlock& b) {
      return Precedes(point, b.box, b.vertical) &&
             (b.vertical ? point.y > b.box.bottom : point.x < b.box.right);
    });
    if (next == list.blocks.begin()) return order.front();
    block = next[-1];
    // Lets the search run on to the first word of the next block when the point lies after all the
    // words of this one.
    if (next != list.blocks.end()) block.last = next->first;
  }
  uint32_t index = block.first;
  while (index < block.last && !Precedes(point, order[index]->box, block.vertical)) ++index;
  return order[index];
}

// Counts only records that have a quad, and gives -1 if none has. With glyph edges at x = 0, 10
// and 20 and a baseline point at 12, the nearest edge is 10, so the caret is 1.
int32_t NearestCaret(PDWord word, Point point) {
  int32_t caret = -1, glyph = 0;
  float least = kFar;
  const auto propose = [&](Point top, Point bottom, int32_t place) {
    const float distance = std::min((top - point).Length(), (bottom - point).Length());
    if (distance < least) std::tie(least, caret) = std::pair(distance, place);
  };
  for (uint32_t record = 0; record < word->records.size(); ++record) {
    KSFixedQuad fixed;
    if (!PDWordGetCharQuad(word, record, &fixed)) continue;
    const Quad quad = FromFixed(fixed);
    propose(quad.tl, quad.bl, glyph);
    propose(quad.tr, quad.br, ++glyph);
  }
  return caret;
}

}  // namespace

bool PDWordFinderHitTest(PDWordFinder finder, int32_t page, KSFixedPoint point, int32_t* word,
                         int32_t* caret) {
  Require(word && caret);
  const HeldWords held(finder, page);
  if (held.count() == 0) return false;
  const Point place = FromFixed(point);
  PDWord found = WordAt(*held, place);
  if (!found) found = WordNear(*held, place);
  if (!found) found = WordAfter(*held, place);
  *word = static_cast<int32_t>(found->sequence);
  *caret = NearestCaret(found, place);
  return true;
}

}  // namespace zolf

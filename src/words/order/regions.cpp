/*
 * Builds reading order from regions, runs of consecutive lines that share a layout and lie close
 * under each other. Boxes are turned upright before they are compared, so one set of rules serves
 * all four directions of text. If sorting is asked for, regions are placed by position first and
 * nested ones merged after, since merging looks only at neighbours. Regions point into the list's
 * words, which must stay where they are throughout.
 */
#include "runtime/limits.h"
#include "words/merge_sort.h"
#include "words/order/order.h"

namespace zolf::words {
namespace {

// How lines lie on the page, whichever way their script runs along them.
struct Layout {
  bool operator==(const Layout&) const = default;

  // Right-to-left script on an upright page is both reversed and marked right to left, and the two
  // cancel out. What remains set means that the lines themselves are turned.
  static Layout Of(const _t_PDWord& word) {
    return {word.IsVertical(), word.IsReversed() != word.Has3(kPDWordRightToLeft)};
  }
  // The box as it looks when the page is turned so that the lines are upright.
  Box Upright(const Box& b) const {
    // Negated edges change places so that left stays below right and bottom below top: left 10,
    // top 20, right 30, bottom 5 becomes -30, -5, -10, -20.
    if (!vertical) return reversed ? Box{-b.right, -b.bottom, -b.left, -b.top} : b;
    // Where text runs downwards, the rightmost column becomes the top line; where it runs upwards,
    // the leftmost does.
    return reversed ? Box{-b.top, b.right, -b.bottom, b.left}
                    : Box{b.bottom, -b.left, b.top, -b.right};
  }

  bool vertical = false, reversed = false;
};

struct Region {
  Layout layout;
  Box box;
  Vector<PDWord> words;
  bool was_merged = false;
};

// Whether the line that starts with `word` continues the region's last line or comes right under
// it.
bool Continues(const Region& region, const _t_PDWord& word) {
  if (region.layout != Layout::Of(word)) return false;
  const Box r = region.layout.Upright(region.box), w = region.layout.Upright(word.box);
  // The indent is taken at the edge where reading starts.
  const float indent = word.Has3(kPDWordRightToLeft) ? r.right - w.right : r.left - w.left;
  // The gap must be less than the word's height. Under a region ending at 700, a word 12 high with
  // its top at 690 continues it, but not one at 688.
  return w.bottom == r.bottom ||
         (std::abs(indent) < w.height() && w.bottom < r.bottom && r.bottom < w.top + w.height());
}

Vector<Region> GatherRegions(WordList& list) {
  Vector<Region> regions;
  PDWord word = list.words.data();
  for (const uint32_t length : list.line_lengths) {
    if (regions.empty() || !Continues(regions.back(), *word)) {
      // The region starts from a real box, as the union with a default one would draw in the
      // origin.
      regions.push_back({Layout::Of(*word), word->box});
    }
    Region& region = regions.back();
    for (const PDWord end = word + length; word != end; ++word) {
      region.box = region.box.Union(word->box);
      region.words.push_back(word);
    }
  }
  return regions;
}

Layout DominantLayout(const Vector<Region>& regions) {
  size_t counts[2][2] = {};
  for (const Region& region : regions) {
    counts[region.layout.vertical][region.layout.reversed] += region.words.size();
  }
  // Orientation is settled before direction, by words and not regions: 40 upright and 20 reversed
  // horizontal words outweigh 50 vertical ones. Ties go to horizontal and unreversed.
  const bool vertical = counts[1][0] + counts[1][1] > counts[0][0] + counts[0][1];
  return {vertical, counts[vertical][1] > counts[vertical][0]};
}

// Only the content knows the order of regions that stand side by side.
bool RegionComesFirst(const Region& a, const Region& b, Layout page) {
  const Box first = page.Upright(a.box), second = page.Upright(b.box);
  if (first.left > second.right || first.right < second.left) {
    return a.words[0]->sequence < b.words[0]->sequence;
  }
  return first.top != second.top ? first.top > second.top : first.left < second.left;
}

void SortRegions(Vector<Region>& regions, Layout page) {
  const auto before = [&](const Region& a, const Region& b) {
    return RegionComesFirst(a, b, page);
  };
  // Insertion takes quadratic time, so larger pages use the merge sort and do without the second
  // pass over crosswise runs.
  if (regions.size() > limits::kInsertionSortedRegions) return MergeSort(regions, before);
  const auto sort = [&](auto first, auto end) {
    for (auto region = first; region != end; ++region) {
      if (region == first || !before(*region, region[-1])) continue;
      // The search starts at the front because the comparison is not transitive: a region that
      // precedes A and C but not B, in the order A, B, C, goes before A.
      const auto place =
          std::find_if(first, region, [&](auto& other) { return before(*region, other); });
      std::rotate(place, region, region + 1);
    }
  };
  sort(regions.begin(), regions.end());
  const auto is_crosswise = [&](const Region& region) {
    return region.layout.vertical != page.vertical && !(region.layout.reversed && page.reversed);
  };
  for (auto end = regions.begin(); end != regions.end();) {
    const auto first = std::find_if(end, regions.end(), is_crosswise);
    end = std::find_if_not(first, regions.end(), is_crosswise);
    sort(first, end);
  }
}

bool WordComesFirst(const _t_PDWord& a, const _t_PDWord& b, Layout layout) {
  const Box first = layout.Upright(a.box), second = layout.Upright(b.box);
  // Words share a line when neither one's middle is above the other's top. Spans of 700 to 712 and
  // 704 to 716 do, with middles at 706 and 710.
  const bool share_line =
      (first.top + first.bottom) / 2 <= second.top && (second.top + second.bottom) / 2 <= first.top;
  if (!share_line) return first.top > second.top;
  return a.Has3(kPDWordRightToLeft) ? first.left > second.left : first.left < second.left;
}

void MergeNestedRegions(Vector<Region>& regions) {
  Vector<Region> merged;
  for (Region& region : regions) {
    Region* last = merged.empty() ? nullptr : &merged.back();
    if (last && last->layout == region.layout &&
        (last->box.Contains(region.box) || region.box.Contains(last->box))) {
      last->words.insert(last->words.end(), region.words.begin(), region.words.end());
      last->box = last->box.Union(region.box);
      last->was_merged = true;
    } else {
      merged.push_back(std::move(region));
    }
  }
  regions.swap(merged);
  for (Region& region : regions) {
    // Other regions keep the order of the content; only appended words need placing.
    if (!region.was_merged) continue;
    MergeSort(region.words,
              [&](PDWord a, PDWord b) { return WordComesFirst(*a, *b, region.layout); });
  }
}

// A word of two bytes is mostly one glyph, which has no direction of its own.
void ImposeLayout(const Region& region) {
  const bool has_vertical_mode = std::ranges::any_of(
      region.words, [](PDWord word) { return word->Has3(kPDWordVerticalMode); });
  for (const PDWord word : region.words) {
    if (has_vertical_mode) word->attributes3 |= kPDWordVerticalMode;
    if (word->records.size() == 2 && word->IsVertical() != region.layout.vertical) {
      // The two orientations are known to differ here, so toggling the bit makes the word agree
      // with its region.
      word->attributes ^= kPDWordVertical;
      word->attributes2 |= kPDWordReoriented;
    }
  }
}

}  // namespace

void OrderByRegions(WordList& list, bool sorts) {
  // Beyond the limit the content order stands and no blocks are made.
  if (list.words.size() > limits::kOrderedWords) {
    list.reading_order = list.ContentOrder();
    return;
  }
  Vector<Region> regions = GatherRegions(list);
  if (sorts) {
    SortRegions(regions, DominantLayout(regions));
    MergeNestedRegions(regions);
  }
  Vector<PDWord>& order = list.reading_order;
  order.reserve(list.words.size());
  for (const Region& region : regions) {
    ImposeLayout(region);
    const auto first = static_cast<uint32_t>(order.size());
    order.insert(order.end(), region.words.begin(), region.words.end());
    list.blocks.push_back(
        {first, static_cast<uint32_t>(order.size() - 1), region.box, region.layout.vertical});
  }
}

}  // namespace zolf::words

/*
 * Folds words that are printed again at almost the same place into one. Sorting by a hash of layer
 * and bytes puts possible copies side by side, so a word is compared with a short run of followers
 * and not with the whole page. The first of a run takes in the boxes, attributes and offsets of
 * its copies. These leave the list together at the end, because candidates name words by index.
 */
#include <algorithm>
#include <cmath>
#include <tuple>

#include "runtime/limits.h"
#include "runtime/record_sort.h"
#include "words/order/order.h"

namespace zolf::words {
namespace {

constexpr uint16_t kLayoutAttributes = kPDWordRotated | kPDWordVertical;

// Equal words come together, from the top of the page down.
struct Candidate {
  // Swapping the tops makes that key alone descend: of two equal hashes with tops 500 and 700, the
  // 700 comes first.
  bool operator<(const Candidate& other) const {
    return std::tie(hash, other.top, index) < std::tie(other.hash, top, other.index);
  }

  uint32_t hash;
  float top;
  uint32_t index;
};

int32_t CompareCandidates(const void* a, const void* b) {
  const Candidate& first = *static_cast<const Candidate*>(a);
  const Candidate& second = *static_cast<const Candidate*>(b);
  return first < second ? -1 : second < first ? 1 : 0;
}

// Equal words hash alike, but so may others, hence AreEqual. On layer node 0, the bytes 65 and 66
// give 65 * 31 + 66 = 2081.
uint32_t HashOf(const _t_PDWord& word) {
  uint32_t hash = word.layer_node;
  for (const CharRecord& record : word.records) hash = hash * 31 + record.byte;
  return hash;
}

bool AreEqual(const _t_PDWord& a, const _t_PDWord& b) {
  return a.layer_node == b.layer_node && ((a.attributes ^ b.attributes) & kLayoutAttributes) == 0 &&
         std::ranges::equal(a.records, b.records, {}, &CharRecord::byte, &CharRecord::byte);
}

void Absorb(_t_PDWord& word, const _t_PDWord& copy, Vector<OffsetRange>& offsets) {
  word.box = word.box.Union(copy.box);
  word.attributes |= copy.attributes;
  copy.ForEachOffsetRange([&](OffsetRange range) { offsets.push_back(range); });
  offsets.insert(offsets.end(), copy.dropped_offsets.begin(), copy.dropped_offsets.end());
}

}  // namespace

void MergeDuplicateWords(WordList& list, WordStore& store) {
  if (list.words.size() > limits::kOrderedWords) return;
  Vector<Candidate> sorted;
  sorted.reserve(list.words.size());
  for (const _t_PDWord& word : list.words)
    sorted.push_back({HashOf(word), word.box.top, word.sequence});
  // No two candidates are equal, so the order is the same by any sort. But a Type 3 font's box can
  // give a top that is not a number, which no sort need order alike, nor std::sort safely.
  if (std::ranges::none_of(sorted, [](const Candidate& c) { return std::isnan(c.top); })) {
    std::sort(sorted.begin(), sorted.end());
  } else {
    KSSortRecords(sorted.data(), static_cast<int16_t>(sorted.size()), sizeof(Candidate),
                  CompareCandidates);
  }

  Vector<bool> absorbed(sorted.size());
  bool any_absorbed = false;
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (absorbed[sorted[i].index]) continue;
    _t_PDWord& word = list.words[sorted[i].index];
    // An eighth of the extent across the line, 1.5 for a word 12 high, fixed before any copy
    // enlarges the box.
    const float tolerance = (word.IsVertical() ? word.box.width() : word.box.height()) / 8;
    const size_t end = std::min(sorted.size(), i + limits::kDuplicateCandidates);
    Vector<OffsetRange> offsets;
    for (size_t j = i + 1; j < end && sorted[j].hash == sorted[i].hash; ++j) {
      // Numeric tops only fall within one hash, so no later candidate can be near enough.
      if (sorted[i].top - sorted[j].top > tolerance) break;
      const _t_PDWord& other = list.words[sorted[j].index];
      if (absorbed[other.sequence] || std::abs(other.box.left - word.box.left) > tolerance ||
          !AreEqual(word, other)) {
        continue;
      }
      Absorb(word, other, offsets);
      absorbed[other.sequence] = any_absorbed = true;
    }
    if (offsets.empty()) continue;
    // The kept list replaces the word's own dropped offsets, so they must go in too.
    offsets.insert(offsets.end(), word.dropped_offsets.begin(), word.dropped_offsets.end());
    word.dropped_offsets = store.Keep(offsets);
  }
  if (any_absorbed) list.Remove(absorbed);
}

}  // namespace zolf::words

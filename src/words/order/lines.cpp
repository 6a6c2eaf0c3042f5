// The ordering of versions 1 and 2, and the joining of the words that a typesetter split.

#include "runtime/limits.h"
#include "words/merge_sort.h"
#include "words/order/order.h"

namespace zolf::words {
namespace {

// Bounds either part of a join by touch. Joining runs from the end, so the second part may already
// hold its own tail.
constexpr size_t kMaxJoinedPartRecords = 64;

// Two horizontal words share a line if each one's bottom lies at least a third of the other's
// height below the other's top. Beside a word from 700 to 712, one from 707 to 719 shares its
// line, since 707 <= 708; one from 709 to 721 does not.
bool SharesLine(const _t_PDWord& first, const _t_PDWord& word) {
  const Box &f = first.box, &w = word.box;
  if (first.IsVertical() || word.IsVertical()) {
    return first.IsVertical() == word.IsVertical() &&
           (w.left == f.left ||
            (w.left <= f.right - f.width() / 3 && f.left <= w.right - w.width() / 3));
  }
  return w.bottom == f.bottom ||
         (w.bottom <= f.top - f.height() / 3 && f.bottom <= w.top - w.height() / 3);
}

// An ascending key along the line. Reversed vertical text runs downwards, so its tops are negated:
// 700 and 650 become -700 and -650, and the upper word comes first.
float PlaceInLine(PDWord word) {
  if (!word->IsVertical()) return word->box.left;
  return word->IsReversed() ? -word->box.top : word->box.bottom;
}

bool OnOneBaseline(const _t_PDWord& a, const _t_PDWord& b) {
  return std::abs(a.box.bottom - b.box.bottom) <= 1;
}

// Whether the word ends a line of running text in a soft hyphen.
bool IsHyphenated(std::span<const PDWord> order, size_t index) {
  const _t_PDWord& word = *order[index];
  if (word.records.size() < 2 || !(word.records.back().type & kPDCharSoftHyphen)) return false;
  // There is no earlier word to compare with, so the soft hyphen alone decides.
  if (index == 0) return true;
  if (OnOneBaseline(word, *order[index + 1]) || !OnOneBaseline(word, *order[index - 1]))
    return false;
  const auto gap_before = [&](size_t i) { return order[i]->box.left - order[i - 1]->box.right; };
  // A much wider gap earlier on the baseline means separate pieces, not running text: if the gap
  // before this word is 3, an earlier one of 9 rules the hyphen out.
  for (size_t i = index - 1; i > 0 && OnOneBaseline(word, *order[i - 1]); --i) {
    if (gap_before(i) >= 3 * gap_before(index)) return false;
  }
  return true;
}

bool Touches(const _t_PDWord& a, const _t_PDWord& b) {
  return std::max(a.records.size(), b.records.size()) <= kMaxJoinedPartRecords &&
         OnOneBaseline(a, b) && std::abs(b.box.left - a.box.right) <= a.box.height() / 8 &&
         !a.Has(kPDWordStandsApart);
}

void Append(_t_PDWord& word, const _t_PDWord& rest, bool on_next_line, WordStore& store,
            PDWordFinder finder) {
  // Record indices in `rest` count from its own start, so each is moved up by this length: after a
  // word of 4 records, a shape at record 2 starts at 6.
  const auto length = static_cast<uint32_t>(word.records.size());
  Vector<CharRecord> records(word.records.begin(), word.records.end());
  records.insert(records.end(), rest.records.begin(), rest.records.end());
  word.records = store.Keep(records);

  Vector<Shape> shapes(word.shapes.begin(), word.shapes.end());
  // A tail on the next line gets a shape of its own and stays out of the box, which would
  // otherwise span both lines.
  if (on_next_line) {
    shapes.push_back({rest.NthQuad(0), length});
  } else {
    word.box = word.box.Union(rest.box);
  }
  for (const Shape& shape : rest.shapes)
    shapes.push_back({shape.quad, length + shape.first_record});
  word.shapes = store.Keep(shapes);

  Vector<_t_PDStyle> styles(word.style_changes.begin(), word.style_changes.end());
  // A change is recorded only if the tail starts in another style than the one the word ends in.
  if (rest.first_style != (styles.empty() ? word.first_style : styles.back().style)) {
    styles.push_back({finder, rest.first_style, length});
  }
  for (const _t_PDStyle& change : rest.style_changes) {
    styles.push_back({finder, change.style, length + change.first_record});
  }
  word.style_changes = store.Keep(styles);

  // What describes the end of a word now comes from the tail, while leading punctuation remains
  // the first part's affair.
  constexpr uint16_t kOfEnd = kPDWordBeforeSpace | kPDWordTrailingPunctuation | kPDWordEndsLine;
  word.attributes = (word.attributes & ~kOfEnd) | (rest.attributes & ~kPDWordLeadingPunctuation);
  if (on_next_line) word.attributes |= kPDWordEndsLine;
  if (word.Has2(kPDWordHasOffsets)) word.attributes2 |= kPDWordIrregularOffsets;
}

// Takes the words out of the list, its reading order and its blocks.
void RemoveOrdered(WordList& list, const Vector<bool>& removed) {
  // `places` holds, for each old place, how many kept words precede it, plus a final total. With
  // the third of four words removed it is 0, 1, 2, 2, 3, so a block over places 2 to 3 becomes 2
  // to 2. Sequences are noted instead of pointers, since Remove moves the words.
  Vector<uint32_t> new_sequences, kept, places = {0};
  uint32_t count = 0;
  for (const bool is_removed : removed) new_sequences.push_back(is_removed ? count : count++);
  for (const PDWord word : list.reading_order) {
    if (!removed[word->sequence]) kept.push_back(new_sequences[word->sequence]);
    places.push_back(static_cast<uint32_t>(kept.size()));
  }
  list.Remove(removed);
  list.reading_order.clear();
  for (const uint32_t sequence : kept) list.reading_order.push_back(&list.words[sequence]);
  // A block left without words must go first, or its last place would come before its first.
  std::erase_if(list.blocks,
                [&](const TextBlock& b) { return places[b.first] == places[b.last + 1]; });
  for (TextBlock& block : list.blocks) {
    block.first = places[block.first];
    block.last = places[block.last + 1] - 1;
  }
}

}  // namespace

void OrderByLines(WordList& list) {
  Vector<PDWord>& order = list.reading_order = list.ContentOrder();
  if (order.size() > limits::kOrderedWords) return;
  // A pair with a vertical word is compared by left edges and other pairs by bottoms, so a mixed
  // page has no transitive order.
  MergeSort(order, [](PDWord a, PDWord b) {
    return a->IsVertical() || b->IsVertical() ? a->box.left < b->box.left
                                              : a->box.bottom > b->box.bottom;
  });
  for (uint32_t first = 0, end = 1; first < order.size(); first = end++) {
    Box box = order[first]->box;
    // Words are measured against the line's first word, not the growing box, so a line cannot
    // drift down the page.
    for (; end < order.size() && SharesLine(*order[first], *order[end]); ++end) {
      box = box.Union(order[end]->box);
    }
    list.blocks.push_back({first, end - 1, box, order[first]->IsVertical()});
    std::ranges::stable_sort(order.begin() + first, order.begin() + end, {}, PlaceInLine);
  }
}

void JoinSplitWords(WordList& list, WordStore& store, PDWordFinder finder) {
  const Vector<PDWord>& order = list.reading_order;
  // An empty order would also make the start of the loop below wrap around.
  if (order.size() < 2 || order.size() > limits::kOrderedWords) return;
  Vector<bool> removed(order.size());
  // From the end, so that each word has its whole tail when it is appended.
  for (size_t i = order.size() - 1; i-- > 0;) {
    _t_PDWord &word = *order[i], &rest = *order[i + 1];
    if ((word.attributes | rest.attributes) & kPDWordRotated ||
        word.layer_node != rest.layer_node ||
        word.records.size() + rest.records.size() > kMaxWordRecords) {
      continue;
    }
    const bool is_hyphenated = IsHyphenated(order, i);
    if (!is_hyphenated && !Touches(word, rest)) continue;
    Append(word, rest, is_hyphenated, store, finder);
    removed[rest.sequence] = true;
  }
  RemoveOrdered(list, removed);
}

}  // namespace zolf::words

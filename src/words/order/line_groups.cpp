#include "words/order/line_groups.h"

#include <memory>
#include <string_view>

#include "fonts/font.h"
#include "runtime/atoms.h"
#include "words/finder.h"
#include "words/word.h"

namespace zolf::words {
namespace {

constexpr uint32_t kFirstCapacity = 20;
constexpr uint32_t kCapacityStep = 50;

// Doubles while that stays within a step, and then grows a step at a time.
uint32_t GrownCapacity(uint32_t capacity) {
  return 2 * capacity <= kCapacityStep ? 2 * capacity : capacity + kCapacityStep;
}

// The orientation that a second word gives a group whose first word has the box `f`: beside it,
// a line; under it and reaching far enough back, a column.
uint16_t OrientationOf(const Box& f, const Box& b) {
  const bool reaches_back = b.right > 2 * f.left - f.right;
  if (b.left > f.right) return kLineHorizontal;
  if (b.top < f.bottom) return reaches_back ? kLineVertical : kLineUndecided;
  if ((b.left + b.right) / 2 > f.right) return kLineHorizontal;
  if ((b.bottom + b.top) / 2 < f.bottom && reaches_back) return kLineVertical;
  return kLineUndecided;
}

// A word read against its line's direction, by either of its marks but not both.
bool ReadsBackwards(const _t_PDWord& word) {
  return word.Has3(kPDWordRightToLeft) != word.Has2(kPDWordReversed);
}

// Before version 3 the fonts tell: a vertical Type 0 font makes a column, any simple font a line.
uint16_t OrientationByFonts(PDWordFinder finder, const LineGroup& group) {
  uint16_t orientation = kLineUndecided;
  for (const PDWord word : group.words) {
    _t_PDStyle style = {finder, word->first_style, 0};
    const PDFont font = PDStyleGetFont(&style);
    if (!font) continue;
    if (PDFontGetSubtype(font) == atoms::Type0) {
      const char* encoding = PDFontGetEncodingName(font);
      const bool vertical_name = encoding && std::string_view(encoding).ends_with('V');
      if (vertical_name || PDFontGetWMode(font) == 1) return kLineVertical;
    } else {
      orientation = kLineHorizontal;
    }
  }
  return orientation;
}

}  // namespace

LineGroup& LineGroupChain::Append(uint32_t size) {
  auto group = std::make_unique<LineGroup>();
  group->words.reserve(size);
  group->capacity = std::min(size, kFirstCapacity);
  LineGroup** end = &first_;
  while (*end) end = &(*end)->next;
  *end = group.release();
  return **end;
}

void LineGroupChain::FreeLineGroups(LineGroup* first) {
  while (first) delete std::exchange(first, first->next);
}

void AddToLineGroup(LineGroup& group, PDWord word) {
  group.words.push_back(word);
  const Box& b = word->box;
  if (group.words.size() == 1) {
    group.box = b;
  } else {
    if (group.words.size() == 2 && group.orientation == kLineUndecided) {
      group.orientation = OrientationOf(group.words[0]->box, b);
    }
    group.box = group.box.Union(b);
  }
  if (group.words.size() >= group.capacity) {
    group.capacity = GrownCapacity(group.capacity);
    group.words.reserve(group.capacity);
  }
}

bool MergeLineGroups(LineGroup* a, LineGroup* b) {
  if (!a || !b || a == b || a->orientation != b->orientation) return false;
  if (!a->box.Contains(b->box) && !b->box.Contains(a->box)) return false;
  LineGroup* before = a;
  while (before && before->next != b) before = before->next;
  if (!before) return false;
  const auto added = static_cast<uint32_t>(b->words.size());
  if (a->words.size() + added > a->capacity) a->capacity += added;
  a->words.insert(a->words.end(), b->words.begin(), b->words.end());
  a->box = a->box.Union(b->box);
  before->next = b->next;
  delete b;
  return true;
}

void DecideLineDirection(PDWordFinder finder, LineGroup& group) {
  if (group.words.empty()) return;
  const _t_PDWord& first = *group.words[0];
  if (finder->is_early_version()) {
    if (group.orientation == kLineUndecided) group.orientation = OrientationByFonts(finder, group);
    return;
  }
  if (group.orientation == kLineUndecided) {
    group.orientation = first.IsVertical() ? kLineVertical : kLineHorizontal;
  }
  if (ReadsBackwards(first)) group.orientation |= kLineReversed;
}

}  // namespace zolf::words

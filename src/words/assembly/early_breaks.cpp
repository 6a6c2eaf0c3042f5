#include "words/assembly/early_breaks.h"

#include "words/assembly/run_relations.h"

namespace zolf::words {
namespace {

constexpr uint16_t kOwnEnd = kDelimitedEnd | kStandsApart;

// A simple font's code is punctuation by its glyph name.
bool IsMark(const Glyph& glyph) { return glyph.marks & kPunctuationName; }
bool IsJoiner(const Glyph& glyph) { return glyph.Is(kCharHyphen | kCharComma | kCharFullStop); }
bool IsWordCharacter(const Glyph& glyph) {
  return glyph.Is(kCharLetter | kCharDigit) || glyph.Has(kUnmapped) || glyph.code_bytes == 0 ||
         IsJoiner(glyph);
}

}  // namespace

void EarlyBreakMarker::Add(RunDraft& draft) {
  const bool is_single = draft.glyphs.size() == 1;
  if (draft.glyphs.empty() || (is_single && draft.glyphs[0].unit == u'\r')) return;
  if (!chain_.runs.empty() && !IsOnLine(chain_.runs.back(), draft)) {
    if (is_single && draft.glyphs[0].Is(kCharSpace)) return;
    chain_.glyphs.back().breaks |= kLineEnd;
  }
  const bool by_names = draft.run.Has(kKnownByNames);
  for (Glyph& glyph : draft.glyphs) {
    if (IsBreakCharacter(glyph, by_names)) glyph.breaks |= kSeparator | kSpacedEnd;
  }
  chain_.Append(draft.run, draft.glyphs);
}

// A simple font's codes break by their glyph names; any other font's by their characters, among
// which a carriage return is a space.
bool EarlyBreakMarker::IsBreakCharacter(const Glyph& glyph, bool by_names) const {
  if (!by_names) return glyph.Is(kCharSpace);
  return glyph.marks & kBreakCharacter || (return_is_space_ && glyph.unit == u'\r');
}

void EarlyBreakMarker::MeasureGaps() {
  mean_gaps_.assign(chain_.runs.size(), 0);
  float sum = 0;
  int pairs = 0;
  for (size_t i = 1; i < chain_.runs.size(); ++i) {
    const Run &previous = chain_.runs[i - 1], &run = chain_.runs[i];
    if (chain_.glyphs[run.first_glyph - 1].Has(kLineChanges)) {
      sum = 0;
      pairs = 0;
      continue;
    }
    sum += previous.along.Dot(run.start - previous.end);
    mean_gaps_[i] = sum / static_cast<float>(++pairs);
  }
}

bool EarlyBreakMarker::IsOnLine(const Run& tail, const RunDraft& draft) {
  const Run& run = draft.run;
  if (tail.Has(kAngled) || run.Has(kAngled)) return !CompareLines(tail, run).other_line;
  if (run.low == tail.low || (run.low < tail.high && run.high - run.height() / 4 > tail.low)) {
    return true;
  }
  // Single glyphs that keep stepping upwards give such a typesetter away.
  const bool is_small_rise = run.low >= tail.high && run.low - tail.low < 3 * run.height();
  if (is_small_rise && (tail.glyph_count == 1 || draft.glyphs.size() == 1) && ++rises_ == 2) {
    splits_words_ = true;
  }
  return false;
}

bool EarlyBreakMarker::Continues(uint32_t a_index, const Run& b) const {
  const Run& a = chain_.runs[a_index];
  if (a.layer_node != b.layer_node) return false;
  if (!a.Has(kAngled) && std::abs(a.low - b.low) > a.height() / 8) return false;
  const float gap = a.along.Dot(b.start - a.end);
  if (gap <= -a.average_advance) return false;
  if (gap < a.average_advance / 4) return true;
  // Letters shown one by one stay together while their gap is well under the line's usual one.
  return a.glyph_count == 1 && b.glyph_count == 1 && gap <= mean_gaps_[a_index] / 2;
}

// Whether a word that reaches the end of run `a` ends there for the font of run `b`. A simple font
// without a Unicode map goes on into anything but another Type 0 font; any other font only into
// the same font or a Type 0 font without a map, and only with a word character.
bool EarlyBreakMarker::EndsWithFont(const Run& a, const Run& b, const Glyph& b_first) const {
  if (a.Has(kKnownByNames)) return b.Has(kType0Font) && b.font != a.font;
  if (b.Has(kKnownByNames)) return true;
  const bool may_go_on = b.Has(kHasToUnicode) ? b.font == a.font : b.Has(kType0Font);
  return !may_go_on || !IsWordCharacter(b_first);
}

// A space that a negative character spacing pulls under the glyph after it.
bool EarlyBreakMarker::IsSqueezedBreak(const Run& run, size_t index) const {
  const Glyph &space = chain_.glyphs[index], &after = chain_.glyphs[index + 1];
  return run.char_spacing < 0 && space.Has(kSeparator) && run.glyph_count >= 3 &&
         !(return_is_space_ && after.unit == u'\r') &&
         IsSqueezed(run, chain_.glyphs[index - 1], space, after);
}

void EarlyBreakMarker::MarkByPlace(size_t index) {
  Glyph &glyph = chain_.glyphs[index], &next = chain_.glyphs[index + 1];
  const Run& run = chain_.RunOf(index);
  if (glyph.Has(kLineChanges)) return;
  if (next.run != glyph.run) {
    const Run& next_run = chain_.RunOf(index + 1);
    if (!Continues(glyph.run, next_run)) {
      glyph.breaks |= kSpacedEnd;
    } else if (EndsWithFont(run, next_run, next)) {
      glyph.breaks |= kDelimitedEnd;
    }
  } else if (index + 1 < run.last_glyph() && IsSqueezedBreak(run, index + 1)) {
    next.breaks = kDeleted;
  } else if (run.char_spacing > 0 &&
             run.along.Dot(next.origin - glyph.origin) >= glyph.advance + run.average_advance / 4) {
    glyph.breaks |= kSpacedEnd | kStandsApart;
  }
  if (next.Has(kSeparator)) glyph.breaks |= kSpacedEnd;
}

bool EarlyBreakMarker::IsLineEndHyphen(size_t index) const {
  const Glyph& glyph = chain_.glyphs[index];
  return glyph.Is(kCharHyphen) && glyph.Has(kLineChanges) &&
         !chain_.glyphs[index - 1].Is(kCharHyphen) &&
         chain_.RunOf(index + 1).low < chain_.RunOf(index).low;
}

void EarlyBreakMarker::MarkByClass(size_t index, bool starts_word) {
  Glyph& glyph = chain_.glyphs[index];
  const Glyph& next = chain_.glyphs[index + 1];
  if (!starts_word && IsLineEndHyphen(index)) {
    glyph.breaks |= kHyphenated;
    if (!splits_words_) glyph.Clear(kEndsWord);
    return;
  }
  const bool is_inside_number = !starts_word && glyph.Is(kCharComma | kCharFullStop) &&
                                chain_.glyphs[index - 1].Is(kCharDigit) && next.Is(kCharDigit);
  if (is_inside_number || next.code_bytes == 0) return;
  const bool ends = chain_.RunOf(index).Has(kKnownByNames)
                        ? IsMark(glyph) && !starts_word && !IsMark(next) && !next.Is(kCharSpace)
                        : IsJoiner(glyph) || !IsWordCharacter(glyph) || !IsWordCharacter(next);
  if (ends) glyph.breaks |= kOwnEnd;
}

void EarlyBreakMarker::Finish() {
  if (chain_.glyphs.empty()) return;
  MeasureGaps();
  bool starts_word = true;
  for (size_t i = 0; i + 1 < chain_.glyphs.size(); ++i) {
    const Glyph& glyph = chain_.glyphs[i];
    if (glyph.Has(kDeleted)) continue;
    if (!glyph.Has(kSeparator)) {
      MarkByPlace(i);
      MarkByClass(i, starts_word);
    }
    starts_word = glyph.Has(kEndsWord);
  }
  chain_.glyphs.back().breaks |= kLineEnd;
}

}  // namespace zolf::words

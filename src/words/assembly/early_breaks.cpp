#include "words/assembly/early_breaks.h"

#include "words/assembly/run_relations.h"

namespace zolf::words {
namespace {

constexpr uint16_t kOwnEnd = kDelimitedEnd | kStandsApart;

bool IsMark(const Glyph& glyph) {
  return glyph.Is(kCharPunctuation) && glyph.unit != u'\'' && glyph.unit != u'\u2019';
}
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
  for (Glyph& glyph : draft.glyphs) {
    if (glyph.Is(kCharSpace)) glyph.breaks |= kSeparator | kSpacedEnd;
  }
  chain_.Append(draft.run, draft.glyphs);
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

bool EarlyBreakMarker::Continues(const Run& a, const Run& b) const {
  if (a.layer_node != b.layer_node) return false;
  if (!a.Has(kAngled) && std::abs(a.low - b.low) > a.height() / 8) return false;
  const float gap = a.along.Dot(b.start - a.end);
  return gap > -a.average_advance && gap < a.average_advance / 4;
}

void EarlyBreakMarker::MarkByPlace(size_t index) {
  Glyph &glyph = chain_.glyphs[index], &next = chain_.glyphs[index + 1];
  const Run& run = chain_.RunOf(index);
  if (glyph.Has(kLineChanges)) return;
  if (next.run != glyph.run) {
    if (!Continues(run, chain_.RunOf(index + 1))) glyph.breaks |= kSpacedEnd;
  } else if (index + 1 < run.last_glyph() &&
             IsSqueezed(run, glyph, next, chain_.glyphs[index + 2])) {
    next.breaks = kDeleted;
  } else if (run.char_spacing > 0 &&
             run.along.Dot(next.origin - glyph.origin) >= glyph.advance + run.average_advance / 4) {
    glyph.breaks |= kSpacedEnd | kStandsApart;
  }
  if (next.Has(kSeparator)) glyph.breaks |= kSpacedEnd;
}

bool EarlyBreakMarker::JoinsLines(size_t index) const {
  const Glyph& glyph = chain_.glyphs[index];
  return !splits_words_ && glyph.Is(kCharHyphen) && glyph.Has(kLineChanges) &&
         !chain_.glyphs[index - 1].Is(kCharHyphen) &&
         chain_.RunOf(index + 1).low < chain_.RunOf(index).low;
}

void EarlyBreakMarker::MarkByClass(size_t index, bool starts_word) {
  Glyph& glyph = chain_.glyphs[index];
  const Glyph& next = chain_.glyphs[index + 1];
  if (!starts_word && JoinsLines(index)) {
    glyph.breaks |= kHyphenated;
    glyph.Clear(kEndsWord);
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

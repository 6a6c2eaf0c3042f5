/*
 * Decides in chain order where words end and drops glyphs that should not be read, such as
 * overprinted copies. MarkGlyphBreaks drives a BreakMarker, which weighs each glyph against the
 * next undeleted one and the next that is not a space. Results stay in the glyphs' `breaks` flags,
 * and later tests read what earlier ones set, so the order of glyphs and of steps matters. Deleted
 * glyphs keep their place and are skipped. A step that removes a following glyph has the same
 * glyph looked at again beside its new neighbour.
 */
#include "words/assembly/glyph_breaks.h"

#include "values/encoding/char_maps.h"
#include "words/assembly/run_relations.h"

namespace zolf::words {
namespace {

constexpr bool Within(char16_t unit, char16_t first, char16_t last) {
  return first <= unit && unit <= last;
}

// An upper-case glyph passes whatever its unit; the ranges narrow down only the other letters.
bool IsLatinLetter(const Glyph& glyph) {
  const char16_t unit = glyph.unit;
  return glyph.Is(kCharUpperCase) ||
         (glyph.Is(kCharLetter) && (Within(unit, u'a', u'z') || Within(unit, 0x00C0, 0x02B8) ||
                                    Within(unit, 0xFF41, 0xFF5A)));
}

bool IsThai(char16_t unit) { return Within(unit, 0x0E00, 0x0E7F); }
bool IsThaiToneMark(char16_t unit) { return Within(unit, 0x0E48, 0x0E4B); }
bool IsThaiVowel(char16_t unit) { return Within(unit, 0x0E30, 0x0E3A); }
// Unlike IsThaiVowel this leaves out 0x0E30, 0x0E32 and 0x0E33, so MendThai does not swap a tone
// mark with them.
bool IsThaiVowelMark(char16_t unit) { return unit == 0x0E31 || Within(unit, 0x0E34, 0x0E3A); }
bool IsPrivateUse(char16_t unit) { return Within(unit, 0xE000, 0xF8FF); }

void Delete(Glyph& glyph) {
  glyph.breaks |= kDeleted;
  glyph.type = 0;
}

// The word runs on past the hyphen, so a word end that was already set is taken back.
void Hyphenate(Glyph& glyph) {
  glyph.breaks |= kHyphenated;
  glyph.Clear(kEndsWord);
}

class BreakMarker {
 public:
  BreakMarker(RunChain& chain, const CharacterRules& rules)
      : chain_(chain), glyphs_(chain.glyphs), rules_(rules), config_(rules.config()) {}

  // Looks at a glyph. False when only spaces follow it.
  bool MoveTo(size_t index) {
    index_ = index;
    // Neither cursor steps back, so spaces and deleted glyphs once passed are not scanned again.
    // Both may run beyond the range being marked, up to the end of the chain.
    next_ = std::max(next_, index + 1);
    while (next_ < glyphs_.size() && next().Has(kDeleted)) ++next_;
    visible_ = std::max(visible_, next_);
    while (visible_ < glyphs_.size() && (visible().Has(kDeleted) || visible().Is(kCharSpace))) {
      ++visible_;
    }
    return visible_ < glyphs_.size();
  }

  // False when a following glyph was deleted, so that this one must be looked at again.
  bool Mark() {
    // Copies go first, so that gaps are not measured to them. Gaps come before the class tests,
    // because StaysInsideWord reads the kSpaceLike and kEndsWord that MarkGap may set.
    if (!DropOverstrike()) return false;
    if (glyph().Has(kDeleted)) return true;
    if (!MarkGap() || !MendThai()) return false;
    MarkByClass();
    MarkByNeighbour();
    CarryBreak();
    return true;
  }

  void MarkLast() {
    Glyph& last = glyph();
    if (last.Is(kCharSpace)) return;
    last.breaks |= run().Has(kFed) ? kEndsWord : kLineEnd;
    // Must follow the line above, since Hyphenate clears the kEndsWord that a last glyph may just
    // have been given.
    if (last.Is(kCharSoftHyphen) || (last.Is(kCharHyphen) && MayJoinLines())) Hyphenate(last);
  }

 private:
  Glyph& glyph() const { return glyphs_[index_]; }
  Glyph& next() const { return glyphs_[next_]; }
  Glyph& visible() const { return glyphs_[visible_]; }  // the next that is not a space
  const Run& run() const { return chain_.RunOf(index_); }
  const Run& next_run() const { return chain_.RunOf(next_); }
  bool EndsRun() const { return glyph().run != next().run; }
  // When words follow the structure, position is trusted by itself only within artifacts.
  bool GoesByGeometry() const { return !rules_.follows_structure || run().Has(kArtifact); }

  const Glyph* Previous() const {
    for (size_t i = index_; i-- > 0;) {
      if (!glyphs_[i].Has(kDeleted)) return &glyphs_[i];
    }
    return nullptr;
  }
  // The previous glyph has already been marked, so a gap found after it shows here as kSpaceLike
  // and rules the letter out.
  bool FollowsLatinLetter() const {
    const Glyph* previous = Previous();
    return previous && IsLatinLetter(*previous) && !previous->Has(kSpaceLike);
  }
  bool MayJoinLines() const {
    return !config_.noHyphenJoining && GoesByGeometry() && FollowsLatinLetter();
  }

  bool DropOverstrike();
  bool MarkGap();
  void MapThaiVariant(Glyph& glyph, const Glyph& neighbour) const;
  bool MendThai();
  bool IsLineEndHyphen() const;
  bool StaysInsideWord() const;
  void MarkByClass();
  void MarkByNeighbour();
  void CarryBreak();

  const RunChain& chain_;
  // A view into the chain's own storage: no glyph may be added to the chain while the marker is in
  // use.
  const std::span<Glyph> glyphs_;
  const CharacterRules& rules_;
  const PDWordFinderConfig& config_;
  size_t index_ = 0, next_ = 0, visible_ = 0;
};

// Bold is made by printing a glyph twice, and underlining with low lines.
bool BreakMarker::DropOverstrike() {
  const Glyph &first = glyph(), &second = visible();
  if (!first.IsCopyOf(second) &&
      ((first.unit != u'_' && second.unit != u'_') || second.code_bytes == 0)) {
    return true;
  }
  if (config_.keepDuplicates || run().Has(kNoGeometry) ||
      !(GoesByGeometry() || (run().Has(kPrecedesArtifact) && EndsRun()))) {
    return true;
  }
  // With an advance of 8 and a run height of 12 this is max(8, 4) / 8 = 1, so a copy must lie less
  // than 1 away on both axes. The height keeps the tolerance from vanishing for narrow glyphs.
  const float tolerance = std::max(first.advance, run().height() / 3) / 8;
  const Point shift = second.origin - first.origin;
  if (std::abs(shift.x) >= tolerance || std::abs(shift.y) >= tolerance) return true;
  if (second.unit == u'_' && first.unit != u'_') {
    // A line that ends with the low line ends with the letter under it.
    if (second.Has(kLineChanges)) glyph().breaks |= second.breaks & (kLineEnd | kHardLineEnd);
    Delete(visible());
    return false;
  }
  // The later copy is kept with its own break flags, so none need carrying over. Spaces between
  // the two go as well. A low line printed before its letter also ends here, and the letter stays.
  for (size_t i = index_; i < visible_; ++i) glyphs_[i].breaks |= kDeleted;
  return true;
}

bool BreakMarker::MarkGap() {
  if (glyph().Has(kSpaceLike) || config_.ignoreCharGaps) return true;
  if ((EndsRun() || run().char_spacing > 0 || run().Has(kWordSpaced)) &&
      HasGap(run(), glyph(), next_run(), next())) {
    // Where position does not decide, the gap is only noted as kGapFollows, unless the run ends
    // and text was skipped before the next one.
    const bool ends_word = GoesByGeometry() || (EndsRun() && next_run().Has(kFollowsSkippedText));
    glyph().breaks |= ends_word ? kSpacedEnd : kGapFollows;
  }
  if (rules_.follows_structure || next_ >= run().last_glyph() ||
      !IsSqueezed(run(), glyph(), next(), glyphs_[next_ + 1])) {
    return true;
  }
  // Delete only adds kDeleted, so the space's own flags, kSeparator among them, are cleared first.
  next().breaks = 0;
  Delete(next());
  return false;
}

void BreakMarker::MapThaiVariant(Glyph& glyph, const Glyph& neighbour) const {
  if (!IsPrivateUse(glyph.unit)) return;
  if (const std::optional<char16_t> unit = EncThaiVariantToBase(neighbour.unit, glyph.unit)) {
    glyph.unit = *unit;
    glyph.type = rules_.TypeOf(*unit);
  }
}

bool BreakMarker::MendThai() {
  constexpr char16_t kNikhahit = 0x0E4D, kSaraAa = 0x0E32, kSaraAm = 0x0E33;
  Glyph &first = glyph(), &second = next();
  // A font's own form of a Thai mark reads as the mark beside a Thai letter, before or after it.
  MapThaiVariant(first, second);
  // `first` may just have been mapped, in which case its new unit is the neighbour here.
  MapThaiVariant(second, first);
  if (!IsThai(first.unit)) return true;
  // A tone mark or vowel belongs to the letter before it, so a separator between them is dropped,
  // unless the word was already found to end.
  if (second.Has(kSeparator) && !first.Has(kEndsWord) &&
      (IsThaiToneMark(visible().unit) || IsThaiVowel(visible().unit))) {
    second.breaks = 0;
    Delete(second);
    return false;
  }
  // 0x0E48 before 0x0E34 becomes 0x0E34 before 0x0E48. Only unit and type change places; origin,
  // advance and code bytes stay with each glyph.
  if (IsThaiToneMark(first.unit) && IsThaiVowelMark(second.unit)) {
    std::swap(first.unit, second.unit);
    std::swap(first.type, second.type);
    first.Clear(kEndsWord | kSpaceLike);
  }
  if (first.unit != kNikhahit || second.unit != kSaraAa || first.Has(kEndsWord)) return true;
  first.unit = kSaraAm;
  first.type = rules_.TypeOf(kSaraAm);
  first.advance += second.advance;
  first.breaks |= second.breaks;
  // The codes are merged only when they adjoin: offset 10 with 1 byte and offset 11 with 1 byte
  // give 2 bytes at offset 10. Otherwise the deleted glyph keeps its bytes.
  if (first.offset + first.code_bytes == second.offset) {
    first.code_bytes += std::exchange(second.code_bytes, 0);
  }
  Delete(second);
  return false;
}

// A capital on the next line joins only after a capital: "EX-" and "AMPLE" join, "Anglo-" and
// "Saxon" do not. Previous() cannot be null in the last test, because MayJoinLines has already
// found a letter there.
bool BreakMarker::IsLineEndHyphen() const {
  return MayJoinLines() && IsLatinLetter(visible()) &&
         (!rules_.follows_structure || next_run().Has(kArtifact)) &&
         chain_.TrailingFlags(index_) & kLineChanges &&
         (!visible().Is(kCharUpperCase) || Previous()->Is(kCharUpperCase));
}

// An apostrophe after a letter, or the separator inside a number.
bool BreakMarker::StaysInsideWord() const {
  if (glyph().unit == u'\'' || glyph().unit == u'\u2019') {
    return FollowsLatinLetter() &&
           (IsLatinLetter(next()) || next().Is(kCharSpace) || glyph().Has(kSpaceLike));
  }
  // The comma in "1,000" and the full stop in ".5" stay inside, but the full stop in "a.5" does
  // not, as a letter precedes it.
  if (!glyph().Is(kCharComma | kCharFullStop) || !next().Is(kCharDigit)) return false;
  const Glyph* previous = Previous();
  return !glyph().Has(kEndsWord) &&
         (!previous || previous->Has(kSpaceLike) || previous->Is(kCharSpace | kCharDigit));
}

void BreakMarker::MarkByClass() {
  Glyph& current = glyph();
  if (current.Is(kCharSoftHyphen) || (current.Is(kCharHyphen) && IsLineEndHyphen())) {
    Hyphenate(current);
  } else if (current.Is(kCharBreakOpportunity | kCharComma | kCharFullStop) && !StaysInsideWord()) {
    current.breaks |= kDelimitedEnd;
  }
}

void BreakMarker::MarkByNeighbour() {
  Glyph &first = glyph(), &second = next();
  if (second.Has(kSeparator)) first.breaks |= kDelimitedEnd;
  // Two unmapped glyphs are not parted. Otherwise kBoundaryBefore stops the punctuation rule below
  // from undoing this break.
  if ((first.type | second.type) & kCharUnclassified &&
      !(first.breaks & second.breaks & kUnmapped)) {
    first.breaks |= kDelimitedEnd;
    second.breaks |= kBoundaryBefore;
  }
  if (!first.Has(kEndsWord)) return;

  // A row of punctuation marks is one word.
  if (first.Has(kDelimited) && !first.Has(kSpaceLike | kHardLineEnd | kLineChanges) &&
      second.Is(kCharBreakOpportunity) && !second.Is(kCharSpace | kCharThaiConsonant) &&
      !second.Has(kBoundaryBefore) && first.Is(kCharPunctuation) == second.Is(kCharPunctuation)) {
    first.Clear(kEndsWord);
  }
  // Between unbreakable runs even a gap or a separator does not end the word; only a hard line end
  // does.
  if (run().Has(kUnbreakable) && next_run().Has(kUnbreakable) && !first.Has(kHardLineEnd)) {
    first.Clear(kEndsWord | kSpaceLike);
  }
  // Ideographs are set wide apart without a space being meant.
  if (first.Is(kCharUnclassified) && !first.Has(kUnmapped) && IsCJK(first.unit) &&
      !run().Has(kArtifact | kActualText | kFed | kFollowsSkippedText | kPrecedesArtifact)) {
    first.Clear(kSpaceLike);
  }
}

void BreakMarker::CarryBreak() {
  // The units of one code stay together.
  if (glyph().Has(kEndsWord) && next().code_bytes == 0 && !next().Has(kSeparator) &&
      !glyph().Has(kSeparator)) {
    // The end moves on by one unit. When that unit is marked in turn it passes the end further,
    // until the last unit of the code holds it.
    next().breaks |= glyph().breaks & kDelimitedEnd;
    glyph().Clear(kEndsWord);
  }
  if (!glyph().Has(kHyphenated)) return;
  for (size_t i = next_; i < visible_; ++i) {
    // The spaces after the hyphen are about to go, so what they say about the line's end is kept
    // on the hyphen.
    glyph().breaks |= glyphs_[i].breaks & (kLineChanges | kHardLineEnd | kDirectionChanges);
    glyphs_[i].breaks |= kDeleted;
  }
  // MarkByNeighbour may have set a word end again because of a separator after the hyphen.
  glyph().Clear(kEndsWord);
}

}  // namespace

bool IsCJK(char16_t unit) {
  constexpr std::pair<char16_t, char16_t> kRanges[] = {
      {0x2E80, 0x2EF3}, {0x2F00, 0x2FD5}, {0x3000, 0x312F}, {0x3190, 0x319F}, {0x3220, 0x325F},
      {0x3280, 0x9FFF}, {0xF900, 0xFAFF}, {0xFF61, 0xFF9F}, {0xFFE0, 0xFFE5}, {0xFFE7, 0xFFEF}};
  return std::ranges::any_of(kRanges,
                             [&](auto range) { return Within(unit, range.first, range.second); });
}

// Returns the index of the first glyph still undecided, from which a later call can go on.
size_t MarkGlyphBreaks(RunChain& chain, const CharacterRules& rules, size_t first, size_t end,
                       bool is_final) {
  BreakMarker marker(chain, rules);
  size_t index = first;
  while (index < end) {
    if (chain.glyphs[index].Has(kDeleted)) {
      ++index;
    } else if (marker.MoveTo(index)) {
      // Each repeat has deleted one more glyph, so the loop comes to an end.
      if (marker.Mark()) ++index;
    } else if (is_final) {
      marker.MarkLast();
      return end;
    } else {
      // What follows the spaces may still change this glyph, for instance whether a hyphen joins
      // two lines, so it waits for more glyphs.
      break;
    }
  }
  return index;
}

}  // namespace zolf::words

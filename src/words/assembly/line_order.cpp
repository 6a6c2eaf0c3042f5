#include "words/assembly/line_order.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

#include "values/encoding/char_maps.h"

namespace zolf::words {
namespace {

// Numbers and strong classes come last.
enum class Bidi {
  kAbsent,
  kNeutral,
  kSolidus,
  kTerminator,
  kSeparator,
  kEuropeanNumber,
  kArabicNumber,
  kLeftToRight,
  kArabicLetter,
  kRightToLeft
};

// One code of the line, with the marks that belong to it.
struct Piece {
  const Glyph& lead() const { return glyphs.front(); }
  bool IsMark() const { return lead().Is(kCharCombiningMark); }
  // Where it is drawn: a glyph that does not advance is drawn at its origin, whatever part of
  // the line its piece is given.
  Point Centre() const {
    return lead().advance != 0 ? (run.start + run.end) * 0.5f : lead().origin;
  }
  bool Spans(Point point) const {
    return run.along.Dot(point - run.start) > 0 && run.along.Dot(run.end - point) > 0;
  }

  Run run;
  Vector<Glyph> glyphs;
  size_t source = 0;  // the run it came from
  size_t strand = 0;  // past the first run of the strand it is read with, or 0
  Glyph strand_lead;  // the first glyph of that strand
  Bidi bidi = Bidi::kNeutral;
  int level = 0;
};

using Line = Vector<Piece>;

bool IsNumber(Bidi bidi) { return bidi == Bidi::kEuropeanNumber || bidi == Bidi::kArabicNumber; }

// A glyph that does not advance the pen still takes its share of the run, `share`: the run's
// length over its codes. A Thai mark shown on its own sits over the middle of its run.
Piece PieceOf(const Run& run, std::span<const Glyph> glyphs, size_t source, float share,
              bool is_only_code) {
  Piece piece{run, {glyphs.begin(), glyphs.end()}, source};
  const Glyph& lead = piece.lead();
  piece.run.flags |= kArtifact;  // so that gaps end words in a tagged document too
  piece.run.start = lead.origin;
  if (is_only_code && glyphs.size() == 1 && lead.advance == 0 && lead.unit >= 0x0E00 &&
      lead.unit <= 0x0E7F && !run.Has(kVerticalMode)) {
    piece.run.start = piece.run.start + (run.end - run.start) * 0.5f;
  }
  piece.run.end = piece.run.start + run.along * (lead.advance != 0 ? lead.advance : share);
  if (lead.advance != 0) piece.run.average_advance = lead.advance;
  piece.run.end_offset = lead.offset + lead.code_bytes;
  return piece;
}

// The span of a glyph along the line, and the strand it belongs to.
struct Footprint {
  float from, to;
  float across;
  size_t strand;
  const Glyph* glyph;
  float height;  // of its run
};

constexpr size_t kNoStrand = SIZE_MAX;

// Whether `run` goes on where `before` ended, as the runs of one shown string do.
bool Continues(const Run& before, const Run& run) {
  const float across = std::abs(run.along.Turned().Dot(run.start - before.start));
  return across <= std::min(before.height(), run.height()) / 8 &&
         run.along.Dot(run.start - before.end) >= -before.average_advance / 2;
}

// Text drawn over other text (a stamp or an overlay set on a page, a form drawn over the page
// at another scale, a heading set over the next line) shares the line with it but is not one
// text with it. Runs that go on one from the other make a strand; where two letters of a strand
// cover letters of another, the strands are read one after the other, each whole. Accents drawn
// over a letter, a copy drawn again for boldness, low lines set on the letters they underline
// and letters set between the letters of another strand cover nothing of that kind, and are still
// read letter by letter; a copy set off further than the overstrike rule allows covers its twin,
// and low lines set across the letters they underline are read as a strand of their own. Gives each
// run the first run of its strand when the strand is read whole.
Vector<size_t> OverlaidStrands(RunChain& chain, size_t first_run) {
  constexpr size_t kCoveredLetters = 2;
  Vector<size_t> strands(chain.runs.size(), kNoStrand);
  const Point along = chain.runs[first_run].along;
  Vector<size_t> letters(chain.runs.size(), 0);
  Vector<Footprint> footprints;
  for (size_t index = first_run; index < chain.runs.size(); ++index) {
    const Run& run = chain.runs[index];
    if (run.along != along || run.Has(kAngled)) return Vector<size_t>(chain.runs.size(), kNoStrand);
    strands[index] =
        index > first_run && Continues(chain.runs[index - 1], run) ? strands[index - 1] : index;
    for (const Glyph& glyph : chain.GlyphsOf(chain.runs[index])) {
      if (glyph.code_bytes == 0 || !(glyph.advance > 0) || glyph.Is(kCharSpace)) continue;
      const float from = along.Dot(glyph.origin);
      footprints.push_back({from, from + glyph.advance, along.Turned().Dot(glyph.origin),
                            strands[index], &glyph, run.height()});
      ++letters[strands[index]];
    }
  }
  std::ranges::sort(footprints, {}, &Footprint::from);
  // A copy set off so little, along the line and across it, that the overstrike rule takes it for
  // the glyph itself covers nothing.
  const auto is_copy = [](const Footprint& a, const Footprint& b) {
    const float copy_shift = std::max(a.to - a.from, a.height / 3) / 8;
    return (a.glyph->IsCopyOf(*b.glyph) || a.glyph->unit == u'_' || b.glyph->unit == u'_') &&
           b.from - a.from < copy_shift && std::abs(b.across - a.across) < copy_shift;
  };
  const auto overlapping = [&](auto&& visit) {
    for (size_t i = 0; i < footprints.size(); ++i) {
      for (size_t j = i + 1; j < footprints.size() && footprints[j].from < footprints[i].to; ++j) {
        const Footprint &a = footprints[i], &b = footprints[j];
        if (a.strand != b.strand && letters[a.strand] >= 2 && letters[b.strand] >= 2) visit(i, j);
      }
    }
  };
  // Bold drawn three times or more gives copies that are each a copy of the next, though the
  // outer ones lie further apart: strands that copy most of each other's letters make one group.
  Vector<std::pair<size_t, size_t>> copied;
  overlapping([&](size_t i, size_t j) {
    if (is_copy(footprints[i], footprints[j])) {
      copied.push_back(std::minmax(footprints[i].strand, footprints[j].strand));
    }
  });
  std::ranges::sort(copied);
  Vector<size_t> group(chain.runs.size());
  for (size_t index = 0; index < group.size(); ++index) group[index] = index;
  const auto group_of = [&](size_t strand) {
    while (group[strand] != strand) strand = group[strand] = group[group[strand]];
    return strand;
  };
  for (size_t first = 0, end = 0; first < copied.size(); first = end) {
    while (end < copied.size() && copied[end] == copied[first]) ++end;
    const auto [a, b] = copied[first];
    if (2 * (end - first) >= std::min(letters[a], letters[b])) group[group_of(a)] = group_of(b);
  }
  Vector<size_t> covered(chain.runs.size(), 0);
  Vector<uint8_t> counted(footprints.size(), 0);
  overlapping([&](size_t i, size_t j) {
    const Footprint &a = footprints[i], &b = footprints[j];
    if (is_copy(a, b) || group_of(a.strand) == group_of(b.strand)) return;
    const float shared = std::min(a.to, b.to) - b.from;
    if (shared <= std::min(a.to - a.from, b.to - b.from) / 2) return;
    for (const size_t k : {i, j}) {
      if (!std::exchange(counted[k], uint8_t{1})) ++covered[footprints[k].strand];
    }
  });
  for (size_t& strand : strands) {
    if (strand != kNoStrand && covered[strand] < kCoveredLetters) strand = kNoStrand;
  }
  return strands;
}

Piece WholePiece(const Run& run, std::span<const Glyph> glyphs, size_t source) {
  Piece piece{run, {glyphs.begin(), glyphs.end()}, source};
  piece.run.flags |= kArtifact;
  piece.run.start = piece.lead().origin;
  piece.run.end = glyphs.back().origin + run.along * glyphs.back().advance;
  return piece;
}

Line Split(RunChain& chain, size_t first_run, bool has_right_to_left) {
  Line line;
  Vector<size_t> strands(chain.runs.size(), kNoStrand);
  if (!has_right_to_left) strands = OverlaidStrands(chain, first_run);
  for (size_t index = first_run; index < chain.runs.size(); ++index) {
    Run& run = chain.runs[index];
    const std::span<Glyph> glyphs = chain.GlyphsOf(run);
    if (run.Has(kReversedChars)) {
      std::ranges::reverse(glyphs);
      run.TurnAbout(glyphs);
      run.flags &= ~kReversedChars;
    }
    if (const size_t strand = strands[index]; strand != kNoStrand) {
      line.push_back(WholePiece(run, glyphs, index));
      line.back().strand = strand + 1;
      line.back().strand_lead = chain.glyphs[chain.runs[strand].first_glyph];
      continue;
    }
    const auto codes = std::ranges::count_if(glyphs, [](const Glyph& g) { return g.code_bytes; });
    const float share =
        run.along.Dot(run.end - run.start) / static_cast<float>(std::max<ptrdiff_t>(codes, 1));
    for (size_t first = 0, end = 1; first < glyphs.size(); first = end++) {
      while (end < glyphs.size() && glyphs[end].code_bytes == 0) ++end;
      line.push_back(PieceOf(run, glyphs.subspan(first, end - first), index, share, codes == 1));
    }
  }
  return line;
}

void SortByPosition(Line& line) {
  const Point along = line[0].run.along;
  const auto is_aligned = [&](const Piece& p) {
    return p.run.along == along && !p.run.Has(kAngled);
  };
  if (!std::ranges::all_of(line, is_aligned)) return;
  std::ranges::sort(line, {}, [&](const Piece& piece) {
    const Glyph& lead = piece.strand ? piece.strand_lead : piece.lead();
    // Low lines drawn under a text that starts where they do come after it.
    const bool underlines = piece.strand && lead.unit == u'_';
    return std::tuple(along.Dot(lead.origin), !lead.Is(kCharCombiningMark), underlines,
                      lead.advance, lead.unit, lead.offset, piece.strand,
                      piece.strand ? piece.source : 0);
  });
}

// Spaces that fall between two glyphs which follow each other in the content, and come from
// elsewhere in it, as a table cell's padding running under the next cell's text, separate
// nothing: that text's own gaps tell its words.
void DropForeignSpaces(Line& line) {
  const auto is_space = [](const Piece& piece) { return piece.lead().Is(kCharSpace); };
  Line kept;
  kept.reserve(line.size());
  for (size_t first = 0; first < line.size();) {
    size_t end = first;
    while (end < line.size() && is_space(line[end])) ++end;
    if (end == first) {
      kept.push_back(std::move(line[first++]));
      continue;
    }
    bool foreign = false;
    if (first > 0 && end < line.size()) {
      const size_t from = line[first - 1].source, to = line[end].source;
      foreign = from <= to && to - from <= 1 &&
                std::all_of(line.begin() + first, line.begin() + end, [&](const Piece& space) {
                  return space.source < from || space.source > to;
                });
    }
    for (; first < end; ++first) {
      if (!foreign) kept.push_back(std::move(line[first]));
    }
  }
  line.swap(kept);
}

// The letter that the mark at `index` belongs to; `kept` are the pieces before it.
Piece* FindBase(Line& kept, Line& line, size_t index) {
  constexpr char16_t kHamzaBelow = 0x0655, kAlef = 0x0627;
  constexpr std::u16string_view kMarksThatStandAlone = u"\u0599\u05A1\u05A9\u05AE\u05B9\u05C2";
  const auto before = [&](size_t n) { return kept.size() >= n ? &kept[kept.size() - n] : nullptr; };
  const auto after = [&](size_t n) { return index + n < line.size() ? &line[index + n] : nullptr; };
  const Piece& mark = line[index];
  if (mark.lead().unit == kHamzaBelow) {
    for (Piece* piece : {before(1), after(1), before(2), after(2)}) {
      if (piece && piece->lead().unit == kAlef) return piece;
    }
  }
  for (Piece* piece : {before(1), after(1)}) {
    if (piece && piece->Spans(mark.Centre())) return piece;
  }
  if (kMarksThatStandAlone.find(mark.lead().unit) != std::u16string_view::npos) return nullptr;
  return before(1) ? before(1) : after(1);
}

void AttachMark(const Piece& mark, Piece& base) {
  // The last letter of a ligature is its leftmost.
  const bool on_last =
      mark.run.along != base.run.along || base.run.along.Dot(mark.Centre() - base.Centre()) <= 0;
  auto at = on_last ? base.glyphs.end() : base.glyphs.begin() + 1;
  for (const Glyph& glyph : mark.glyphs) {
    Glyph added = at[-1];
    added.unit = glyph.unit;
    added.output_code = glyph.output_code;
    added.type = glyph.type;
    added.code_bytes = 0;
    at = base.glyphs.insert(at, added) + 1;
  }
}

void AttachMarks(Line& line) {
  constexpr size_t kMaxGlyphsOfPiece = 64;
  Line kept;
  kept.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    Piece* base = line[i].IsMark() ? FindBase(kept, line, i) : nullptr;
    if (base && !base->lead().Has(kUnmapped) && base->glyphs.size() < kMaxGlyphsOfPiece) {
      AttachMark(line[i], *base);
    } else {
      kept.push_back(std::move(line[i]));
    }
  }
  line.swap(kept);
}

Bidi ClassOf(const Glyph& glyph) {
  if (glyph.Is(kCharNumberSymbol)) return Bidi::kTerminator;
  if (glyph.Is(kCharNumberSeparator)) return Bidi::kSeparator;
  if (glyph.Is(kCharDigit)) {
    return glyph.Is(kCharArabic) ? Bidi::kArabicNumber : Bidi::kEuropeanNumber;
  }
  if (glyph.Is(kCharDirectionNeutral)) {
    return glyph.unit == u'/' || glyph.unit == u'\uFF0F' ? Bidi::kSolidus : Bidi::kNeutral;
  }
  if (glyph.Is(kCharRightToLeft)) return Bidi::kRightToLeft;
  return glyph.Is(kCharArabic) ? Bidi::kArabicLetter : Bidi::kLeftToRight;
}

void Classify(Line& line) {
  Bidi next_strong = Bidi::kAbsent;
  for (auto piece = line.rbegin(); piece != line.rend(); ++piece) {
    Bidi& bidi = piece->bidi = ClassOf(piece->lead());
    if (bidi >= Bidi::kLeftToRight) next_strong = bidi;
    if (bidi == Bidi::kArabicLetter) bidi = Bidi::kRightToLeft;
    if (bidi == Bidi::kEuropeanNumber && next_strong == Bidi::kArabicLetter) {
      bidi = Bidi::kArabicNumber;
    }
  }
}

Bidi ResolveWeak(Bidi before, Bidi weak, Bidi after) {
  constexpr Bidi kNumber = Bidi::kEuropeanNumber;
  switch (weak) {
    case Bidi::kSolidus:
      return before == kNumber && after == kNumber ? kNumber : Bidi::kNeutral;
    case Bidi::kTerminator:
      return before == kNumber || after == kNumber ? kNumber : Bidi::kNeutral;
    case Bidi::kSeparator:
      return before == after && IsNumber(before) ? before : Bidi::kNeutral;
    default:
      return weak;
  }
}

// Calls `visit` with each stretch of pieces of one class, and with the class after it.
template <class Visit>
void ForEachStretch(Line& line, Visit visit) {
  for (size_t first = 0, end = 1; first < line.size(); first = end++) {
    while (end < line.size() && line[end].bidi == line[first].bidi) ++end;
    visit(std::span(line).subspan(first, end - first),
          end < line.size() ? line[end].bidi : Bidi::kAbsent);
  }
}

// Neutrals take the document's direction, unless they lie inside text of the other one.
int NeutralLevel(Bidi before, Bidi after, bool left_to_right) {
  const Bidi other = left_to_right ? Bidi::kRightToLeft : Bidi::kLeftToRight;
  const auto is_open = [](Bidi bidi) { return bidi == Bidi::kAbsent || IsNumber(bidi); };
  const bool embedded =
      before == other ? after == other || is_open(after) : after == other && is_open(before);
  return (left_to_right ? 0 : 1) + embedded;
}

void AssignLevels(Line& line, bool left_to_right) {
  Bidi before = Bidi::kAbsent;
  ForEachStretch(line, [&](std::span<Piece> stretch, Bidi after) {
    before = ResolveWeak(before, stretch[0].bidi, after);
    for (Piece& piece : stretch) piece.bidi = before;
  });
  before = Bidi::kAbsent;
  ForEachStretch(line, [&](std::span<Piece> stretch, Bidi after) {
    Bidi bidi = stretch[0].bidi;
    if (bidi == Bidi::kEuropeanNumber && before == Bidi::kLeftToRight) bidi = before;
    int level = bidi == Bidi::kRightToLeft ? 1 : 2;
    if (bidi == Bidi::kLeftToRight && left_to_right) level = 0;
    if (bidi == Bidi::kNeutral) {
      level = NeutralLevel(before, after, left_to_right);
    } else {
      before = bidi;
    }
    for (Piece& piece : stretch) piece.level = level;
  });
}

void ApplyLevels(Line& line) {
  for (const int level : {2, 1}) {
    const auto is_inside = [&](const Piece& piece) { return piece.level >= level; };
    for (auto end = line.begin(); end != line.end();) {
      const auto first = std::find_if(end, line.end(), is_inside);
      end = std::find_if_not(first, line.end(), is_inside);
      std::reverse(first, end);
    }
  }
  for (size_t i = 0; i < line.size(); ++i) {
    Piece& piece = line[i];
    if (i > 0 && line[i - 1].level % 2 != piece.level % 2) {
      line[i - 1].glyphs.back().breaks |= kEndsWord;
    }
    piece.run.flags &= ~kRightToLeft;
    if (piece.level > 0) piece.run.flags |= kEmbedded;
    if (piece.level % 2 == 0) continue;
    piece.run.flags |= kRightToLeft;
    piece.run.TurnAbout(piece.glyphs);
    for (Glyph& glyph : piece.glyphs) glyph.unit = EncMirrorChar(glyph.unit).value_or(glyph.unit);
  }
}

}  // namespace

void ReorderLine(RunChain& chain, size_t first_run, bool has_right_to_left,
                 bool document_is_left_to_right) {
  constexpr uint16_t kEndFlags = kLineEnd | kHardLineEnd;
  Glyph& last = chain.glyphs.back();
  const uint16_t end_flags = last.breaks & kEndFlags;
  last.Clear(kEndFlags);

  Line line = Split(chain, first_run, has_right_to_left);
  SortByPosition(line);
  DropForeignSpaces(line);
  if (has_right_to_left) {
    AttachMarks(line);
    Classify(line);
    AssignLevels(line, document_is_left_to_right);
    ApplyLevels(line);
  }
  line.back().glyphs.back().breaks |= end_flags;
  chain.Truncate(first_run);
  for (const Piece& piece : line) chain.Append(piece.run, piece.glyphs);
}

}  // namespace zolf::words

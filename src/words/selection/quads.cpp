// The shape of a selection.

#include <optional>

#include "runtime/error.h"
#include "runtime/limits.h"
#include "words/merge_sort.h"
#include "words/selection/selection.h"

using namespace zolf;
using namespace zolf::words;

namespace {

// In radians, as AngleOf gives them; a little over half a degree.
constexpr float kAngleTolerance = 0.01f;

std::optional<Quad> GlyphQuad(_t_PDWord& word, size_t record) {
  KSFixedQuad quad;
  if (!PDWordGetCharQuad(&word, static_cast<uint32_t>(record), &quad)) return std::nullopt;
  return FromFixed(quad);
}

// The space between two words; it has no width when they are far apart.
std::optional<Quad> GapQuad(_t_PDWord& word, _t_PDWord& next) {
  std::optional<Quad> last;
  // Walks back from the end to the last record that has a quad.
  for (size_t record = word.records.size(); !last && record-- > 0;) last = GlyphQuad(word, record);
  // Replacement text can give a word whose records have no glyph of their own.
  if (!last) {
    KSAssertFailed(__FILE__, __LINE__, "lastChar >= 0");
    return std::nullopt;
  }
  // The length of the word's right edge, exact when the edge lies along an axis: both (0, 12) and
  // (12, 0) give 12. The next word must start within this distance in x and in y for the gap to
  // have a width.
  const Point side = last->tr - last->br;
  const float height = std::abs(side.x) + std::abs(side.y);
  const std::optional<Quad> first = GlyphQuad(next, 0);
  if (first && !word.Has(kPDWordEndsLine) && !word.Has2(kPDWordEndsVisualLine) &&
      std::abs(first->tl.x - last->tr.x) <= height &&
      std::abs(first->tl.y - last->tr.y) <= height) {
    return Quad{last->tr, first->tl, last->br, first->bl};
  }
  return Quad{last->tr, last->tr, last->br, last->br};
}

// Gives one quad for each piece, not yet joined: the word's own quads for a whole word, one for
// each glyph for a part of it, and the gap for an empty part at a word's edge.
Vector<Quad> QuadsOfPage(const _t_PDTextSelect& selection, PDWordFinder finder) {
  const HeldWords words(finder, selection.PageNumber());
  Vector<Quad> quads;
  const auto add = [&](const _t_PDWord& word, std::optional<Quad> quad) {
    if (!quad) return;
    const bool is_turned = word.Has3(kPDWordVerticalMode | kPDWordRightToLeft);
    // A half turn: each corner trades places with the one diagonally opposite.
    quads.push_back(is_turned ? Quad{quad->br, quad->bl, quad->tr, quad->tl} : *quad);
  };
  bool has_gap = false;  // so that adjoining ranges do not both give it
  selection.ForEachPart(words, [&](WordPart part) {
    _t_PDWord& word = words[part.word];
    if (part.is_whole) {
      for (size_t n = 0; n < word.QuadCount(); ++n) add(word, word.NthQuad(n));
    } else {
      for (size_t record = part.first; record < part.end; ++record)
        add(word, GlyphQuad(word, record));
    }
    if (part.first != part.end) {
      has_gap = false;
    } else if (!has_gap && (part.end == 0 || part.end == word.records.size())) {
      // The gap belongs to the word before it. An empty part at the start of word 7 means the gap
      // after word 6, and one at the end of word 6 means the same gap.
      const int32_t before = part.end == 0 ? part.word - 1 : part.word;
      // Only a gap that was made keeps the next range from giving it again.
      if (before >= 0 && before + 1 < words.count() && words[before].Has(kPDWordBeforeSpace)) {
        const std::optional<Quad> gap = GapQuad(words[before], words[before + 1]);
        has_gap = gap.has_value();
        add(words[before], gap);
      }
    }
  });
  return quads;
}

float AngleOf(const Quad& quad) { return std::atan2(quad.tr.y - quad.tl.y, quad.tr.x - quad.tl.x); }

// Both turned upright; nothing when they lie at different angles.
std::optional<std::pair<Quad, Quad>> InCommonFrame(const Quad& a, const Quad& b) {
  const float first = AngleOf(a), second = AngleOf(b);
  if (std::abs(first - second) > kAngleTolerance) return std::nullopt;
  // Both quads are turned by the mean of their angles, so that neither serves as the reference and
  // plain x and y comparisons hold for slanted lines.
  const Point along{std::cos((first + second) / 2), std::sin((first + second) / 2)};
  const auto turn = [&](Point p) { return Point{along.Dot(p), along.Turned().Dot(p)}; };
  const auto upright = [&](const Quad& q) {
    return Quad{turn(q.tl), turn(q.tr), turn(q.bl), turn(q.br)};
  };
  return std::pair(upright(a), upright(b));
}

// Orders by line from the top down, then from left to right. Tops that differ by no more than a
// sixteenth of the smaller height count as one line: with heights 16 and 32 the tolerance is 1, so
// tops at 700 and 700.5 are ordered by x. Quads at different angles go by angle.
bool ComesFirst(const Quad& first, const Quad& second) {
  const auto frame = InCommonFrame(first, second);
  if (!frame) return AngleOf(first) < AngleOf(second);
  const auto& [a, b] = *frame;
  const float tolerance = std::min(a.tl.y - a.bl.y, b.tl.y - b.bl.y) / 16;
  return std::abs(a.tl.y - b.tl.y) > tolerance ? a.tl.y > b.tl.y : a.tl.x < b.tl.x;
}

bool Continues(const Quad& first, const Quad& second) {
  const auto frame = InCommonFrame(first, second);
  if (!frame) return false;
  const auto& [a, b] = *frame;
  const float height = std::min(a.tr.y - a.br.y, b.tl.y - b.bl.y);
  // The second quad may start up to one height past the first and must end beyond it. With height
  // 16 and a first quad ending at x = 100, one that starts at 116 still joins if its top and
  // bottom are within 1 of the first's.
  return a.tr.x + height >= b.tl.x && a.tr.x < b.tr.x && std::abs(a.tr.y - b.tl.y) <= height / 16 &&
         std::abs(a.br.y - b.bl.y) <= height / 16;
}

Vector<Quad> MergedQuads(const _t_PDTextSelect& selection, bool sorts) {
  Vector<Quad> quads = QuadsOfPage(selection, selection.Finder());
  for (Quad& quad : quads) {
    if (quad.tl.x > quad.tr.x && quad.tl.y > quad.bl.y) std::swap(quad.tl, quad.br);
  }
  // Above the limit the quads come back unjoined, and unsorted even if `sorts` is set.
  if (quads.size() > limits::kMergedSelectionQuads) return quads;
  if (sorts) MergeSort(quads, ComesFirst);
  Vector<Quad> merged;
  for (const Quad& quad : quads) {
    if (merged.empty() || !Continues(merged.back(), quad)) merged.push_back(quad);
    // Joining keeps the left edge of the first quad and takes the right edge of the newest. For a
    // quad just added, this changes nothing.
    merged.back().tr = quad.tr;
    merged.back().br = quad.br;
  }
  return merged;
}

}  // namespace

int32_t zolf::PDTextSelectGetQuads(PDTextSelect selection, KSBool sorts, KSFixedQuad** quads) {
  // Cleared before anything can fail, so an early return or an empty selection leaves null and a
  // count of 0.
  if (quads) *quads = nullptr;
  if (!selection || !quads) return 0;
  int32_t count = 0;
  // An error does not reach the caller as such: it is reported below, and the count tells how many
  // quads were written.
  const KSErrorCode error = Try([&] {
    const Vector<Quad> merged = MergedQuads(*selection, sorts);
    if (merged.empty()) return;
    *quads = static_cast<KSFixedQuad*>(KScallocOrRaise(merged.size(), sizeof(KSFixedQuad)));
    for (const Quad& quad : merged) (*quads)[count++] = ToFixed(quad);
  });
  if (error) KSAssertFailed(__FILE__, __LINE__, "false");
  return count;
}

// Passes on the quads as QuadsOfPage gives them, neither sorted nor joined. A null selection calls
// nothing, and only then may `proc` be null.
void PDTextSelectEnumQuads(PDTextSelect selection, PDTextSelectEnumQuadProc proc,
                           void* client_data) {
  Guard([&] {
    Require(proc || !selection);
    for (PDTextSelect record = selection; record; record = record->Following()) {
      const int32_t page = record->PageNumber();
      // The finder of the first selection serves all the records that follow it, each with its own
      // page.
      for (const Quad& quad : QuadsOfPage(*record, selection->Finder())) {
        // The callback gets a local copy, which lasts only for the call.
        KSFixedQuad fixed = ToFixed(quad);
        if (!proc(client_data, page, &fixed)) break;
      }
    }
  });
}

// Quads hold no text, so the encoding makes no difference here.
void PDTextSelectEnumQuadsHost(PDTextSelect selection, PDTextSelectEnumQuadProc proc,
                               void* client_data) {
  PDTextSelectEnumQuads(selection, proc, client_data);
}

#include "words/assembly/word_cutter.h"

#include <memory>
#include <type_traits>

#include "values/encoding/unicode.h"
#include "words/assembly/glyph_breaks.h"

namespace zolf::words {
namespace {

uint16_t AttributesOf(uint32_t type, bool is_first) {
  constexpr uint16_t kAlphanumeric = kPDCharLetter | kPDCharUpperCase | kPDCharDigit;
  // These bits are the same in types and in attributes.
  uint16_t attributes =
      type & (kAlphanumeric | kPDCharPunctuation | kPDCharHyphen | kPDCharSoftHyphen);
  if (!(type & kAlphanumeric)) attributes |= kPDWordHasNonAlphanumeric;
  if (type & kPDCharUnclassified) attributes |= kPDWordHasUnmapped;
  if (is_first && type & (kPDCharPunctuation | kPDCharUnclassified)) {
    attributes |= kPDWordLeadingPunctuation;
  }
  return attributes;
}

void AddRange(Vector<OffsetRange>& ranges, const Glyph& glyph) {
  const auto first = static_cast<uint16_t>(glyph.offset);
  const auto last = static_cast<uint16_t>(first + glyph.code_bytes - 1);
  if (!ranges.empty() && ranges.back().last + 1 == first) {
    ranges.back().last = last;
  } else {
    ranges.push_back({first, last});
  }
}

// The glyph as its word covers it. A code that does not advance the pen still covers its share of
// its run: the run's length over its codes. A run of one code is that share, where a Thai mark
// shown on its own has been moved when its line was put in order.
Glyph Placed(const RunChain& chain, const Glyph& glyph) {
  if (glyph.advance != 0 || glyph.code_bytes == 0) return glyph;
  const Run& run = chain.runs[glyph.run];
  const std::span<const Glyph> glyphs(&chain.glyphs[run.first_glyph], run.glyph_count);
  const auto codes = std::ranges::count_if(glyphs, [](const Glyph& g) { return g.code_bytes; });
  Glyph placed = glyph;
  if (codes == 1) placed.origin = run.start;
  placed.advance = std::abs(run.along.Dot(run.end - run.start)) / static_cast<float>(codes);
  return placed;
}

}  // namespace

void WordCutter::CutUpTo(size_t end, bool is_final) {
  for (; scanned_ < end; ++scanned_) {
    const bool ends_word =
        (chain_.glyphs[scanned_].breaks & (kEndsWord | kSeparator | kDeleted)) == kEndsWord;
    while (ends_word && word_start_ <= scanned_) word_start_ = CutWord(word_start_, scanned_ + 1);
  }
  if (!is_final) return;
  while (word_start_ < end) word_start_ = CutWord(word_start_, end);
  FinishLine();
}

// Gives the first glyph that it did not take, which is `end` unless the word became too long.
size_t WordCutter::CutWord(size_t first, size_t end) {
  // Made afresh where it lies: assigning a cleared copy read that copy back before its zeros had
  // landed, a stall for every word.
  static_assert(std::is_trivially_destructible_v<_t_PDWord>);
  std::construct_at(&word_);
  members_.clear();
  records_.clear();
  shapes_.clear();
  style_changes_.clear();
  dropped_.clear();

  size_t index = first;
  for (; index < end; ++index) {
    const Glyph& glyph = chain_.glyphs[index];
    if (glyph.Has(kDeleted)) {
      if (glyph.code_bytes != 0) AddRange(dropped_, glyph);
    } else if (!glyph.Has(kSeparator) && !AddRecords(glyph)) {
      break;
    }
  }
  if (records_.empty()) return index;

  const Run& run = chain_.runs[members_.front().glyph->run];
  const auto last = static_cast<size_t>(members_.back().glyph - chain_.glyphs.data());
  DescribeStart(run);
  AddShapes();
  DescribeEnd(last);
  DescribeOffsets();
  if (params_.is_early_version) DescribeLigatures();
  if (run.Has(kNoGeometry) || word_.box.Intersects(params_.crop_box)) {
    word_.records = store_.Keep(records_);
    word_.shapes = store_.Keep(shapes_);
    word_.style_changes = store_.Keep(style_changes_);
    word_.dropped_offsets = store_.Keep(dropped_);
    word_.sequence = static_cast<uint32_t>(list_.words.size());
    list_.words.push_back(word_);
    ++line_length_;
  }
  if (word_.Has2(kPDWordEndsVisualLine)) FinishLine();
  return index;
}

// False when the word has no room for them.
bool WordCutter::AddRecords(const Glyph& glyph) {
  Spelling spelling;
  params_.output.Spell(glyph, spelling);
  const size_t needed = IsHighSurrogate(glyph.unit) ? 2 * spelling.size : spelling.size;
  if (records_.size() + needed > kMaxWordRecords) return false;
  if (spelling.size == 0) return true;

  // The early versions typed the glyph by its output code already.
  uint32_t type = params_.is_early_version ? glyph.type : params_.output.TypeOf(glyph);
  if (glyph.Has(kHyphenated)) type = (type & ~kCharHyphen) | kCharSoftHyphen;
  if (spelling.flags != 0) {
    type |= kCharUnclassified;
    word_.attributes2 |= kPDWordHasReplaced;
  }
  word_.attributes |= AttributesOf(type, records_.empty());
  if (glyph.Is(kCharTatweel)) type |= kCharSoftHyphen;

  const Run& run = chain_.runs[glyph.run];
  const auto first_record = static_cast<uint32_t>(records_.size());
  if (members_.empty()) {
    word_.first_style = run.style;
  } else if (run.style != chain_.runs[members_.back().glyph->run].style) {
    style_changes_.push_back({params_.finder, run.style, first_record});
  }
  members_.push_back({&glyph, first_record});

  // A glyph without width still gets an advance, which tells its first record from the others.
  constexpr float kLeastAdvance = 1.0f / kKSFixedOne;
  const Glyph placed = Placed(chain_, glyph);
  for (size_t i = 0; i < spelling.size; ++i) {
    records_.push_back({.type = static_cast<uint16_t>(type),
                        .byte = spelling.bytes[i],
                        .encoding_flags = spelling.flags,
                        .offset = static_cast<uint16_t>(glyph.offset),
                        .code_bytes = i == 0 ? glyph.code_bytes : uint8_t{0},
                        .position = run.IsVertical() ? placed.origin.y : placed.origin.x,
                        .advance = i == 0 ? std::max(placed.advance, kLeastAdvance) : 0});
  }
  return true;
}

void WordCutter::DescribeStart(const Run& run) {
  word_.layer_node = run.layer_node;
  word_.structure_type = run.structure_type;
  word_.annot_subtype = run.annot_subtype;
  if (run.IsVertical()) word_.attributes |= kPDWordVertical;
  if (run.IsReversed()) word_.attributes2 |= kPDWordReversed;
  if (run.Has(kActualText)) word_.attributes2 |= kPDWordActualText;
  if (params_.output.mode == OutputMode::kUnicode) word_.attributes2 |= kPDWordUnicode;
  if (run.Has(kVerticalMode)) word_.attributes3 |= kPDWordVerticalMode;
  if (run.Has(kRightToLeft)) word_.attributes3 |= kPDWordRightToLeft;
  if (run.Has(kEmbedded)) word_.attributes3 |= kPDWordEmbedded;
}

// An upright word has a rectangle for each line that it is on, and any other a shape for each
// glyph.
void WordCutter::AddShapes() {
  const bool is_rotated = std::ranges::any_of(members_, [&](const Member& member) {
    return chain_.runs[member.glyph->run].Has(kSheared | kAngled) ||
           (member.glyph->Has(kDirectionChanges) && &member != &members_.back());
  });
  if (is_rotated) word_.attributes |= kPDWordRotated;

  for (auto member = members_.begin(); member != members_.end();) {
    const Run& run = chain_.runs[member->glyph->run];
    const uint32_t first_record = member->first_record;
    Quad quad = run.QuadOf(Placed(chain_, *member->glyph));
    Box box = quad.Bounds();
    while (++member != members_.end() &&
           (is_rotated ? member->glyph->code_bytes == 0
                       : !member[-1].glyph->Has(kHyphenated | kLineChanges))) {
      const Glyph placed = Placed(chain_, *member->glyph);
      box = box.Union(chain_.runs[placed.run].QuadOf(placed).Bounds());
    }
    if (first_record == 0) word_.box = box;
    if (is_rotated) {
      word_.box = word_.box.Union(box);
      shapes_.push_back({quad, first_record});
    } else if (first_record != 0) {
      shapes_.push_back({Quad::Of(box, word_.IsVertical(), word_.IsReversed()), first_record});
    }
  }
}

void WordCutter::DescribeEnd(size_t last) {
  const uint16_t trailing = chain_.TrailingFlags(last);
  if (trailing & kSpaceLike) word_.attributes |= kPDWordBeforeSpace;
  if (trailing & kStandsApart) word_.attributes |= kPDWordStandsApart;
  if (records_.back().type & kPDCharPunctuation) word_.attributes |= kPDWordTrailingPunctuation;
  if (!(trailing & kDelimited)) word_.attributes2 |= kPDWordOpenEnd;
  if (trailing & (kSpaceLike | kGapFollows)) word_.attributes3 |= kPDWordBeforeGap;
  if (!word_.Has(kPDWordHasSoftHyphen) && !(trailing & kLineChanges)) return;

  word_.attributes2 |= kPDWordEndsVisualLine;
  // In a tagged document a paragraph is one line, however it is wrapped.
  if (!params_.rules.follows_structure || trailing & kHardLineEnd ||
      chain_.RunOf(last).Has(kArtifact | kPrecedesArtifact)) {
    word_.attributes |= kPDWordEndsLine;
    if (IsCJK(chain_.glyphs[last].unit)) word_.attributes2 |= kPDWordEndsLineInCJK;
  }
}

void WordCutter::DescribeOffsets() {
  word_.offset = records_[0].offset;
  const uint8_t step = records_[0].code_bytes;
  const bool in_pairs = records_.size() % 2 == 0 && records_[1].code_bytes == 0;
  bool is_regular = step == 1 || step == 2;
  if (step == 2) word_.attributes2 |= kPDWordTwoCodesPerGlyph;
  if (is_regular && in_pairs) word_.attributes2 |= kPDWordTwoRecordsPerGlyph;
  if (params_.rules.config().noCharOffsets) return;
  for (size_t i = 0; i < records_.size() && is_regular; ++i) {
    is_regular = records_[i].offset == word_.offset + (i >> in_pairs) * step &&
                 records_[i].code_bytes == (in_pairs && i % 2 == 1 ? 0 : step);
  }
  word_.attributes2 |= is_regular ? kPDWordHasOffsets : kPDWordHasOffsets | kPDWordIrregularOffsets;
}

void WordCutter::DescribeLigatures() {
  for (const Member& member : members_) {
    if (member.glyph->code_bytes != 0 || !member.glyph->Is(kCharCompatibilityForm)) continue;
    word_.attributes |= kPDWordHasLigature;
    if (word_.char_delta > INT8_MIN) --word_.char_delta;
  }
}

void WordCutter::FinishLine() {
  if (line_length_ != 0) list_.line_lengths.push_back(std::exchange(line_length_, 0));
}

}  // namespace zolf::words

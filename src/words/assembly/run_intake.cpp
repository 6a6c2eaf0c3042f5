/*
 * Takes drafts of runs one at a time, marks on glyphs where words and lines may end, and appends
 * the runs to a shared chain. The runs from line_start_ on form the open line. A draft's structure
 * flags and characters are handled first, then its position against the chain's last run decides
 * whether the open line is finished before the draft joins it. Finishing a line may reorder its
 * runs, so references into the chain don't outlive it.
 */
#include "words/assembly/run_intake.h"

#include "runtime/limits.h"
#include "words/assembly/line_order.h"
#include "words/assembly/run_relations.h"

namespace zolf::words {

void RunIntake::Add(RunDraft& draft) {
  ApplyStructure(draft);
  // An empty draft stops only here, since its structure flags have already marked the chain's last
  // glyph.
  if (draft.glyphs.empty()) return;
  MarkCharacters(draft);
  Run& run = draft.run;
  if (!chain_.runs.empty()) {
    const Run& tail = chain_.runs.back();
    if (draft.glyphs[0].offset > tail.end_offset) run.flags |= kFollowsSkippedText;
    if (run.flags & tail.flags & kVerticalMode && draft.glyphs.size() == 1 &&
        draft.glyphs[0].Is(kCharSpace)) {
      chain_.glyphs.back().breaks |= kSpacedEnd;
      return;
    }
    // The order matters: a run that MarkBoundary puts on a new line is never tested for scatter
    // against the old one.
    if (MarkBoundary(draft) || LeavesScatteredLine(draft)) FinishLine();
  }
  // Set after FinishLine, which clears it, so that the run counts for the line it joins.
  line_has_right_to_left_ |= run.Has(kRightToLeft);
  chain_.Append(run, draft.glyphs);
}

void RunIntake::FinishLine() {
  const size_t count = chain_.runs.size() - line_start_;
  if (count == 0) return;
  // Where structure is followed, a scattered line keeps its content order unless it begins with an
  // artifact.
  const bool is_scattered =
      line_is_scattered_ && (!rules_.follows_structure || chain_.runs[line_start_].Has(kArtifact));
  if (line_has_right_to_left_ || is_scattered) {
    // Once set, this also stops the reordering of later lines, as FinishLine never clears it.
    gave_up_ordering_ |=
        count > limits::kReorderedLineRuns ||
        chain_.glyphs.size() - chain_.runs[line_start_].first_glyph > limits::kReorderedLineGlyphs;
    // MarkBoundary splits lines wherever kNoGeometry changes, so the last run speaks for the whole
    // line.
    if (!gave_up_ordering_ && !chain_.runs.back().Has(kNoGeometry)) {
      ReorderLine(chain_, line_start_, line_has_right_to_left_, left_to_right_);
    }
  }
  // Read after ReorderLine, which can change the number of runs: two runs of three codes may
  // become six.
  line_start_ = chain_.runs.size();
  line_has_right_to_left_ = line_is_scattered_ = false;
}

size_t RunIntake::SettledGlyphs() const {
  // With 55 glyphs and an open line starting at glyph 40, this gives 40 while FinishLine may still
  // move that line's glyphs.
  const bool may_move = line_start_ < chain_.runs.size() &&
                        (line_has_right_to_left_ || !rules_.config().noLineAnalysis);
  return may_move ? chain_.runs[line_start_].first_glyph : chain_.glyphs.size();
}

void RunIntake::ApplyStructure(RunDraft& draft) {
  Run& run = draft.run;
  if (run.Has(kArtifact)) run.flags &= ~kReversedChars;
  if (run.Has(kReversedChars)) {
    // The flag stays set: MarkBoundary compares it, and ReorderLine uses it to turn the glyphs
    // back.
    std::ranges::reverse(draft.glyphs);
    run.TurnAbout(draft.glyphs);
  }
  if (!chain_.runs.empty()) {
    if (run.Has(kStartsWord)) chain_.glyphs.back().breaks |= kEndsWord;
    if (run.Has(kStartsBlock)) {
      chain_.glyphs.back().breaks |= kEndsWord | kLineChanges | kHardLineEnd;
    }
    if (run.Has(kArtifact)) chain_.runs.back().flags |= kPrecedesArtifact;
  }
  if (draft.glyphs.empty()) return;
  if (run.Has(kUnbreakable)) draft.glyphs.front().breaks |= kBoundaryBefore;
  if (run.Has(kEndsBlock)) draft.glyphs.back().breaks |= kEndsWord;
}

void RunIntake::MarkCharacters(RunDraft& draft) const {
  uint32_t all_types = 0;
  for (Glyph& glyph : draft.glyphs) {
    all_types |= glyph.type;
    if (glyph.Is(kCharSpace) && glyph.Is(kCharBreakOpportunity) && !draft.run.Has(kUnbreakable)) {
      const bool ends_line = glyph.unit == u'\n' || glyph.unit == u'\r';
      glyph.breaks |= kSeparator | (ends_line ? kLineEnd | kHardLineEnd : kSpacedEnd);
    }
  }
  if (all_types & (kCharRightToLeft | kCharArabic)) draft.run.flags |= kRightToLeft;
}

// Tells whether the run starts a line.
bool RunIntake::MarkBoundary(RunDraft& draft) {
  Run &tail = chain_.runs.back(), &run = draft.run;
  Glyph& last = chain_.glyphs.back();
  const uint32_t either = tail.flags | run.flags;
  const auto differ_in = [&](uint32_t flags) { return ((tail.flags ^ run.flags) & flags) != 0; };
  if (differ_in(kNoGeometry)) last.breaks |= kDirectionChanges;
  if (either & kNoGeometry) return differ_in(kNoGeometry | kArtifact);
  if (last.Has(kHardLineEnd)) return true;
  if (!(either & kRightToLeft)) {
    const Point along = tail.along;
    // This can change the tail's direction, so it comes before the comparisons below.
    AlignCrosswiseGlyphs(tail, chain_.GlyphsOf(tail), run, draft.glyphs);
    // The tail's boundary with the run before it was judged while the tail still ran the other
    // way: a word across it has glyphs placed along both axes, and needs a shape for each.
    if (tail.along != along && tail.first_glyph > 0) {
      chain_.glyphs[tail.first_glyph - 1].breaks |= kDirectionChanges;
    }
  }

  const LineRelation relation = CompareLines(tail, run);
  const bool geometry_ends_words = !rules_.follows_structure || either & kArtifact;
  if (relation.shifted && geometry_ends_words) last.breaks |= kDelimitedEnd;
  if (relation.other_line && !rules_.config().ignoreLineGaps) {
    last.breaks |= geometry_ends_words ? kLineEnd : kLineChanges;
    return true;
  }
  if (tail.layer_node != run.layer_node || differ_in(kReversedChars)) last.breaks |= kEndsWord;
  if (differ_in(kSheared | kAngled | kVerticalMode) || tail.along != run.along) {
    last.breaks |= kDirectionChanges;
  }
  // An unmarked shift splits the line; one already marked kDelimitedEnd doesn't. Right-to-left
  // text stays together for reordering.
  const bool is_off_line = relation.shifted ? !geometry_ends_words : relation.other_line;
  return differ_in(kArtifact) ||
         (is_off_line && !line_has_right_to_left_ && !run.Has(kRightToLeft));
}

// A line whose runs are out of order is held to the height at which it began.
bool RunIntake::LeavesScatteredLine(const RunDraft& draft) {
  if (rules_.config().noLineAnalysis || line_start_ == chain_.runs.size()) return false;
  line_is_scattered_ = line_is_scattered_ || IsOutOfOrder(chain_.runs.back(), chain_.glyphs.back(),
                                                          draft.run, draft.glyphs.front());
  // Measured from the line's first run, because small steps between neighbours could add up to
  // another line unnoticed.
  return line_is_scattered_ && !rules_.config().ignoreLineGaps &&
         CompareLines(chain_.runs[line_start_], draft.run).other_line;
}

}  // namespace zolf::words

/*
 * Receives callbacks while a page is walked, and gives each run the marks of the innermost open
 * marked-content sequence before passing it to the assembly. The marks are a stack whose entries
 * start as copies of the one below. Text under a replacement is held back in one draft, which
 * grows with later runs and is flushed when the outermost replaced sequence ends or the walk does.
 */
#include "words/collector.h"

#include "runtime/atoms.h"
#include "values/text/text_ptr.h"
#include "words/assembly/run_relations.h"
#include "zolf/date.h"

namespace zolf::words {

// The stack of marks starts with a default entry, so `marks_.back()` is there outside any sequence
// too.
RunCollector::RunCollector(_t_PDWordFinder& finder, WordAssembly& assembly)
    : finder_(finder),
      assembly_(assembly),
      start_time_(finder.progress.proc ? KSSecs() : 0),
      next_progress_time_(start_time_ + finder.progress.interval),
      marks_(1) {}

bool RunCollector::Collect(PDPage page) {
  const bool is_complete = PDPageEnumTextRuns(page, *this, !finder_.rules.config().noAnnots);
  // Also reached when the walk was stopped or a sequence was left open; the held run would be lost
  // otherwise.
  FlushReplaced();
  return is_complete;
}

bool RunCollector::MayGoOn() {
  const Progress& progress = finder_.progress;
  if (!progress.proc) return true;
  if (progress.interval != 0) {
    const uint32_t now = KSSecs();
    // With an interval of 2 and a start at 100, the procedure is first asked at 103, and then not
    // before 106. An interval of 0 asks at each call.
    if (now <= next_progress_time_) return true;
    next_progress_time_ = now + progress.interval;
  }
  return progress.proc(start_time_, progress.client_data);
}

bool RunCollector::OnText(const ShownString& text) {
  if (!MayGoOn()) return ReadsOnPastStop();
  const Marks& marks = marks_.back();
  finder_.builder.FromShownString(text, marks.spacing_is_width, draft_);
  Run& run = draft_.run;
  finder_.shown_bytes = run.end_offset;
  run.flags |= marks.run_flags;
  run.structure_type = marks.structure_type;
  run.layer_node = layer_node();
  run.annot_subtype = annot_subtype_;
  Annotate(run);
  if (!marks.is_replaced) {
    assembly_.Add(draft_);
  } else if (replaced_.glyphs.empty()) {
    // A run without glyphs leaves `replaced_` counting as empty, so the next run takes its place.
    std::swap(replaced_, draft_);
  } else {
    ExtendReplaced(run);
  }
  return true;
}

void RunCollector::OnBeginMarkedContent(std::string_view tag, CosDict properties,
                                        bool has_properties) {
  Marks marks = marks_.back();
  if (!finder_.is_early_version()) Interpret(tag, properties, has_properties, marks);
  // Pushed for early versions too, to keep the stack in step with the ends of sequences.
  marks_.push_back(marks);
}

void RunCollector::OnEndMarkedContent() {
  // An end without a beginning must not remove the default entry.
  if (marks_.size() > 1) marks_.pop_back();
  if (!marks_.back().is_replaced) FlushReplaced();
}

void RunCollector::OnBeginAnnot(CosDict annot) {
  annot_subtype_ = annot.FindName(atoms::Subtype).value_or(KSAtomNull);
}

void RunCollector::Interpret(std::string_view tag, CosDict properties, bool /*has_properties*/,
                             Marks& marks) {
  if (const auto text = properties.FindString(atoms::ActualText)) Replace(*text, marks);
  if (tag == "ExplicitSpaceChars" || tag == "Suspect") marks.spacing_is_width = true;
}

void RunCollector::Replace(std::string_view text_string, Marks& marks) {
  // The outer text wins: nested sequences inherit `is_replaced`, and there is room for one
  // replacement only.
  if (std::exchange(marks.is_replaced, true)) return;
  replacement_ = Utf16Of(TextFromPdfString(text_string).get());
}

// The replacement covers all that it stands for on its first line.
void RunCollector::ExtendReplaced(const Run& run) {
  Run& first = replaced_.run;
  first.end_offset = run.end_offset;
  const float beyond = first.along.Dot(run.end - first.end);
  if (beyond > 0 && first.along == run.along && !CompareLines(first, run).other_line) {
    // Moves along the first run's own direction, which keeps it straight: with `along` (1, 0), an
    // end at (50, 10) and a run ending at (80, 12), the new end is (80, 10).
    first.end = first.end + first.along * beyond;
  }
}

void RunCollector::FlushReplaced() {
  if (replaced_.glyphs.empty()) return;
  finder_.builder.ReplaceText(replacement_, replaced_);
  assembly_.Add(replaced_);
  // Marks the draft as sent; a second flush then does nothing.
  replaced_.glyphs.clear();
}

}  // namespace zolf::words

/*
 * Runs go through one of two break markers, chosen by version, into a shared chain, from which the
 * cutter takes the words.
 */
#include "words/assembly/assembly.h"

#include "runtime/error.h"
#include "runtime/limits.h"
#include "words/assembly/glyph_breaks.h"

namespace zolf::words {

void WordAssembly::Add(RunDraft& draft) {
  Require(chain_.glyphs.size() + draft.glyphs.size() <= limits::kPageGlyphs, kErrNoMemory);
  if (params_.is_early_version) {
    early_.Add(draft);
  } else {
    intake_.Add(draft);
  }
}

void WordAssembly::CutSettledWords() {
  // `decided_` can stop short of the settled glyphs when only spaces follow, so cutting stops
  // there too and the next call resumes there.
  decided_ = MarkGlyphBreaks(chain_, params_.rules, decided_, intake_.SettledGlyphs(), false);
  cutter_.CutUpTo(decided_, false);
}

void WordAssembly::Finish() {
  if (params_.is_early_version) {
    early_.Finish();
  } else {
    intake_.FinishLine();
    MarkGlyphBreaks(chain_, params_.rules, decided_, chain_.glyphs.size(), true);
  }
  cutter_.CutUpTo(chain_.glyphs.size(), true);
}

}  // namespace zolf::words

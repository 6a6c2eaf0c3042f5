// Where words end for versions 1 and 2, which take runs as they come and reorder nothing.
#pragma once

#include "words/runs/text_run.h"

namespace zolf::words {

class EarlyBreakMarker {
 public:
  // A typesetter that `splits_words` shows their parts apart; no hyphen joins its lines here, but
  // the hyphen is still marked, for the parts to be joined once the words are in order. Revisions
  // before 2.2 take a carriage return (`return_is_space`) for a space.
  EarlyBreakMarker(RunChain& chain, bool splits_words, bool return_is_space)
      : chain_(chain), splits_words_(splits_words), return_is_space_(return_is_space) {}

  void Add(RunDraft& draft);
  // Decides all the glyphs.
  void Finish();
  bool splits_words() const { return splits_words_; }

 private:
  bool IsOnLine(const Run& tail, const RunDraft& draft);
  bool IsBreakCharacter(const Glyph& glyph, bool by_names) const;
  void MeasureGaps();
  bool Continues(uint32_t a, const Run& b) const;
  bool EndsWithFont(const Run& a, const Run& b, const Glyph& b_first) const;
  bool IsSqueezedBreak(const Run& run, size_t index) const;
  void MarkByPlace(size_t index);
  void MarkByClass(size_t index, bool starts_word);
  // A hyphen that ends its line, with the word going on in the line below.
  bool IsLineEndHyphen(size_t index) const;

  RunChain& chain_;
  bool splits_words_;
  const bool return_is_space_;
  int rises_ = 0;
  // For each run, the mean of the gaps between the runs of its line up to it; 0 for the first.
  Vector<float> mean_gaps_;
};

}  // namespace zolf::words

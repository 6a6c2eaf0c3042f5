// Where words end for versions 1 and 2, which take runs as they come and reorder nothing.
#pragma once

#include "words/runs/text_run.h"

namespace zolf::words {

class EarlyBreakMarker {
 public:
  // A typesetter that `splits_words` shows their parts apart; no hyphen joins its lines.
  EarlyBreakMarker(RunChain& chain, bool splits_words)
      : chain_(chain), splits_words_(splits_words) {}

  void Add(RunDraft& draft);
  // Decides all the glyphs.
  void Finish();
  bool splits_words() const { return splits_words_; }

 private:
  bool IsOnLine(const Run& tail, const RunDraft& draft);
  bool Continues(const Run& a, const Run& b) const;
  void MarkByPlace(size_t index);
  void MarkByClass(size_t index, bool starts_word);
  bool JoinsLines(size_t index) const;

  RunChain& chain_;
  bool splits_words_;
  int rises_ = 0;
};

}  // namespace zolf::words

// From runs to words: the runs go into a chain, the breaks are marked in it, and the words are cut.
#pragma once

#include "words/assembly/early_breaks.h"
#include "words/assembly/run_intake.h"
#include "words/assembly/word_cutter.h"

namespace zolf::words {

class WordAssembly : public KSAlloc {
 public:
  WordAssembly(const AssemblyParams& params, WordStore& store, WordList& list)
      : params_(params),
        intake_(chain_, params.rules, params.left_to_right),
        early_(chain_, params.splits_words, params.return_is_space),
        cutter_(params_, chain_, store, list) {}

  // Changes the draft.
  void Add(RunDraft& draft);
  // Adds the words to the list that no further run can change. Not for versions 1 and 2.
  void CutSettledWords();
  // Adds all the rest. No run may follow.
  void Finish();

  bool splits_words() const { return early_.splits_words(); }

 private:
  const AssemblyParams params_;
  RunChain chain_;
  RunIntake intake_;
  EarlyBreakMarker early_;
  WordCutter cutter_;
  size_t decided_ = 0;
};

}  // namespace zolf::words

// Adds runs to a chain for versions 3 and 4: marks what lies between them, and has the lines
// reordered that need it.
#pragma once

#include "words/runs/character_rules.h"
#include "words/runs/text_run.h"

namespace zolf::words {

class RunIntake {
 public:
  RunIntake(RunChain& chain, const CharacterRules& rules, bool left_to_right)
      : chain_(chain), rules_(rules), left_to_right_(left_to_right) {}

  // Changes the draft.
  void Add(RunDraft& draft);
  // The next run starts a line wherever it lies.
  void FinishLine();
  // The glyphs that no further run can move.
  size_t SettledGlyphs() const;

 private:
  void ApplyStructure(RunDraft& draft);
  void MarkCharacters(RunDraft& draft) const;
  bool MarkBoundary(RunDraft& draft);
  bool LeavesScatteredLine(const RunDraft& draft);

  RunChain& chain_;
  const CharacterRules& rules_;
  const bool left_to_right_;

  size_t line_start_ = 0;  // the first run of the open line
  bool line_has_right_to_left_ = false;
  bool line_is_scattered_ = false;
  bool gave_up_ordering_ = false;
};

}  // namespace zolf::words

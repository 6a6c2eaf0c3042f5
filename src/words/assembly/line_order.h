// Puts the glyphs of a line in the order in which they are read.
#pragma once

#include "words/runs/text_run.h"

namespace zolf::words {

// Splits the chain's last runs, from `first_run` on, into one run for each code, sorted by
// position. Text that has right-to-left characters is then reordered by a simple form of the
// Unicode bidirectional algorithm, applied from the visual order back to the logical one.
void ReorderLine(RunChain& chain, size_t first_run, bool has_right_to_left,
                 bool document_is_left_to_right);

}  // namespace zolf::words

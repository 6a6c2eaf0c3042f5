// Groups of words that reading order takes as one line or one column, kept in a chain.
#pragma once

#include <cstdint>

#include "runtime/containers.h"
#include "runtime/memory.h"
#include "words/geometry.h"
#include "zolf/word.h"

namespace zolf::words {

enum LineOrientation : uint16_t {
  kLineUndecided = 0,
  kLineHorizontal = 1,
  kLineVertical = 2,
  kLineReversed = 0x10,  // added to the others: right to left, or top to bottom
};

struct LineGroup : KSAlloc {
  Box box;
  Vector<PDWord> words;
  // How many words the group takes before its room grows; the room itself is `words`'.
  uint32_t capacity = 0;
  uint16_t orientation = kLineUndecided;
  LineGroup* next = nullptr;
};

// The groups of a page, in the order they were made. The chain owns them.
class LineGroupChain {
 public:
  LineGroupChain() = default;
  LineGroupChain(const LineGroupChain&) = delete;
  LineGroupChain& operator=(const LineGroupChain&) = delete;
  ~LineGroupChain() { FreeLineGroups(first_); }

  LineGroup* first() const { return first_; }
  // A new empty group at the end of the chain, with room for `size` words. Raises kErrNoMemory.
  LineGroup& Append(uint32_t size);

  // Frees `first` and every group after it.
  static void FreeLineGroups(LineGroup* first);

 private:
  LineGroup* first_ = nullptr;
};

// Adds the word to the group, whose box takes in the word's. The second word decides the
// orientation of a group that has none yet. Raises kErrNoMemory.
void AddToLineGroup(LineGroup& group, PDWord word);

// Moves the words of `b`, which comes after `a` in their chain, to the end of `a` and frees `b`,
// when the two have one orientation and one box lies inside the other. False, with nothing
// changed, otherwise. Raises kErrNoMemory.
bool MergeLineGroups(LineGroup* a, LineGroup* b);

// Decides the orientation of the group by the version of the finder's algorithm: from the fonts of
// its words before version 3, else from its first word.
void DecideLineDirection(PDWordFinder finder, LineGroup& group);

}  // namespace zolf::words

// The words of a page, their orders, and the memory that they point into.
#pragma once

#include <algorithm>
#include <span>

#include "runtime/no_copy.h"
#include "words/word.h"

namespace zolf::words {

// Arrays that never move, and are freed together.
class WordStore : NoCopy {
 public:
  WordStore() = default;
  ~WordStore();

  template <class T>
  std::span<T> Keep(const Vector<T>& items) {
    if (items.empty()) return {};
    T* kept = static_cast<T*>(Allocate(items.size() * sizeof(T)));
    std::uninitialized_copy(items.begin(), items.end(), kept);
    return {kept, items.size()};
  }
  // For text that may not be copied out of its document.
  void WipeWhenFreed() { wipes_ = true; }

 private:
  struct Chunk {
    Block<uint8_t> bytes;
    size_t size, used;
  };

  void* Allocate(size_t size);

  Vector<Chunk> chunks_;
  bool wipes_ = false;
};

// Neighbouring lines of one direction: a paragraph or a column.
struct TextBlock {
  uint32_t first, last;  // in reading order
  Box box;
  bool vertical;
};

struct WordList : KSAlloc {
  // Takes words out of `words` and `line_lengths`, and renumbers the rest.
  void Remove(const Vector<bool>& removed);
  Vector<PDWord> ContentOrder();

  Vector<_t_PDWord> words;        // in content order
  Vector<uint32_t> line_lengths;  // in words
  Vector<PDWord> reading_order, xy_order;
  Vector<TextBlock> blocks;
};

}  // namespace zolf::words

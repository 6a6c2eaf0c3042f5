/*
 * Keeps a page's arrays in chunks that stay in place until the store goes, and takes words out of
 * a list while keeping its line lengths and numbering in step.
 */
#include "words/word_list.h"

#include "crypto/wipe.h"

namespace zolf::words {

WordStore::~WordStore() {
  if (!wipes_) return;
  for (Chunk& chunk : chunks_) WipeBytes(chunk.bytes.get(), chunk.used);
}

void* WordStore::Allocate(size_t size) {
  constexpr size_t kChunkBytes = 32 << 10, kAlignment = alignof(void*);
  size = (size + kAlignment - 1) / kAlignment * kAlignment;
  if (chunks_.empty() || chunks_.back().size - chunks_.back().used < size) {
    const size_t room = std::max(size, kChunkBytes);
    // An array larger than a chunk gets one to itself.
    chunks_.push_back({Block<uint8_t>(static_cast<uint8_t*>(KSmallocOrRaise(room))), room, 0});
  }
  Chunk& chunk = chunks_.back();
  return chunk.bytes.get() + std::exchange(chunk.used, chunk.used + size);
}

void WordList::Remove(const Vector<bool>& removed) {
  auto flag = removed.begin();
  // Lines of 3 and 2 words with flags 0 1 0 1 1 become 2 and 0.
  for (uint32_t& length : line_lengths) {
    const auto line = std::exchange(flag, flag + length);
    length -= static_cast<uint32_t>(std::count(line, flag, true));
  }
  std::erase(line_lengths, 0u);
  // `sequence` must still be the old index here, for it picks the flag; renumbering has to wait.
  std::erase_if(words, [&](const _t_PDWord& word) { return removed[word.sequence]; });
  for (uint32_t i = 0; i < words.size(); ++i) words[i].sequence = i;
}

Vector<PDWord> WordList::ContentOrder() {
  Vector<PDWord> order(words.size());
  for (size_t i = 0; i < words.size(); ++i) order[i] = &words[i];
  return order;
}

}  // namespace zolf::words

/*
 * Cuts small blocks one after another from the current chunk, and frees any other chunk when its
 * last block is released. The pointer before each block leads Release to the chunk, whose live
 * count decides. Space within a chunk is not reused until all its blocks are gone.
 */
#include "cos/objects/contents_pool.h"

#include <utility>

#include "runtime/memory.h"

namespace zolf {

// Each block is preceded by the chunk that it was cut from.
struct ContentsPool::Chunk {
  static constexpr size_t kSize = 64 * 1024;

  Chunk* previous;
  Chunk* next;
  size_t used;  // bytes after the header
  size_t live;  // blocks in use

  std::byte* Space() { return reinterpret_cast<std::byte*>(this + 1); }
};

namespace {

constexpr size_t kAlignment = alignof(std::max_align_t) < 16 ? alignof(std::max_align_t) : 16;
constexpr size_t kPrefix = kAlignment;  // holds the chunk, and keeps the block aligned

constexpr size_t RoundUp(size_t size) { return (size + kAlignment - 1) & ~(kAlignment - 1); }

static_assert(sizeof(void*) <= kPrefix);

}  // namespace

ContentsPool::~ContentsPool() {
  // Steps to the next chunk before freeing this one, which holds the link.
  for (Chunk* chunk = first_; chunk;) KSfree(std::exchange(chunk, chunk->next));
}

void* ContentsPool::Allocate(size_t size) {
  if (size > kLargestBlock) return nullptr;
  // With an alignment of 16, a request for 100 bytes takes 16 + 112 = 128.
  const size_t taken = kPrefix + RoundUp(size);
  static_assert(RoundUp(sizeof(Chunk)) == sizeof(Chunk));
  constexpr size_t kSpace = Chunk::kSize - sizeof(Chunk);
  if (!current_ || current_->used + taken > kSpace) {
    // An empty current chunk starts over; one with live blocks stays listed until Release frees
    // it.
    if (current_ && current_->live == 0) {
      current_->used = 0;
    } else {
      auto* chunk = static_cast<Chunk*>(KSmallocOrRaise(Chunk::kSize));
      *chunk = {.previous = nullptr, .next = first_, .used = 0, .live = 0};
      if (first_) first_->previous = chunk;
      first_ = current_ = chunk;
    }
  }
  std::byte* start = current_->Space() + current_->used;
  current_->used += taken;
  ++current_->live;
  *reinterpret_cast<Chunk**>(start) = current_;
  return start + kPrefix;
}

void ContentsPool::Release(void* block) noexcept {
  if (releasing_all_) return;
  Chunk* chunk = *reinterpret_cast<Chunk**>(static_cast<std::byte*>(block) - kPrefix);
  // The current chunk stays even when empty, because Allocate still cuts from it.
  if (--chunk->live > 0 || chunk == current_) return;
  (chunk->previous ? chunk->previous->next : first_) = chunk->next;
  if (chunk->next) chunk->next->previous = chunk->previous;
  KSfree(chunk);
}

}  // namespace zolf

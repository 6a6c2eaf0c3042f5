// Blocks for the contents of objects read from a file, cut from large chunks instead of one
// allocation each. Objects read together are mostly freed together, when the document closes, so a
// chunk goes back to the allocator once no block in it is in use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolf {

class ContentsPool {
 public:
  // Blocks larger than this are left to the allocator.
  static constexpr size_t kLargestBlock = 1024;

  ContentsPool() = default;
  ContentsPool(const ContentsPool&) = delete;
  ContentsPool& operator=(const ContentsPool&) = delete;
  ~ContentsPool();

  // A block of `size` bytes, aligned for any member, or null if it is too large. Raises
  // kErrNoMemory.
  void* Allocate(size_t size);
  // Only for a block that Allocate gave.
  void Release(void* block) noexcept;
  // For a pool that is about to go with all its blocks: releasing them one by one, which reads
  // each again, is left to the chunks going at once.
  void ReleaseAllLater() noexcept { releasing_all_ = true; }

 private:
  struct Chunk;

  Chunk* current_ = nullptr;
  Chunk* first_ = nullptr;  // every chunk with blocks in use, and the current one
  bool releasing_all_ = false;
};

}  // namespace zolf

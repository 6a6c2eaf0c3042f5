#include "runtime/host_memory.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "runtime/error.h"
#include "runtime/thread.h"

namespace zolf {

bool host_memory_installed = false;

namespace {

constexpr size_t kAlignment = 16;
constexpr size_t kLargestSmallBlock = 128;
constexpr size_t kBlocksPerPage = 128;
constexpr size_t kShards = 16;

#ifdef ZOLF_SANITIZED
constexpr bool kPoolSmallBlocks = false;  // pooling would hide errors from the sanitizer
#else
constexpr bool kPoolSmallBlocks = true;
#endif

struct Page;

// Stands in front of every block.
struct alignas(kAlignment) Header {
  Page* page;  // null for a block that the host gave directly
  // The next free block of the page; in a live block, a mark that only a block of ours carries.
  uintptr_t next_free;

  static uintptr_t LiveMark(const Header* header) {
    constexpr uintptr_t kLive = 0x5A6F6C664C697665;  // "ZolfLive"
    return reinterpret_cast<uintptr_t>(header) ^ kLive;
  }
  void MarkLive() { next_free = LiveMark(this); }
  bool IsLive() const { return next_free == LiveMark(this); }
  Header* NextFree() const { return reinterpret_cast<Header*>(next_free); }
};

// The pages of one block size that still have room. Threads use different shards.
struct alignas(64) SizeClass {
  std::mutex lock;
  Page* open_pages = nullptr;
};

struct alignas(kAlignment) Page {
  SizeClass* owner;
  size_t block_size;
  Page* previous = nullptr;
  Page* next = nullptr;
  Header* free_blocks = nullptr;
  size_t in_use = 0;

  void Link() {
    previous = nullptr;
    next = std::exchange(owner->open_pages, this);
    if (next) next->previous = this;
  }

  void Unlink() {
    (previous ? previous->next : owner->open_pages) = next;
    if (next) next->previous = previous;
  }

  Header* Take() {
    // With no freed block, the blocks in use are the first ones.
    std::byte* fresh =
        reinterpret_cast<std::byte*>(this + 1) + in_use * (sizeof(Header) + block_size);
    Header* header = free_blocks ? std::exchange(free_blocks, free_blocks->NextFree())
                                 : new (fresh) Header{this, 0};
    header->MarkLive();
    if (++in_use == kBlocksPerPage) Unlink();
    return header;
  }
};

// Stands in front of the header of a block that the host gave directly, so that the last
// shut-down can give back those that are still live.
struct LargeBlocks;
struct alignas(kAlignment) LargeLinks {
  LargeBlocks* owner;
  size_t size;  // what the block was asked for, which a move copies
  LargeLinks* previous = nullptr;
  LargeLinks* next = nullptr;
};

constexpr size_t kLargeOverhead = sizeof(LargeLinks) + sizeof(Header);

struct alignas(64) LargeBlocks {
  std::mutex lock;
  LargeLinks* head = nullptr;

  void Link(LargeLinks* links) {
    const std::lock_guard hold(lock);
    links->previous = nullptr;
    links->next = std::exchange(head, links);
    if (links->next) links->next->previous = links;
  }

  void Unlink(LargeLinks* links) {
    const std::lock_guard hold(lock);
    (links->previous ? links->previous->next : head) = links->next;
    if (links->next) links->next->previous = links->previous;
  }
};

ZolfMemProcs host;
SizeClass size_classes[kShards][kLargestSmallBlock / kAlignment];
LargeBlocks large_blocks[kShards];
size_t blocks_given_back = 0;

size_t Shard() { return current_thread ? current_thread->own_globals.serial % kShards : 0; }

LargeLinks* LinksOf(Header* header) { return reinterpret_cast<LargeLinks*>(header) - 1; }
void* LargeBlockOf(LargeLinks* links) { return reinterpret_cast<Header*>(links + 1) + 1; }

Header* AllocateSmall(size_t size) {
  const size_t index = size ? (size - 1) / kAlignment : 0;
  SizeClass& size_class = size_classes[Shard()][index];
  const std::lock_guard lock(size_class.lock);
  if (!size_class.open_pages) {
    const size_t block_size = (index + 1) * kAlignment;
    void* page =
        host.malloc(host.clientData, sizeof(Page) + kBlocksPerPage * (sizeof(Header) + block_size));
    if (!page) return nullptr;
    (new (page) Page{&size_class, block_size})->Link();
  }
  return size_class.open_pages->Take();
}

void FreeSmall(Header* header) {
  Page& page = *header->page;
  const std::lock_guard lock(page.owner->lock);
  header->next_free = reinterpret_cast<uintptr_t>(std::exchange(page.free_blocks, header));
  if (page.in_use-- == kBlocksPerPage) page.Link();
  if (page.in_use == 0) {
    page.Unlink();
    host.free(host.clientData, &page);
  }
}

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }
void* BlockOf(void* header) { return header ? static_cast<Header*>(header) + 1 : nullptr; }

}  // namespace

KSErrorCode KSSetClientMemoryProcs(const ZolfMemProcs& procs) {
  if (host_memory_installed || !procs.malloc || !procs.realloc || !procs.free) {
    return kErrBadParameter;
  }
  host = procs;
  host_memory_installed = true;
  return kNoError;
}

void KSResetMemoryProcs() {
  // Blocks that nobody freed go back to the host, which would otherwise never see them again.
  blocks_given_back = 0;
  for (LargeBlocks& list : large_blocks) {
    while (LargeLinks* links = list.head) {
      list.head = links->next;
      host.free(host.clientData, links);
      ++blocks_given_back;
    }
  }
  host_memory_installed = false;
  // Pages that remain hold blocks which the host never freed; the next allocator must not get them.
  for (auto& shard : size_classes) {
    for (SizeClass& size_class : shard) size_class.open_pages = nullptr;
  }
}

size_t BlocksGivenBackAtLastShutdown() { return blocks_given_back; }

size_t HostBlockOverhead() { return kLargeOverhead; }

void* HostAllocate(size_t size) {
  if (kPoolSmallBlocks && size <= kLargestSmallBlock) return BlockOf(AllocateSmall(size));
  void* memory = host.malloc(host.clientData, kLargeOverhead + size);
  if (!memory) return nullptr;
  auto* links = new (memory) LargeLinks{&large_blocks[Shard()], size};
  (new (links + 1) Header{})->MarkLive();
  links->owner->Link(links);
  return LargeBlockOf(links);
}

// A block moves to a new one of the size, from the pool or the host's malloc, and the old one is
// freed: the host's realloc is never asked, and a block shrunk to a small size joins the pool.
void* HostResize(void* block, size_t size) {
  Header* header = HeaderOf(block);
  // A block that this allocator did not make, or has freed, has no size to copy.
  Require(header->IsLive(), kErrInternal);
  const size_t old_size = header->page ? header->page->block_size : LinksOf(header)->size;
  void* moved = HostAllocate(size);
  if (!moved) return nullptr;  // the old block stays as it was
  std::memcpy(moved, block, std::min(old_size, size));
  HostFree(block);
  return moved;
}

void HostFree(void* block) {
  Header* header = HeaderOf(block);
  if (header->page) return FreeSmall(header);
  LargeLinks* links = LinksOf(header);
  links->owner->Unlink(links);
  host.free(host.clientData, links);
}

}  // namespace zolf

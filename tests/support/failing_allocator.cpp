#include "support/failing_allocator.h"

#include <cstdlib>

#include "runtime/host_memory.h"
#include "support/library.h"

namespace zolf::test {

ZolfMemProcs FailingAllocator::procs() {
  const auto allocate = [](void* self, size_t size) -> void* {
    auto& allocator = *static_cast<FailingAllocator*>(self);
    if (allocator.Refuses()) return nullptr;
    ++allocator.live_blocks_;
    return std::malloc(size);
  };
  const auto resize = [](void* self, void* block, size_t size) {
    return static_cast<FailingAllocator*>(self)->Refuses() ? nullptr : std::realloc(block, size);
  };
  const auto release = [](void* self, void* block) {
    --static_cast<FailingAllocator*>(self)->live_blocks_;
    std::free(block);
  };
  return {allocate, resize, release, nullptr, this};
}

ZolfMemProcs RefusingSizes::procs() {
  const auto allocate = [](void* self, size_t size) {
    return static_cast<RefusingSizes*>(self)->Refuses(size) ? nullptr : std::malloc(size);
  };
  const auto resize = [](void* self, void* block, size_t size) {
    return static_cast<RefusingSizes*>(self)->Refuses(size) ? nullptr : std::realloc(block, size);
  };
  return {allocate, resize, [](void*, void* block) { std::free(block); }, nullptr, this};
}

void RefusingSizes::Restart() {
  const ZolfMemProcs memory = procs();
  ZolfInitData data = InitDataWithMemory(memory);
  RestartLibrary(data);
}

void FailEachAllocation(const std::function<void()>& work, ZolfInitData data) {
  StopLibrary();
  for (long n = 1;; ++n) {
    FailingAllocator allocator(n);
    const ZolfMemProcs procs = allocator.procs();
    data.memProcs = &procs;
    KSErrorCode code = ZolfInit(&data);
    if (!code) {
      code = Try(work);
      ZolfTerm();
    }
    ASSERT_EQ(allocator.live_blocks(), 0) << "leaked after failing allocation " << n;
    // The last shut-down gives back what is left, so a leak shows only there.
    ASSERT_EQ(BlocksGivenBackAtLastShutdown(), 0u) << "leaked after failing allocation " << n;
    if (!allocator.has_failed()) {
      ASSERT_EQ(code, kNoError);
      return;
    }
  }
}

}  // namespace zolf::test

/*
 * Fills buffers from getrandom and keeps a process-wide count that sets a forked child apart from
 * its parent.
 */
#include "platform/entropy.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>

namespace zolf::platform {
namespace {

std::atomic<uint64_t> forks = 0;

}  // namespace

bool ReadEntropy(std::span<uint8_t> out) {
  while (!out.empty()) {
    const ssize_t count = getrandom(out.data(), out.size(), 0);
    // An interrupted call is simply repeated, and a partial one continues with the rest.
    if (count < 0 && errno != EINTR) return false;
    if (count > 0) out = out.subspan(static_cast<size_t>(count));
  }
  return true;
}

uint64_t ForkCount() {
  // The first call registers the handler, so only later forks are counted.
  [[maybe_unused]] static const int watching = pthread_atfork(nullptr, nullptr, [] { ++forks; });
  return forks;
}

}  // namespace zolf::platform

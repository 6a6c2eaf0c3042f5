/*
 * Keeps configuration values for each thread and one process-wide list of functions for the last
 * shut-down. The values live in a thread slot that starts with defaults, so they can be read
 * before any is set. The list is shared, so adding and taking go through one lock.
 */
#include "runtime/setup.h"

#include <algorithm>
#include <mutex>

#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {
namespace {

std::mutex shutdown_lock;
std::vector<void (*)()> shutdown_work;

// Takes one function at a time so that it runs outside the lock. It may therefore call
// AtLastShutdown itself, and the loop in RunLastShutdownWork picks up what it adds.
void (*TakeShutdownWork())() {
  const std::lock_guard lock(shutdown_lock);
  if (shutdown_work.empty()) return nullptr;
  const auto release = shutdown_work.back();
  shutdown_work.pop_back();
  return release;
}

char product_name[] = "Zolf";

struct Configuration {
  static constexpr Layer kLayer = Layer::kRuntime;

  Map<KSAtom, void*> values = {{atoms::CanEdit, reinterpret_cast<void*>(1)},
                               {atoms::Product, product_name},
                               {atoms::Variation, product_name}};
};

}  // namespace

void AtLastShutdown(void (*release)()) {
  const std::lock_guard lock(shutdown_lock);
  if (std::ranges::find(shutdown_work, release) == shutdown_work.end()) {
    shutdown_work.push_back(release);
  }
}

void RunLastShutdownWork() {
  while (const auto release = TakeShutdownWork()) Try(release);
}

void KSSetConfiguration(KSAtom key, void* value) {
  // Only the pointer is kept, so what it points to must outlive its use here.
  ThreadSlot<Configuration>().values[key] = value;
}

}  // namespace zolf

using namespace zolf;

void* KSGetConfiguration(KSAtom key) {
  return Guard([&] {
    const auto& values = ThreadSlot<Configuration>().values;
    const auto found = values.find(key);
    // A stored null comes back as null, which differs from having no value.
    return found == values.end() ? kNoConfiguration : found->second;
  });
}

uint32_t ZolfGetFlags() {
  const ThreadSetup* setup = FindThreadSlot<ThreadSetup>();
  return setup ? setup->flags : 0;
}

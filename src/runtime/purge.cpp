/*
 * Asks registered procedures to free memory, highest priority first, until the memory figure
 * exceeds what is wanted. KSPurgeMemory compares the figure before and after and reports the gain,
 * while KSCallPurgeProcs walks the list held in the thread's slot.
 */
#include "runtime/purge.h"

#include <algorithm>
#include <atomic>

#include "platform/machine.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

// A floor of 134,217,728 under every figure, so KSPurgeMemory calls no procedure for a request up
// to that.
constexpr uint64_t kLeastMemoryFigure = 128 << 20;

std::atomic<KSMemoryFigureSource> g_figure_source = nullptr;

struct Purger {
  KSPurgeProc proc;
  void* client_data;
  uint32_t priority;
};

struct PurgeList {
  static constexpr Layer kLayer = Layer::kRuntime;

  Vector<Purger> purgers;
  bool running = false;
};

}  // namespace

void KSMemoryRegisterPurgeProc(KSPurgeProc proc, void* client_data, uint32_t priority) {
  Vector<Purger>& purgers = ThreadSlot<PurgeList>().purgers;
  // Keeps descending priority, with equals in order of registration: 5 added to 9, 5, 1 goes just
  // before the 1.
  purgers.insert(std::ranges::upper_bound(purgers, priority, std::greater(), &Purger::priority),
                 {proc, client_data, priority});
}

void KSMemoryUnregisterPurgeProc(KSPurgeProc proc, void* client_data) {
  PurgeList* list = FindThreadSlot<PurgeList>();
  if (!list) return;
  const auto found = std::ranges::find_if(list->purgers, [&](const Purger& purger) {
    return purger.proc == proc && purger.client_data == client_data;
  });
  if (found != list->purgers.end()) list->purgers.erase(found);
}

bool KSCallPurgeProcs(uint64_t wanted) {
  PurgeList* list = FindThreadSlot<PurgeList>();
  // A procedure that asks for a purge itself gets false instead of recursion.
  if (!list || list->running) return false;
  const ScopedValue running(list->running, true);
  // By index, since a procedure may change the list.
  for (size_t i = 0; i < list->purgers.size(); ++i) {
    // A copy, because the call may move or erase the element.
    const Purger purger = list->purgers[i];
    bool freed = false;
    // A raise leaves `freed` false, and the next procedure is tried.
    Try([&] { freed = purger.proc(wanted, purger.client_data); });
    if (freed && wanted < KSGetMemoryFigure()) return true;
  }
  return false;
}

uint64_t KSGetMemoryFigure() {
  const KSMemoryFigureSource source = g_figure_source.load(std::memory_order_relaxed);
  return std::max(source ? source() : platform::AvailableMemory(), kLeastMemoryFigure);
}

void KSSetMemoryFigureSourceForTesting(KSMemoryFigureSource source) {
  g_figure_source.store(source, std::memory_order_relaxed);
}

}  // namespace zolf

uint64_t KSPurgeMemory(uint64_t wanted) {
  using namespace zolf;
  return Guard([&]() -> uint64_t {
    const uint64_t before = KSGetMemoryFigure();
    if (wanted <= before) return 0;
    KSCallPurgeProcs(wanted);
    // The figure may have fallen meanwhile; max then gives 0 where the unsigned subtraction would
    // wrap.
    return std::max(KSGetMemoryFigure(), before) - before;
  });
}

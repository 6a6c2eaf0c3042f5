/*
 * Keeps a thread's warning handlers in a slot and passes each report to those whose mask has the
 * reported bit. The two query functions look without creating the slot, so they answer false on a
 * thread without library state, while registering a handler needs a started thread.
 * KSExternalWarningReport asks the same query first and so does no further work when nobody
 * listens.
 */
#include "runtime/warnings.h"

#include <algorithm>

#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

struct HandlerSet {
  static constexpr Layer kLayer = Layer::kRuntime;

  // Masks by procedure and client data; handlers are called in this order.
  using Key = std::pair<uintptr_t, void*>;
  // One procedure registered with two different client data values counts as two handlers.
  Map<Key, uint32_t> masks;
};

HandlerSet::Key KeyOf(KSExternalWarningProc proc, void* client_data) {
  return {reinterpret_cast<uintptr_t>(proc), client_data};
}

// The pointer leads into the map and holds only until that entry is removed.
uint32_t* FindMask(KSExternalWarningProc proc, void* client_data) {
  auto& masks = ThreadSlot<HandlerSet>().masks;
  const auto found = masks.find(KeyOf(proc, client_data));
  return found == masks.end() ? nullptr : &found->second;
}

}  // namespace

bool KSExternalWarningHasHandlers() {
  const HandlerSet* set = FindThreadSlot<HandlerSet>();
  // A handler whose mask is 0 still counts here, though KSExternalWarningIsWanted ignores it.
  return set && !set->masks.empty();
}

bool KSExternalWarningIsWanted(uint32_t kind) {
  const HandlerSet* set = FindThreadSlot<HandlerSet>();
  return set && std::ranges::any_of(set->masks,
                                    [&](const auto& entry) { return (entry.second & kind) != 0; });
}

void KSExternalWarningReport(uint32_t kind, uint32_t code, void* subject, uint32_t object_number,
                             uint16_t generation, void* details) {
  if (!KSExternalWarningIsWanted(kind)) return;
  // A copy, since a handler might remove itself.
  const auto masks = ThreadSlot<HandlerSet>().masks;
  // Changes that a handler makes take effect from the next report: one removed during this loop is
  // still called if its turn has not come.
  for (const auto& [key, mask] : masks) {
    const auto proc = reinterpret_cast<KSExternalWarningProc>(key.first);
    if (mask & kind) proc(kind, code, subject, object_number, generation, details, key.second);
  }
}

void KSExternalWarningAddHandler(KSExternalWarningProc proc, uint32_t mask, void* client_data) {
  Require(proc);
  // Adding a pair that is already registered keeps its old mask; KSExternalWarningSetFlags is the
  // way to change it.
  ThreadSlot<HandlerSet>().masks.try_emplace(KeyOf(proc, client_data), mask);
}

void KSExternalWarningRemoveHandler(KSExternalWarningProc proc, void* client_data) {
  ThreadSlot<HandlerSet>().masks.erase(KeyOf(proc, client_data));
}

void KSExternalWarningSetFlags(KSExternalWarningProc proc, uint32_t mask, void* client_data) {
  if (uint32_t* stored = FindMask(proc, client_data)) *stored = mask;
}

uint32_t KSExternalWarningGetFlags(KSExternalWarningProc proc, void* client_data) {
  const uint32_t* stored = FindMask(proc, client_data);
  // Zero can mean either an unknown handler or one with an empty mask.
  return stored ? *stored : 0;
}

}  // namespace zolf

#include "interactive/actions/handlers.h"

#include <algorithm>
#include <cstring>

#include "interactive/actions/action_data.h"
#include "runtime/error.h"
#include "runtime/slots.h"

using namespace zolf;

namespace zolf {
namespace {

const ActionData& DataOf(void* data) {
  Require(data, kErrCannotPasteAction);
  return *static_cast<const ActionData*>(data);
}

// It serves every built-in subtype and is never destroyed, so what it has copied stays usable when
// the host takes a subtype over.
constinit PDActionHandlerRec built_in_handler = {
    .size = sizeof(PDActionHandlerRec),
    .CanCopy = [](PDActionHandler, PDAction action) -> KSBool {
      return ReadActionData(action) != nullptr;
    },
    .Copy = [](PDActionHandler, PDAction action) -> void* {
      return ReadActionData(action).release();
    },
    .CanPaste = [](PDActionHandler, PDDoc doc, void* data) -> KSBool {
      return data && DataOf(data).CanPaste(doc);
    },
    .Paste = [](PDActionHandler, PDDoc doc, void* data) -> PDAction {
      return DataOf(data).Paste(doc);
    },
    .DestroyClipboardData = [](PDActionHandler,
                               void* data) { delete static_cast<ActionData*>(data); }};

void Destroy(PDActionHandler handler) {
  if (const auto destroy = UsableProcs(handler).Destroy) destroy(handler);
}

// Registrations in the order they were made, at most one for each subtype.
struct Registry {
  static constexpr Layer kLayer = Layer::kInteractive;

  ~Registry() {
    while (!handlers.empty()) {
      const PDActionHandler newest = handlers.back().second;
      handlers.pop_back();
      Try([&] { Destroy(newest); });
    }
  }

  Vector<std::pair<KSAtom, PDActionHandler>>::iterator Find(KSAtom subtype) {
    return std::ranges::find(handlers, subtype, &std::pair<KSAtom, PDActionHandler>::first);
  }

  Vector<std::pair<KSAtom, PDActionHandler>> handlers;
};

}  // namespace

PDActionHandler PDActionLookupHandler(KSAtom subtype) {
  Registry& registry = ThreadSlot<Registry>();
  if (const auto found = registry.Find(subtype); found != registry.handlers.end())
    return found->second;
  return HasActionData(subtype) ? &built_in_handler : nullptr;
}

PDActionHandlerRec UsableProcs(PDActionHandler handler) {
  PDActionHandlerRec procs = {};
  if (handler) {
    std::memcpy(&procs, handler, std::min(handler->size & ~(sizeof(void*) - 1), sizeof procs));
  }
  return procs;
}

}  // namespace zolf

void PDRegisterActionHandler(PDActionHandler handler) {
  Guard([&] {
    const auto get_type = UsableProcs(handler).GetType;
    if (!get_type) return;
    const KSAtom subtype = get_type(handler);
    // The record it replaces is told so even when it is this one: every registration ends in
    // exactly one call of Destroy.
    Registry& registry = ThreadSlot<Registry>();
    registry.handlers.reserve(registry.handlers.size() + 1);
    PDActionHandler old = nullptr;
    if (const auto found = registry.Find(subtype); found != registry.handlers.end()) {
      old = found->second;
      registry.handlers.erase(found);
    }
    registry.handlers.emplace_back(subtype, handler);
    if (old) Destroy(old);
  });
}

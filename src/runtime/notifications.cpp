#include "runtime/notifications.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>

#include "runtime/atoms.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/extension.h"
#include "runtime/immortal.h"

namespace zolf {
namespace {

struct Client {
  KVNotificationProc proc;
  KSExtension owner;
  void* client_data;
  int32_t priority;
  int running_calls = 0;
  bool removed = false;  // stays linked until no call of it is running
};

struct Slot {
  List<Client> clients;
  std::atomic<uint32_t> count = 0;

  List<Client>::iterator Remove(List<Client>::iterator client) {
    if (!std::exchange(client->removed, true)) --count;
    return client->running_calls ? std::next(client) : clients.erase(client);
  }
};

// Held for a whole broadcast; a client may register, unregister and broadcast.
std::recursive_mutex notification_lock;
bool tables_exist = false;

Immortal<std::array<Slot, Notification::kAllSlots>> slots;

// Within a priority, clients without an owner come first, then the others by descending owner name.
bool IsCalledBefore(const Client& old, const Client& added) {
  if (old.priority != added.priority) return old.priority < added.priority;
  if (!added.owner) return false;
  return !old.owner || AtomName(old.owner->name) > AtomName(added.owner->name);
}

template <class Selector>
Notification Checked(int32_t selector, int32_t count) {
  Require(selector >= 0 && selector < count);
  return static_cast<Selector>(selector);
}

Notification InMain(int32_t selector) {
  return Checked<KVNotification>(selector, Notification::kMainSlots);
}
Notification InSecond(int32_t selector) {
  return Checked<KVPrivateNotification>(selector, Notification::kSecondSlots);
}
Notification InSingle(int32_t selector) { return Checked<KVFontNotification>(selector, 1); }

}  // namespace

bool HasClients(Notification notification) {
  return (*slots)[notification.index].count.load(std::memory_order_relaxed) != 0;
}

void CallClients(Notification notification, FunctionRef<void(KVNotificationProc, void*)> call) {
  const std::lock_guard lock(notification_lock);
  Slot& slot = (*slots)[notification.index];
  for (auto client = slot.clients.begin(); client != slot.clients.end();) {
    if (!client->removed) {
      const ScopedValue running(client->running_calls, client->running_calls + 1);
      // A client's failure is its own: it is told, and the others are still called.
      if (const KSErrorCode code = Try([&] { call(client->proc, client->client_data); })) {
        LogHandledError(code, __FILE_NAME__, __LINE__);
      }
    }
    client = client->removed ? slot.Remove(client) : std::next(client);
  }
}

void AddClient(Notification notification, KSExtension owner, KVNotificationProc proc,
               void* client_data, int32_t priority) {
  const std::lock_guard lock(notification_lock);
  Require(tables_exist && proc);
  Slot& slot = (*slots)[notification.index];
  const Client added{proc, owner, client_data, priority};
  const auto place = std::ranges::find_if_not(
      slot.clients, [&](const Client& old) { return IsCalledBefore(old, added); });
  slot.clients.insert(place, added);
  ++slot.count;
}

void RemoveClient(Notification notification, KSExtension owner, KVNotificationProc proc,
                  void* client_data) {
  const std::lock_guard lock(notification_lock);
  Slot& slot = (*slots)[notification.index];
  const auto found = std::ranges::find_if(slot.clients, [&](const Client& client) {
    return !client.removed && client.owner == owner && client.proc == proc &&
           client.client_data == client_data;
  });
  if (found != slot.clients.end()) slot.Remove(found);
}

void PINotifyRegisterMain(int32_t selector, KSExtension owner, KVNotificationProc proc,
                          void* client_data, int32_t priority) {
  AddClient(InMain(selector), owner, proc, client_data, priority);
}

void PINotifyRegisterSecond(int32_t selector, KSExtension owner, KVNotificationProc proc,
                            void* client_data, int32_t priority) {
  AddClient(InSecond(selector), owner, proc, client_data, priority);
}

void PINotifyUnregisterSecond(int32_t selector, KSExtension owner, KVNotificationProc proc,
                              void* client_data) {
  RemoveClient(InSecond(selector), owner, proc, client_data);
}

void PINotifyRegisterSingle(int32_t selector, KSExtension owner, KVNotificationProc proc,
                            void* client_data, int32_t priority) {
  AddClient(InSingle(selector), owner, proc, client_data, priority);
}

void PINotifyUnregisterSingle(int32_t selector, KSExtension owner, KVNotificationProc proc,
                              void* client_data) {
  RemoveClient(InSingle(selector), owner, proc, client_data);
}

uint16_t PINotifyCountMainClients(int32_t selector) {
  if (selector < 0 || selector >= Notification::kMainSlots) return 0;
  return static_cast<uint16_t>(std::min<uint32_t>((*slots)[selector].count, UINT16_MAX));
}

void PINotifyInitTables() {
  const std::lock_guard lock(notification_lock);
  tables_exist = true;
}

void PINotifyFreeTables() {
  const std::lock_guard lock(notification_lock);
  tables_exist = false;
  for (Slot& slot : *slots) {
    slot.clients.clear();
    slot.count = 0;
  }
}

void PINotifyRemoveOwner(KSExtension owner) {
  const std::lock_guard lock(notification_lock);
  for (Slot& slot : *slots) {
    for (auto client = slot.clients.begin(); client != slot.clients.end();) {
      client = client->owner == owner ? slot.Remove(client) : std::next(client);
    }
  }
}

}  // namespace zolf

using namespace zolf;

void KVExtensionMgrRegisterNotification(int32_t selector, KSExtension owner,
                                        KVNotificationProc proc, void* clientData) {
  Guard([&] { PINotifyRegisterMain(selector, owner, proc, clientData, 0); });
}

void KVExtensionMgrUnregisterNotification(int32_t selector, KSExtension owner,
                                          KVNotificationProc proc, void* clientData) {
  Guard([&] { RemoveClient(InMain(selector), owner, proc, clientData); });
}

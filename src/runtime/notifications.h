// Broadcasting notifications, and subscribing to them from inside the library.
#pragma once

#include <type_traits>

#include "runtime/function_ref.h"
#include "zolf/notifications.h"

namespace zolf {

// A place in one of the three client tables; the type of a selector tells which.
struct Notification {
  static constexpr int32_t kMainSlots = 137;
  static constexpr int32_t kSecondSlots = 28;
  static constexpr int32_t kAllSlots = kMainSlots + kSecondSlots + 1;

  constexpr Notification(KVNotification selector) : index(selector) {}
  constexpr Notification(KVPrivateNotification selector) : index(kMainSlots + selector) {}
  constexpr Notification(KVFontNotification) : index(kAllSlots - 1) {}

  int32_t index;
};

// The line of zolf/notifications.h that declares the notification's selector; 0 for a slot that
// it does not name.
int DeclaredAt(Notification notification);

// Takes no lock. Ask before preparing costly arguments.
bool HasClients(Notification notification);

// Calls `call` for each client in order; a raise in one is swallowed. With `raises`, the first
// raise ends the broadcast instead and is raised again once the clients are unlocked.
void CallClients(Notification notification, FunctionRef<void(KVNotificationProc, void*)> call,
                 bool raises = false);

// The arguments must have the widths that zolf/notifications.h lists for the selector.
template <class... Args>
void Broadcast(Notification notification, Args... args) {
  if (!HasClients(notification)) return;
  CallClients(notification, [&](KVNotificationProc proc, void* client_data) {
    reinterpret_cast<void (*)(Args..., void*)>(proc)(args..., client_data);
  });
}

// For the few notifications whose clients may fail the operation that sends them.
template <class... Args>
void BroadcastOrRaise(Notification notification, Args... args) {
  if (!HasClients(notification)) return;
  CallClients(
      notification,
      [&](KVNotificationProc proc, void* client_data) {
        reinterpret_cast<void (*)(Args..., void*)>(proc)(args..., client_data);
      },
      /*raises=*/true);
}

// Clients are called in ascending priority. They hear the events of every thread, under one lock
// for the process, so the library's own upkeep prefers a hook or a slot's destructor.
void AddClient(Notification notification, KSExtension owner, KVNotificationProc proc,
               void* client_data, int32_t priority);
void RemoveClient(Notification notification, KSExtension owner, KVNotificationProc proc,
                  void* client_data);

template <class... Args>
void Subscribe(Notification notification, void (*proc)(Args...), void* client_data = nullptr,
               int32_t priority = 0) {
  AddClient(notification, nullptr, reinterpret_cast<KVNotificationProc>(proc), client_data,
            priority);
}

template <class... Args>
void Unsubscribe(Notification notification, void (*proc)(Args...), void* client_data = nullptr) {
  RemoveClient(notification, nullptr, reinterpret_cast<KVNotificationProc>(proc), client_data);
}

// Function-table entries. A selector outside its table raises kErrBadParameter.
void PINotifyRegisterMain(int32_t selector, KSExtension owner, KVNotificationProc proc,
                          void* client_data, int32_t priority);
void PINotifyRegisterSecond(int32_t selector, KSExtension owner, KVNotificationProc proc,
                            void* client_data, int32_t priority);
void PINotifyUnregisterSecond(int32_t selector, KSExtension owner, KVNotificationProc proc,
                              void* client_data);
void PINotifyRegisterSingle(int32_t selector, KSExtension owner, KVNotificationProc proc,
                            void* client_data, int32_t priority);
void PINotifyUnregisterSingle(int32_t selector, KSExtension owner, KVNotificationProc proc,
                              void* client_data);
uint16_t PINotifyCountMainClients(int32_t selector);

// The tables exist from the first start-up to the last shut-down.
void PINotifyInitTables();
void PINotifyFreeTables();
void PINotifyRemoveOwner(KSExtension owner);

}  // namespace zolf

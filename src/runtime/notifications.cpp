/*
 * Keeps a list of clients for each notification, sorted into calling order, and calls them in turn
 * when the notification is broadcast. A selector is checked against its table and becomes a
 * Notification, whose index picks the Slot that AddClient, RemoveClient and CallClients work on
 * under one recursive lock. A client may unregister itself or another during a call, so removal
 * marks a record first and unlinks it once no call of it is running. Clients can be added only
 * between PINotifyInitTables and PINotifyFreeTables.
 */
#include "runtime/notifications.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <list>
#include <mutex>
#include <utility>

#include "runtime/atoms.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/extension.h"
#include "runtime/immortal.h"

namespace zolf {
namespace {

// One registration. Nothing rejects a duplicate, so the same procedure and data can be linked
// twice and are then called twice.
struct Client {
  KVNotificationProc proc;
  KSExtension owner;
  void* client_data;
  int32_t priority;
  // Passes 1 when a client broadcasts its own notification again and is called from inside its own
  // call.
  int running_calls = 0;
  bool removed = false;  // stays linked until no call of it is running
};

// Client records come from an element pool, whose failure to grow is its own code.
using ClientList = std::list<Client, PoolAllocator<Client>>;

struct Slot {
  ClientList clients;
  // Counts only clients not marked removed, so it can be below clients.size(). It is changed under
  // the lock, but atomic because HasClients and PINotifyCountMainClients read it without.
  std::atomic<uint32_t> count = 0;

  // Returns the client to go on from, so a loop must not also advance. The exchange lets a record
  // be removed twice but counted once: with two clients, one that unregisters itself during its
  // call brings count to 1 at once, and the later call that unlinks it leaves count at 1.
  ClientList::iterator Remove(ClientList::iterator client) {
    if (!std::exchange(client->removed, true)) --count;
    return client->running_calls ? std::next(client) : clients.erase(client);
  }
};

// Where zolf/notifications.h declares each selector. A client's failure is logged at the line
// that defines its notification; a test keeps the list in step with the header.
constexpr std::pair<Notification, uint16_t> kDeclarations[] = {
    {kKVAppDidInitialize, 24},
    {kKVAppWillQuit, 25},
    {kPDDocWillInsertPages, 28},
    {kPDDocDidInsertPages, 31},
    {kPDDocWillReplacePages, 34},
    {kPDDocDidReplacePages, 37},
    {kPDDocWillMovePages, 39},
    {kPDDocDidMovePages, 41},
    {kPDDocWillDeletePages, 43},
    {kPDDocDidDeletePages, 45},
    {kPDDocWillChangePages, 47},
    {kPDDocDidChangePages, 49},
    {kPDDocDidChangeThumbs, 51},
    {kPDDocWillPrintPages, 53},
    {kPDDocDidPrintPages, 55},
    {kPDDocWillPrintPage, 57},
    {kPDDocDidPrintPage, 59},
    {kPDDocDidAddThread, 61},
    {kPDDocDidRemoveThread, 63},
    {kPDDocWillSave, 65},
    {kPDDocDidSave, 67},
    {kPDPageContentsDidChange, 69},
    {kPDPageWillAddAnnot, 71},
    {kPDPageDidAddAnnot, 73},
    {kPDPageWillRemoveAnnot, 75},
    {kPDPageDidRemoveAnnot, 77},
    {kPDAnnotWasCreated, 79},
    {kPDAnnotWillChange, 81},
    {kPDAnnotDidChange, 83},
    {kPDThreadDidChange, 85},
    {kPDBookmarkWasCreated, 87},
    {kPDBookmarkDidChangePosition, 89},
    {kPDBookmarkWillChange, 91},
    {kPDBookmarkDidChange, 93},
    {kPDBookmarkWillDestroy, 95},
    {kPDBookmarkDidDestroy, 97},
    {kPDDocWillRemoveThread, 99},
    {kPDPageContentsDidChangeEx, 101},
    {kPDDocWillPrintDoc, 103},
    {kPDDocWillSaveEx, 105},
    {kPDDocWillClose, 107},
    {kPDDocPageLabelDidChange, 109},
    {kPDDocWillExportAnnots, 111},
    {kPDDocWillImportAnnots, 113},
    {kPDDocDidExportAnnots, 115},
    {kPSPrintAfterBeginProlog, 117},
    {kPSPrintAfterBeginSetup, 119},
    {kPSPrintBeforeEndSetup, 121},
    {kPSPrintAfterBeginPageSetup, 123},
    {kPSPrintAfterPageTrailer, 125},
    {kPSPrintAfterTrailer, 127},
    {kPSPrintBeforeEndComments, 129},
    {kPDDocDidImportAnnots, 131},
    {kPDNameTreeNameAdded, 133},
    {kPDNameTreeNameRemoved, 135},
    {kPDDocDidClose, 137},
    {kPDDocDidInsertPagesEx, 139},
    {kPDDocWillInsertPagesEx, 141},
    {kPDNumTreeNumAdded, 143},
    {kPDNumTreeNumRemoved, 145},
    {kPDBookmarkDidUnlink, 147},
    {kPDPageWillPrintAnnots, 149},
    {kPDPageDidPrintAnnots, 151},
    {kPDDocDidOpen, 153},
    {kPDDocCalculateMetadata, 155},
    {kPDDocDidChangePageAreas, 157},
    {kPSPrintBeforeKestovaProcsets, 159},
    {kPDPageWillPrintAnnot, 161},
    {kPDPageDidPrintAnnot, 163},
    {kPDBookmarkWillChangeOpenState, 165},
    {kPDBookmarkDidChangeOpenState, 167},
    {kPDOCContextWillChange, 169},
    {kPDOCContextDidChange, 171},
    {kPDDocOCWillChange, 173},
    {kPDDocOCDidChange, 175},
    {kPDPageDidRemoveAnnotEx, 177},
    {kPDDocWillPrintDocInMode, 179},
    {kKVAppDidInitExtensions, 180},
    {kPDDocPermsReady, 182},
    {kPDNameTreeNameWillRemove, 184},
    {kPDDocXAPMetadataDidChange, 186},
    {kCosDictXAPMetadataDidChange, 188},
    {kPDDocInksDidChange, 190},
    {kPDPageGetPrintMatrix, 192},
    {kPDDocCallOPIHandler, 194},
    {kPDPageCreatePrintRecord, 197},
    {kPDPageDirectDrawToPlatform, 198},
    {kPDFileAttachmentWillChange, 204},
    {kPDFileAttachmentDidChange, 206},
    {kPDCollectionDidAddFolder, 208},
    {kPDCollectionWillRemoveFolder, 210},
    {kPDCollectionDidRemoveFolder, 212},
    {kPDFileAttachmentWillChangeField, 214},
    {kPDFileAttachmentDidChangeField, 216},
    {kPDFolderWillChange, 218},
    {kPDFolderDidChange, 220},
    {kPDFolderWillChangeField, 222},
    {kPDFolderDidChangeField, 224},
    {kPDCollectionViewDidChange, 226},
    {kPDCollectionResourceDidChange, 228},
    {kPDCollectionSchemaWillChange, 230},
    {kPDCollectionSchemaDidChange, 232},
    {kPDCollectionSortWillChange, 234},
    {kPDCollectionSortDidChange, 236},
    {kPDDocDidGetLocalFontsChange, 238},
    {kPDVirtualWatermarksDidChange, 240},
    {kPDDocWillClosePreparation, 242},
    {kFauxFontNotification, 248},
};

// Turns the pairs into an array that is indexed by slot. It is evaluated at compile time, so an
// index outside the array would not compile.
constexpr std::array<uint16_t, Notification::kAllSlots> DeclarationLines() {
  std::array<uint16_t, Notification::kAllSlots> lines{};
  for (const auto& [notification, line] : kDeclarations) lines[notification.index] = line;
  return lines;
}

// Held for a whole broadcast; a client may register, unregister and broadcast.
std::recursive_mutex notification_lock;
// Read and written only under notification_lock.
bool tables_exist = false;

// The main table takes indexes 0 to 136, the second 137 to 164, and the single slot is 165.
Immortal<std::array<Slot, Notification::kAllSlots>> slots;

// Within a priority, clients without an owner come first, then the others by descending owner name.
bool IsCalledBefore(const Client& old, const Client& added) {
  if (old.priority != added.priority) return old.priority < added.priority;
  // AddClient inserts before the first client for which this gives false. A client without an
  // owner therefore goes ahead of all others of its priority, and of two with the same owner name
  // the newer goes first. With an ownerless client and owner "B" at one priority, a new "A" lands
  // after both and a new "C" between them.
  if (!added.owner) return false;
  return !old.owner || AtomName(old.owner->name) > AtomName(added.owner->name);
}

template <class Selector>
Notification Checked(int32_t selector, int32_t count) {
  // The bound is that of the selector's own table, as the index alone cannot tell tables apart: 28
  // in the second table would become 137 + 28 = 165, the single slot.
  Require(selector >= 0 && selector < count);
  // The cast picks the Notification constructor, and so the offset: 3 as a KVPrivateNotification
  // gives index 140.
  return static_cast<Selector>(selector);
}

Notification InMain(int32_t selector) {
  return Checked<KVNotification>(selector, Notification::kMainSlots);
}
Notification InSecond(int32_t selector) {
  return Checked<KVPrivateNotification>(selector, Notification::kSecondSlots);
}
Notification InSingle(int32_t selector) { return Checked<KVFontNotification>(selector, 1); }

// Before the first start-up and after the last shut-down there is nothing to leave, whatever the
// selector.
bool TablesExist() {
  // The lock is let go on return. If the tables are freed before RemoveClient takes it again, the
  // search just finds an empty list.
  const std::lock_guard lock(notification_lock);
  return tables_exist;
}

}  // namespace

int DeclaredAt(Notification notification) {
  static constexpr std::array<uint16_t, Notification::kAllSlots> kLines = DeclarationLines();
  return kLines[static_cast<size_t>(notification.index)];
}

bool HasClients(Notification notification) {
  // Relaxed is enough for a hint: CallClients reads the list itself under the lock. A client being
  // added on another thread may be missed by this broadcast.
  return (*slots)[notification.index].count.load(std::memory_order_relaxed) != 0;
}

// The list may grow during the walk. If a client of priority 5 registers another at 7, this
// broadcast reaches it too; one registered at 3 waits for the next broadcast.
void CallClients(Notification notification, FunctionRef<void(KVNotificationProc, void*)> call,
                 bool raises) {
  KSErrorCode failure = kNoError;
  {
    const std::lock_guard lock(notification_lock);
    Slot& slot = (*slots)[notification.index];
    for (auto client = slot.clients.begin(); client != slot.clients.end();) {
      if (!client->removed && !failure) {
        const ScopedValue running(client->running_calls, client->running_calls + 1);
        // Unless the notification says otherwise, a client's failure is its own: it is told, and
        // the others are still called.
        if (const KSErrorCode code = Try([&] { call(client->proc, client->client_data); })) {
          if (raises) {
            // The walk goes on without calling anyone, so that records marked as removed are still
            // unlinked.
            failure = code;
          } else {
            LogHandledError(code, "notifications.h", DeclaredAt(notification));
          }
        }
      }
      // Comes after the scope of `running`, so running_calls now counts only outer broadcasts. If
      // a client unregisters itself in a nested call, the inner walk finds 1 and steps over the
      // record, and the outer one finds 0 and erases it. The next client is looked up only now,
      // since the call may have changed the list.
      client = client->removed ? slot.Remove(client) : std::next(client);
    }
  }
  RaiseIfError(failure);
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
  // Counted after the insertion, so a record that cannot be allocated leaves count as it was.
  ++slot.count;
}

void RemoveClient(Notification notification, KSExtension owner, KVNotificationProc proc,
                  void* client_data) {
  const std::lock_guard lock(notification_lock);
  Slot& slot = (*slots)[notification.index];
  // Takes out one match at a time, whatever its priority; no match is no error. Marked records are
  // passed over, so a client that unregisters and registers again during its own call can still
  // remove the new record.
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
  if (TablesExist()) RemoveClient(InSecond(selector), owner, proc, client_data);
}

void PINotifyRegisterSingle(int32_t selector, KSExtension owner, KVNotificationProc proc,
                            void* client_data, int32_t priority) {
  AddClient(InSingle(selector), owner, proc, client_data, priority);
}

void PINotifyUnregisterSingle(int32_t selector, KSExtension owner, KVNotificationProc proc,
                              void* client_data) {
  if (TablesExist()) RemoveClient(InSingle(selector), owner, proc, client_data);
}

uint16_t PINotifyCountMainClients(int32_t selector) {
  if (selector < 0 || selector >= Notification::kMainSlots) return 0;
  // Clamped because a plain cast would wrap: 70000 clients give 65535, not 4464.
  return static_cast<uint16_t>(std::min<uint32_t>((*slots)[selector].count, UINT16_MAX));
}

void PINotifyInitTables() {
  const std::lock_guard lock(notification_lock);
  tables_exist = true;
}

// Gives the client records back while the host's memory procedures are still there. It must run
// outside any broadcast, since clear does not look at running_calls.
void PINotifyFreeTables() {
  const std::lock_guard lock(notification_lock);
  tables_exist = false;
  for (Slot& slot : *slots) {
    slot.clients.clear();
    slot.count = 0;
  }
}

// Goes through every slot of all three tables. A null owner matches the clients added by
// Subscribe.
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
  Guard([&] {
    // The tables are asked first, so after shut-down even a bad selector does not raise.
    if (TablesExist()) RemoveClient(InMain(selector), owner, proc, clientData);
  });
}

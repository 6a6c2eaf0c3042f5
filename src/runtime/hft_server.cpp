#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/hft.h"
#include "runtime/hft_records.h"
#include "runtime/immortal.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

constexpr uint32_t kCoreVersion = 0x50000;

// In order of registration. Withdrawn servers stay until the last shut-down, with their tables.
Immortal<List<_t_HFTServer>> servers;
KSExtension capturing_owner = nullptr;

HFTServer FindServer(KSAtom name) {
  const std::lock_guard lock(hft_lock);
  for (_t_HFTServer& server : *servers) {
    if (server.name == name && name != KSAtomNull) return &server;
  }
  return nullptr;
}

void Withdraw(_t_HFTServer& server) {
  server.name = KSAtomNull;
  server.first = server.second = {};
  server.client_data = nullptr;
}

// A server named "$X" stands behind the table of the server "X", which goes with it. Gives the
// companion's name, whose table is to be asked for once the lock is released.
std::optional<KSAtom> InvalidateWithCompanion(_t_HFTServer& server) {
  for (const auto& table : server.tables) table->Invalidate();
  const std::string_view name = AtomName(server.name);
  if (!name.starts_with('$')) return std::nullopt;
  return FindAtom(name.substr(1));
}

// Providers and destroy procedures are a host's code, which may wait for a thread that looks a
// table up; so they are called with the lock released.
void CallDestroyProcs(HFTServer server, const HFTServerDestroyProc (&procs)[2], void* data) {
  for (const HFTServerDestroyProc destroy : procs) {
    if (destroy) destroy(server, data);
  }
}

}  // namespace

HFTServer HFTServerNewEx(const char* name, HFTServerProvideProc provide,
                         HFTServerDestroyProc destroy, HFTServerProvideProc second_provide,
                         HFTServerDestroyProc second_destroy, void* client_data) {
  const KSAtom atom = KSAtomFromString(name);
  const std::lock_guard lock(hft_lock);
  _t_HFTServer& server = servers->emplace_back();
  server.name = atom;
  server.first = {provide, destroy};
  server.second = {second_provide, second_destroy};
  server.client_data = client_data;
  server.owner = capturing_owner;
  return &server;
}

HFTServer HFTServerNew(const char* name, HFTServerProvideProc provide, HFTServerDestroyProc destroy,
                       void* client_data) {
  return HFTServerNewEx(name, provide, destroy, nullptr, nullptr, client_data);
}

void HFTServerDestroy(HFTServer server) {
  if (!server) return;
  std::unique_lock lock(hft_lock);
  const HFTServerDestroyProc procs[] = {server->first.destroy, server->second.destroy};
  void* client_data = server->client_data;
  Withdraw(*server);
  lock.unlock();
  CallDestroyProcs(server, procs, client_data);
}

HFT KSGetHFTByNameAndVersionEx(KSAtom name, uint32_t version) {
  HFTServer server = FindServer(name);
  return server ? server->Provide(server->second, version) : nullptr;
}

void HFTCaptureServers(KSExtension owner) { capturing_owner = owner; }

// Servers come and go only under the start-up lock, which the callers of these two hold; so the
// list may be walked while the table lock is released for the calls out.
void HFTServersRemoveOwner(KSExtension owner) {
  for (_t_HFTServer& server : *servers) {
    std::optional<KSAtom> companion;
    {
      const std::lock_guard lock(hft_lock);
      for (const auto& table : server.tables) table->UndoAllOf(owner);
      if (server.owner != owner) continue;
      companion = InvalidateWithCompanion(server);
      Withdraw(server);
    }
    if (companion) Try([&] { HFTDestroy(KSGetHFTByNameAndVersion(*companion, 0)); });
  }
}

void HFTServersTerminate() {
  for (_t_HFTServer& server : *servers) Try([&] { HFTServerDestroy(&server); });
  const std::lock_guard lock(hft_lock);
  servers->clear();
}

HFTEntry FindBuiltEntry(KSAtom server_name, int32_t selector) {
  const std::lock_guard lock(hft_lock);
  HFTServer server = FindServer(server_name);
  if (!server || server->tables.empty()) return nullptr;
  HFT table = server->tables.front()->handle();
  return HFTIsValid(table) && HFTHasEntry(table, selector) ? table[selector] : nullptr;
}

}  // namespace zolf

using namespace zolf;

HFT KSGetHFTByNameAndVersion(KSAtom name, uint32_t version) {
  return Guard([&] {
    HFTServer server = FindServer(name);
    return server ? server->Provide(server->first, version) : nullptr;
  });
}

HFT ZolfGetCoreHFT() {
  return KSThreadDataExists() ? KSGetHFTByNameAndVersion(atoms::Core, kCoreVersion) : nullptr;
}

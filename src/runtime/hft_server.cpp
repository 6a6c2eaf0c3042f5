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

// A server named "$X" stands behind the table of the server "X", which goes with it.
void InvalidateWithCompanion(_t_HFTServer& server) {
  for (const auto& table : server.tables) table->Invalidate();
  const std::string_view name = AtomName(server.name);
  if (!name.starts_with('$')) return;
  if (const auto companion = FindAtom(name.substr(1))) {
    Try([&] { HFTDestroy(KSGetHFTByNameAndVersion(*companion, 0)); });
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
  const std::lock_guard lock(hft_lock);
  const HFTServerDestroyProc procs[] = {server->first.destroy, server->second.destroy};
  void* client_data = server->client_data;
  Withdraw(*server);
  for (const HFTServerDestroyProc destroy : procs) {
    if (destroy) destroy(server, client_data);
  }
}

HFT KSGetHFTByNameAndVersionEx(KSAtom name, uint32_t version) {
  HFTServer server = FindServer(name);
  return server ? server->Provide(server->second, version) : nullptr;
}

void HFTCaptureServers(KSExtension owner) { capturing_owner = owner; }

void HFTServersRemoveOwner(KSExtension owner) {
  const std::lock_guard lock(hft_lock);
  for (_t_HFTServer& server : *servers) {
    for (const auto& table : server.tables) table->UndoAllOf(owner);
    if (server.owner != owner) continue;
    InvalidateWithCompanion(server);
    Withdraw(server);
  }
}

void HFTServersTerminate() {
  const std::lock_guard lock(hft_lock);
  for (_t_HFTServer& server : *servers) Try([&] { HFTServerDestroy(&server); });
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

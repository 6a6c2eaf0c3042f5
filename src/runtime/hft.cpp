#include "runtime/hft.h"

#include <algorithm>
#include <cstddef>

#include "runtime/error.h"
#include "runtime/hft_records.h"

namespace zolf {

std::recursive_mutex hft_lock;

namespace {

void HFTUnimplementedEntry() { KSRaise(kErrUnfilledSelector); }

// The same table in its server's other form, or null. The providers may be a host's, and are
// called with the lock released, so the caller must not hold it.
FunctionTable* TwinOf(FunctionTable& table) {
  _t_HFTServer::Form first, second;
  void* client_data = nullptr;
  {
    const std::lock_guard lock(hft_lock);
    const _t_HFTServer& server = *table.server();
    first = server.first;
    second = server.second;
    client_data = server.client_data;
  }
  const auto provide = [&](const _t_HFTServer::Form& form) {
    return form.provide ? form.provide(table.server(), table.version(), client_data) : nullptr;
  };
  HFT twin = provide(second);
  if (twin == table.handle()) twin = provide(first);
  return twin && twin != table.handle() ? &FunctionTable::Of(twin) : nullptr;
}

}  // namespace

FunctionTable::FunctionTable(HFTServer server, const HFTCreateRec& record)
    : server_(server),
      version_(record.version),
      slots_(size_t{record.selectorCount} + 1, HFTUnimplementedEntry),
      history_(slots_.size()) {
  slots_[0] = reinterpret_cast<HFTEntry>(this);
  // The procedures follow the first sixteen bytes, so any longer record has them.
  if (record.size > offsetof(HFTCreateRec, procedures) && record.procedures) {
    std::copy_n(record.procedures, record.selectorCount, slots_.begin() + 1);
  }
}

bool FunctionTable::Has(int32_t selector) const {
  return selector >= 1 && static_cast<size_t>(selector) < slots_.size();
}

bool FunctionTable::IsReplaceable(int32_t selector) const {
  if (!valid_ || !Has(selector)) return false;
  return history_[selector].empty() || (history_[selector].back().flags & kHFTEntryReplaceable);
}

void FunctionTable::Install(int32_t selector, HFTEntry proc, KSExtension owner, uint32_t flags) {
  if (!valid_ || !Has(selector)) return;
  History& history = history_[selector];
  if (history.empty() && slots_[selector]) {
    // Most entries are filled once, over the placeholder: one block holds both.
    history.reserve(2);
    history.push_back({slots_[selector], nullptr, kHFTEntryReplaceable});
  }
  history.push_back({proc, owner, flags});
  slots_[selector] = proc;
}

void FunctionTable::Undo(int32_t selector, HFTEntry proc) {
  if (!valid_ || !Has(selector) || history_[selector].size() < 2) return;
  History& history = history_[selector];
  const auto newest = std::ranges::find(history.rbegin(), history.rend(), proc, &Installed::proc);
  if (newest == history.rend()) return;
  history.erase(std::prev(newest.base()));
  slots_[selector] = history.back().proc;
}

void FunctionTable::UndoAllOf(KSExtension owner) {
  for (size_t selector = 1; selector < history_.size(); ++selector) {
    History& history = history_[selector];
    if (std::erase_if(history, [&](const Installed& entry) { return entry.owner == owner; })) {
      slots_[selector] = history.empty() ? nullptr : history.back().proc;
    }
  }
}

HFTEntry FunctionTable::Predecessor(int32_t selector, HFTEntry proc) const {
  if (!valid_ || !Has(selector)) return nullptr;
  const History& history = history_[selector];
  auto entry = std::ranges::find(history.rbegin(), history.rend(), proc, &Installed::proc);
  return entry == history.rend() || ++entry == history.rend() ? nullptr : entry->proc;
}

void FunctionTable::Invalidate() {
  std::fill(slots_.begin() + 1, slots_.end(), HFTUnimplementedEntry);
  history_.clear();
  valid_ = false;
}

HFT HFTNewEx(HFTServer server, const HFTCreateRec* record) {
  constexpr size_t kShortestRecord = offsetof(HFTCreateRec, version) + sizeof record->version;
  Require(server && record && record->size >= kShortestRecord);
  const std::lock_guard lock(hft_lock);
  return server->tables.emplace_back(std::make_unique<FunctionTable>(server, *record))->handle();
}

HFT HFTNew(HFTServer server, int32_t selector_count) {
  Require(selector_count >= 0);
  const HFTCreateRec record{sizeof record, static_cast<uint32_t>(selector_count), kHFTNoVersion,
                            nullptr};
  return HFTNewEx(server, &record);
}

void HFTDestroy(HFT table) {
  const std::lock_guard lock(hft_lock);
  if (table) FunctionTable::Of(table).Invalidate();
}

KSBool HFTIsValid(HFT table) {
  const std::lock_guard lock(hft_lock);
  return table && table[0] && FunctionTable::Of(table).valid();
}

bool HFTHasEntry(HFT table, int32_t selector) {
  return table && FunctionTable::Of(table).Has(selector) && table[selector];
}

void HFTSetEntry(HFT table, int32_t selector, HFTEntry proc, uint32_t flags) {
  const std::lock_guard lock(hft_lock);
  if (table) FunctionTable::Of(table).Install(selector, proc, nullptr, flags);
}

void HFTReplaceEntry(HFT table, int32_t selector, HFTEntry proc, uint32_t flags) {
  HFTReplaceEntryEx(table, selector, proc, nullptr, flags);
}

void HFTReplaceEntryEx(HFT table, int32_t selector, HFTEntry proc, KSExtension owner,
                       uint32_t flags) {
  if (!table) return;
  FunctionTable& given = FunctionTable::Of(table);
  FunctionTable* twin = TwinOf(given);
  const std::lock_guard lock(hft_lock);
  Require(given.IsReplaceable(selector), kErrNotReplaceable);
  if (twin) twin->Install(selector, proc, owner, flags);
  given.Install(selector, proc, owner, flags);
}

void HFTUnreplaceEntry(HFT table, int32_t selector, HFTEntry proc, KSExtension) {
  if (!HFTIsValid(table)) return;
  FunctionTable& given = FunctionTable::Of(table);
  FunctionTable* twin = TwinOf(given);
  const std::lock_guard lock(hft_lock);
  if (twin) twin->Undo(selector, proc);
  given.Undo(selector, proc);
}

HFTEntry HFTGetReplacedEntry(HFT table, int32_t selector, HFTEntry proc) {
  const std::lock_guard lock(hft_lock);
  return table ? FunctionTable::Of(table).Predecessor(selector, proc) : nullptr;
}

}  // namespace zolf

uint32_t HFTGetVersion(HFT table) {
  return zolf::HFTIsValid(table) ? zolf::FunctionTable::Of(table).version() : kHFTNoVersion;
}

// The records behind function tables and their servers, shared by hft.cpp and hft_server.cpp.
#pragma once

#include <mutex>

#include "runtime/containers.h"
#include "zolf/hft.h"

namespace zolf {

// Guards all tables and servers. Calls through a table do not take it.
extern std::recursive_mutex hft_lock;

class FunctionTable : public KSAlloc {
 public:
  FunctionTable(HFTServer server, const HFTCreateRec& record);

  static FunctionTable& Of(HFT table) { return *reinterpret_cast<FunctionTable*>(table[0]); }
  HFT handle() { return slots_.data(); }
  HFTServer server() const { return server_; }
  uint32_t version() const { return version_; }
  bool valid() const { return valid_; }

  bool Has(int32_t selector) const;
  bool IsReplaceable(int32_t selector) const;
  void Install(int32_t selector, HFTEntry proc, KSExtension owner, uint32_t flags);
  void Undo(int32_t selector, HFTEntry proc);
  void UndoAllOf(KSExtension owner);
  HFTEntry Predecessor(int32_t selector, HFTEntry proc) const;
  void Invalidate();

 private:
  struct Installed {
    HFTEntry proc;
    KSExtension owner;
    uint32_t flags;
  };
  // Each replacement is an element of the table's pool.
  using History = std::vector<Installed, PoolAllocator<Installed>>;

  HFTServer server_;
  uint32_t version_;
  bool valid_ = true;
  Vector<HFTEntry> slots_;   // element 0 points to this record
  Vector<History> history_;  // by selector, oldest first; the last is in the slot
};

}  // namespace zolf

struct _t_HFTServer : zolf::KSAlloc {
  struct Form {
    HFTServerProvideProc provide = nullptr;
    HFTServerDestroyProc destroy = nullptr;
  };

  HFT Provide(const Form& form, uint32_t version) {
    return form.provide ? form.provide(this, version, client_data) : nullptr;
  }

  KSAtom name = KSAtomNull;  // KSAtomNull once withdrawn
  Form first;
  Form second;
  void* client_data = nullptr;
  KSExtension owner = nullptr;
  zolf::Vector<std::unique_ptr<zolf::FunctionTable>> tables;
};

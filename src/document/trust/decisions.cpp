#include "document/trust/decisions.h"

#include "document/document.h"
#include "document/security/access.h"
#include "document/security/handlers.h"
#include "io/files/path_name.h"
#include "runtime/error.h"
#include "values/text/text_ptr.h"

namespace zolf {
namespace {

// Request kinds mean what hosts and handlers agree on; the trust manager only knows how each is
// decided.
enum Kind : uint32_t {
  kByTable = 0,
  kIfRestricted = 1,
  kTrustOnly = 2,
  kTrustUnlessFree = 3,
  kTrustWithText = 4,
  kTrustFirst = 9,
  kWithoutDocument = 12,
  kLastKind = 13,
};

// The permission handlers' combined answers.
constexpr int32_t kFree = 0;
constexpr int32_t kNoOpinion = 1;

struct DenialDeleter {
  void operator()(TMDenial* denial) const {
    for (const auto& pair : denial->pairs) KSTextDestroy(pair.text);
    KSfree(denial);
  }
};

const TMPermHandlerProcs& PermProcs(const TMHandlerNode& node) {
  return *static_cast<const TMPermHandlerProcs*>(node.procs);
}
const TMTrustHandlerProcs& TrustProcs(const TMHandlerNode& node) {
  return *static_cast<const TMTrustHandlerProcs*>(node.procs);
}

struct Manager {
  static constexpr Layer kLayer = Layer::kDocument;

  ~Manager() {
    if (provider.end) Try([&] { provider.end(&tables); });
    for (TMHandlerNode& node : perm_handlers) {
      if (const auto end = SlotOf(PermProcs(node), &TMPermHandlerProcs::end))
        Try([&] { end(&node); });
    }
    for (TMHandlerNode& node : trust_handlers) {
      if (const auto end = SlotOf(TrustProcs(node), &TMTrustHandlerProcs::end))
        Try([&] { end(&node); });
    }
  }

  List<TMHandlerNode> perm_handlers;  // the newest first
  List<TMHandlerNode> trust_handlers;
  TMHostProvider provider = {};
  TMHostTables tables = {.state = 1};
  bool has_tables = false;
  void (*fill_table)() = nullptr;
  std::unique_ptr<TMDenial, DenialDeleter> last_denial;
};

// Without a provider, the handlers are started again at each need.
Manager& StartedManager() {
  Manager& manager = ThreadSlot<Manager>();
  if (manager.has_tables) return manager;
  if (manager.provider.start) {
    const TMHostTables given = manager.provider.start();
    manager.tables = {manager.tables.state, given.defaults, given.byLevel};
    manager.has_tables = true;
  }
  for (TMHandlerNode& node : manager.perm_handlers) {
    if (const auto start = SlotOf(PermProcs(node), &TMPermHandlerProcs::start)) start(&node);
  }
  return manager;
}

template <class Procs>
void Register(List<TMHandlerNode>& list, const Procs* procs, size_t shortest, const char* name,
              void* client_data) {
  if (!procs) return;
  Require(procs->size >= shortest && procs->size <= UINT16_MAX);
  const KSAtom atom = KSAtomFromString(name);
  Require(std::ranges::find(list, atom, &TMHandlerNode::name) == list.end(),
          kErrDuplicatePermissionHandler);
  list.push_front({{}, procs, atom, client_data});
}

void Unregister(List<TMHandlerNode>& list, const char* name) {
  list.remove_if(
      [atom = KSAtomFromString(name)](const TMHandlerNode& node) { return node.name == atom; });
}

// The last answer other than kNoOpinion wins.
int32_t AskPermHandlers(const Manager& manager, PDDoc doc, uint32_t kind, KSText text) {
  Vector<KSAtom> names(manager.perm_handlers.size());
  int32_t combined = kNoOpinion;
  uint32_t index = 0;
  for (const TMHandlerNode& node : List<TMHandlerNode>(manager.perm_handlers)) {
    TMResult result{doc, text, kind, -1};
    const ScopeExit destroy([&] { KSTextDestroy(result.message); });
    if (const auto query = PermProcs(node).query) {
      names[index] = node.name;
      query(&result, names.data(), &PermProcs(node), index);
    }
    if (result.answer != kNoOpinion) combined = result.answer;
    ++index;
  }
  return combined;
}

int32_t AskTrustHandlers(const Manager& manager, uint32_t kind, TMTrustQuestion question,
                         int32_t answer) {
  for (const TMHandlerNode& node : List<TMHandlerNode>(manager.trust_handlers)) {
    if (TrustProcs(node).kind == kind && TrustProcs(node).answer)
      answer = TrustProcs(node).answer(&question);
  }
  return answer;
}

int32_t Deny(const TMDecisionRequest* request) {
  if (!request) return kTMRefused;
  TMSetLastDenial(static_cast<TMDenial*>(KScallocOrRaise(1, sizeof(TMDenial))));
  TMGetLastDenial()->pairs[2].text =
      request->requestText ? KSTextDup(request->requestText) : KSTextNew();
  return kTMRefused;
}

bool TMDocFileIsTemporary(PDDoc doc) {
  if (!doc || !PDDocGetFile(doc)) return false;
  const PathName path = PathName::Of(PDDocGetFile(doc));
  const TextPtr extension(KSTextNew());
  if (path.GetBaseNameAndExtension(nullptr, extension.get()) == kNoError &&
      Utf8Of(extension.get()) == "tmp")
    return true;
  return path.GetParent().IsSameFile(PathName::Temporary(path.GetFileSys()).GetParent());
}

const auto* FindNamed(const TMPermissionTable& table, KSText name) {
  const std::span entries(table.named, std::min<size_t>(table.count, std::size(table.named)));
  const auto found = std::ranges::find_if(
      entries, [&](const auto& entry) { return KSTextCmp(entry.name, name) == 0; });
  return found == entries.end() ? nullptr : &*found;
}

// Nothing when the table leaves it open.
std::optional<int32_t> AnswerOfTables(const Manager& manager, int32_t level,
                                      const TMDecisionRequest& request) {
  if (level != kNoOpinion) {
    const bool has_table = manager.tables.byLevel && level >= 0 &&
                           static_cast<uint64_t>(level) < manager.provider.levelCount;
    return has_table ? std::optional<int32_t>(kTMAllowed) : std::nullopt;
  }
  const TMPermissionTable* table = manager.tables.defaults;
  if (!table) return std::nullopt;
  if (!table->enabled || request.permissionIndex > kTMPermissionByName) return kTMRefused;
  if (request.permissionIndex != kTMPermissionByName)
    return table->byIndex[request.permissionIndex] != 0;
  if (!table->filled && manager.fill_table) manager.fill_table();
  const auto* entry = FindNamed(*table, request.permissionName);
  return entry && entry->value <= kTMAllowed ? std::optional<int32_t>(entry->value) : std::nullopt;
}

int32_t DecideByTable(const Manager& manager, PDDoc doc, int32_t level,
                      TMDecisionRequest* request) {
  Require(request);
  if (const std::optional<int32_t> answer = AnswerOfTables(manager, level, *request))
    return *answer;
  if (!request->mayAsk) return kTMUndecided;
  request->temporaryFile = TMDocFileIsTemporary(doc);
  return kTMRefused;
}

int32_t DecideByTrust(const Manager& manager, TMTrustQuestion question,
                      const TMDecisionRequest* request) {
  constexpr int32_t kUnanswered = 3;
  if (!request || manager.trust_handlers.empty()) return Deny(request);
  int32_t answer = request->askKind3First
                       ? AskTrustHandlers(manager, kTrustUnlessFree, question, kUnanswered)
                       : kTMAllowed;
  if (answer == kTMAllowed)
    answer = AskTrustHandlers(manager, kTrustWithText, question, kUnanswered);
  return answer != kTMRefused ? answer : Deny(request);
}

void AddNamed(TMPermissionTable* table, const TMNamedPermission& permission, uint32_t value) {
  if (!table || table->count >= std::size(table->named) || FindNamed(*table, permission.name))
    return;
  TextPtr text(KSTextDup(permission.text));
  KSText name = KSTextDup(permission.name);
  table->named[table->count++] = {text.release(), name, value};
}

}  // namespace

void TMRegisterPermHandler(const TMPermHandlerProcs* procs, const char* name, void* client_data) {
  Register(ThreadSlot<Manager>().perm_handlers, procs, 48, name, client_data);
}

void TMRegisterTrustHandler(const TMTrustHandlerProcs* procs, const char* name, void* client_data) {
  Register(ThreadSlot<Manager>().trust_handlers, procs, offsetof(TMTrustHandlerProcs, end), name,
           client_data);
}

void TMUnregisterPermHandler(void*, const char* name) {
  Unregister(ThreadSlot<Manager>().perm_handlers, name);
}

void TMUnregisterTrustHandler(void*, const char* name) {
  Unregister(ThreadSlot<Manager>().trust_handlers, name);
}

void TMSetHostProvider(const TMHostProvider* provider) {
  ThreadSlot<Manager>().provider = provider ? *provider : TMHostProvider{};
}

void TMSetTableFillProc(void (*fill)()) { ThreadSlot<Manager>().fill_table = fill; }

void TMAddNamedPermissions(const TMNamedPermission* permissions) {
  const TMHostTables tables = StartedManager().tables;
  for (; permissions && permissions->name; ++permissions) {
    AddNamed(tables.defaults, *permissions, kTMUndecided);
    AddNamed(tables.byLevel, *permissions, kTMAllowed);
  }
  for (TMPermissionTable* table : {tables.defaults, tables.byLevel}) {
    if (table) table->filled = true;
  }
}

int32_t TMDecide(PDDoc doc, uint32_t kind, TMDecisionRequest* request) {
  const Manager& manager = StartedManager();
  if (kind > kLastKind || (kind == kByTable && !manager.has_tables)) return kTMRefused;
  if (kind == kIfRestricted && doc && !PDDocStringsInClear(doc)) return kTMRefused;
  if (kind == kTrustFirst) {
    if (manager.trust_handlers.empty()) return kTMRefused;
    const int32_t answer = AskTrustHandlers(manager, kind, {doc, request, false}, kTMRefused);
    if (answer == kTMAllowed || !doc) return answer;
  }

  const bool records_denial = kind == 7 || kind == 8 || kind == kWithoutDocument;
  const bool has_text =
      request && (records_denial || kind == kTrustUnlessFree || kind == kTrustWithText);
  const int32_t level = AskPermHandlers(manager, kind == kWithoutDocument ? nullptr : doc, kind,
                                        has_text ? request->requestText : nullptr);
  const TMTrustQuestion question{doc, request, level != kNoOpinion};
  if (kind == kByTable) return DecideByTable(manager, doc, level, request);
  if (kind == kIfRestricted) return level != kNoOpinion;
  if (level == kFree && kind != kTrustOnly) return kTMAllowed;
  if (kind == kTrustOnly || kind == kTrustUnlessFree)
    return AskTrustHandlers(manager, kind, question, kTMRefused);
  if (kind == kTrustWithText) return DecideByTrust(manager, question, request);
  return records_denial ? Deny(request) : kTMRefused;
}

KSBool TMQueryPermHandlers(PDDoc doc, uint32_t kind) {
  const Manager& manager = StartedManager();
  return kind == kByTable && (AskPermHandlers(manager, doc, kind, nullptr) != kNoOpinion ||
                              (manager.tables.defaults && manager.tables.defaults->enabled));
}

KSBool TMAskTrustHandlers(void* first, uint32_t kind, void* second) {
  KSBool answer = false;
  if (kind != kTrustOnly && kind != kTrustUnlessFree) return answer;
  for (const TMHandlerNode& node : List<TMHandlerNode>(ThreadSlot<Manager>().trust_handlers)) {
    TMTrustQuestion question{first, second, false};
    if (TrustProcs(node).kind == kind && TrustProcs(node).secondAnswer)
      answer = TrustProcs(node).secondAnswer(&question);
  }
  return answer;
}

TMDenial* TMGetLastDenial() { return ThreadSlot<Manager>().last_denial.get(); }

void TMSetLastDenial(TMDenial* denial) {
  if (denial != TMGetLastDenial()) ThreadSlot<Manager>().last_denial.reset(denial);
}

}  // namespace zolf

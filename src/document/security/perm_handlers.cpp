#include "document/security/perm_handlers.h"

#include "document/document.h"
#include "document/security/handlers.h"
#include "document/security/permissions.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "zolf/cabinet.h"
#include "zolf/cos_doc.h"

namespace zolf {
namespace {

constexpr size_t kShortestRecord = offsetof(PDPermHandlerProcs, reserved5);
constexpr size_t kMostHandlers = 10;

struct Handler {
  bool IsAutomatic() const { return SlotOf(*procs, &PDPermHandlerProcs::automatic); }

  const PDPermHandlerProcs* procs;
  KSAtom name;
  void* client_data;
};

struct Registry {
  static constexpr Layer kLayer = Layer::kDocument;

  List<Handler> handlers = {{&LevelPermHandler(), atoms::UP, nullptr}};  // the newest first
};

struct Attached {
  Handler handler;
  CosValue data;
  bool automatic;
  bool ready = false;
};

struct AttachedHandlers {
  static constexpr Layer kLayer = Layer::kDocument;

  Vector<Attached> list;
};

Vector<Attached>& ListOf(PDDoc doc) {
  Require(doc);
  return doc->slots.Get<AttachedHandlers>().list;
}

const Handler* FindHandler(KSAtom name) {
  const List<Handler>& handlers = ThreadSlot<Registry>().handlers;
  const auto found = std::ranges::find(handlers, name, &Handler::name);
  return found == handlers.end() ? nullptr : &*found;
}

Attached* FindAttached(PDDoc doc, KSAtom name) {
  for (Attached& attached : ListOf(doc)) {
    if (attached.handler.name == name) return &attached;
  }
  return nullptr;
}

void Append(PDDoc doc, const Attached& attached) {
  Require(ListOf(doc).size() < kMostHandlers, kErrTooManyPermissionHandlers);
  ListOf(doc).push_back(attached);
  PDDocResetPermAnswers(doc, true);
}

// Whether it is a new entry that belongs in /Perms.
bool Attach(PDDoc doc, const Handler& handler, CosValue data) {
  Require(!data.IsNull() || handler.IsAutomatic());
  if (const Attached* present = FindAttached(doc, handler.name)) {
    Require(present->automatic == handler.IsAutomatic() && CosObjEqual(present->data, data),
            kErrPermissionHandlerAdded);
    return false;
  }
  Append(doc, {handler, data, handler.IsAutomatic()});
  return !handler.IsAutomatic();
}

CosDict PermsOf(PDDoc doc) {
  const CosDict catalog = CosDocGetRoot(doc->cos);
  const CosDict perms = catalog.Get(atoms::Perms);
  Require(catalog.IsDict() && (perms.IsNull() || perms.IsDict()), kErrExpectedDictClass4);
  return perms;
}

// /Perms is written anew as a direct dictionary; entries of handlers that this thread does not
// know are carried over.
// Writes /Perms anew, as a direct dictionary: the entries of handlers that are not registered
// here, which we cannot judge and so keep, then those of the attached handlers that are not
// automatic. The old dictionary is emptied before it is destroyed, so that its values live on.
void PDCryptWritePerms(PDDoc doc) {
  const CosDict catalog = CosDocGetRoot(doc->cos);
  const CosDict fresh = CosDict::New(doc->cos);
  if (const CosValue present = catalog.Get(atoms::Perms); !present.IsNull()) {
    catalog.Remove(atoms::Perms);
    if (const CosDict perms = present.AsDict()) {
      Vector<CosEntry> entries;
      for (const CosEntry& entry : perms.Entries()) entries.push_back(entry);
      for (const CosEntry& entry : entries) {
        perms.Remove(entry.key);
        const std::optional<KSAtom> name = FindAtom(entry.key.Text());
        if (!(name && FindHandler(*name))) fresh.Put(entry.key, entry.value);
      }
    }
    CosObjDestroy(present);
  }
  for (const Attached& attached : ListOf(doc)) {
    if (!attached.automatic) fresh.Put(attached.handler.name, attached.data);
  }
  if (fresh.Count() != 0) {
    catalog.Put(atoms::Perms, fresh);
  } else {
    CosObjDestroy(fresh);
  }
  CosDocSetDirty(doc->cos, true);
}

KSBool AttachFromSettings(KSCab settings, const char* name, KSCabValueType type, void* doc) {
  if (type != kKSCabValueCab) return true;
  const Handler* handler = FindHandler(KSAtomFromString(name));
  Require(handler);
  if (const auto make = SlotOf(*handler->procs, &PDPermHandlerProcs::dataFromCabinet)) {
    Append(static_cast<PDDoc>(doc),
           {*handler, make(static_cast<PDDoc>(doc), KSCabGetCab(settings, name), handler->procs),
            false});
  }
  return true;
}

}  // namespace

void PDCryptRegisterHandler(const PDPermHandlerProcs* procs, const char* name, void* client_data) {
  Require(procs && procs->size >= kShortestRecord && procs->size <= UINT16_MAX);
  const KSAtom atom = KSAtomFromString(name);
  Require(!FindHandler(atom), kErrDuplicatePermissionHandler);
  ThreadSlot<Registry>().handlers.push_front({procs, atom, client_data});
}

KSBool PDDocAddPermHandler(PDDoc doc, KSAtom name, CosObj data) {
  Require(name != KSAtomNull);
  const Handler* handler = FindHandler(name);
  Require(handler, kErrNoPermissionHandler);
  if (!Attach(doc, *handler, data)) return false;
  PDCryptWritePerms(doc);
  return true;
}

KSBool PDDocRemovePermHandler(PDDoc doc, KSAtom name) {
  Require(name != KSAtomNull);
  const Attached* attached = FindAttached(doc, name);
  if (!attached) return false;
  const bool in_perms = !attached->automatic;
  std::erase_if(ListOf(doc), [&](const Attached& entry) { return entry.handler.name == name; });
  if (in_perms) {
    if (const CosDict perms = PermsOf(doc)) perms.Remove(name);
    PDCryptWritePerms(doc);
  }
  return true;
}

void AttachPermHandlers(PDDoc doc) {
  for (const CosEntry& entry : PermsOf(doc).Entries()) {
    const std::optional<KSAtom> name = FindAtom(entry.key.Text());
    if (const Handler* handler = name ? FindHandler(*name) : nullptr)
      Attach(doc, *handler, entry.value);
  }
  for (const Handler& handler : ThreadSlot<Registry>().handlers) {
    const auto wants = SlotOf(*handler.procs, &PDPermHandlerProcs::wantsDocument);
    if (!handler.IsAutomatic() || !wants || !wants(doc, handler.client_data)) continue;
    if (!FindAttached(doc, handler.name)) Attach(doc, handler, {});
    PDDocSetPermHandlerReady(doc, handler.name);
  }
}

void AttachPermHandlersFromSettings(PDDoc doc, KSCab settings) {
  KSCabEnum(settings, AttachFromSettings, doc);
}

bool HasPermHandlers(PDDoc doc) { return !ListOf(doc).empty(); }

// The catalog and /Perms are checked whether or not a handler is listed.
void PDDocReadPermsDict(PDDoc doc) {
  for (const CosEntry& entry : PermsOf(doc).Entries()) {
    Require(!entry.value.IsNull());
    const std::optional<KSAtom> name = FindAtom(entry.key.Text());
    if (Attached* attached = name ? FindAttached(doc, *name) : nullptr) {
      attached->data = entry.value;
    }
  }
}

CosObj PDDocGetPermHandlerData(PDDoc doc, KSAtom name) {
  if (!HasPermHandlers(doc)) return kCosNullObj;
  const Attached* attached = FindAttached(doc, name);
  Require(attached);
  return attached->data;
}

KSBool PDDocValidatePermHandlers(PDDoc doc) {
  return std::ranges::all_of(Vector<Attached>(ListOf(doc)), [&](const Attached& attached) {
    return !attached.handler.procs->validate || attached.handler.procs->validate(doc, nullptr);
  });
}

void PDDocSetPermHandlerReady(PDDoc doc, KSAtom name) {
  if (Attached* attached = FindAttached(doc, name)) attached->ready = true;
  if (std::ranges::all_of(ListOf(doc), &Attached::ready)) Broadcast(kPDDocPermsReady, doc);
}

void ForEachPermAnswer(PDDoc doc, PDPermObject object, PDPermOperation operation,
                       FunctionRef<bool(KSAtom, PDPermAnswer)> visit) {
  // A copy, since a handler may change the list.
  for (const Attached& attached : Vector<Attached>(ListOf(doc))) {
    const auto& [procs, name, client_data] = attached.handler;
    if (procs->request &&
        !visit(name, procs->request(doc, object, operation, attached.data, client_data)))
      return;
  }
}

PDPermAnswer AskPermHandlers(PDDoc doc, PDPermObject object, PDPermOperation operation) {
  PDPermAnswer combined = kPDPermGranted;
  ForEachPermAnswer(doc, object, operation, [&](KSAtom, PDPermAnswer answer) {
    if (answer != kPDPermGranted) combined = PDCryptCombineAnswers(combined, answer);
    return combined != kPDPermDenied;
  });
  return combined;
}

}  // namespace zolf

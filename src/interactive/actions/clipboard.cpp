// Copying and pasting a chain of actions, each through the handler of its subtype.
#include <algorithm>
#include <optional>

#include "document/document.h"
#include "document/security/access.h"
#include "interactive/actions/action.h"
#include "interactive/actions/action_data.h"
#include "interactive/actions/handlers.h"
#include "runtime/error.h"

using namespace zolf;

struct _t_PDActionClipboardData : KSAlloc {
  struct Entry {
    PDActionHandler handler;
    void* data;
  };

  ~_t_PDActionClipboardData() {
    for (const Entry& entry : entries) {
      const auto destroy = UsableProcs(entry.handler).DestroyClipboardData;
      if (destroy) Try([&] { destroy(entry.handler, entry.data); });
    }
  }

  Vector<Entry> entries;
  size_t chain_length = 0;  // more than the entries if the chain was copied only in part
};

namespace {

bool MayCopy(CosValue action) {
  // A name belongs to no document, and gives nothing of one away.
  if (action.IsName() && !action.Doc()) return true;
  const PDDoc doc = FindDocument(action);
  return doc && IsPermitted(doc, kPDPermObjDoc, kPDPermOpExport);
}

bool MayPaste(PDDoc doc) { return doc && IsPermitted(doc, kPDPermObjDoc, kPDPermOpModify); }

PDActionHandler HandlerOf(PDAction action) {
  return PDActionLookupHandler(PDActionGetSubtype(action));
}

}  // namespace

KSBool PDActionCanCopy(PDAction action) {
  return Guard([&] {
    return MayCopy(action) && PDActionEnum(action, [](PDAction link) {
             const PDActionHandler handler = HandlerOf(link);
             const auto can_copy = UsableProcs(handler).CanCopy;
             return can_copy && can_copy(handler, link);
           });
  });
}

PDActionClipboardData PDActionCopy(PDAction action) {
  return Guard([&]() -> PDActionClipboardData {
    Vector<CosValue> chain;
    PDActionEnum(action, [&](PDAction link) {
      chain.push_back(link);
      return true;
    });
    if (chain.empty()) return nullptr;

    auto copy = std::make_unique<_t_PDActionClipboardData>();
    copy->chain_length = chain.size();
    copy->entries.reserve(chain.size());
    for (const CosValue link : chain) {
      const PDActionHandler handler = HandlerOf(link);
      const auto copy_proc = UsableProcs(handler).Copy;
      if (!copy_proc || !MayCopy(link)) break;
      if (Try([&] { copy->entries.push_back({handler, copy_proc(handler, link)}); })) break;
    }
    return copy.release();
  });
}

KSBool PDActionCanPaste(PDDoc doc, PDActionClipboardData data) {
  return Guard([&] {
    return data && MayPaste(doc) && data->entries.size() == data->chain_length &&
           std::all_of(data->entries.begin(), data->entries.end(), [&](const auto& entry) {
             const auto can_paste = UsableProcs(entry.handler).CanPaste;
             return can_paste && can_paste(entry.handler, doc, entry.data);
           });
  });
}

PDAction PDActionPaste(PDDoc doc, PDActionClipboardData data) {
  return Guard([&] {
    Require(data && MayPaste(doc), kErrCannotPasteAction);
    std::optional<CosValue> first;
    CosDict last;
    for (const auto& entry : data->entries) {
      const auto paste = UsableProcs(entry.handler).Paste;
      if (!paste) continue;
      const CosValue action = paste(entry.handler, doc, entry.data);
      if (!first) {
        first = action;
      } else if (PDActionIsValid(last) && PDActionIsValid(action)) {
        last.Put(atoms::Next, action);
      } else {
        // A host's handler made something that is no action; the chain has a gap there.
        KSAssertFailed(__FILE__, __LINE__,
                       "PDActionIsValid(action) && PDActionIsValid(nextAction)");
      }
      last = action;
    }
    return first.value_or(CosValue()).handle();
  });
}

void PDActionDestroyClipboardData(PDActionClipboardData data) {
  Guard([&] { delete data; });
}

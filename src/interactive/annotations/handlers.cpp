// The thread's annotation handlers, and the clipboard that works through them.
#include "interactive/annotations/handlers.h"

#include <algorithm>

#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/slots.h"

using namespace zolf;

// What was copied, kept with the handler that made it, since pasting and destroying the data go
// back to that handler. The handler is not owned.
struct _t_PDAnnotClipboardData : KSAlloc {
  PDAnnotHandler* handler = nullptr;
  void* data = nullptr;
};

namespace {

// The number of kErrBadParameter, without a severity.
constexpr KSErrorCode kErrCannotPaste = kErrBadParameter & 0xFFFF;

void Dismiss(PDAnnotHandler* handler) {
  if (const auto notify = HandlerProc(handler, &PDAnnotHandler::NotifyDestroy))
    notify(handler, nullptr);
}

struct HandlerList {
  static constexpr Layer kLayer = Layer::kInteractive;

  ~HandlerList() {
    // The list is emptied before the handlers are told, so a lookup made during NotifyDestroy
    // finds none of them. Each call has its own Try, so that one failure neither keeps the others
    // from being told nor leaves the destructor.
    for (PDAnnotHandler* handler : std::exchange(newest_first, {})) Try([&] { Dismiss(handler); });
  }

  List<PDAnnotHandler*> newest_first;
};

}  // namespace

void PDRegisterAnnotHandler(PDAnnotHandler* handler) {
  Guard([&] {
    // A handler without GetType could not be looked up, so it is ignored without an error.
    if (!handler || !handler->GetType) return;
    List<PDAnnotHandler*>& handlers = ThreadSlot<HandlerList>().newest_first;
    if (PDAnnotHandler* old = PDGetAnnotHandlerByName(handler->GetType(handler))) {
      // The old handler leaves the list before it is told, so it can no longer be found while it
      // shuts down. This also keeps one handler for each subtype.
      handlers.remove(old);
      Dismiss(old);
    }
    handlers.push_front(handler);
  });
}

PDAnnotHandler* PDGetAnnotHandlerByName(KSAtom subtype) {
  return Guard([&]() -> PDAnnotHandler* {
    for (PDAnnotHandler* handler : ThreadSlot<HandlerList>().newest_first) {
      // GetType needs no test here, because registration refuses handlers without it.
      if (handler->GetType(handler) == subtype) return handler;
    }
    return nullptr;
  });
}

KSBool PDAnnotCanCopy(PDPage page, PDAnnot annot) {
  return Guard([&] {
    // Both procedures are needed: a handler with Copy but without CanCopy answers no.
    PDAnnotHandler* handler = HandlerOf(annot);
    return HandlerProc(handler, &PDAnnotHandler::Copy) && handler->CanCopy &&
           handler->CanCopy(handler, page, annot);
  });
}

PDAnnotClipboardData PDAnnotCopy(PDPage page, PDAnnot annot) {
  return Guard([&]() -> PDAnnotClipboardData {
    PDAnnotHandler* handler = HandlerOf(annot);
    if (!HandlerProc(handler, &PDAnnotHandler::Copy)) return nullptr;
    // The record is allocated before the handler copies, so running out of memory here cannot
    // strand the handler's data. If Copy raises, the record is freed.
    auto clipping = std::make_unique<_t_PDAnnotClipboardData>();
    clipping->handler = handler;
    clipping->data = handler->Copy(handler, page, annot);
    return clipping.release();
  });
}

KSBool PDAnnotCanPaste(PDPage page, const KSFixedPoint* center, PDAnnotClipboardData data) {
  PDAnnotHandler* handler = data ? data->handler : nullptr;
  if (!HandlerProc(handler, &PDAnnotHandler::Paste) || !handler->CanPaste) return false;
  // An error in the handler's CanPaste counts as no and does not reach the caller.
  KSBool can_paste = false;
  Try([&] { can_paste = handler->CanPaste(handler, page, center, data->data); });
  return can_paste;
}

PDAnnot PDAnnotPaste(PDPage page, const KSFixedPoint* center, PDAnnotClipboardData data) {
  return Guard([&] {
    Require(data && HandlerProc(data->handler, &PDAnnotHandler::Paste), kErrCannotPaste);
    return data->handler->Paste(data->handler, page, center, data->data);
  });
}

void PDAnnotDestroyClipboardData(PDAnnotClipboardData data) {
  Guard([&] {
    if (!data) return;
    // Ownership is taken before the handler is called, so the record is freed even if DestroyData
    // raises.
    const std::unique_ptr<_t_PDAnnotClipboardData> owned(data);
    if (const auto destroy = HandlerProc(data->handler, &PDAnnotHandler::DestroyData))
      destroy(data->handler, data->data);
  });
}

#include "print/ext_print.h"

#include <mutex>

#include "runtime/containers.h"

namespace zolf::print {
namespace {

struct Handler {
  ExtPrintHandlerProc proc;
  void* client_data;
};

std::mutex handlers_lock;

Vector<Handler>& Handlers() {
  static Vector<Handler> handlers;
  return handlers;
}

}  // namespace

void ExtPrintAddHandler(ExtPrintHandlerProc proc, void* client_data) {
  if (!proc) return;
  const std::lock_guard lock(handlers_lock);
  Handlers().push_back({proc, client_data});
}

bool RunExtPrintHandlers(PDDoc doc, PDPrintProcInfo* info, PDPrintSettings* settings) {
  // A handler may add handlers: it runs on a copy of the list, outside the lock.
  Vector<Handler> handlers;
  {
    const std::lock_guard lock(handlers_lock);
    handlers = Handlers();
  }
  for (const Handler& handler : handlers) {
    if (handler.proc(doc, info, settings, handler.client_data)) return true;
  }
  return false;
}

}  // namespace zolf::print

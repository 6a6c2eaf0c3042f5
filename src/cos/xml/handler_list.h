// The procedures that clients add to an XML reader or writer.
#pragma once

#include "runtime/containers.h"

namespace zolf {

template <typename Proc>
class HandlerList {
 public:
  void Add(Proc proc, void* client_data) {
    if (proc != nullptr) handlers_.push_back({proc, client_data});
  }

  // Calls them from the newest to the oldest until one answers true, and tells whether one did.
  template <typename... Args>
  bool Call(Args... args) const {
    for (size_t i = handlers_.size(); i > 0; --i) {
      const Handler handler = handlers_[i - 1];
      if (handler.proc(args..., handler.client_data)) return true;
    }
    return false;
  }

 private:
  struct Handler {
    Proc proc;
    void* client_data;
  };

  Vector<Handler> handlers_;
};

}  // namespace zolf

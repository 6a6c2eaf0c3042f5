// The libraries that are loaded on first use rather than with this one: each is loaded once in
// the process, by the first call that needs it, and never let go; a failed load is not tried again.
#pragma once

#include <string>

#include "platform/module.h"
#include "runtime/immortal.h"

namespace zolf {

// For the entries of a list of calls: finds `prefix` followed by the entry's name in `module`,
// and names the first call that is missing in `failure`.
#define ZOLF_FIND_CALL(prefix, name)                                \
  calls.name = module.Find<decltype(&prefix##name)>(#prefix #name); \
  if (!calls.name && failure.empty()) failure = "it has no " #prefix #name;

// Raises kErrResourceLoad, with a line on the module as its detail.
[[noreturn]] void RaiseCompanionFailure(const char* file, const std::string& failure);

// The calls of the library that `Library` describes: its file, `kFile`, sought along the loader's
// path, and `static void Find(const platform::Module&, Calls&, std::string& failure)`. Raises
// kErrResourceLoad when the library cannot be loaded or lacks one of them.
template <typename Calls, typename Library>
const Calls& CompanionCalls() {
  struct Loaded {
    Loaded() : module(Library::kFile, failure) {
      if (module) Library::Find(module, calls, failure);
    }
    std::string failure;  // why it cannot be used; empty when it can
    platform::Module module;
    Calls calls;
  };
  static Immortal<Loaded> library;
  if (!library->failure.empty()) [[unlikely]] {
    RaiseCompanionFailure(Library::kFile, library->failure);
  }
  return library->calls;
}

}  // namespace zolf

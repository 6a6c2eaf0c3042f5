// The libraries that are loaded on first use rather than with this one: each is loaded once in
// the process, by the first call that needs it, and never let go; a failed load is not tried again.
#pragma once

#include <string>

#include "platform/module.h"
#include "runtime/immortal.h"

namespace zolf {

// A library's calls are listed as X(prefix, name), the name without the prefix that its header
// gives it. ZOLF_CALL_MEMBER makes a list the members of a struct of entry points, each a pointer
// to the call's own type under the short name.
#define ZOLF_CALL_MEMBER(prefix, name) decltype(&prefix##name) name = nullptr;
// For each entry of a list: finds the call in `module`, and names the first that is missing in
// `failure`.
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

// Defines `const Calls& Function()`, the calls that `LIST` names, of the library `file`.
#define ZOLF_COMPANION_LIBRARY(Calls, Function, file, LIST)                                        \
  namespace {                                                                                      \
  struct Function##Library {                                                                       \
    static constexpr char kFile[] = file;                                                          \
    static void Find(const ::zolf::platform::Module& module, Calls& calls, std::string& failure) { \
      LIST(ZOLF_FIND_CALL)                                                                         \
    }                                                                                              \
  };                                                                                               \
  }                                                                                                \
  const Calls& Function() { return ::zolf::CompanionCalls<Calls, Function##Library>(); }

}  // namespace zolf

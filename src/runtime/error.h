// Raising and catching errors inside the library, and the guard at its boundary.
#pragma once

#include <string_view>
#include <type_traits>
#include <utility>

#include "zolf/base.h"
#include "zolf/exception.h"

// What a raise is inside the library. Catch it with Try.
struct _KSExceptionInfo {
  KSErrorCode code;
  void* data;
};

namespace zolf {

// Costs microseconds: probes and repair loops use forms that give std::optional.
[[noreturn, gnu::cold]] void Raise(KSErrorCode code);

template <class Condition>
void Require(const Condition& condition, KSErrorCode code = kErrBadParameter) {
  if (!condition) [[unlikely]] {
    Raise(code);
  }
}

inline void RaiseIfError(KSErrorCode code) { Require(code == kNoError, code); }

// Sends a raise to the thread's top frame, whoever owns it.
[[noreturn]] void KSRaiseWithData(KSErrorCode code, void* data);

// Raises `code` with a text that says more than the code's message, such as which file was
// missing and where it was sought, as the raise's data: the raise observer hears it, a re-raise
// passes the code on without it, and it lives until the thread's next raise with a text.
[[noreturn, gnu::cold]] void RaiseWithDetail(KSErrorCode code, std::string_view detail);

// Inside a catch block: the code of what was caught, with a failed allocation as kErrNoMemory,
// and null in `data`, as a re-raise carries no data. Anything else, such as a host's, is thrown on.
KSErrorCode CaughtErrorCode(void** data = nullptr);
// The same, with kErrInternal for what CaughtErrorCode throws on.
KSErrorCode CaughtOrInternalErrorCode() noexcept;

// The note of a failure that was caught and handled: "HANDLER file line N (err 0xC)\n".
struct HandlerLine {
  HandlerLine(const char* file, int line, KSErrorCode code);
  char text[256];
};
// Writes that note to the standard error stream, for failures that no document's log takes.
void LogHandledError(KSErrorCode code, const char* file, int line);

// Tells the thread's assert hook, if a host has set one, and goes on.
void KSAssertFailed(const char* file, int32_t line, const char* expression);

// While one lives, the top frame is the library's: a raise by a host's callback unwinds to here.
class LibraryFrame {
 public:
  LibraryFrame() noexcept;
  ~LibraryFrame() {
    if (chain_head_) *chain_head_ = frame_.next;
  }
  LibraryFrame(const LibraryFrame&) = delete;
  LibraryFrame& operator=(const LibraryFrame&) = delete;

  // True when a library frame was on top already, so that a raise unwinds to that one.
  bool is_nested() const { return nested_; }

 private:
  KSExceptionFrame** chain_head_ = nullptr;
  bool nested_ = false;
  KSExceptionFrame frame_;
};

// The body of every exported function. A raise reaches the host's frame only after the library's
// own stack has unwound, so no long jump crosses a destructor.
template <class Body>
auto Guard(Body&& body) -> decltype(body()) {
  KSErrorCode code;
  void* data = nullptr;
  {
    const LibraryFrame frame;
    try {
      return body();
    } catch (...) {
      // On a thread that has not started there is no chain: the raise below leaves as
      // _miExceptionInfo, never as the library's own type.
      if (frame.is_nested()) throw;
      code = CaughtErrorCode(&data);
    }
  }
  KSRaiseWithData(code, data);
}

// A host passes and reads the library's 16-bit boolean, of which a C++ bool fills one byte.
template <class T>
using HostType = std::conditional_t<std::is_same_v<std::remove_cv_t<T>, bool>, KSBool, T>;

// Guarded<Function> is Function inside a guard, for tables and records that hosts call through.
// Its booleans, given and returned, are the library's.
template <auto Function>
struct GuardedCall;
template <class Result, class... Args, bool kNoExcept,
          Result (*Function)(Args...) noexcept(kNoExcept)>
struct GuardedCall<Function> {
  static HostType<Result> Call(HostType<Args>... args) {
    if constexpr (std::is_same_v<Result, bool>) {
      return Guard([&]() -> KSBool { return Function(static_cast<Args>(args)...); });
    } else {
      return Guard([&] { return Function(static_cast<Args>(args)...); });
    }
  }
};
template <auto Function>
inline constexpr auto Guarded = &GuardedCall<Function>::Call;

// Runs the body and gives the code that it raised, or 0. Any other exception that the body lets
// out is kErrInternal: nothing that the library does not know passes a Try.
template <class Body>
KSErrorCode Try(Body&& body) {
  const LibraryFrame frame;
  try {
    body();
    return kNoError;
  } catch (const _KSExceptionInfo& raise) {
    return raise.code;
  } catch (...) {
    return CaughtOrInternalErrorCode();
  }
}

// Runs a clean-up when the scope ends, unless dismissed. A raise in the clean-up is swallowed.
template <class Action>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ~ScopeExit() {
    if (armed_) Try(action_);
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

  void Dismiss() { armed_ = false; }

 private:
  Action action_;
  bool armed_ = true;
};

// Gives a variable a value until the scope ends.
template <class T>
class [[nodiscard]] ScopedValue {
 public:
  template <class U>
  ScopedValue(T& variable, U&& value)
      : variable_(variable), saved_(std::exchange(variable, std::forward<U>(value))) {}
  ~ScopedValue() { variable_ = std::move(saved_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& variable_;
  T saved_;
};

}  // namespace zolf

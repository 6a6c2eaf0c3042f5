// How low code calls high code: it declares a hook, and startup/connect_hooks.cpp connects it.
#pragma once

#include <utility>

namespace zolf {

template <class Signature>
class Hook;

// Declare one as `inline Hook<void(PDDoc)> merge_outlines_hook;`. Until it is connected, a call
// does nothing and gives a value-initialised result.
template <class Result, class... Args>
class Hook<Result(Args...)> {
 public:
  using Target = Result (*)(Args...);

  void Connect(Target target) { target_ = target; }
  explicit operator bool() const { return target_ != nullptr; }
  Result operator()(Args... args) const {
    return target_ ? target_(std::forward<Args>(args)...) : Result();
  }

 private:
  Target target_ = nullptr;
};

}  // namespace zolf

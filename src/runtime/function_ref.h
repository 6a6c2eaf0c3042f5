// A borrowed callable, for callbacks that are not kept after the call that takes them.
#pragma once

#include <type_traits>
#include <utility>

namespace zolf {

template <class Signature>
class FunctionRef;

template <class Result, class... Args>
class FunctionRef<Result(Args...)> {
 public:
  FunctionRef() = default;
  // The requires clause keeps FunctionRef itself out, which clang-tidy 14 does not read.
  // NOLINTBEGIN(bugprone-forwarding-reference-overload)
  template <class Callable>
  requires(!std::is_same_v<std::remove_cvref_t<Callable>, FunctionRef> &&
           std::is_invocable_r_v<Result, Callable&, Args...>) FunctionRef(Callable&& callable)
      : callable_((void*)&callable), call_([](void* target, Args... args) -> Result {
          return static_cast<Result>(
              (*(std::remove_reference_t<Callable>*)target)(std::forward<Args>(args)...));
        }) {}
  // NOLINTEND(bugprone-forwarding-reference-overload)

  explicit operator bool() const { return call_ != nullptr; }
  Result operator()(Args... args) const { return call_(callable_, std::forward<Args>(args)...); }

 private:
  void* callable_ = nullptr;
  Result (*call_)(void*, Args...) = nullptr;
};

}  // namespace zolf

// Listens to the thread's assertion reports while it lives.
#pragma once

#include <string>
#include <vector>

#include "runtime/thread.h"

namespace zolf::test {

class HeardAsserts {
 public:
  HeardAsserts() {
    heard().clear();
    current_thread->globals->assert_hook =
        +[](const char*, int32_t, const char* expression) { heard().emplace_back(expression); };
  }
  ~HeardAsserts() { current_thread->globals->assert_hook = nullptr; }
  HeardAsserts(const HeardAsserts&) = delete;
  HeardAsserts& operator=(const HeardAsserts&) = delete;

  // The expressions of the reports heard, in order.
  static std::vector<std::string>& heard() {
    static std::vector<std::string> expressions;
    return expressions;
  }
};

}  // namespace zolf::test

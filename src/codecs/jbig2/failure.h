// How decoding is abandoned. A Failure never leaves the decoder's entry points.
#pragma once

#include <cstdint>

namespace zolf::jbig2 {

struct Failure {
  enum class Kind {
    kRejected,   // the entry point answers that it failed
    kEndOfData,  // these two reach the caller as raises
    kBadCode,
  };

  Kind kind;
  const char* broken_rule;  // for whoever debugs a file
};

inline void Expect(bool condition, const char* rule,
                   Failure::Kind kind = Failure::Kind::kRejected) {
  if (!condition) [[unlikely]]
    throw Failure{kind, rule};
}

// The arithmetic decoder never runs out of data, so a few bytes can ask for any amount of work and
// memory. Both are paid for from one allowance, in units of a decoded pixel or an allocated bit.
class Budget {
 public:
  explicit Budget(uint64_t allowance) : left_(allowance) {}

  void Spend(uint64_t cost) {
    Expect(cost <= left_, "the work is in proportion to the page and its data");
    left_ -= cost;
  }

 private:
  uint64_t left_;
};

}  // namespace zolf::jbig2

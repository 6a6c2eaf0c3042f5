// Programs of PostScript calculator functions (ISO 32000-1, 7.10.5).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runtime/containers.h"

namespace zolf::vexel {

class CalculatorProgram {
 public:
  enum class Op : uint8_t;
  struct Instruction {
    Op op;
    double operand;  // a literal's value, or where a jump goes
  };

  // `text` is the whole program, outer braces included. Nothing when it does not begin with a
  // brace, holds anything but numbers, Booleans, calculator operators and blocks, nests more than
  // 256 blocks, or is followed by anything but spaces, tabs and line ends.
  static std::optional<CalculatorProgram> Parse(std::string_view text);

  const String& text() const { return text_; }

  enum class Outcome : uint8_t {
    kDone,
    // A result was one that PostScript leaves undefined (a division by zero, the logarithm of a
    // number that is not positive, the root of a negative one, an overflow); the run went on
    // with the value that arithmetic gave.
    kUndefined,
    kFailed,  // a stack or type error stopped the run; `out` is undefined
  };

  Outcome Run(std::span<const float> in, std::span<float> out) const;

 private:
  String text_;
  Vector<Instruction> code_;
};

}  // namespace zolf::vexel

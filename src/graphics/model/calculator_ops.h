// The instructions into which calculator programs are compiled.
#pragma once

#include "graphics/model/calculator.h"

namespace zolf::vexel {

// clang-format off
enum class CalculatorProgram::Op : uint8_t {
  kPushInteger, kPushReal, kPushBoolean, kJump, kJumpUnless, kFail,
  // Stack operators.
  kCopy, kDup, kExch, kIndex, kPop, kRoll,
  // Operators of one operand.
  kAbs, kCeiling, kCos, kCvi, kCvr, kFloor, kLn, kLog, kNeg, kNot, kRound, kSin, kSqrt, kTruncate,
  // Operators of two operands.
  kAdd, kAnd, kAtan, kBitshift, kDiv, kEq, kExp, kGe, kGt, kIdiv, kLe, kLt, kMod, kMul, kNe, kOr,
  kSub, kXor,
};
// clang-format on

}  // namespace zolf::vexel

// Runs compiled calculator programs.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/model/calculator_ops.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

using Op = CalculatorProgram::Op;

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

enum class Type : uint8_t { kInteger, kReal, kBoolean };

// A double holds every 32-bit integer exactly.
struct Operand {
  // The value is a double for all three types, and a Boolean is held as 1.0 or 0.0.
  Type type;
  double value;

  // Reals are cut where an integer is wanted, as files rely on.
  int32_t AsInteger() const {
    // The first comparison is false for a NaN, which so becomes INT32_MIN and never reaches the
    // cast. Large values stop at the ends: 3e9 gives 2147483647, and -2.9 gives -2.
    return static_cast<int32_t>(value > INT32_MIN ? std::min<double>(value, INT32_MAX) : INT32_MIN);
  }
};

Operand Real(double value) { return {Type::kReal, value}; }
Operand Boolean(bool value) { return {Type::kBoolean, value ? 1.0 : 0.0}; }
// An integer result that does not fit becomes a real.
Operand Integer(double value) {
  // 2147483647 plus 1 comes in as 2147483648 and leaves as a real. A NaN fails both comparisons
  // and is a real too.
  return {value >= INT32_MIN && value <= INT32_MAX ? Type::kInteger : Type::kReal, value};
}
Operand SameType(Operand model, double value) {
  // An integer model still goes through the range check, so negating -2147483648 gives a real.
  return model.type == Type::kInteger ? Integer(value) : Operand{model.type, value};
}

Operand Unary(Op op, Operand a) {
  switch (op) {
    case Op::kAbs:
      return SameType(a, std::abs(a.value));
    case Op::kNeg:
      return SameType(a, -a.value);
    case Op::kCeiling:
      return SameType(a, std::ceil(a.value));
    case Op::kFloor:
      return SameType(a, std::floor(a.value));
    case Op::kRound:
      // Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
      return SameType(a, std::floor(a.value + 0.5));
    case Op::kTruncate:
      return SameType(a, std::trunc(a.value));
    case Op::kSin:
      return Real(std::sin(a.value * kRadiansPerDegree));
    case Op::kCos:
      return Real(std::cos(a.value * kRadiansPerDegree));
    case Op::kLn:
      return Real(std::log(a.value));
    case Op::kLog:
      return Real(std::log10(a.value));
    case Op::kSqrt:
      return Real(std::sqrt(std::max(a.value, 0.0)));
    case Op::kCvi:
      return Integer(a.AsInteger());
    case Op::kNot:
      // A Boolean is flipped, while a number has all its bits inverted, so 5 gives -6.
      return a.type == Type::kBoolean ? Boolean(a.value == 0) : Integer(~a.AsInteger());
    // Of the operators that Calculate() sends here, only kCvr is left.
    default:
      return Real(a.value);
  }
}

Operand Shift(int32_t value, int32_t places) {
  // C++ leaves a shift by 32 or more places undefined, so those are answered here. This also keeps
  // -places below from overflowing.
  if (places <= -32 || places >= 32) return Integer(0);
  const auto bits = static_cast<uint32_t>(value);
  // The shift to the right works on unsigned bits and brings in zeros, not copies of the sign: -1
  // shifted by -28 gives 15.
  return Integer(static_cast<int32_t>(places >= 0 ? bits << places : bits >> -places));
}

Operand Angle(double numerator, double denominator) {
  // atan2 gives -180 to 180 degrees, and a full turn is added to the negative ones: -1 and 0 give
  // -90, hence 270.
  const double degrees = std::atan2(numerator, denominator) / kRadiansPerDegree;
  return Real(degrees < 0 ? degrees + 360 : degrees);
}

// Nothing when the result is undefined.
std::optional<Operand> Binary(Op op, Operand a, Operand b) {
  // With an integer on the left the type of the right operand decides, so it takes two integers to
  // give an integer: 2 and 1.5 add up to a real.
  const Operand wider = a.type == Type::kInteger ? b : a;
  // 64 bits leave room for -2147483648 divided by -1, which Integer() then turns into a real.
  const int64_t i = a.AsInteger(), j = b.AsInteger();
  switch (op) {
    case Op::kAdd:
      return SameType(wider, a.value + b.value);
    case Op::kSub:
      return SameType(wider, a.value - b.value);
    case Op::kMul:
      return SameType(wider, a.value * b.value);
    case Op::kDiv:
      return Real(a.value / b.value);
    case Op::kExp:
      return Real(std::pow(a.value, b.value));
    case Op::kAtan:
      return Angle(a.value, b.value);
    case Op::kEq:
      return Boolean(a.value == b.value);
    case Op::kNe:
      return Boolean(a.value != b.value);
    case Op::kGe:
      return Boolean(a.value >= b.value);
    case Op::kGt:
      return Boolean(a.value > b.value);
    case Op::kLe:
      return Boolean(a.value <= b.value);
    case Op::kLt:
      return Boolean(a.value < b.value);
    case Op::kAnd:
      // Booleans are 1 or 0, so the same bit operation serves them, and the result stays a Boolean
      // because a is one.
      return SameType(a, i & j);
    case Op::kOr:
      return SameType(a, i | j);
    case Op::kXor:
      return SameType(a, i ^ j);
    case Op::kBitshift:
      return Shift(a.AsInteger(), b.AsInteger());
    default:
      // Only kIdiv and kMod get here. A divisor of 0, or one like 0.5 that is cut to 0, ends the
      // run, whereas kDiv by 0 gives a value that is not finite and the run goes on.
      if (j == 0) return std::nullopt;
      return Integer(op == Op::kIdiv ? i / j : i % j);
  }
}

// Where the PostScript language raises undefinedresult or rangecheck: a result that is not a
// finite number, and the root of a negative number (worked out here as that of 0).
bool IsUndefined(Op op, Operand operand, Operand result) {
  return !std::isfinite(result.value) || (op == Op::kSqrt && operand.value < 0);
}

// The first error sticks, so that operators need not test each step.
class Machine {
 public:
  bool failed() const { return failed_; }
  bool undefined() const { return undefined_; }
  void Fail() { failed_ = true; }

  void Push(Operand operand) {
    // A full stack is an error, and the operand is dropped.
    if (size_ == limits::kCalculatorStack) return Fail();
    stack_[size_++] = operand;
  }

  // On an empty stack, or after any failure, this gives integer 0 and leaves size_ alone, so
  // callers can go on without reading below the stack.
  Operand Pop() { return Holds(1) ? stack_[--size_] : Integer(0); }

  void Calculate(Op op) {
    // Both comparisons rely on the order in the Op enumeration: stack operators before kAbs, those
    // of one operand before kAdd, then those of two. Run() handles the literals and jumps, which
    // are lower still, before it calls this.
    if (op < Op::kAbs) return Rearrange(op);
    const Operand last = Pop();
    if (op < Op::kAdd) return Push(Checked(op, last, Unary(op, last)));
    // The top of the stack is the right-hand operand: for "7 2 sub" last is 2, the Pop() here
    // gives 7, and 5 is pushed.
    const std::optional<Operand> result = Binary(op, Pop(), last);
    result ? Push(Checked(op, last, *result)) : Fail();
  }

 private:
  Operand Checked(Op op, Operand operand, Operand result) {
    // The mark is never cleared, and the value is used all the same.
    undefined_ = undefined_ || IsUndefined(op, operand, result);
    return result;
  }

  bool Holds(int64_t count) {
    // A negative count can come from the program itself, as in "-1 copy". After an earlier failure
    // the answer is false even if the count fits.
    if (count < 0 || count > size_) Fail();
    return !failed_;
  }

  void Rearrange(Op op) {
    switch (op) {
      case Op::kDup:
        return Copy(1);
      case Op::kCopy:
        return Copy(Pop().AsInteger());
      case Op::kExch:
        return Roll(2, 1);
      case Op::kIndex:
        return Index(Pop().AsInteger());
      case Op::kRoll: {
        // The number of places lies above the count, so it has to be popped first.
        const int32_t places = Pop().AsInteger();
        return Roll(Pop().AsInteger(), places);
      }
      // Only kPop is left here.
      default:
        Pop();
    }
  }

  void Copy(int32_t count) {
    if (!Holds(count)) return;
    // Each Push() raises size_, so the same expression moves up by one: with 5 operands and a
    // count of 2 it reads slot 3, then slot 4.
    for (int i = 0; i < count; ++i) Push(stack_[size_ - count]);
  }

  void Index(int32_t depth) {
    // The first test refuses negative depths, and also the largest integer, for which depth + 1
    // would overflow. The second makes sure that the operand itself is there.
    if (Holds(depth) && Holds(depth + 1)) Push(stack_[size_ - 1 - depth]);
  }

  void Roll(int32_t count, int32_t places) {
    // A count of 0 does nothing, and must return here because the next step divides by it.
    if (!Holds(count) || count == 0) return;
    Operand* end = stack_ + size_;
    // The places are brought into 0 to count - 1, whatever their sign. For a b c with count 3 and
    // places -1 that gives 2, so the rotation starts at b and leaves b c a.
    std::rotate(end - count, end - (places % count + count) % count, end);
  }

  Operand stack_[limits::kCalculatorStack];
  int size_ = 0;
  bool failed_ = false;
  bool undefined_ = false;
};

}  // namespace

CalculatorProgram::Outcome CalculatorProgram::Run(std::span<const float> in,
                                                  std::span<float> out) const {
  Machine machine;
  // Inputs are pushed in order, all as reals, so the last one ends up on top.
  for (const float value : in) machine.Push(Real(value));
  // The parser emits only forward jumps, so next grows with every turn and the loop ends. A jump
  // to code_.size() ends the program.
  for (size_t next = 0; next < code_.size() && !machine.failed();) {
    // next is moved on before the switch so that a jump can overwrite it.
    const auto [op, operand] = code_[next++];
    switch (op) {
      case Op::kPushInteger:
        machine.Push(Integer(operand));
        break;
      case Op::kPushReal:
        machine.Push(Real(operand));
        break;
      case Op::kPushBoolean:
        machine.Push(Boolean(operand != 0));
        break;
      case Op::kJump:
        next = static_cast<size_t>(operand);
        break;
      case Op::kJumpUnless:
        // Any operand equal to 0 counts as false, whatever its type.
        if (machine.Pop().value == 0) next = static_cast<size_t>(operand);
        break;
      case Op::kFail:
        machine.Fail();
        break;
      default:
        machine.Calculate(op);
    }
  }
  // The top of the stack is the last output, so the outputs are filled from the back. Too few
  // operands make Pop() fail, which is why failed() is asked afterwards; surplus ones below are
  // ignored.
  for (size_t i = out.size(); i-- > 0;) out[i] = static_cast<float>(machine.Pop().value);
  if (machine.failed()) return Outcome::kFailed;
  return machine.undefined() ? Outcome::kUndefined : Outcome::kDone;
}

}  // namespace zolf::vexel

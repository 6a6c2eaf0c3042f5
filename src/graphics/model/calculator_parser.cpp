// Compiles the text of a calculator function into instructions that only ever jump forwards.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "graphics/model/calculator_ops.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

using Op = CalculatorProgram::Op;
using Instruction = CalculatorProgram::Instruction;

// An "if" or "ifelse" that is looked up here follows no block, and so fails when it is reached.
constexpr std::pair<std::string_view, Op> kOperators[] = {
    {"abs", Op::kAbs},
    {"add", Op::kAdd},
    {"and", Op::kAnd},
    {"atan", Op::kAtan},
    {"bitshift", Op::kBitshift},
    {"ceiling", Op::kCeiling},
    {"copy", Op::kCopy},
    {"cos", Op::kCos},
    {"cvi", Op::kCvi},
    {"cvr", Op::kCvr},
    {"div", Op::kDiv},
    {"dup", Op::kDup},
    {"eq", Op::kEq},
    {"exch", Op::kExch},
    {"exp", Op::kExp},
    {"floor", Op::kFloor},
    {"ge", Op::kGe},
    {"gt", Op::kGt},
    {"idiv", Op::kIdiv},
    {"if", Op::kFail},
    {"ifelse", Op::kFail},
    {"index", Op::kIndex},
    {"le", Op::kLe},
    {"lt", Op::kLt},
    {"ln", Op::kLn},
    {"log", Op::kLog},
    {"mod", Op::kMod},
    {"mul", Op::kMul},
    {"ne", Op::kNe},
    {"neg", Op::kNeg},
    {"not", Op::kNot},
    {"or", Op::kOr},
    {"pop", Op::kPop},
    {"roll", Op::kRoll},
    {"round", Op::kRound},
    {"sin", Op::kSin},
    {"sqrt", Op::kSqrt},
    {"sub", Op::kSub},
    {"truncate", Op::kTruncate},
    {"xor", Op::kXor},
};

constexpr std::string_view kWhiteSpace{" \t\r\n\f\0", 6};
constexpr std::string_view kWordEnds{" \t\r\n\f\0{}%", 9};

template <typename Number>
std::optional<Number> ParseWhole(std::string_view word) {
  Number value;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

std::optional<Instruction> CompileNumber(std::string_view word) {
  if (word.starts_with('+')) word.remove_prefix(1);
  if (word.find_first_not_of("-0123456789") == std::string_view::npos) {
    const auto integer = ParseWhole<int32_t>(word);
    if (!integer) return std::nullopt;
    return Instruction{Op::kPushInteger, static_cast<double>(*integer)};
  }
  const auto real = ParseWhole<double>(word);
  if (!real || !(std::abs(*real) <= std::numeric_limits<float>::max())) return std::nullopt;
  return Instruction{Op::kPushReal, *real};
}

std::optional<Instruction> CompileWord(std::string_view word) {
  if (word == "true") return Instruction{Op::kPushBoolean, 1};
  if (word == "false") return Instruction{Op::kPushBoolean, 0};
  for (const auto& [name, op] : kOperators) {
    if (name == word) return Instruction{op, 0};
  }
  return CompileNumber(word);
}

class Compiler {
 public:
  Compiler(std::string_view text, Vector<Instruction>& code) : rest_(text), code_(code) {}

  bool CompileProgram() {
    return Take("{") && CompileBlock(1) &&
           rest_.find_first_not_of(" \t\r\n") == std::string_view::npos;
  }

 private:
  void SkipUpTo(size_t position) { rest_.remove_prefix(std::min(position, rest_.size())); }

  // Empty at the end of the text.
  std::string_view PeekToken() {
    for (;;) {
      SkipUpTo(rest_.find_first_not_of(kWhiteSpace));
      if (!rest_.starts_with('%')) break;
      SkipUpTo(rest_.find_first_of("\r\n"));
    }
    return rest_.substr(0, std::max<size_t>(rest_.find_first_of(kWordEnds), 1));
  }

  bool Take(std::string_view token) {
    if (PeekToken() != token) return false;
    SkipUpTo(token.size());
    return true;
  }

  size_t Emit(Op op) {
    code_.push_back({op, 0});
    return code_.size() - 1;
  }

  void LandHere(size_t jump) { code_[jump].operand = static_cast<double>(code_.size()); }

  // The opening brace has been taken.
  bool CompileBlock(int depth) {
    if (depth > limits::kCalculatorBlockDepth) return false;
    while (!Take("}")) {
      if (Take("{")) {
        if (!CompileConditional(depth + 1)) return false;
        continue;
      }
      const std::string_view word = PeekToken();
      const std::optional<Instruction> instruction = CompileWord(word);
      if (!instruction) return false;
      code_.push_back(*instruction);
      SkipUpTo(word.size());
    }
    return true;
  }

  bool CompileConditional(int depth) {
    const size_t test = Emit(Op::kJumpUnless);
    if (!CompileBlock(depth)) return false;
    if (Take("{")) {
      const size_t skip_else = Emit(Op::kJump);
      LandHere(test);
      if (!CompileBlock(depth)) return false;
      LandHere(skip_else);
      if (!Take("ifelse")) code_[test].op = Op::kFail;
    } else {
      LandHere(test);
      if (!Take("if")) code_[test].op = Op::kFail;
    }
    return true;
  }

  std::string_view rest_;
  Vector<Instruction>& code_;
};

}  // namespace

std::optional<CalculatorProgram> CalculatorProgram::Parse(std::string_view text) {
  CalculatorProgram program;
  if (!Compiler(text, program.code_).CompileProgram()) return std::nullopt;
  program.text_ = text;
  return program;
}

}  // namespace zolf::vexel

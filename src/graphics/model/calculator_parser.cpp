// Compiles the text of a calculator function into instructions that only ever jump forwards.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "graphics/model/calculator_ops.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "syntax/char_class.h"
#include "syntax/numbers.h"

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

// The length is given because the text holds a null character, at which a plain literal would end.
constexpr std::string_view kWhiteSpace{" \t\r\n\f\0", 6};
constexpr std::string_view kWordEnds{" \t\r\n\f\0{}%", 9};

// A number is read as the lexer reads one anywhere in a file: a word of signs and digits is an
// integer, one that also has periods a real, and any other word, 1e3 among them, a keyword.
std::optional<Instruction> CompileNumber(std::string_view word) {
  // A class survives only if every character of the word has it. An empty word would keep both,
  // hence the separate test for it.
  uint8_t classes = kIntegerChar | kNumberChar;
  for (const char c : word) classes &= ClassOf(static_cast<uint8_t>(c));
  if (word.empty() || classes == 0) return std::nullopt;
  if (classes & kIntegerChar) {
    int64_t integer = 0;
    // An integer outside 32 bits makes the whole program invalid; it is not turned into a real.
    if (Try([&] { integer = ConvertInteger(word); }) != kNoError ||
        integer < std::numeric_limits<int32_t>::min() ||
        integer > std::numeric_limits<int32_t>::max()) {
      return std::nullopt;
    }
    return Instruction{Op::kPushInteger, static_cast<double>(integer)};
  }
  double real = 0;
  // Written as a negation so that a NaN is refused along with values too large for a float.
  if (Try([&] { real = ConvertReal(word).value; }) != kNoError ||
      !(std::abs(real) <= std::numeric_limits<float>::max())) {
    return std::nullopt;
  }
  return Instruction{Op::kPushReal, real};
}

std::optional<Instruction> CompileWord(std::string_view word) {
  if (word == "true") return Instruction{Op::kPushBoolean, 1};
  if (word == "false") return Instruction{Op::kPushBoolean, 0};
  for (const auto& [name, op] : kOperators) {
    if (name == word) return Instruction{op, 0};
  }
  // At the end of the text the word is empty and matches nothing, so a block that is never closed
  // ends as an error and not in an endless loop.
  return CompileNumber(word);
}

// Works in one pass: rest_ shrinks from the front while instructions are added to code_. After an
// error code_ holds a part of the program, which Parse() throws away.
class Compiler {
 public:
  Compiler(std::string_view text, Vector<Instruction>& code) : rest_(text), code_(code) {}

  bool CompileProgram() {
    // After the last brace the check is made on the raw text, so even a comment there is refused.
    return Take("{") && CompileBlock(1) &&
           rest_.find_first_not_of(" \t\r\n") == std::string_view::npos;
  }

 private:
  // A search that finds nothing gives npos, which here means skipping all that is left.
  void SkipUpTo(size_t position) { rest_.remove_prefix(std::min(position, rest_.size())); }

  // Empty at the end of the text.
  std::string_view PeekToken() {
    // White space and comments can alternate, so this repeats until neither is in front. A comment
    // is skipped up to its line end, which the next turn takes as white space.
    for (;;) {
      SkipUpTo(rest_.find_first_not_of(kWhiteSpace));
      if (!rest_.starts_with('%')) break;
      SkipUpTo(rest_.find_first_of("\r\n"));
    }
    // A brace in front is itself a word end at position 0, and the minimum of 1 makes it a token
    // of one character.
    return rest_.substr(0, std::max<size_t>(rest_.find_first_of(kWordEnds), 1));
  }

  bool Take(std::string_view token) {
    // Whole tokens are compared, so "if" does not match the start of "ifelse". PeekToken() has
    // already dropped what comes before the token, so cutting off its length removes exactly that.
    if (PeekToken() != token) return false;
    SkipUpTo(token.size());
    return true;
  }

  size_t Emit(Op op) {
    code_.push_back({op, 0});
    return code_.size() - 1;
  }

  // Fills in the target of a jump emitted earlier: the index that the next instruction will get.
  void LandHere(size_t jump) { code_[jump].operand = static_cast<double>(code_.size()); }

  // The opening brace has been taken.
  bool CompileBlock(int depth) {
    // Each nested block is a recursive call, so this also bounds the depth of the C++ stack.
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

  // The keyword comes after the blocks, so the test is emitted first and completed later. "{1} {2}
  // ifelse" becomes 0: jump unless to 3, 1: push 1, 2: jump to 4, 3: push 2.
  bool CompileConditional(int depth) {
    const size_t test = Emit(Op::kJumpUnless);
    if (!CompileBlock(depth)) return false;
    if (Take("{")) {
      const size_t skip_else = Emit(Op::kJump);
      // This has to follow the emission of the jump, so that a false test lands behind it, at the
      // start of the second block.
      LandHere(test);
      if (!CompileBlock(depth)) return false;
      LandHere(skip_else);
      // Blocks without their keyword do not make the program invalid. The test is replaced by
      // kFail, which stops a run only if it gets this far.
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

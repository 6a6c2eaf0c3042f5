// KSTextEval: a parser that computes as it reads.

#include <cmath>

#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/slots.h"
#include "values/cabinet/cab_ptr.h"
#include "values/expression/lexer.h"
#include "values/expression/value.h"
#include "values/text/text_ptr.h"

namespace zolf::expression {
namespace {

using Operand = const Value&;

int Collate(Operand a, Operand b) {
  return KSTextCmp(TextFromUtf16(a.Text()).get(), TextFromUtf16(b.Text()).get());
}

struct BinaryOperator {
  std::string_view symbol;
  int precedence;
  Value (*apply)(Operand a, Operand b);
};

constexpr int kShiftMask = 31;
constexpr BinaryOperator kBinaryOperators[] = {
    {"||", 1, [](Operand a, Operand b) { return Value(a.IsTrue() || b.IsTrue()); }},
    {"&&", 2, [](Operand a, Operand b) { return Value(a.IsTrue() && b.IsTrue()); }},
    {"|", 3, [](Operand a, Operand b) { return Value(a.Integer() | b.Integer()); }},
    {"^", 4, [](Operand a, Operand b) { return Value(a.Integer() ^ b.Integer()); }},
    {"&", 5, [](Operand a, Operand b) { return Value(a.Integer() & b.Integer()); }},
    {"eq", 6, [](Operand a, Operand b) { return Value(Collate(a, b) == 0); }},
    {"ne", 6, [](Operand a, Operand b) { return Value(Collate(a, b) != 0); }},
    {"lt", 7, [](Operand a, Operand b) { return Value(Collate(a, b) < 0); }},
    {"gt", 7, [](Operand a, Operand b) { return Value(Collate(a, b) > 0); }},
    {"le", 7, [](Operand a, Operand b) { return Value(Collate(a, b) <= 0); }},
    {"ge", 7, [](Operand a, Operand b) { return Value(Collate(a, b) >= 0); }},
    {"==", 8, [](Operand a, Operand b) { return Value(a.Number() == b.Number()); }},
    {"!=", 8, [](Operand a, Operand b) { return Value(a.Number() != b.Number()); }},
    {"<", 9, [](Operand a, Operand b) { return Value(a.Number() < b.Number()); }},
    {">", 9, [](Operand a, Operand b) { return Value(a.Number() > b.Number()); }},
    {"<=", 9, [](Operand a, Operand b) { return Value(a.Number() <= b.Number()); }},
    {">=", 9, [](Operand a, Operand b) { return Value(a.Number() >= b.Number()); }},
    {".", 10, [](Operand a, Operand b) { return Value(a.Text() + b.Text()); }},
    {"<<", 11,
     [](Operand a, Operand b) { return Value(a.Integer() << (b.Integer() & kShiftMask)); }},
    {">>", 11,
     [](Operand a, Operand b) { return Value(a.Integer() >> (b.Integer() & kShiftMask)); }},
    {"+", 12, [](Operand a, Operand b) { return Value(a.Number() + b.Number()); }},
    {"-", 12, [](Operand a, Operand b) { return Value(a.Number() - b.Number()); }},
    {"*", 13, [](Operand a, Operand b) { return Value(a.Number() * b.Number()); }},
    {"/", 13, [](Operand a, Operand b) { return Value(a.Number() / b.Number()); }},
    {"mod", 13, [](Operand a, Operand b) { return Value(std::fmod(a.Number(), b.Number())); }},
};

Value ApplyPrefix(char prefix, Operand operand) {
  switch (prefix) {
    case '+':
      return Value(operand.Number());
    case '-':
      return Value(-operand.Number());
    case '~':
      return Value(~operand.Integer());
    default:
      return Value(!operand.IsTrue());
  }
}

// Thrown inside the parser only: a per cent sign that starts no expression is not an error.
struct SyntaxError {};

// A recursive-descent parser whose calls are frames on a stack of its own, so that nesting costs
// memory rather than the calling thread's stack. Each step below is where a function of the
// grammar resumes after a call: a step calls with Call, finishes with Return, and the caller's
// next step finds the callee's value in `result_`.
//
// The nesting bound is counted as a table-driven LR parser's state stack would hold the same
// input: the initial state, then one entry for every token and finished phrase of each phrase
// still open. A frame holds the entries of its own phrase; when it returns they become the one
// entry of the finished phrase in its caller.
class Parser {
 public:
  Parser(std::u16string_view input, KSCab root)
      : lexer_(input), root_(root), next_(lexer_.Next()) {}

  // Reads "%expression%" from the start of the input.
  std::optional<U16String> Evaluate() {
    try {
      Expect("%");
      const Value value = Run();
      if (next_.Is("%")) return value.Text();
    } catch (const SyntaxError&) {
    }
    return std::nullopt;
  }

  size_t consumed() const { return lexer_.position(); }

 private:
  enum class Step : uint8_t {
    kExpression,
    kExpressionSecond,
    kExpressionEnd,
    kAssignment,
    kAssignmentLeft,
    kAssigned,
    kConditional,  // `held` is the first operand
    kCondition,
    kChosenIfTrue,
    kChosenIfFalse,
    kChosen,
    kBinary,  // `held` is the left operand
    kBinaryRight,
    kBinaryApplied,
    kUnary,
    kUnaryApplied,
    kPostfix,
    kPostfixPrimary,
    kPostfixNext,
    kIndexed,
    kCalled,
    kArguments,
    kArgument,
    kArgumentValue,
    kPrimary,
    kParenthesized,
  };

  struct Frame {
    Step step;
    Value held;   // an operand, a condition, or the postfix being extended
    Value other;  // the value of a condition when it is true
    const BinaryOperator* binary = nullptr;
    int floor = 0;     // of the operators that Binary may take
    char prefix = 0;   // of Unary
    int entries = 0;   // on the parser's stack: what the frame's phrase has read so far
    CabPtr arguments;  // of a call being read
    String label;      // of the argument being read
  };

  bool Accept(std::string_view symbol) {
    if (!next_.Is(symbol)) return false;
    Shift();
    return true;
  }
  void Expect(std::string_view symbol) {
    if (!Accept(symbol)) throw SyntaxError();
  }
  U16String Take(Token::Kind kind) {
    if (next_.kind != kind) throw SyntaxError();
    U16String text = std::move(next_.text);
    Shift();
    return text;
  }
  const BinaryOperator* AcceptOperatorAbove(int floor) {
    for (const BinaryOperator& candidate : kBinaryOperators) {
      if (candidate.precedence > floor && Accept(candidate.symbol)) return &candidate;
    }
    return nullptr;
  }

  // Takes the next token onto the stack, into the phrase of the frame that reads it.
  void Shift() {
    if (depth_ >= limits::kExpressionStack) throw SyntaxError();
    ++depth_;
    if (!frames_.empty()) ++frames_.back().entries;
    next_ = lexer_.Next();
  }
  // What the frame has read becomes one entry: its left operand, or its postfix form.
  void Reduce(Frame& frame) { depth_ -= std::exchange(frame.entries, 1) - 1; }

  void Call(Step step, Value held = {}, int floor = 0) {
    Frame& frame = frames_.emplace_back();
    frame.step = step;
    frame.held = std::move(held);
    frame.floor = floor;
  }
  // The frame goes on at `resume` once the step it calls has returned.
  void CallThen(Frame& frame, Step resume, Step step, Value held = {}, int floor = 0) {
    frame.step = resume;
    Call(step, std::move(held), floor);
  }
  // The same, where the step called goes on from the frame's last phrase, `operand`.
  void CallWithOperand(Frame& frame, Step resume, Step step, Value operand, int floor = 0) {
    --frame.entries;
    CallThen(frame, resume, step, std::move(operand), floor);
    ++frames_.back().entries;
  }
  void Return(Value value) {
    result_ = std::move(value);
    depth_ -= frames_.back().entries;
    frames_.pop_back();
    if (frames_.empty()) return;
    ++depth_;
    ++frames_.back().entries;
  }

  // Runs the grammar's expression to its end.
  Value Run() {
    Call(Step::kExpression);
    while (!frames_.empty()) Resume(frames_.back());
    return std::move(result_);
  }

  // A deque keeps `frame` in place while a step calls.
  void Resume(Frame& frame) {
    if (frame.step <= Step::kChosen) return ResumeStatement(frame);
    if (frame.step <= Step::kUnaryApplied) return ResumeOperator(frame);
    return ResumeOperand(frame);
  }

  // Expressions, assignments and conditionals.
  void ResumeStatement(Frame& frame) {
    switch (frame.step) {
      // expression: assignment, or assignment "," assignment
      case Step::kExpression:
        return CallThen(frame, Step::kExpressionSecond, Step::kAssignment);
      case Step::kExpressionSecond:
        if (!Accept(",")) return Return(std::move(result_));
        return CallThen(frame, Step::kExpressionEnd, Step::kAssignment);
      case Step::kExpressionEnd:
        return Return(std::move(result_));

      // assignment: conditional, or unary "=" assignment
      case Step::kAssignment:
        return CallThen(frame, Step::kAssignmentLeft, Step::kUnary);
      case Step::kAssignmentLeft:
        frame.held = std::move(result_);
        if (!Accept("=")) {
          frame.step = Step::kConditional;
          return;
        }
        return CallThen(frame, Step::kAssigned, Step::kAssignment);
      case Step::kAssigned:
        frame.held.Assign(result_);
        return Return(std::move(frame.held));

      // conditional: the operands of "?" and ":" are all computed, with their assignments and calls
      case Step::kConditional:
        return CallWithOperand(frame, Step::kCondition, Step::kBinary, std::move(frame.held));
      case Step::kCondition:
        frame.held = std::move(result_);
        if (!Accept("?")) return Return(std::move(frame.held));
        return CallThen(frame, Step::kChosenIfTrue, Step::kExpression);
      case Step::kChosenIfTrue:
        frame.other = std::move(result_);
        Expect(":");
        return CallThen(frame, Step::kChosenIfFalse, Step::kUnary);
      case Step::kChosenIfFalse:
        return CallWithOperand(frame, Step::kChosen, Step::kConditional, std::move(result_));
      case Step::kChosen:
        return Return(frame.held.IsTrue() ? std::move(frame.other) : std::move(result_));
      default:
        return;
    }
  }

  // Binary and unary operators.
  void ResumeOperator(Frame& frame) {
    switch (frame.step) {
      // Takes every operator that binds more tightly than the frame's floor.
      case Step::kBinary:
        frame.binary = AcceptOperatorAbove(frame.floor);
        if (!frame.binary) return Return(std::move(frame.held));
        return CallThen(frame, Step::kBinaryRight, Step::kUnary);
      case Step::kBinaryRight:
        return CallWithOperand(frame, Step::kBinaryApplied, Step::kBinary, std::move(result_),
                               frame.binary->precedence);
      case Step::kBinaryApplied:
        frame.held = frame.binary->apply(frame.held, result_);
        Reduce(frame);
        frame.step = Step::kBinary;
        return;

      // unary: postfix, or "+", "-", "~" or "!" and a unary
      case Step::kUnary:
        for (const std::string_view prefix : {"+", "-", "~", "!"}) {
          if (!next_.Is(prefix)) continue;
          Shift();
          frame.prefix = prefix.front();
          return CallThen(frame, Step::kUnaryApplied, Step::kUnary);
        }
        frame.step = Step::kPostfix;
        return;
      case Step::kUnaryApplied:
        return Return(ApplyPrefix(frame.prefix, result_));
      default:
        return;
    }
  }

  // Postfix forms, argument lists and primaries.
  void ResumeOperand(Frame& frame) {
    switch (frame.step) {
      case Step::kPostfix:
        return CallThen(frame, Step::kPostfixPrimary, Step::kPrimary);
      case Step::kPostfixPrimary:
        frame.held = std::move(result_);
        frame.step = Step::kPostfixNext;
        return;
      case Step::kPostfixNext:
        if (Accept("[")) {
          CallThen(frame, Step::kIndexed, Step::kExpression);
        } else if (Accept("->")) {
          frame.held = frame.held.Member(root_, Take(Token::Kind::kName));
          Reduce(frame);
        } else if (Accept("(")) {
          if (Accept(")")) {
            frame.held = Value();
            Reduce(frame);
          } else {
            CallThen(frame, Step::kCalled, Step::kArguments);
          }
        } else {
          return Return(std::move(frame.held));
        }
        return;
      case Step::kIndexed:
        frame.held = frame.held.Member(root_, result_.Text());
        Expect("]");
        Reduce(frame);
        frame.step = Step::kPostfixNext;
        return;
      case Step::kCalled: {
        const CabPtr arguments = std::move(arguments_);
        frame.held = frame.held.Call(arguments.get());
        Reduce(frame);
        frame.step = Step::kPostfixNext;
        return;
      }

      // (name or literal) ":" assignment, then any number of "," and the same
      case Step::kArguments:
        frame.arguments.reset(KSCabNew());
        frame.step = Step::kArgument;
        return;
      case Step::kArgument: {
        const bool named = next_.kind == Token::Kind::kName;
        frame.label = KeyOf(Take(named ? Token::Kind::kName : Token::Kind::kLiteral));
        Expect(":");
        return CallThen(frame, Step::kArgumentValue, Step::kAssignment);
      }
      case Step::kArgumentValue:
        CabPutTextCopy(frame.arguments.get(), frame.label.c_str(),
                       TextFromUtf16(result_.Text()).get());
        Reduce(frame);  // the list so far
        if (Accept(",")) {
          frame.step = Step::kArgument;
          return;
        }
        Expect(")");
        arguments_ = std::move(frame.arguments);
        return Return({});

      case Step::kPrimary:
        if (next_.kind == Token::Kind::kName) {
          return Return(Value().Member(root_, Take(Token::Kind::kName)));
        }
        if (!Accept("(")) return Return(Value(Take(Token::Kind::kLiteral)));
        return CallThen(frame, Step::kParenthesized, Step::kExpression);
      case Step::kParenthesized:
        Expect(")");
        return Return(std::move(result_));
      default:
        return;
    }
  }

  Lexer lexer_;
  const KSCab root_;
  Token next_;
  Deque<Frame> frames_;
  Value result_;
  CabPtr arguments_;  // what a call's argument list gave
  int depth_ = 1;     // the initial state
};

// A function that an expression calls cannot evaluate expressions of its own.
struct Evaluation {
  static constexpr Layer kLayer = Layer::kValues;
  bool running = false;
};

U16String Expand(std::u16string_view rest, KSCab root) {
  bool& running = ThreadSlot<Evaluation>().running;
  const bool nested = running;
  const ScopedValue mark(running, true);
  U16String result;
  while (!rest.empty()) {
    if (rest.starts_with(u"%%")) {
      rest.remove_prefix(1);
    } else if (rest.front() == u'%' && !nested) {
      Parser parser(rest, root);
      if (const auto value = parser.Evaluate()) {
        result += *value;
        rest.remove_prefix(parser.consumed());
        continue;
      }
    }
    result += rest.front();
    rest.remove_prefix(1);
  }
  return result;
}

}  // namespace
}  // namespace zolf::expression

using namespace zolf;

void KSTextEval(KSText text, KSCab names) {
  Guard([&] {
    // The text may be an entry of `names`, which an expression can change.
    const U16String source(Utf16Of(text));
    KSTextSetUnicode(text, expression::Expand(source, names).c_str(), kKSUTF16HostEndian);
  });
}

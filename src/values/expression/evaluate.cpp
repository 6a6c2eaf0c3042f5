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

// Thrown inside the parser only: a per cent sign that starts no expression is not an error.
struct SyntaxError {};

class Parser {
 public:
  Parser(std::u16string_view input, KSCab root)
      : lexer_(input), root_(root), next_(lexer_.Next()) {}

  // Reads "%expression%" from the start of the input.
  std::optional<U16String> Evaluate() {
    try {
      Expect("%");
      const Value value = Expression();
      if (next_.Is("%")) return value.Text();
    } catch (const SyntaxError&) {
    }
    return std::nullopt;
  }

  size_t consumed() const { return lexer_.position(); }

 private:
  class Nested {
   public:
    Nested(int& depth, int entries) : depth_(depth), entries_(entries) {
      depth_ += entries_;
      if (depth_ > limits::kExpressionStack) {
        depth_ -= entries_;
        throw SyntaxError();
      }
    }
    ~Nested() { depth_ -= entries_; }

   private:
    int& depth_;
    const int entries_;
  };

  bool Accept(std::string_view symbol) {
    if (!next_.Is(symbol)) return false;
    next_ = lexer_.Next();
    return true;
  }
  void Expect(std::string_view symbol) {
    if (!Accept(symbol)) throw SyntaxError();
  }
  U16String Take(Token::Kind kind) {
    if (next_.kind != kind) throw SyntaxError();
    return std::exchange(next_, lexer_.Next()).text;
  }

  Value Expression() {
    Value first = Assignment();
    return Accept(",") ? Assignment() : first;
  }

  Value Assignment() {
    Value left = Unary();
    if (!Accept("=")) return Conditional(std::move(left));
    const Nested nested(depth_, 2);
    left.Assign(Assignment());
    return left;
  }

  // Both branches are computed, with their assignments and calls.
  Value Conditional(Value first_operand) {
    Value condition = Binary(std::move(first_operand), 0);
    if (!Accept("?")) return condition;
    const Nested nested(depth_, 2);
    const Value if_true = Expression();
    Expect(":");
    const Value if_false = Conditional(Unary());
    return condition.IsTrue() ? if_true : if_false;
  }

  // Takes every operator that binds more tightly than `floor`.
  Value Binary(Value left, int floor) {
    while (const BinaryOperator* found = AcceptOperatorAbove(floor)) {
      const Nested nested(depth_, 2);
      left = found->apply(left, Binary(Unary(), found->precedence));
    }
    return left;
  }
  const BinaryOperator* AcceptOperatorAbove(int floor) {
    for (const BinaryOperator& candidate : kBinaryOperators) {
      if (candidate.precedence > floor && Accept(candidate.symbol)) return &candidate;
    }
    return nullptr;
  }

  Value Unary() {
    const Nested nested(depth_,
                        next_.Is("+") || next_.Is("-") || next_.Is("~") || next_.Is("!") ? 1 : 0);
    if (Accept("+")) return Value(Unary().Number());
    if (Accept("-")) return Value(-Unary().Number());
    if (Accept("~")) return Value(~Unary().Integer());
    if (Accept("!")) return Value(!Unary().IsTrue());
    return Postfix();
  }

  Value Postfix() {
    Value value = Primary();
    while (true) {
      const Nested nested(depth_, next_.Is("[") || next_.Is("(") ? 2 : 0);
      if (Accept("[")) {
        value = value.Member(root_, Expression().Text());
        Expect("]");
      } else if (Accept("->")) {
        value = value.Member(root_, Take(Token::Kind::kName));
      } else if (Accept("(")) {
        value = Accept(")") ? Value() : value.Call(Arguments().get());
      } else {
        return value;
      }
    }
  }

  CabPtr Arguments() {
    CabPtr arguments(KSCabNew());
    do {
      const bool named = next_.kind == Token::Kind::kName;
      const String label = KeyOf(Take(named ? Token::Kind::kName : Token::Kind::kLiteral));
      Expect(":");
      CabPutTextCopy(arguments.get(), label.c_str(), TextFromUtf16(Assignment().Text()).get());
    } while (Accept(","));
    Expect(")");
    return arguments;
  }

  Value Primary() {
    if (next_.kind == Token::Kind::kName) return Value().Member(root_, Take(Token::Kind::kName));
    if (!Accept("(")) return Value(Take(Token::Kind::kLiteral));
    const Nested nested(depth_, 1);
    Value value = Expression();
    Expect(")");
    return value;
  }

  Lexer lexer_;
  const KSCab root_;
  Token next_;
  int depth_ = 0;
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

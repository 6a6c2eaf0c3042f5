// The tokens of the %-expressions that KSTextEval expands.
#pragma once

#include <string_view>

#include "runtime/containers.h"

namespace zolf::expression {

struct Token {
  enum class Kind { kEnd, kName, kLiteral, kSymbol };

  bool Is(std::string_view spelling) const { return kind == Kind::kSymbol && symbol == spelling; }

  Kind kind = Kind::kEnd;   // also for a character that starts no token
  std::string_view symbol;  // an operator, a keyword or "%"
  U16String text;           // of a name or a literal
};

class Lexer {
 public:
  explicit Lexer(std::u16string_view input) : input_(input) {}

  Token Next();
  // How many units the tokens so far have taken.
  size_t position() const { return position_; }

 private:
  char16_t Peek() const { return position_ < input_.size() ? input_[position_] : u'\0'; }
  void TakeWhile(bool (*belongs)(char16_t), U16String& text);
  bool Skip(std::string_view spelling);
  U16String ReadString(char16_t quote);

  const std::u16string_view input_;
  size_t position_ = 0;
};

}  // namespace zolf::expression

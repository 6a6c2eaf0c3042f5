/*
 * Splits an expression into tokens on demand, moving one position forward through the input. Next
 * tries symbols before names, numbers and quoted strings, and the helpers below advance the
 * position only over units they accept. Reading past the end yields zero, which no token starts
 * with.
 */
#include "values/expression/lexer.h"

#include <algorithm>

namespace zolf::expression {
namespace {

// Longer spellings first. A keyword is one whatever follows it: "legal" is "le" and "gal".
constexpr std::string_view kSymbols[] = {
    "mod", "eq", "ne", "lt", "gt", "le", "ge", "==", "!=", "<=", ">=", "<<", ">>",
    "&&",  "||", "->", "%",  "(",  ")",  "*",  "+",  ",",  "-",  ".",  "/",  ":",
    "<",   "=",  ">",  "?",  "[",  "]",  "^",  "&",  "!",  "~",  "|"};

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool StartsName(char16_t c) {
  return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool ContinuesName(char16_t c) { return StartsName(c) || IsDigit(c); }

}  // namespace

Token Lexer::Next() {
  while (IsSpace(Peek())) ++position_;
  for (const std::string_view symbol : kSymbols) {
    // The symbol views a literal in the table, so the token may outlive the lexer.
    if (Skip(symbol)) return {Token::Kind::kSymbol, symbol};
  }
  Token token;
  const char16_t first = Peek();
  if (StartsName(first)) {
    token.kind = Token::Kind::kName;
    TakeWhile(ContinuesName, token.text);
  } else if (IsDigit(first)) {
    token.kind = Token::Kind::kLiteral;
    TakeWhile(IsDigit, token.text);
    // A point directly after digits belongs to the number, so "1.2" is one literal while "1 . 2"
    // is three tokens.
    if (Skip(".")) {
      token.text += u'.';
      TakeWhile(IsDigit, token.text);
    }
  } else if (Skip("\"") || Skip("'")) {
    token.kind = Token::Kind::kLiteral;
    token.text = ReadString(first);
  }
  // Still kEnd if nothing matched; the position then stays put, and further calls give kEnd again.
  return token;
}

void Lexer::TakeWhile(bool (*belongs)(char16_t), U16String& text) {
  while (belongs(Peek())) text += input_[position_++];
}

bool Lexer::Skip(std::string_view spelling) {
  // Near the end the substring is shorter than the spelling, and ranges of unequal length never
  // compare equal.
  if (!std::ranges::equal(input_.substr(position_, spelling.size()), spelling)) return false;
  position_ += spelling.size();
  return true;
}

U16String Lexer::ReadString(char16_t quote) {
  U16String text;
  while (position_ < input_.size()) {
    char16_t c = input_[position_++];
    if (c == quote) break;
    if (c == u'\\' && position_ < input_.size()) {
      // An escaped unit bypasses the quote test above, so \" stays in the text. A lone backslash
      // at the very end is kept as it is.
      c = input_[position_++];
      if (c == u'n') c = u'\n';
      if (c == u'r') c = u'\r';
    }
    text += c;
  }
  return text;
}

}  // namespace zolf::expression

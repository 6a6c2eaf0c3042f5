// One token of PDF syntax.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/containers.h"

namespace zolf {

enum class TokenKind : uint32_t {
  kEnd = 0,
  kInteger = 1,
  kReal = 2,
  kText = 4,  // a keyword, a delimiter, a name with its "/", or a comment with its "%"
  kString = 5,
};

// Reuse one token for a whole run of reading: it then never allocates in the steady state.
struct CosToken {
  CosToken() = default;
  // A copy owns its text, so it stays valid however the input moves on.
  CosToken(const CosToken& other) { *this = other; }
  CosToken& operator=(const CosToken& other) {
    if (this == &other) return *this;
    kind = other.kind;
    is_hex = other.is_hex;
    skipped_bytes = other.skipped_bytes;
    digits = other.digits;
    integer = other.integer;
    real = other.real;
    storage.assign(other.text);
    text = storage;
    return *this;
  }

  bool IsEnd() const { return kind == TokenKind::kEnd; }
  bool IsInteger() const { return kind == TokenKind::kInteger; }
  bool IsIntegerIn(int64_t low, int64_t high) const {
    return IsInteger() && integer >= low && integer <= high;
  }
  bool IsNumber() const { return IsInteger() || kind == TokenKind::kReal; }
  bool IsName() const { return kind == TokenKind::kText && text.front() == '/'; }
  bool Is(std::string_view keyword) const { return kind == TokenKind::kText && text == keyword; }

  double Number() const { return IsInteger() ? static_cast<double>(integer) : real; }
  // A name's text without the "/".
  std::string_view Name() const { return text.substr(1); }
  // Makes the text the token's own, as a copy's is, so that it stays valid however the input
  // moves on.
  void KeepText() {
    if (text.data() == storage.data() && text.size() == storage.size()) return;
    storage.assign(text);
    text = storage;
  }

  TokenKind kind = TokenKind::kEnd;
  bool is_hex = false;  // a string was written in hexadecimal form
  // A hex string held bytes other than digits and white space, which were left out.
  bool skipped_bytes = false;
  uint8_t digits = 0;  // the significant digits that a real was written with, at most 15
  int64_t integer = 0;
  double real = 0;
  // The characters of a text token or a number, or the bytes of a string, with escapes decoded;
  // empty at the end. They mostly lie in the input's window, so they are valid until the input is
  // read again.
  std::string_view text;
  // Backs `text` when it had to be decoded or pieced together.
  String storage;
};

}  // namespace zolf

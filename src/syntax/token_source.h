// Tokens with their positions and a little look-ahead, as the object parser needs them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/error.h"
#include "syntax/lexer.h"

namespace zolf {

struct Token : CosToken {
  uint64_t start = 0;
  uint64_t end = 0;  // past the white-space byte that ended it, if one did
};

// Comments are skipped. A token that it hands out is valid until the next call. Objects of a file
// keep a NUL in a name; content, which is read as the lexer reads it, passes kRefuse.
class CosTokenSource {
 public:
  explicit CosTokenSource(ByteCursor& input, NulInNames nul_in_names = NulInNames::kKeep)
      : input_(input), nul_in_names_(nul_in_names) {}

  const Token& Next() {
    const Token& token = Peek();
    first_ = (first_ + 1) % kCapacity;
    --waiting_;
    return token;
  }

  // The token `ahead` places after the next one, at most two. Look only past numbers: reading on
  // may end the life of an earlier token's text.
  const Token& Peek(size_t ahead = 0) {
    while (waiting_ <= ahead) ReadOne();
    return tokens_[(first_ + ahead) % kCapacity];
  }

  // Makes a token that was read from the same input the next one again, with its place. There is
  // room for as many as the look-ahead leaves.
  void Unget(const Token& token) {
    Require(waiting_ < kCapacity, kErrInternal);
    first_ = (first_ + kCapacity - 1) % kCapacity;
    ++waiting_;
    tokens_[first_] = token;
  }

  // Forgets the tokens read ahead.
  void Clear() { waiting_ = 0; }
  void Seek(uint64_t offset) {
    Clear();
    input_.Seek(offset);
  }
  uint64_t Tell() const { return waiting_ ? tokens_[first_].start : input_.Tell(); }

  ByteCursor& input() { return input_; }

 private:
  static constexpr size_t kCapacity = 4;

  void ReadOne() {
    Token& token = tokens_[(first_ + waiting_) % kCapacity];
    token.start = input_.Tell();
    token.start +=
        CosReadToken(input_, token, Comments::kSkip, OtherHexBytes::kRefuse, nul_in_names_);
    token.end = input_.Tell();
    ++waiting_;
  }

  ByteCursor& input_;
  NulInNames nul_in_names_;
  std::array<Token, kCapacity> tokens_;  // a ring
  size_t first_ = 0;
  size_t waiting_ = 0;
};

}  // namespace zolf

// The tokens of a cabinet's text form. They look like PDF's, but follow rules of their own.
#pragma once

#include "io/streams/stream.h"
#include "runtime/containers.h"

namespace zolf::cabinet {

struct Token {
  enum class Kind { kEnd, kWord, kInteger, kReal, kString };

  bool IsWord(std::string_view word) const { return kind == Kind::kWord && bytes == word; }
  bool IsName() const { return kind == Kind::kWord && bytes.front() == '/'; }

  Kind kind = Kind::kEnd;
  String bytes;
  double number = 0;
};

// Raises kErrInternal for a malformed token.
Token ReadToken(Stream& in);

// Whether the byte ends a word.
bool IsDelimiter(int byte);

}  // namespace zolf::cabinet

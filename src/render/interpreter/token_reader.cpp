// The lexer of content streams, as hosts see it.

#include <algorithm>
#include <cmath>

#include "runtime/error.h"
#include "syntax/stream_cursor.h"
#include "values/geometry/fixed.h"
#include "zolf/content_stream.h"

namespace zolf {
namespace {

// Fills the rest of the buffer with zeros, so nothing of an earlier token stays in a record that
// the caller uses again. The text must fit in the buffer. One that fills it has no zero after it,
// so its end is told by length.
void StoreText(std::string_view text, PDPageStmToken& out) {
  std::fill(std::copy(text.begin(), text.end(), out.text), std::end(out.text), '\0');
  out.length = text.size();
}

void StoreToken(const CosToken& token, PDPageStmStringProc string_proc, void* client_data,
                PDPageStmToken& out) {
  constexpr double kFixedRange = 32768;
  out.type = static_cast<uint32_t>(token.kind);
  out.flags = token.is_hex ? kPDPageStmTokenIsHex : 0;
  out.value = 0;
  out.length = 0;
  switch (token.kind) {
    case TokenKind::kEnd:
      return;
    case TokenKind::kInteger:
      // An integer is stored as it is and a real as a fixed number, so value can be read only
      // together with type.
      Require(token.IsIntegerIn(INT32_MIN, INT32_MAX), kErrUnknownContentToken);
      out.value = static_cast<int32_t>(token.integer);
      return;
    case TokenKind::kReal:
      Require(std::abs(token.real) <= kFixedRange, kErrNumberOutOfRange);
      out.value = KSDoubleToFixed(token.real);
      return;
    case TokenKind::kText:
      return StoreText(token.text.substr(0, sizeof out.text - 1), out);
    case TokenKind::kString:
      // With a callback, a string as long as the buffer or longer goes to it whole, and the token
      // keeps length 0. Without one, the string is cut to the buffer.
      if (token.text.size() < sizeof out.text || !string_proc) {
        return StoreText(token.text.substr(0, sizeof out.text), out);
      }
      StoreText({}, out);
      return string_proc(token.text.data(), token.text.size(), client_data);
  }
}

}  // namespace
}  // namespace zolf

uint32_t PDPageStmGetToken(KSStm stm, uint32_t flags, PDPageStmStringProc string_proc,
                           void* client_data, PDPageStmToken* token) {
  using namespace zolf;
  return Guard([&] {
    Require(stm && token);
    // The result is how far the stream moved, with whatever was skipped before the token: from 100
    // to 107 it is 7. The token is read before it is stored, so a number out of range raises with
    // the stream already past it.
    const int64_t start = stm->Tell();
    CosToken read;
    CosReadToken(stm, read, flags & kPDPageStmSkipComments ? Comments::kSkip : Comments::kKeep);
    StoreToken(read, string_proc, client_data, *token);
    return static_cast<uint32_t>(stm->Tell() - start);
  });
}

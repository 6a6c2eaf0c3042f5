/*
 * Implements the cursor operations that may cross from one window to the next. Each relies on Peek
 * or Get to refill, and takes a fresh window afterwards.
 */
#include "syntax/byte_cursor.h"

#include <algorithm>
#include <cstring>

namespace zolf {

bool ByteCursor::Accept(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [this](char c) { return Accept(static_cast<uint8_t>(c)); });
}

size_t ByteCursor::Read(uint8_t* buffer, size_t size) {
  size_t done = 0;
  while (done < size && Peek() != kEndOfInput) {
    // Peek has just made sure that the window is not empty, so each turn copies something.
    const size_t count = std::min(size - done, Window().size());
    std::memcpy(buffer + done, next_, count);
    next_ += count;
    done += count;
  }
  return done;
}

bool CosSkipLine(ByteCursor& input) {
  int c = input.Get();
  if (c == kEndOfInput) return false;
  while (c != '\r' && c != '\n' && c != kEndOfInput) c = input.Get();
  while (input.Accept('\r') || input.Accept('\n')) {
  }
  return true;
}

std::optional<uint64_t> SkipPastKeyword(ByteCursor& input, std::string_view keyword) {
  while (input.Peek() != kEndOfInput) {
    const ByteSpan window = input.Window();
    const void* first = std::memchr(window.data(), keyword.front(), window.size());
    if (!first) {
      input.Advance(window.size());
      continue;
    }
    input.Advance(static_cast<const uint8_t*>(first) - window.data());
    const uint64_t start = input.Tell();
    if (input.Accept(keyword)) return start;
    // Starting again one byte later finds overlapping matches: for "aab" in "aaab" the try at 0
    // fails, the one at 1 succeeds.
    input.Seek(start + 1);
  }
  return std::nullopt;
}

}  // namespace zolf

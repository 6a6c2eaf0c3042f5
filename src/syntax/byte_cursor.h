// The lexer's input: a window of bytes that is read inline and refilled when it runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/containers.h"
#include "syntax/char_class.h"

namespace zolf {

// On its own it reads bytes that are all in memory. Subclasses slide the window over a stream or
// a file.
class ByteCursor {
 public:
  // The bytes must outlive the cursor and the tokens read from it.
  explicit ByteCursor(ByteSpan bytes) { SetWindow(bytes, 0); }
  explicit ByteCursor(std::string_view text) : ByteCursor(AsBytes(text)) {}
  ByteCursor(const ByteCursor&) = delete;
  ByteCursor& operator=(const ByteCursor&) = delete;
  virtual ~ByteCursor() = default;

  // The next byte or kEndOfInput. Peek leaves it to be read again.
  int Peek() { return next_ != end_ || Refill() ? *next_ : kEndOfInput; }
  int Get() { return next_ != end_ || Refill() ? *next_++ : kEndOfInput; }
  // Takes the next byte if it is `wanted`.
  bool Accept(int wanted) {
    if (Peek() != wanted) return false;
    ++next_;
    return true;
  }
  // Takes bytes for as long as they match `text`, and tells whether all did.
  bool Accept(std::string_view text);
  // Copies up to `size` bytes and returns how many there were.
  size_t Read(uint8_t* buffer, size_t size);
  void SkipWhiteSpace() {
    while (HasClass(Peek(), kWhiteSpace)) ++next_;
  }

  // The bytes that can be had without a refill; there may be none although more data follows.
  ByteSpan Window() const { return {next_, end_}; }
  // Steps over `count` bytes of the window.
  void Advance(size_t count) { next_ += count; }

  uint64_t Tell() const { return window_offset_ + static_cast<uint64_t>(next_ - begin_); }
  // A position beyond the data reads as its end.
  void Seek(uint64_t offset) {
    const uint64_t inside = offset - window_offset_;
    if (offset >= window_offset_ && inside <= static_cast<uint64_t>(end_ - begin_)) {
      next_ = begin_ + inside;
    } else {
      SeekOutsideWindow(offset);
    }
  }

 protected:
  ByteCursor() = default;

  // `offset` is the position of the window's first byte.
  void SetWindow(ByteSpan bytes, uint64_t offset) {
    begin_ = next_ = bytes.data();
    end_ = begin_ + bytes.size();
    window_offset_ = offset;
  }

  // Replaces the exhausted window by one that is not empty, or returns false.
  virtual bool Refill() { return false; }
  virtual void SeekOutsideWindow(uint64_t /*offset*/) { next_ = end_; }

 private:
  const uint8_t* begin_ = nullptr;
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t window_offset_ = 0;
};

// Moves to the start of the next line that is not empty. False if the data had already ended.
bool CosSkipLine(ByteCursor& input);

// Moves past the next occurrence of `keyword` and returns where it starts. The input must be able
// to seek.
std::optional<uint64_t> SkipPastKeyword(ByteCursor& input, std::string_view keyword);

}  // namespace zolf

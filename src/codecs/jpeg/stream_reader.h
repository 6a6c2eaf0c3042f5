// A window of bytes that moves over the JPEG data.
#pragma once

#include <functional>
#include <optional>

#include "runtime/containers.h"

namespace zolf::jpeg {

// Writes up to `size` bytes and gives their number, which is 0 at the end of the data.
using JPEGSource = std::function<size_t(uint8_t* bytes, size_t size)>;

class JPEGStreamReader {
 public:
  // The source is asked only when bytes are wanted that the window lacks.
  explicit JPEGStreamReader(JPEGSource source) : source_(std::move(source)) {}
  explicit JPEGStreamReader(ByteSpan data) : window_(data) {}
  JPEGStreamReader(const JPEGStreamReader&) = delete;
  JPEGStreamReader& operator=(const JPEGStreamReader&) = delete;

  // The bytes that have been read and not consumed. Ensure may move them.
  ByteSpan window() const { return window_; }
  // Widens the window to at least `size` bytes, unless the data ends first.
  bool Ensure(size_t size) { return window_.size() >= size || Refill(size); }
  void Consume(size_t size) { window_ = window_.subspan(size); }

  // Passes over everything before the next marker, and gives its code without consuming it.
  std::optional<uint8_t> PeekMarker();
  std::optional<uint8_t> NextMarker();
  // The body of the segment whose marker was just consumed; valid until the window moves.
  ByteSpan ReadSegment();

 private:
  bool Refill(size_t size);

  JPEGSource source_;  // empty once the data has ended
  Bytes buffer_;
  ByteSpan window_;
};

}  // namespace zolf::jpeg

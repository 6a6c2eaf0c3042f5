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
  // Without `read_ahead` no byte is taken from the source before it is looked at, so that what
  // follows the image stays there.
  JPEGStreamReader(JPEGSource source, bool read_ahead)
      : source_(std::move(source)), read_ahead_(read_ahead) {}
  explicit JPEGStreamReader(ByteSpan data) : window_(data) {}
  JPEGStreamReader(const JPEGStreamReader&) = delete;
  JPEGStreamReader& operator=(const JPEGStreamReader&) = delete;

  bool reads_ahead() const { return read_ahead_; }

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
  bool read_ahead_ = false;
  Bytes buffer_;
  ByteSpan window_;
};

}  // namespace zolf::jpeg

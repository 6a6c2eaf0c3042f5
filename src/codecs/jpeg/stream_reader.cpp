/*
 * Slides a window over JPEG bytes that lie in memory or come piece by piece from a source. The
 * marker search and ReadSegment widen the window before they look at it, which ends in Refill when
 * too little is held, and they consume what they have passed.
 */
#include "codecs/jpeg/stream_reader.h"

#include <algorithm>
#include <cstring>

#include "codecs/jpeg/error.h"
#include "codecs/jpeg/tables.h"

namespace zolf::jpeg {
namespace {

constexpr size_t kSmallestBuffer = 16 * 1024;

}  // namespace

bool JPEGStreamReader::Refill(size_t size) {
  if (!source_) return false;
  size_t held = window_.size();
  // The kept bytes can overlap their new place, hence memmove.
  if (held > 0) std::memmove(buffer_.data(), window_.data(), held);
  if (buffer_.size() < size)
    buffer_.ResizeForOverwrite(std::max({size, 2 * buffer_.size(), kSmallestBuffer}));
  window_ = {buffer_.data(), held};
  while (held < size) {
    // Offers all the free room, beyond what is missing, so that later calls find bytes already
    // there.
    const size_t count = source_(buffer_.data() + held, buffer_.size() - held);
    if (count == 0) {
      source_ = nullptr;
      return false;
    }
    held += count;
    window_ = {buffer_.data(), held};
  }
  return true;
}

std::optional<uint8_t> JPEGStreamReader::PeekMarker() {
  for (; Ensure(2); Consume(1)) {
    const uint8_t code = window_[1];
    if (window_[0] == kMarkerPrefix && code != kStuffedZero && code != kMarkerPrefix) return code;
  }
  return std::nullopt;
}

std::optional<uint8_t> JPEGStreamReader::NextMarker() {
  const std::optional<uint8_t> marker = PeekMarker();
  if (marker) Consume(2);
  return marker;
}

ByteSpan JPEGStreamReader::ReadSegment() {
  constexpr size_t kLengthSize = 2;  // the length counts itself
  Expect(Ensure(kLengthSize), eGXJPEGErrorCorruptScanData);
  // A length of 0 or 1 counts as 2 and gives an empty body.
  const size_t length = std::max(size_t{window_[0]} << 8 | window_[1], kLengthSize);
  Expect(Ensure(length), eGXJPEGErrorCorruptScanData);
  const ByteSpan body = window_.subspan(kLengthSize, length - kLengthSize);
  Consume(length);
  return body;
}

}  // namespace zolf::jpeg

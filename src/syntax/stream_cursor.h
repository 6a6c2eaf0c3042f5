// The lexer's input over a byte stream.
#pragma once

#include "io/streams/stream.h"
#include "syntax/lexer.h"

namespace zolf {

// Reads the stream's own window, so nothing is copied. A stream that fails reads as ended, unless
// it was told to raise. Do not use the stream while the cursor lives, except after Sync.
class StreamCursor final : public ByteCursor {
 public:
  explicit StreamCursor(Stream& stream) : stream_(stream) {
    SetWindow(stream.Buffered(), stream.Tell());
    window_start_ = Tell();
  }
  ~StreamCursor() override { Sync(); }

  // Has the stream stand at the cursor's position. The cursor then goes on from wherever the stream
  // is left, although its Tell is only right again once it has read.
  Stream& Sync() {
    const uint64_t position = Tell();
    stream_.Consume(position - window_start_);
    SetWindow({}, window_start_ = position);
    return stream_;
  }

 private:
  bool Refill() override {
    const ByteSpan window = Sync().Window();
    SetWindow(window, window_start_ = stream_.Tell());
    return !window.empty();
  }

  void SeekOutsideWindow(uint64_t offset) override {
    Sync().Seek(static_cast<int64_t>(offset));
    SetWindow({}, window_start_ = stream_.Tell());
  }

  Stream& stream_;
  uint64_t window_start_;
};

// Reads one token and leaves the stream just after it. A null stream has no tokens. For a run of
// tokens a StreamCursor is faster.
inline size_t CosReadToken(KSStm stream, CosToken& token, Comments comments = Comments::kSkip) {
  if (!stream) {
    token = {};
    return 0;
  }
  StreamCursor input(*stream);
  return CosReadToken(input, token, comments);
}

}  // namespace zolf

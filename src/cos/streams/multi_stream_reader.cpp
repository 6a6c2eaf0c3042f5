// A page's array of content streams, read as one.
#include "cos/objects/body_access.h"
#include "cos/streams/stream_access.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// A part that fails ends the whole with kErrFileIO, after the bytes that it gave: what follows
// it would be read out of its context. A part whose bytes have not arrived yet raises
// kErrBytesNotReady, and the reading goes on from there once they have.
class MultiSourceReader final : public Stream {
 public:
  explicit MultiSourceReader(CosArray parts)
      : Stream(kStreamReads), parts_(parts), count_(parts.size()) {}

 private:
  ByteSpan Underflow() override {
    if (failed()) return {};
    while (index_ < count_) {
      // What is no stream, such as a reference to an object that does not exist, is no part, and
      // so has no space after it.
      if (!part_ && !parts_[index_].IsStream()) {
        ++index_;
        continue;
      }
      if (const ByteSpan window = ReadPart(); !window.empty() || failed()) return window;
      part_ = nullptr;
      if (++index_ < count_) return AsBytes(" ");
    }
    return {};
  }

  ByteSpan ReadPart() {
    if (!part_) part_ = CosStreamOpenInternal(parts_[index_]);
    const ByteSpan window = part_->Window();
    part_->Consume(window.size());
    if (window.empty() && part_->failed()) {
      Require(part_->error() != kErrBytesNotReady, kErrBytesNotReady);
      Fail(kErrFileIO);
    }
    return window;
  }

  CosArray parts_;
  int32_t count_;
  int32_t index_ = 0;
  StmPtr part_;
};

}  // namespace

StmPtr CosOpenMultiStreamReader(CosObj contents) {
  const CosArray parts = contents;
  if (!parts) return CosStreamOpenInternal(contents);
  if (parts.size() == 1 && parts[0]) return CosStreamOpenInternal(parts[0]);
  return MakeStream<MultiSourceReader>(parts);
}

}  // namespace zolf

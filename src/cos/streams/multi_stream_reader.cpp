// A page's array of content streams, read as one.
#include "cos/objects/body_access.h"
#include "cos/streams/stream_access.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// Damage in one part costs the rest of that part only, and is reported after the last.
class MultiSourceReader final : public Stream {
 public:
  explicit MultiSourceReader(CosArray parts)
      : Stream(kStreamReads), parts_(parts), count_(parts.size()) {}

 private:
  ByteSpan Underflow() override {
    while (index_ < count_) {
      // A reference to an object that does not exist is null: no part, and so no space after it.
      if (!part_ && parts_[index_].IsNull()) {
        ++index_;
        continue;
      }
      if (const ByteSpan window = ReadPart(); !window.empty()) return window;
      part_ = nullptr;
      if (++index_ < count_) return AsBytes(" ");
    }
    if (damage_ != kNoError) Fail(damage_);
    return {};
  }

  ByteSpan ReadPart() {
    if (!part_) part_ = CosStreamOpenInternal(parts_[index_]);
    const ByteSpan window = part_->Window();
    part_->Consume(window.size());
    if (window.empty() && part_->failed()) {
      Require(part_->error() != kErrBytesNotReady, kErrBytesNotReady);
      if (damage_ == kNoError) damage_ = part_->error();
    }
    return window;
  }

  CosArray parts_;
  int32_t count_;
  int32_t index_ = 0;
  StmPtr part_;
  KSErrorCode damage_ = kNoError;
};

}  // namespace

StmPtr CosOpenMultiStreamReader(CosObj contents) {
  const CosArray parts = contents;
  if (!parts) return CosStreamOpenInternal(contents);
  if (parts.size() == 1 && parts[0]) return CosStreamOpenInternal(parts[0]);
  return MakeStream<MultiSourceReader>(parts);
}

}  // namespace zolf

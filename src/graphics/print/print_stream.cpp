/*
 * Implements two print streams: an adaptor that passes writes and positioning on to a caller's
 * byte stream, and a growable buffer in memory. Both answer each operation with a status, but the
 * adaptor's Write keeps a failure to itself and shows it through HasFailed. The buffer's reads,
 * writes and seeks share one position, which stays between zero and the buffer's size.
 */
#include "graphics/print/print_stream.h"

#include <algorithm>
#include <cstring>

#include "io/streams/stream.h"

namespace zolf::vexel {
namespace {

PrintStreamStatus Failure(std::string_view message) { return {String(message)}; }

class KSStmPrintStream final : public PrintStream {
 public:
  explicit KSStmPrintStream(KSStm stream) : stream_(stream) {}

  PrintStreamStatus Read(MutableByteSpan, size_t& count) override {
    // Reading succeeds with no bytes, so a caller must go by the count and not by the status.
    count = 0;
    return {};
  }

  PrintStreamStatus Write(ByteSpan bytes) override {
    // The flag is set once and not cleared, so a later write that succeeds does not hide an
    // earlier loss. Without a stream the bytes are dropped and no failure is recorded; IsValid
    // tells that case.
    if (stream_ && !stream_->Write(bytes)) failed_ = true;
    return {};
  }

  PrintStreamStatus Rewind() override {
    if (!stream_) return Failure("VexelPKSStreamAdaptor::Rewind - KSfseek failed");
    stream_->Seek(0, SeekOrigin::kStart);
    if (stream_->failed()) return Failure("VexelPKSStreamAdaptor::Rewind - KSfseek failed");
    return {};
  }

  PrintStreamStatus Seek(int64_t offset, int32_t origin) override {
    // Checked before the cast below, which would turn any number into a SeekOrigin.
    if (origin < 0 || origin > 2) return Failure("VexelPKSStreamAdaptor::Seek - invalid origin");
    if (stream_) stream_->Seek(offset, static_cast<SeekOrigin>(origin));
    if (!stream_ || stream_->failed()) {
      return Failure("VexelPKSStreamAdaptor::Seek - KSfseek failed");
    }
    return {};
  }

  PrintStreamStatus Mark(int64_t& position) override {
    // The byte stream's position is a signed 32-bit number.
    position = stream_ ? static_cast<int32_t>(stream_->Tell()) : 0;
    if (!stream_ || stream_->failed())
      return Failure("VexelPKSStreamAdaptor::Mark - KSftell failed");
    return {};
  }

  bool IsValid() const override { return stream_ != nullptr; }
  bool HasFailed() const override { return failed_ || (stream_ && stream_->failed()); }
  // The caller's stream may still hold the last pages; only writing them out tells whether they
  // could be written.
  void Finish() override {
    if (stream_ && !stream_->Flush()) failed_ = true;
  }

 private:
  KSStm stream_;
  bool failed_ = false;
};

}  // namespace

Ref<PrintStream> NewKSStmPrintStream(KSStm stream) { return MakeRef<KSStmPrintStream>(stream); }

PrintStreamStatus MemoryPrintStream::Read(MutableByteSpan buffer, size_t& count) {
  // The inner min keeps the unsigned subtraction from wrapping. With 10 bytes, position 8 and a
  // buffer of 4, the count is 2; at the end it is 0.
  count = std::min(buffer.size(), bytes_.size() - std::min(position_, bytes_.size()));
  if (count) std::memcpy(buffer.data(), bytes_.data() + position_, count);
  position_ += count;
  return {};
}

PrintStreamStatus MemoryPrintStream::Write(ByteSpan bytes) {
  if (bytes.empty()) return {};
  // Bytes under the position are overwritten and only the excess grows the buffer: 4 bytes written
  // at position 8 of 10 make it 12 long.
  if (position_ + bytes.size() > bytes_.size()) bytes_.resize(position_ + bytes.size());
  std::memcpy(bytes_.data() + position_, bytes.data(), bytes.size());
  position_ += bytes.size();
  return {};
}

PrintStreamStatus MemoryPrintStream::Rewind() {
  position_ = 0;
  return {};
}

PrintStreamStatus MemoryPrintStream::Seek(int64_t offset, int32_t origin) {
  if (origin < 0 || origin > 2) return Failure("memory stream: invalid origin");
  const int64_t base = origin == 0   ? 0
                       : origin == 1 ? static_cast<int64_t>(position_)
                                     : static_cast<int64_t>(bytes_.size());
  const int64_t target = base + offset;
  // The end itself is allowed, for appending. Refusing anything beyond it means Write cannot leave
  // a gap. A refused seek leaves the position as it was.
  if (target < 0 || target > static_cast<int64_t>(bytes_.size())) {
    return Failure("memory stream: seek beyond its bytes");
  }
  position_ = static_cast<size_t>(target);
  return {};
}

PrintStreamStatus MemoryPrintStream::Mark(int64_t& position) {
  position = static_cast<int64_t>(position_);
  return {};
}

}  // namespace zolf::vexel

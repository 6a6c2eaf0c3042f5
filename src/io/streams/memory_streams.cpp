#include "io/streams/memory_streams.h"

#include <algorithm>

#include "runtime/error.h"

namespace zolf {
namespace {

constexpr uint32_t kRandomAccessReader = kStreamReads | kStreamSeeks;

template <class Span>
const uint8_t* AddressIn(Span data, int64_t offset, int64_t length) {
  const auto size = static_cast<int64_t>(data.size());
  const bool inside = offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
  return inside ? data.data() + offset : nullptr;
}

class MemoryReader : public Stream {
 public:
  explicit MemoryReader(ByteSpan data,
                        uint32_t traits = kRandomAccessReader | kStreamCountsPartialItems |
                                          kStreamUngetStepsBack | kStreamKeepsHostState)
      : Stream(traits), data_(data) {}

  const uint8_t* DirectAccess(int64_t offset, int64_t length) override {
    return AddressIn(data_, offset, length);
  }

 protected:
  ByteSpan Underflow() override {
    return position() < 0 ? ByteSpan() : data_.subspan(static_cast<size_t>(position()));
  }
  bool MoveTo(int64_t target) override { return target <= Length(); }
  std::optional<int64_t> Length() override { return static_cast<int64_t>(data_.size()); }
  bool LengthIsFree() const override { return true; }
  // All the data is at hand, so the byte before the position is there to go back to.
  bool StepBackPastWindow() override {
    return !position_lost() && Tell() > 0 && Seek(-1, SeekOrigin::kCurrent);
  }

  ByteSpan data_;
};

// A target outside the caller's buffer is refused and leaves the place as it was.
class CharVectorReader : public MemoryReader {
 public:
  explicit CharVectorReader(ByteSpan data) : MemoryReader(data, kRandomAccessReader) {}
  bool SeeksFromStartForUnknownOrigin() const override { return true; }

 private:
  bool KeepsPlaceOnFailedSeek() const override { return true; }
};

class OwningMemoryReader : public MemoryReader {
 public:
  explicit OwningMemoryReader(Bytes data) : MemoryReader(data), owned_(std::move(data)) {}

 private:
  Bytes owned_;
};

class ReleasingMemoryReader : public MemoryReader {
 public:
  ReleasingMemoryReader(ByteSpan data, KSMemStmReleaseProc release, void* client_data)
      : MemoryReader(data), release_(release), client_data_(client_data) {}

 private:
  KSErrorCode Release() override {
    if (release_) release_(client_data_, data_.data());
    return kNoError;
  }

  KSMemStmReleaseProc release_;
  void* client_data_;
};

// A writer whose window is a small array of its own.
class ChunkWriter : public Stream {
 protected:
  ChunkWriter() : Stream(kStreamWrites) {}

  MutableByteSpan Overflow(ByteSpan written) override {
    WriteDirect(written);
    return chunk_;
  }

 private:
  std::array<uint8_t, 512> chunk_;
};

class MemoryWriter : public ChunkWriter {
 public:
  explicit MemoryWriter(Bytes& out) : out_(out) {}

 private:
  bool WriteDirect(ByteSpan bytes) override {
    out_.Append(bytes);
    return true;
  }

  Bytes& out_;
};

class CountingWriter : public ChunkWriter {
  bool WriteDirect(ByteSpan) override { return true; }
};

class FixedBufferWriter : public Stream {
 public:
  explicit FixedBufferWriter(MutableByteSpan buffer)
      : Stream(kStreamWrites | kStreamSeeks), buffer_(buffer) {}

  const uint8_t* DirectAccess(int64_t offset, int64_t length) override {
    return AddressIn(buffer_, offset, length);
  }
  bool SeeksFromStartForUnknownOrigin() const override { return true; }

 private:
  MutableByteSpan Overflow(ByteSpan written) override {
    return buffer_.subspan(static_cast<size_t>(position()) + written.size());
  }
  // A full buffer ends the data without failing, so a seek back may write again. The bytes that
  // did not fit are still reported at the close.
  bool Full() const override {
    const bool full = position() >= static_cast<int64_t>(buffer_.size());
    cut_short_ = cut_short_ || full;
    return full;
  }
  KSErrorCode Release() override { return cut_short_ ? kErrFileWrite : kNoError; }
  bool MoveTo(int64_t target) override { return target <= Length(); }
  std::optional<int64_t> Length() override { return static_cast<int64_t>(buffer_.size()); }
  bool KeepsPlaceOnFailedSeek() const override { return true; }

  MutableByteSpan buffer_;
  mutable bool cut_short_ = false;
};

class ClosedStream : public Stream {
 public:
  ClosedStream() : Stream(kStreamIsFilter) { Fail(kErrFileIO); }
};

}  // namespace

StmPtr OpenMemoryReader(ByteSpan data) { return MakeStream<MemoryReader>(data); }

StmPtr OpenOwningMemoryReader(Bytes data) {
  return MakeStream<OwningMemoryReader>(std::move(data));
}

StmPtr KSIOMemRdStmNew(const void* data, size_t length, KSMemStmReleaseProc release,
                       void* client_data) {
  Require(data || length == 0);
  const ByteSpan bytes(static_cast<const uint8_t*>(data), length);
  // All of the bytes are in the window from the start: a host's first read is no refill.
  StmPtr stream = MakeStream<ReleasingMemoryReader>(bytes, release, client_data);
  stream->Window();
  return stream;
}

StmPtr OpenMemoryWriter(Bytes& out) { return MakeStream<MemoryWriter>(out); }

KSStm KSCharVecStmOpen(char* buffer, int32_t size, KSBool reading) {
  const MutableByteSpan bytes(reinterpret_cast<uint8_t*>(buffer), std::max(size, 0));
  if (!reading) return new FixedBufferWriter(bytes);
  // The whole buffer is in the window from the start, so that its bytes count as available.
  auto* reader = new CharVectorReader(bytes);
  reader->Window();
  return reader;
}

KSStm KSCountStmNew() { return new CountingWriter; }

KSStm KSStmNewClosed() { return new ClosedStream; }

}  // namespace zolf

KSStm KSMemStmRdOpen(const void* data, uint32_t length) {
  return zolf::Guard([&] { return zolf::KSIOMemRdStmNew(data, length).release(); });
}

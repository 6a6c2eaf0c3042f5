/*
 * Joins streams to files: a reader, a writer, and a reader for a file that another thread is still
 * writing. Underflow and Overflow supply the base class with its next window, at a file offset
 * worked out from the stream's position. The plain reader and the writer register as clients of
 * the file, so that a change to the file drops the reader's buffer, and a need for bytes still
 * held in the writer's window makes it give that window up. Streams opened by the host entry
 * points have direct transfers turned off.
 */
#include "io/streams/file_streams.h"

#include <algorithm>

#include "io/files/file_entries.h"
#include "io/files/streaming.h"
#include "runtime/error.h"

namespace zolf {
namespace {

constexpr size_t kSmallestHostBuffer = 1024;

// An empty range overlaps nothing, and subtracting instead of adding cannot overflow. Against 5
// bytes at 10, a range at 14 overlaps (4 < 5) and one at 15 does not.
bool Overlaps(uint64_t offset1, uint64_t count1, uint64_t offset2, uint64_t count2) {
  return offset1 < offset2 ? offset2 - offset1 < count1 && count2 > 0
                           : offset1 - offset2 < count2 && count1 > 0;
}

size_t HostBufferSize(uint16_t asked) {
  return asked == 0 ? kDefaultStreamBuffer : std::max<size_t>(asked, kSmallestHostBuffer);
}

class FileWriteStream : public Stream, private KSFileWriteClient {
 public:
  FileWriteStream(KSFile file, const FileStreamOptions& options)
      : Stream(kStreamWrites | kStreamSeeks | kStreamKeepsHostState,
               static_cast<int64_t>(KSFileGetEOF64(file) - options.start)),
        file_(file),
        options_(options) {
    SetRaising(options.raising);
    KSFileAddWriteClient(file, this);
  }

  KSFile File() const override { return file_; }

 private:
  ~FileWriteStream() override { KSFileRemoveWriteClient(file_, this); }

  uint64_t Offset() const { return options_.start + static_cast<uint64_t>(position()); }

  // The position still stands at the start of `written` here, so the next window begins after it:
  // at offset 100 with 30 bytes written, the range told to readers starts at 130.
  MutableByteSpan Overflow(ByteSpan written) override {
    if (!written.empty()) WriteFileAt(file_, Offset(), written);
    buffer_.ResizeForOverwrite(options_.buffer_size);
    // Writes into the window make no call, so readers are told of all of it beforehand.
    KSFileInvalidateRange(file_, Offset() + written.size(), buffer_.size());
    return buffer_;
  }
  bool WriteDirect(ByteSpan bytes) override {
    if (!options_.direct_writes) return false;
    WriteFileAt(file_, Offset(), bytes);
    return true;
  }
  bool MoveTo(int64_t) override { return true; }
  std::optional<int64_t> Length() override {
    return static_cast<int64_t>(KSFileGetEOF64(file_) - options_.start);
  }
  // The close's last write has been tried: a stream that has failed is logged as handled, the
  // failure being given as the close's answer, never raised.
  KSErrorCode Release() override {
    if (failed()) LogHandledError(error(), __FILE_NAME__, __LINE__);
    return options_.owns_file ? KSFileClose(file_) : kNoError;
  }

  // Bytes in the window are not in the file yet, so the window is given up when the needed range
  // touches it.
  void RangeNeeded(uint64_t offset, uint64_t count) override {
    if (Overlaps(offset, count, Offset(), write_window_size())) SurrenderWindow();
  }
  void FileWillClose() override {
    SurrenderWindow();
    RaiseIfFailed();
  }

  KSFile file_;
  FileStreamOptions options_;
  Bytes buffer_;
};

// Reads a file that another thread writes, through a reader of the file's streaming pair
// (KSFileStreamingReader, which waits for the bytes) or one beside it (KSFileSoFarReader).
template <typename Reader>
class StreamingReadStream : public Stream {
 public:
  StreamingReadStream(KSFile file, size_t buffer_size, std::shared_ptr<const void> keep_alive)
      : Stream(kStreamReads | kStreamSeeks | kStreamCountsPartialItems | kStreamUngetStepsBack |
               kStreamKeepsHostState),
        keep_alive_(std::move(keep_alive)),
        buffer_(buffer_size),
        reader_(file) {}

  KSFile File() const override { return reader_.file(); }

 private:
  ByteSpan Underflow() override {
    return {buffer_.data(), reader_.ReadAt(static_cast<uint64_t>(position()), buffer_)};
  }
  bool MoveTo(int64_t) override { return true; }
  std::optional<int64_t> Length() override { return static_cast<int64_t>(KSFileGetEOF64(File())); }

  std::shared_ptr<const void> keep_alive_;  // goes last, once the reader has let the file go
  Bytes buffer_;
  Reader reader_;
};

}  // namespace

FileReadStream::FileReadStream(KSFile file, const FileStreamOptions& options)
    : FileReadStream(file, options,
                     kStreamReads | kStreamSeeks | kStreamCountsPartialItems |
                         kStreamUngetStepsBack | kStreamKeepsHostState) {}

FileReadStream::FileReadStream(KSFile file, const FileStreamOptions& options, uint32_t traits)
    : Stream(traits), file_(file), options_(options) {
  SetRaising(options.raising);
  KSFileAddReadClient(file, this);
}

FileReadStream::~FileReadStream() { KSFileRemoveReadClient(file_, this); }

// Cuts a request to what is left of the length. With a length of 100, 4096 asked at 90 gives 10;
// at 100 or beyond the answer is 0, where the subtraction could wrap.
size_t FileReadStream::Wanted(size_t room) const {
  const auto at = static_cast<uint64_t>(position());
  if (!options_.length) return room;
  return at < *options_.length ? std::min<uint64_t>(room, *options_.length - at) : 0;
}

ByteSpan FileReadStream::Underflow() {
  // A closed file has no more bytes for a host; the library's own readers hear that it is gone.
  if (file_closed_) {
    Require(!options_.raising, kErrFileIO);
    return {};
  }
  const uint64_t offset = options_.start + static_cast<uint64_t>(position());
  const size_t wanted = Wanted(options_.buffer_size);
  if (wanted == 0) return {};
  // An empty buffer counts as a miss too. With 4096 bytes held from offset 1000, offset 5095 is
  // still served from the buffer and 5096 is read anew.
  if (offset < buffer_offset_ || offset - buffer_offset_ >= buffer_.size()) {
    // The buffer counts as empty until the read has succeeded.
    buffer_.clear();
    buffer_.reserve(wanted);
    // The read fills reserved room beyond the buffer's size, and the size is then set to the count
    // read, which may be short; the resize must keep those bytes.
    buffer_.ResizeForOverwrite(ReadFileAt(file_, offset, {buffer_.data(), wanted}));
    buffer_offset_ = offset;
  }
  const ByteSpan rest = ByteSpan(buffer_).subspan(offset - buffer_offset_);
  return rest.first(std::min(rest.size(), wanted));
}

// Zero leaves the read to the buffer. With a 4096 byte buffer, 1000 bytes go through it and 8192
// go directly; when just 50 remain of the length, a request for 200 is direct too, as the buffer
// could fetch no more.
size_t FileReadStream::ReadDirect(MutableByteSpan out) {
  if (file_closed_ || !options_.direct_reads) return 0;
  const size_t wanted = Wanted(out.size());
  if (wanted == 0 || wanted < Wanted(options_.buffer_size)) return 0;
  return ReadFileAt(file_, options_.start + static_cast<uint64_t>(position()), out.first(wanted));
}

// A range that a damaged document claims may reach past the end of the file.
std::optional<int64_t> FileReadStream::Length() {
  const uint64_t end = KSFileGetEOF64(file_);
  // Taking the smaller keeps a start past the end from wrapping: end 500 and start 600 give 0.
  const uint64_t available = end - std::min(end, options_.start);
  return static_cast<int64_t>(std::min(available, options_.length.value_or(available)));
}

KSErrorCode FileReadStream::Release() { return options_.owns_file ? KSFileClose(file_) : kNoError; }

void FileReadStream::RangeWillChange(uint64_t offset, uint64_t count) {
  if (!Overlaps(offset, count, buffer_offset_, buffer_.size())) return;
  // Both must go: the window so that the next read comes to Underflow, the buffer so that
  // Underflow reads the file again.
  buffer_.clear();
  DropWindow();
}

void FileReadStream::FileClosed() {
  file_closed_ = true;
  buffer_.clear();
  DropWindow();
}

StmPtr OpenFileReader(KSFile file, const FileStreamOptions& options) {
  return MakeStream<FileReadStream>(file, options);
}

StmPtr OpenFileWriter(KSFile file, const FileStreamOptions& options) {
  return MakeStream<FileWriteStream>(file, options);
}

KSStm KSFileStmRdOpenAndOwn(KSFile file, uint16_t buffer_size) {
  // If the constructor raises, no stream exists to close the file, so it stays the caller's.
  return new FileReadStream(
      file, {.buffer_size = HostBufferSize(buffer_size), .owns_file = true, .direct_reads = false});
}

KSStm KSFileStmRdOpenMT(KSFile file, uint16_t buffer_size, std::shared_ptr<const void> keep_alive) {
  // The reader waits for a whole buffer, so a quarter makes each wait shorter: 16384 asked gives
  // 4096, and 2000 gives 500, raised to 1024.
  const size_t quarter = HostBufferSize(buffer_size) / 4;
  return new StreamingReadStream<KSFileStreamingReader>(
      file, std::max(quarter, kSmallestHostBuffer), std::move(keep_alive));
}

KSStm KSFileStmRdOpenSoFar(KSFile file, uint16_t buffer_size,
                           std::shared_ptr<const void> keep_alive) {
  return new StreamingReadStream<KSFileSoFarReader>(file, HostBufferSize(buffer_size),
                                                    std::move(keep_alive));
}

}  // namespace zolf

using namespace zolf;

KSStm KSFileStmRdOpen(KSFile file, uint16_t buffer_size) {
  return Guard([&] {
    return OpenFileReader(file, {.buffer_size = HostBufferSize(buffer_size), .direct_reads = false})
        .release();
  });
}

KSStm KSFileStmWrOpen(KSFile file, uint16_t buffer_size) {
  return Guard([&] {
    return OpenFileWriter(file,
                          {.buffer_size = HostBufferSize(buffer_size), .direct_writes = false})
        .release();
  });
}

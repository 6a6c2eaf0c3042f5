/*
 * Keeps the bytes of streams in memory, in a temporary file, or as a range of a caller's stream,
 * all behind StreamBytes, whose Open gives a new reader each time. KeepBytes and KeepWritten
 * collect through a Spool, which changes from memory to a file when the data grow. SpillFile puts
 * many pieces one after another into a single file on disk, KeepOnDisk makes a file for one piece,
 * and ReferToBytes copies nothing. Each reader shares in the file, source or object that it reads
 * from.
 */
#include "cos/streams/stream_bytes.h"

#include <algorithm>
#include <array>

#include "io/files/file.h"
#include "io/streams/file_streams.h"
#include "io/streams/memory_streams.h"
#include "runtime/error.h"
#include "zolf/file_sys.h"

namespace zolf {
namespace {

constexpr size_t kLargestInMemory = 32 * 1024;

class BytesInMemory final : public StreamBytes {
 public:
  // Gives back the spare room that appending may have left, as the data no longer grow.
  explicit BytesInMemory(Bytes data) : data_(std::move(data)) { data_.shrink_to_fit(); }

  uint64_t size() const override { return data_.size(); }

  StmPtr Open() override {
    const auto release = [](void* self, const void*) {
      static_cast<BytesInMemory*>(self)->ReleaseRef();
    };
    StmPtr reader = KSIOMemRdStmNew(data_.data(), data_.size(), release, this);
    // The reader looks straight into data_ without a copy. This reference keeps the object alive
    // for it, and the release function above gives it back.
    AddRef();
    return reader;
  }

 private:
  Bytes data_;
};

class BytesInFile final : public StreamBytes {
 public:
  // `start` is other than 0 only for a piece of a SpillFile. `on_disk` stays false for the Spool's
  // file, which lies in the RAM file system.
  BytesInFile(File file, uint64_t size, bool on_disk = false, uint64_t start = 0)
      : file_(std::move(file)), start_(start), size_(size), on_disk_(on_disk) {}

  uint64_t size() const override { return size_; }
  StmPtr Open() override { return MakeStream<Reader>(file_, start_, size_); }
  bool on_disk() const override { return on_disk_; }

 private:
  // A base, so that the file outlives the part that reads it.
  struct SharedFile {
    zolf::File shared;
  };

  // The order of the bases matters: the first is built first and destroyed last, so the file is
  // there for the whole life of FileReadStream.
  struct Reader final : SharedFile, FileReadStream {
    Reader(const zolf::File& file, uint64_t start, uint64_t size)
        : SharedFile{file},
          FileReadStream(file.get(),
                         {.start = start, .length = size, .buffer_size = kLargeStreamBuffer}) {}
  };

  File file_;
  uint64_t start_;
  uint64_t size_;
  bool on_disk_;
};

// Keeps a position of its own, since others move that of the source.
class RangeReader final : public Stream {
 public:
  RangeReader(StmPtr source, uint64_t start, uint64_t length)
      : Stream(kStreamReads | kStreamSeeks),
        source_(std::move(source)),
        start_(start),
        length_(length) {}

 private:
  ByteSpan Underflow() override {
    const auto offset = static_cast<uint64_t>(position());
    if (offset >= length_) return {};
    Require(source_->Seek(static_cast<int64_t>(start_ + offset)), kErrFileIO);
    // The window ends with the range: at offset 8 of 10 bytes, at most 2 are read, even if the
    // source goes on.
    const MutableByteSpan window(buffer_.data(),
                                 std::min<uint64_t>(buffer_.size(), length_ - offset));
    const size_t count = source_->Read(window);
    // Nothing read is either a failure, which raises, or a source that ends before its range does,
    // which ends this stream early.
    if (count == 0) source_->RaiseIfFailed();
    return window.first(count);
  }
  // Nothing to do, because Underflow seeks the source by position() before each read.
  bool MoveTo(int64_t) override { return true; }
  std::optional<int64_t> Length() override { return static_cast<int64_t>(length_); }
  bool LengthIsFree() const override { return true; }

  StmPtr source_;
  uint64_t start_;
  uint64_t length_;
  std::array<uint8_t, kDefaultStreamBuffer> buffer_;
};

class BytesOfCaller final : public StreamBytes {
 public:
  BytesOfCaller(StmPtr source, uint64_t start, uint64_t length)
      : source_(std::move(source)), start_(start), length_(length) {}

  uint64_t size() const override { return length_; }
  StmPtr Open() override { return MakeStream<RangeReader>(source_.Share(), start_, length_); }

 private:
  StmPtr source_;
  uint64_t start_;
  uint64_t length_;
};

// Gathers bytes in memory until they are too many.
class Spool {
 public:
  void Append(ByteSpan bytes) {
    // The limit itself still fits: with 32000 bytes held, 768 more stay in memory, and 769 move
    // everything to a file.
    if (!file_ && memory_.size() + bytes.size() <= kLargestInMemory) return memory_.Append(bytes);
    if (!file_) {
      file_ = File::Temporary(KSGetRamFileSys());
      // What was held goes first, to keep the order. From here on file_ is set, so later bytes go
      // to the file however few they are.
      AppendToFile(std::exchange(memory_, {}));
    }
    AppendToFile(bytes);
  }

  // Meant as the last call, since it moves the memory out.
  Ref<StreamBytes> Take() {
    if (file_) return MakeRef<BytesInFile>(file_, file_size_);
    return MakeRef<BytesInMemory>(std::move(memory_));
  }

 private:
  void AppendToFile(ByteSpan bytes) {
    WriteFileAt(file_.get(), file_size_, bytes);
    // The size is also the place of the next write, so it moves on only after a write that
    // succeeded.
    file_size_ += bytes.size();
  }

  Bytes memory_;
  File file_;
  uint64_t file_size_ = 0;
};

class SpoolWriter final : public Stream {
 public:
  explicit SpoolWriter(Spool& spool) : Stream(kStreamWrites), spool_(spool) {}

 private:
  MutableByteSpan Overflow(ByteSpan written) override {
    // The spool copies or writes the bytes at once, so the same buffer can be handed out again.
    spool_.Append(written);
    return buffer_;
  }
  bool WriteDirect(ByteSpan bytes) override {
    spool_.Append(bytes);
    return true;
  }

  Spool& spool_;
  std::array<uint8_t, kDefaultStreamBuffer> buffer_;
};

// Appends to a file, moving `end` past what it writes. A failed write, such as on a full disk,
// sets `failed` and drops the rest, so that the writer's own failures stay apart from the disk's.
class FileAppender final : public Stream {
 public:
  FileAppender(KSFile file, uint64_t& end, bool& failed)
      : Stream(kStreamWrites), file_(file), end_(end), failed_(failed) {}

 private:
  MutableByteSpan Overflow(ByteSpan written) override {
    WriteDirect(written);
    return buffer_;
  }
  bool WriteDirect(ByteSpan bytes) override {
    // Once a write has failed, no other is tried, and `end` stays behind the last good one. The
    // result is true all the same, so the writer goes on undisturbed and Keep looks at `failed`
    // afterwards.
    if (!failed_) failed_ = Try([&] { WriteFileAt(file_, end_, bytes); }) != kNoError;
    if (!failed_) end_ += bytes.size();
    return true;
  }

  KSFile file_;
  uint64_t& end_;
  bool& failed_;
  std::array<uint8_t, kDefaultStreamBuffer> buffer_;
};

}  // namespace

// The file is made at the first call. If that fails, the next call tries again; only a failed
// write in Keep rules it out for good.
bool SpillFile::Ready() {
  if (!file_ && !refused_) {
    Try([&] {
      file_ = File::Temporary(KSGetDefaultFileSys(), kCreateReadWrite | kKSFileRandomAccess);
    });
  }
  return static_cast<bool>(file_);
}

// Needs a Ready that returned true. `write` must not call Keep on the same object, because both
// pieces would start at the same end_.
Ref<StreamBytes> SpillFile::Keep(FunctionRef<void(Stream&)> write) {
  // What a failed write leaves past the end is written over by the next.
  uint64_t end = end_;
  bool failed = false;
  StmPtr writer = MakeStream<FileAppender>(file_.get(), end, failed);
  write(*writer);
  // Closing passes on what is still in the buffer, so `failed` is final only after it.
  RaiseIfError(writer.Close());
  if (failed) {
    // The disk takes no more: this copy and those after it stay in memory.
    file_ = {};
    refused_ = true;
    return {};
  }
  // Only now does the piece count. If end_ was 100 and 50 bytes were written, the piece starts at
  // 100 with size 50, and end_ becomes 150.
  const uint64_t start = std::exchange(end_, end);
  return MakeRef<BytesInFile>(file_, end - start, true, start);
}

Ref<StreamBytes> KeepBytes(ByteSpan data) {
  Spool spool;
  spool.Append(data);
  return spool.Take();
}

Ref<StreamBytes> KeepWritten(FunctionRef<void(Stream&)> write) {
  Spool spool;
  StmPtr writer = MakeStream<SpoolWriter>(spool);
  write(*writer);
  // Must come before Take, or the bytes still in the writer's buffer would be missing.
  RaiseIfError(writer.Close());
  return spool.Take();
}

Ref<StreamBytes> KeepOnDisk(StreamBytes& bytes) {
  // Bytes already on disk are not copied: the caller gets another reference to the same object.
  if (bytes.on_disk()) return Ref(&bytes);
  File file = File::Temporary(KSGetDefaultFileSys());
  const StmPtr source = bytes.Open();
  uint64_t size = 0;
  std::array<uint8_t, kLargeStreamBuffer> buffer;
  while (const size_t count = source->Read(buffer)) {
    WriteFileAt(file.get(), size, ByteSpan(buffer.data(), count));
    size += count;
  }
  // Read gives 0 at the end and on failure alike, so the two are told apart here.
  source->RaiseIfFailed();
  // A source that ended early would otherwise leave a shorter copy in place of the data.
  Require(size == bytes.size(), kErrFileIO);
  return MakeRef<BytesInFile>(std::move(file), size, true);
}

// Reads and checks nothing. A range beyond the source's end shows only when a reader gets there.
Ref<StreamBytes> ReferToBytes(StmPtr source, uint64_t start, uint64_t length) {
  return MakeRef<BytesOfCaller>(std::move(source), start, length);
}

}  // namespace zolf

// Buffered streams over open files. All streams over one file see each other's writes.
#pragma once

#include <memory>

#include "io/files/file_client.h"
#include "io/streams/stream.h"

namespace zolf {

inline constexpr size_t kDefaultStreamBuffer = 4096;
inline constexpr size_t kLargeStreamBuffer = 65536;

struct FileStreamOptions {
  // Position 0 of the stream is this offset of the file.
  uint64_t start = 0;
  // A reader ends after so many bytes, and its buffer is no larger.
  std::optional<uint64_t> length = std::nullopt;
  size_t buffer_size = kDefaultStreamBuffer;
  // Closing the stream closes the file.
  bool owns_file = false;
  // Failures of the file are raised with their own codes.
  bool raising = false;
  // A read of at least a buffer's worth may go to the file in one piece, skipping the buffer.
  // Otherwise the file is read a buffer at a time, as a host's streams expect.
  bool direct_reads = true;
  // The same for writes: otherwise the file is written a buffer at a time.
  bool direct_writes = true;
  // Held until the stream has let the file go: what keeps the file open.
  std::shared_ptr<const void> keep_alive = nullptr;
};

// Derive from it to add behaviour or to keep something alive; otherwise use OpenFileReader.
class FileReadStream : public Stream, private KSFileReadClient {
 public:
  FileReadStream(KSFile file, const FileStreamOptions& options);
  // A reader of another kind: `traits` says what it can do.
  FileReadStream(KSFile file, const FileStreamOptions& options, uint32_t traits);

  KSFile File() const override { return file_; }

 protected:
  ~FileReadStream() override;

  ByteSpan Underflow() override;
  size_t ReadDirect(MutableByteSpan out) override;
  bool MoveTo(int64_t) override { return true; }
  std::optional<int64_t> Length() override;
  bool LengthIsFree() const override { return true; }
  KSErrorCode Release() override;

  void set_length(uint64_t length) { options_.length = length; }

 private:
  void RangeWillChange(uint64_t offset, uint64_t count) override;
  void FileClosed() override;
  size_t Wanted(size_t room) const;

  KSFile file_;
  FileStreamOptions options_;
  Bytes buffer_;
  uint64_t buffer_offset_ = 0;  // where in the file the buffer's bytes lie
  bool file_closed_ = false;
};

StmPtr OpenFileReader(KSFile file, const FileStreamOptions& options = {});

// Starts at the file's end. Any byte that cannot be written fails the stream and its close.
StmPtr OpenFileWriter(KSFile file, const FileStreamOptions& options = {});

// As KSFileStmRdOpen, but closing the stream closes the file.
KSStm KSFileStmRdOpenAndOwn(KSFile file, uint16_t buffer_size);

// Reads a file while another thread writes it through a KSFileStreamingWriter. `keep_alive` is
// held until the stream has let the file go.
KSStm KSFileStmRdOpenMT(KSFile file, uint16_t buffer_size,
                        std::shared_ptr<const void> keep_alive = nullptr);

// Reads, from the first byte, what such a file holds at each read; never waits for the writer.
KSStm KSFileStmRdOpenSoFar(KSFile file, uint16_t buffer_size,
                           std::shared_ptr<const void> keep_alive = nullptr);

}  // namespace zolf

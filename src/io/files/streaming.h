// One thread writes a file while another reads it, waiting for the bytes that it needs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "runtime/bytes.h"
#include "runtime/no_copy.h"
#include "zolf/file.h"

namespace zolf {

// What the pair shares, in the file's descriptor.
struct StreamingState {
  std::mutex lock;
  std::condition_variable changed;
  uint64_t written_end = 0;
  // The end that a waiting reader needs; a write short of it wakes nobody.
  uint64_t wanted_end = UINT64_MAX;
  bool has_writer = false;
  bool has_reader = false;
  bool stop_requested = false;
  bool remove_file = false;  // the writer gave up, and leaves the file for the reader to remove
};

// Neither of the pair may be attached to a file that has buffering streams: kErrFileInUse.
class KSFileStreamingWriter : NoCopy {
 public:
  explicit KSFileStreamingWriter(KSFile file) : file_(file) {}
  ~KSFileStreamingWriter() { End(); }

  void Begin();
  // Raises kErrUserStop when the reader has gone away.
  void WriteAt(uint64_t offset, ByteSpan bytes);
  // With `remove_file`, the reader closes and removes the file when it goes.
  void End(bool remove_file = false);

 private:
  KSFile file_;
  StreamingState* state_ = nullptr;
};

class KSFileStreamingReader : NoCopy {
 public:
  explicit KSFileStreamingReader(KSFile file);
  // Asks a writer that is still at work to stop, and waits until it has.
  ~KSFileStreamingReader();

  KSFile file() const { return file_; }
  // Waits until the whole range is written or the writer has ended.
  size_t ReadAt(uint64_t offset, MutableByteSpan out);

 private:
  KSFile file_;
  StreamingState& state_;
};

// Reads a file beside the pair, never waiting: each read gets what the writer has written by
// then, or the whole file when no writer is attached. Holds the file open while it lives.
class KSFileSoFarReader : NoCopy {
 public:
  explicit KSFileSoFarReader(KSFile file);
  ~KSFileSoFarReader();

  KSFile file() const { return file_; }
  size_t ReadAt(uint64_t offset, MutableByteSpan out);

 private:
  KSFile file_;
};

// What the file holds at this moment, read as a KSFileSoFarReader does.
std::string KSFileStreamingReadSoFar(KSFile file);

}  // namespace zolf

// The positionable byte streams that a print session writes its output into, that insertion
// procedures write through, and that capture PostScript for a later replay.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/bytes.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "zolf/stream.h"

namespace zolf::vexel {

// What every operation answers: no error, or an error with its message.
struct PrintStreamStatus {
  std::optional<String> error;
  bool ok() const { return !error; }
};

enum class PrintSeekOrigin : int32_t { kStart = 0, kCurrent = 1, kEnd = 2 };

class PrintStream : public RefCounted {
 public:
  virtual PrintStreamStatus Read(MutableByteSpan buffer, size_t& count) = 0;
  virtual PrintStreamStatus Write(ByteSpan bytes) = 0;
  virtual PrintStreamStatus Rewind() = 0;
  // Any origin outside the three is refused without seeking.
  virtual PrintStreamStatus Seek(int64_t offset, int32_t origin) = 0;
  virtual PrintStreamStatus Mark(int64_t& position) = 0;
  virtual bool IsValid() const = 0;
  // Whether a write failed since the stream was made; checked after each page and at the end.
  virtual bool HasFailed() const { return false; }
  // Hands on what the stream still holds back, at the end of the output, so that HasFailed tells
  // of all of it.
  virtual void Finish() {}
};

// The export stream over a caller's byte stream, which must outlive it and is not closed by it.
// Write reports nothing: the stream's error flag shows a failed write at the next Mark or Seek.
Ref<PrintStream> NewKSStmPrintStream(KSStm stream);

// Bytes in memory, read and written at one position.
class MemoryPrintStream final : public PrintStream {
 public:
  PrintStreamStatus Read(MutableByteSpan buffer, size_t& count) override;
  PrintStreamStatus Write(ByteSpan bytes) override;
  PrintStreamStatus Rewind() override;
  PrintStreamStatus Seek(int64_t offset, int32_t origin) override;
  PrintStreamStatus Mark(int64_t& position) override;
  bool IsValid() const override { return true; }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  size_t position_ = 0;
};

}  // namespace zolf::vexel

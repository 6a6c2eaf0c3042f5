// Streams whose bytes come from, or go to, a host's procedures.

#include <algorithm>
#include <cstddef>

#include "io/streams/stream.h"
#include "io/streams/stream_entries.h"
#include "runtime/error.h"

namespace zolf {
namespace {

using Handler = KSProcStmRdExHandlerRec;

constexpr int32_t kDefaultReadBuffer = 65536;
constexpr int32_t kShortRecordReadBuffer = 1024;
constexpr size_t kWriteChunk = 2048;

uint8_t* AsUnsigned(char* bytes) { return reinterpret_cast<uint8_t*>(bytes); }

// The fields that the caller's record has, and the defaults for the others.
Handler Completed(const Handler* given) {
  // A field counts as given when the record's stated size goes past its offset, so a record whose
  // size equals the offset of bufferSize lacks it. The size is read only when the lambda runs,
  // after Require has tested the pointer.
  const auto has = [&](size_t offset) { return given->size > offset; };
  Require(given && has(offsetof(Handler, readProc)) && given->readProc);
  Handler handler = {.readProc = given->readProc, .bufferSize = kShortRecordReadBuffer};
  if (has(offsetof(Handler, destroyProc))) handler.destroyProc = given->destroyProc;
  if (has(offsetof(Handler, seekProc))) handler.seekProc = given->seekProc;
  if (has(offsetof(Handler, getLengthProc))) handler.getLengthProc = given->getLengthProc;
  if (has(offsetof(Handler, bufferSize))) {
    // An asked size of 100 is used as it is, 0 becomes 65536 and -5 becomes 1024.
    const int32_t asked = given->bufferSize;
    // The host's read procedure fills exactly the size it asked for; a negative one means nothing.
    handler.bufferSize = asked > 0    ? asked
                         : asked == 0 ? kDefaultReadBuffer
                                      : kShortRecordReadBuffer;
  }
  return handler;
}

// The seek trait is set only when there is a seek procedure. Stream::Seek refuses a stream without
// the trait, so MoveTo can call seekProc without testing it.
class HandlerReader : public Stream {
 public:
  HandlerReader(const Handler& handler, void* client_data)
      : Stream(kStreamReads | kStreamCountsPartialItems | kStreamUngetStepsBack |
               kStreamKeepsHostState | (handler.seekProc ? kStreamSeeks : 0u)),
        handler_(handler),
        client_data_(client_data) {}

 private:
  ByteSpan Underflow() override {
    // A count of 0 is remembered as the end, so the procedure is not called again until a seek
    // clears the flag.
    if (ended_) return {};
    buffer_.ResizeForOverwrite(static_cast<size_t>(handler_.bufferSize));
    const int32_t count = handler_.readProc(reinterpret_cast<char*>(buffer_.data()),
                                            handler_.bufferSize, client_data_);
    // A count outside 0 to bufferSize raises before ended_ is set, so a later refill calls the
    // procedure again.
    Require(count >= 0 && count <= handler_.bufferSize, kErrFileRead);
    ended_ = count == 0;
    return {buffer_.data(), static_cast<size_t>(count)};
  }
  bool MoveTo(int64_t target) override {
    handler_.seekProc(target, client_data_);
    ended_ = false;
    return true;
  }
  std::optional<int64_t> Length() override {
    // The first answer is kept. LengthIsFree stays false here, so a seek from the end asks the
    // host, but Remaining does not.
    if (!length_ && handler_.getLengthProc) length_ = handler_.getLengthProc(client_data_);
    return length_;
  }
  // What the host's destroy procedure raises does not fail the close, but it is logged.
  KSErrorCode Release() override {
    if (!handler_.destroyProc) return kNoError;
    if (const KSErrorCode code = Try([&] { handler_.destroyProc(client_data_); })) {
      LogHandledError(code, __FILE_NAME__, __LINE__);
      KSAssertFailed(__FILE_NAME__, __LINE__, "false");
    }
    return kNoError;
  }

  Handler handler_;
  void* client_data_;
  Bytes buffer_;
  std::optional<int64_t> length_;
  bool ended_ = false;
};

class ChunkedWriter : public Stream {
 public:
  ChunkedWriter(KSStmProc write, KSProcStmDestroyProc destroy, void* client_data)
      : Stream(kStreamWrites), write_(write), destroy_(destroy), client_data_(client_data) {}

 private:
  // The first call comes with nothing written and just gives out the chunk. WriteDirect is not
  // overridden, so large writes pass through the chunk too: 5000 bytes reach the procedure as
  // 2048, 2048 and, at a flush or the close, 904.
  MutableByteSpan Overflow(ByteSpan written) override {
    const auto count = static_cast<int32_t>(written.size());
    if (count > 0 && write_(chunk_.data(), count, client_data_) < 1) {
      // The destroy procedure runs at once on a failed write. Release empties destroy_ as it calls
      // it, so the close does not run it twice.
      Release();
      Raise(kErrFileWrite);
    }
    return {AsUnsigned(chunk_.data()), chunk_.size()};
  }
  KSErrorCode Release() override {
    if (destroy_) std::exchange(destroy_, nullptr)(client_data_);
    return kNoError;
  }

  KSStmProc write_;
  KSProcStmDestroyProc destroy_;
  void* client_data_;
  std::array<char, kWriteChunk> chunk_;
};

// The window is the procedure's own memory.
class ExchangingStream : public Stream {
 public:
  ExchangingStream(KSProcStmProc proc, uint32_t traits, void* client_data)
      : Stream(traits), proc_(proc), client_data_(client_data) {}

 private:
  // `count` tells the procedure how much of its last window was used: the bytes written into it
  // or, for a reader, its whole size. It is 0 on the first call. The procedure points window_ at
  // the next window and returns its size.
  MutableByteSpan Exchange(size_t count) {
    if (ended_) return {};
    const int32_t size = proc_(&window_, static_cast<int32_t>(count), false, client_data_);
    // Set before the check, so that a negative size also ends the exchange and the close makes no
    // last call.
    ended_ = size <= 0;
    Require(size >= 0, kErrFileIO);
    window_size_ = static_cast<size_t>(size);
    return {AsUnsigned(window_), window_size_};
  }
  int32_t SayLast(size_t count) {
    // The flag lets the last call happen once: after Complete has made it, the one in Release does
    // nothing.
    if (std::exchange(ended_, true)) return 0;
    return proc_(&window_, static_cast<int32_t>(count), true, client_data_);
  }

  ByteSpan Underflow() override { return Exchange(window_size_); }
  MutableByteSpan Overflow(ByteSpan written) override { return Exchange(written.size()); }
  void Complete(ByteSpan written) override { Require(SayLast(written.size()) >= 0, kErrFileWrite); }
  KSErrorCode Release() override {
    // A reader reports how much it took of its last window: of 100 bytes with 30 unread, 70.
    SayLast(Has(kStreamReads) ? window_size_ - std::min(window_size_, Buffered().size()) : 0);
    return kNoError;
  }

  KSProcStmProc proc_;
  void* client_data_;
  char* window_ = nullptr;
  size_t window_size_ = 0;
  bool ended_ = false;
};

}  // namespace

KSStm KSProcStmNew(KSProcStmProc proc, int32_t mode, void* client_data) {
  Require(proc);
  const uint32_t traits = mode == kKSProcStmReads ? kStreamReads : kStreamWrites;
  return new ExchangingStream(proc, traits, client_data);
}

}  // namespace zolf

using namespace zolf;

KSStm KSProcStmRdOpen(KSStmProc read, void* client_data) {
  // The full size makes every field count as present, so the zero bufferSize selects the
  // 65536-byte default.
  const Handler handler = {.size = sizeof(Handler), .readProc = read};
  return KSProcStmRdOpenEx(&handler, client_data);
}

KSStm KSProcStmRdOpenEx(const KSProcStmRdExHandlerRec* handler, void* client_data) {
  return Guard([&]() -> KSStm { return new HandlerReader(Completed(handler), client_data); });
}

KSStm KSProcStmWrOpen(KSStmProc write, KSProcStmDestroyProc destroy, void* client_data) {
  return Guard([&]() -> KSStm {
    Require(write);
    return new ChunkedWriter(write, destroy, client_data);
  });
}

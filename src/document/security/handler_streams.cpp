#include "document/security/handler_streams.h"

#include "runtime/error.h"

namespace zolf {
namespace {

class HandlerStream final : public Stream {
 public:
  HandlerStream(StmPtr below, int32_t length, bool for_writing)
      : Stream(kStreamIsFilter | (for_writing ? kStreamWrites : kStreamReads)),
        below_(std::move(below)) {
    state.flags = for_writing ? kPDCryptStmWritable : kPDCryptStmReadable;
    state.procs = &procs_;
    state.underlying = below_.get();
    state.length = length;
  }

  PDCryptStm state = {};

 private:
  // The handler's first byte comes apart from its buffer, so it is a window of its own.
  ByteSpan Underflow() override {
    if (state.count > 0) {
      const auto count = static_cast<size_t>(std::exchange(state.count, 0));
      return AsBytes({std::exchange(state.pointer, state.pointer + count), count});
    }
    if (state.length == 0 || !procs_.fill || at_end_) {
      at_end_ = true;
      state.flags |= kPDCryptStmAtEnd;
      return {};
    }
    const int32_t byte = Call(procs_.fill);
    Check(true);
    buffer_[0] = static_cast<uint8_t>(byte);
    return {buffer_.data(), byte < 0 ? 0u : 1u};
  }

  MutableByteSpan Overflow(ByteSpan written) override {
    for (const uint8_t byte : written) {
      if (state.count > 0) {
        --state.count;
        *state.pointer++ = static_cast<char>(byte);
      } else if (at_end_ || below_->failed()) {
        // The handler is not asked to take bytes that could go nowhere.
        at_end_ = true;
        state.flags |= kPDCryptStmAtEnd;
        state.pointer = state.base;
        Check(false);
      } else {
        Check(procs_.flushBuffer && Call(procs_.flushBuffer, byte) != kEndOfData);
      }
    }
    return buffer_;
  }

  void Sync() override { Check(!procs_.flush || Call(procs_.flush) != kEndOfData); }

  void Complete(ByteSpan written) override {
    Overflow(written);
    Check(!procs_.finish || Call(procs_.finish) != kEndOfData);
  }

  KSErrorCode Release() override {
    const KSErrorCode code = Try([&] { Check(!procs_.close || Call(procs_.close) != kEndOfData); });
    const KSErrorCode below = below_.Close();
    return code ? code : below;
  }

  void Check(bool succeeded) const { Require(succeeded && !failed_, kErrCryptFilter); }

  // The handler sees the stream's end and failure as its own, and what it sets of them becomes
  // the stream's.
  template <class Procedure, class... Args>
  int32_t Call(Procedure procedure, Args... args) {
    // With both or neither, no state bit remains.
    if (!(failed_ && !at_end_)) state.flags &= ~kPDCryptStmFailed;
    if (!(at_end_ && !failed_)) state.flags &= ~kPDCryptStmAtEnd;
    const ScopeExit take([&] {
      at_end_ = state.flags & kPDCryptStmAtEnd;
      failed_ = state.flags & kPDCryptStmFailed;
    });
    return procedure(args..., &state);
  }

  StmPtr below_;
  PDCryptStmProcs procs_ = {};
  bool at_end_ = false;
  bool failed_ = false;
  std::array<uint8_t, 1024> buffer_;
};

}  // namespace

StmPtr PDCryptNewHandlerStm(StmPtr below, int32_t length, bool for_writing,
                            FunctionRef<void(PDCryptStm&)> open) {
  StmPtr stream = MakeStream<HandlerStream>(std::move(below), length, for_writing);
  open(static_cast<HandlerStream&>(*stream).state);
  return stream;
}

}  // namespace zolf

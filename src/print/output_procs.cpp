/*
 * Gathers PostScript bytes into blocks and hands each one to a client's output procedure. Write
 * passes the buffer on when it is full; Mark, Finish and the destructor pass on a partial block. A
 * refused block sets a lasting failure, after which the procedure is not called again and later
 * writes are refused.
 */
#include "print/output_procs.h"

#include <algorithm>

#include "runtime/error.h"

namespace zolf::print {
namespace {

using vexel::PrintStreamStatus;

class OutputProcStream final : public vexel::PrintStream {
 public:
  OutputProcStream(PDPrintOutputProc proc, PDPrintParams* params) : proc_(proc), params_(params) {}
  // Delivers the last partial block when Finish was not called. A failure here cannot be reported,
  // so a caller that needs the result calls Finish and then HasFailed first.
  ~OutputProcStream() override { Flush(); }

  PrintStreamStatus Read(MutableByteSpan, size_t& count) override {
    count = 0;
    return Refused();
  }
  PrintStreamStatus Write(ByteSpan bytes) override {
    // 70000 bytes into an empty buffer go out as two blocks of 32000, and 6000 stay buffered.
    while (!bytes.empty() && !failed_) {
      const size_t take = std::min(kOutputBlock - buffer_.size(), bytes.size());
      buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + take);
      bytes = bytes.subspan(take);
      // Counts the bytes taken into the buffer, whether or not the procedure has accepted them
      // yet.
      written_ += take;
      if (buffer_.size() == kOutputBlock) Flush();
    }
    return failed_ ? Refused() : PrintStreamStatus{};
  }
  PrintStreamStatus Rewind() override { return Refused(); }
  PrintStreamStatus Seek(int64_t offset, int32_t origin) override {
    // Only where the output stands can be sought.
    const bool here =
        (origin == 1 && offset == 0) || ((origin == 0 || origin == 2) && offset == written_);
    return here && !failed_ ? PrintStreamStatus{} : Refused();
  }
  PrintStreamStatus Mark(int64_t& position) override {
    Flush();
    position = written_;
    return failed_ ? Refused() : PrintStreamStatus{};
  }
  bool IsValid() const override { return true; }
  bool HasFailed() const override { return failed_; }
  void Finish() override { Flush(); }

 private:
  // A count other than the one asked for is a failed write.
  void Flush() {
    if (buffer_.empty() || failed_) return;
    const auto count = static_cast<uint32_t>(buffer_.size());
    failed_ = proc_(buffer_.data(), count, params_, params_) != count;
    buffer_.clear();
  }
  static PrintStreamStatus Refused() { return {String("the output procedure refused the data")}; }

  PDPrintOutputProc proc_;
  PDPrintParams* params_;
  Vector<uint8_t> buffer_;
  int64_t written_ = 0;
  bool failed_ = false;
};

}  // namespace

Ref<vexel::PrintStream> NewOutputProcStream(const PDPrintParams& params) {
  const bool binary = params.settings && params.settings->binaryOutput && params.binaryOutput;
  PDPrintOutputProc proc = binary ? params.binaryOutput : params.textOutput;
  // A client that gives one procedure has all of the output through it.
  if (!proc) proc = params.textOutput ? params.textOutput : params.binaryOutput;
  Require(proc, kErrBadParameter);
  // The stream keeps this pointer, not a copy, and passes it to the procedure as non-const, hence
  // the cast.
  return MakeRef<OutputProcStream>(proc, const_cast<PDPrintParams*>(&params));
}

}  // namespace zolf::print

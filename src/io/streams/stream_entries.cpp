/*
 * Gives hosts plain functions over a stream object, answering a null stream with a fixed value and
 * turning a stream's failures into return codes. The entries that move data run their work through
 * CallForHost, which switches raising off and runs the body under Guard. Streams with
 * kStreamKeepsHostState also carry status bits: a transfer first clears them with StartAfresh,
 * then builds an Outcome, does its work, and lets the Outcome record what went wrong, in that
 * order. Printing and scanning reach the stream through two small adapters.
 */
#include "io/streams/stream_entries.h"

#include <algorithm>
#include <cstdarg>
#include <limits>

#include "io/streams/stream.h"
#include "runtime/error.h"
#include "values/numbers/print.h"
#include "values/numbers/scan.h"

namespace zolf {
namespace {

constexpr int32_t kLargestCount = std::numeric_limits<int32_t>::max();
constexpr uint32_t kStreamVersion = 0x800D0000;

int32_t Status(bool succeeded) { return succeeded ? 0 : -1; }

class StreamSink final : public PrintSink {
 public:
  explicit StreamSink(Stream& stream) : stream_(stream) {}
  void Write(std::string_view bytes) override { stream_.Write(bytes); }

 private:
  Stream& stream_;
};

class StreamSource final : public ScanSource {
 public:
  explicit StreamSource(Stream& stream) : stream_(stream) {}
  int Get() override { return stream_.Get(); }
  void Unget(int byte) override { stream_.Unget(byte); }

 private:
  Stream& stream_;
};

// A host's call never raises for a stream's failure, whatever the library asked of that stream.
template <class Body>
int32_t CallForHost(KSStm stm, int32_t without_stream, Body body) {
  // A null stream is answered before the body runs, so the bodies use stm without a check of their
  // own.
  if (!stm) return without_stream;
  return Guard([&]() -> int32_t {
    // Set again on each call and not put back afterwards.
    stm->SetRaising(false);
    return body();
  });
}

// A stream that keeps a host state starts its host's read, write and refill afresh, and ends them
// with what went wrong in them: a failure of the stream's, or a refusal.
bool KeepsState(KSStm stm) { return stm->Has(kStreamKeepsHostState); }

// Items of no bytes are all there at once on a stream that reads or writes them, except on a
// record's stream, which reports the request as a mistake and answers none.
int32_t ItemsOfNoBytes(KSStm stm, StreamTrait direction, int32_t item_count) {
  if (KeepsState(stm)) {
    KSAssertFailed(__FILE_NAME__, __LINE__, "itemSize > 0");
    return 0;
  }
  return stm->Has(direction) ? item_count : 0;
}

void StartAfresh(Stream& stream) {
  stream.ClearHostState();
  stream.ForgetLostPosition();
}

// Holds the failure count from before an operation, so that Keep charges a call only with failures
// added since. Build it before the operation it watches; built later, it would miss that
// operation's failure.
class Outcome {
 public:
  explicit Outcome(const Stream& stream) : failures_(stream.failures()) {}
  void Keep(Stream& stream, bool refused) const {
    if (stream.failures() == failures_ && !refused) return;
    const bool not_ready = stream.error() == kErrBytesNotReady;
    stream.SetHostState(not_ready ? kHostBytesNotReady : kHostFailed);
  }

 private:
  uint32_t failures_;
};

// The state bits under which KSStmTell and KSStmFlush answer -1. End of data is not among them, so
// a reader at its end still has a position.
constexpr uint8_t kNoPosition = kHostFailed | kHostPositionLost;

}  // namespace

int32_t KSStmVPrintf(KSStm stm, const char* format, va_list arguments) {
  return CallForHost(stm, -1, [&] {
    StreamSink sink(*stm);
    const int32_t count = VPrint(sink, format, arguments);
    // StreamSink drops the result of each write, so the count from VPrint cannot show a failed
    // one; the stream itself has to be asked.
    return stm->failed() ? -1 : count;
  });
}

int32_t KSStmPrintf(KSStm stm, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t count = KSStmVPrintf(stm, format, arguments);
  va_end(arguments);
  return count;
}

int32_t KSStmVScanf(KSStm stm, const char* format, va_list arguments) {
  return CallForHost(stm, -1, [&] {
    StreamSource source(*stm);
    return VScan(source, format, arguments);
  });
}

int32_t KSStmScanf(KSStm stm, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t count = KSStmVScanf(stm, format, arguments);
  va_end(arguments);
  return count;
}

int32_t KSStmSeek(KSStm stm, int32_t offset, int32_t whence) {
  // A stream either refuses an unknown origin or takes it as the start after an assertion: a
  // whence of 3 gives -1 on the first sort and seeks as 0 on the second. The null test is made
  // here too, because this choice asks the stream before CallForHost is reached.
  if (whence < 0 || whence > static_cast<int32_t>(SeekOrigin::kEnd)) {
    if (!stm || !stm->SeeksFromStartForUnknownOrigin()) return -1;
    KSAssertFailed(__FILE__, __LINE__, "whence is 0, 1 or 2");
    whence = static_cast<int32_t>(SeekOrigin::kStart);
  }
  return CallForHost(stm, -1, [&] {
    const bool moved = stm->Seek(offset, static_cast<SeekOrigin>(whence));
    if (!KeepsState(stm)) return Status(moved);
    // Only the end-of-data bit is dropped. The answer needs a state of zero, so a failure bit left
    // from earlier gives -1 even when the seek moved.
    stm->ClearHostState(kHostAtEnd);
    if (!moved) stm->SetHostState(stm->position_lost() ? kHostPositionLost : kHostFailed);
    return Status(stm->host_state() == 0);
  });
}

int32_t KSStmTell(KSStm stm) {
  // The null test must stay first, as the others use the stream. A position of 2147483648 does not
  // fit the result and gives -1 instead of wrapping.
  if (!stm || stm->Has(kStreamIsFilter) || stm->position_lost() ||
      (stm->host_state() & kNoPosition) != 0 || stm->Tell() > kLargestCount) {
    return -1;
  }
  return static_cast<int32_t>(stm->Tell());
}

int32_t KSStmGetc(KSStm stm) {
  return CallForHost(stm, kEndOfData, [&] {
    if (!KeepsState(stm)) {
      stm->ForgetLostPosition();
    } else if (stm->Buffered().empty()) {
      StartAfresh(*stm);
      const Outcome outcome(*stm);
      const int byte = stm->Get();
      outcome.Keep(*stm, false);
      return byte;
    }
    return stm->Get();
  });
}

int32_t KSStmUngetc(int32_t byte, KSStm stm) {
  if (!stm) return -1;
  // StepBack takes no value, so on such a stream the given byte is merely returned on success.
  if (KeepsState(stm)) {
    // Past the end there is no byte to take back; the state that says so stays.
    if ((stm->host_state() & kHostAtEnd) == 0 && !stm->StepBack()) stm->SetHostState(kHostFailed);
    return stm->host_state() == 0 ? byte : -1;
  }
  const bool taken =
      stm->Has(kStreamUngetStepsBack) ? stm->StepBack() : stm->HostMayUnget() && stm->Unget(byte);
  return taken ? byte : -1;
}

int32_t KSStmPutByte(int32_t byte, KSStm stm) {
  // Only the low eight bits count: 321 writes 65 and returns 65, and -1 writes 255 and returns
  // 255, which keeps success apart from the -1 of failure.
  const auto value = static_cast<uint8_t>(byte);
  return CallForHost(stm, -1, [&] {
    if (!KeepsState(stm)) {
      stm->ForgetLostPosition();
    } else if (!stm->HasWriteRoom()) {
      StartAfresh(*stm);
      const Outcome outcome(*stm);
      const bool put = stm->Put(value);
      outcome.Keep(*stm, !put);
      return put ? value : -1;
    }
    return stm->Put(value) ? value : -1;
  });
}

int32_t KSStmBytesAvail(KSStm stm) {
  // Looks only at what is buffered and reads nothing, so -1 means an empty buffer or a null
  // stream, not necessarily the end of data.
  const size_t count = stm ? std::min<size_t>(stm->Buffered().size(), kLargestCount) : 0;
  return count > 0 ? static_cast<int32_t>(count) : -1;
}

uint32_t KSStmGetVersion() { return kStreamVersion; }

KSFile KSStmGetFile(KSStm stm) { return stm ? stm->File() : nullptr; }

}  // namespace zolf

using namespace zolf;

int32_t KSStmRead(void* buffer, int32_t item_size, int32_t item_count, KSStm stm) {
  if (!buffer || item_size < 0 || item_count < 1) return 0;
  return CallForHost(stm, 0, [&] {
    // Must come before the divisions by item_size below.
    if (item_size == 0) return ItemsOfNoBytes(stm, kStreamReads, item_count);
    const bool counts_partial_items = stm->Has(kStreamCountsPartialItems);
    // Keeps the byte total within int32_t: 3000000 items of 1000 bytes are cut to 2147483. A
    // stream that counts partial items raises instead of reading fewer.
    const int32_t items = std::min(item_count, kLargestCount / item_size);
    Require(items == item_count || !counts_partial_items, kErrFileRead);
    StartAfresh(*stm);
    const Outcome outcome(*stm);
    const auto size = static_cast<size_t>(item_size);
    const size_t count = stm->Read({static_cast<uint8_t*>(buffer), size * items});
    if (KeepsState(stm)) {
      outcome.Keep(*stm, !stm->Has(kStreamReads));
      // Nothing read and nothing recorded against the call means the end of data.
      if (count == 0 && stm->host_state() == 0) stm->SetHostState(kHostAtEnd);
    }
    // With 10 bytes read in items of 4, a stream that counts partial items answers (10 + 3) / 4 =
    // 3, another 10 / 4 = 2.
    return static_cast<int32_t>((count + (counts_partial_items ? size - 1 : 0)) / size);
  });
}

int32_t KSStmWrite(const void* buffer, int32_t item_size, int32_t item_count, KSStm stm) {
  if (!buffer || item_size < 0 || item_count < 1) return 0;
  return CallForHost(stm, 0, [&] {
    if (item_size == 0) return ItemsOfNoBytes(stm, kStreamWrites, item_count);
    const bool keeps_state = KeepsState(stm);
    // Compared by division because the product could overflow: 65536 items of 65536 bytes exceed
    // 2147483647 / 65536 = 32767 and do not fit.
    const bool fits = item_count <= kLargestCount / item_size;
    Require(fits || !keeps_state, kErrInternal);
    StartAfresh(*stm);
    const Outcome outcome(*stm);
    if (!fits) return 0;
    const auto size = static_cast<size_t>(item_size);
    const size_t total = size * static_cast<size_t>(item_count);
    const size_t count = stm->WriteSome({static_cast<const uint8_t*>(buffer), total});
    if (!keeps_state) return static_cast<int32_t>(count / size);
    outcome.Keep(*stm, count < total);
    // All or nothing for a stream with a host state: a short write gives 0, where other streams
    // report the whole items written.
    return stm->host_state() == 0 ? item_count : 0;
  });
}

int32_t KSStmFlush(KSStm stm) {
  return CallForHost(stm, -1, [&] {
    // There is no StartAfresh here, so a failure bit from an earlier call still makes the flush
    // answer -1.
    const Outcome outcome(*stm);
    const bool flushed = stm->Flush();
    if (!KeepsState(stm)) return Status(flushed);
    outcome.Keep(*stm, false);
    // A reader that seeks goes to its end, and a seek leaves no end of data behind.
    if (!stm->Has(kStreamWrites) && stm->Has(kStreamSeeks)) stm->ClearHostState(kHostAtEnd);
    return Status((stm->host_state() & kNoPosition) == 0);
  });
}

int32_t KSStmClose(KSStm stm) {
  return CallForHost(stm, -1, [&] { return Status(stm->Close() == kNoError); });
}

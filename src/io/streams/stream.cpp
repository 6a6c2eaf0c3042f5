/*
 * Holds the slower paths behind the inline window calls: refilling a read window, handing over a
 * written one, seeking and closing. The steps of a kind that move data run through Attempt, which
 * turns a raise into a kept error. position_ lies past the unread bytes of a read window but
 * before the bytes waiting in a write window, so each path must change it together with the window
 * pointers or Tell goes wrong.
 */
#include "io/streams/stream.h"

#include <algorithm>

#include "runtime/error.h"

using zolf::ByteSpan;
using zolf::MutableByteSpan;

namespace {

// Below this, going through the window costs less than another call to the source.
constexpr size_t kLargeRead = 8192;
constexpr size_t kFirstReadAllStep = 4096;

}  // namespace

// Runs a step of the stream's kind. False if it raised.
template <class Step>
bool _t_KSStmRec::Attempt(Step step) {
  if (error_ == kErrBytesNotReady) error_ = kNoError;
  const KSErrorCode code = zolf::Try(step);
  if (code == kNoError) return true;
  // A step that calls Fail without raising still gives true here, so callers that depend on the
  // outcome also test failed().
  Fail(code);
  return false;
}

void _t_KSStmRec::Fail(KSErrorCode code) {
  if (!failed()) error_ = code;
  ++failures_;
  // Leaves no room to write, so that the inline Put and Write end up in CanWrite and are refused.
  put_end_ = put_;
  if (raising_) zolf::Raise(code);
}

void _t_KSStmRec::RaiseIfFailed() const { zolf::RaiseIfError(error_); }

bool _t_KSStmRec::Refill() {
  if (reading_put_back_) {
    reading_put_back_ = false;
    begin_ = next_ = std::exchange(parked_next_, nullptr);
    end_ = std::exchange(parked_end_, nullptr);
    if (next_ != end_) return true;
  }
  // The kind may free or overwrite the old window.
  begin_ = next_ = end_ = nullptr;
  window_start_ = position_;
  ByteSpan window;
  if (!Has(zolf::kStreamReads) || !Attempt([&] { window = Underflow(); })) return false;
  begin_ = next_ = window.data();
  end_ = next_ + window.size();
  // Tell takes off what is unread: after a first window of 4096 bytes with 10 taken, it gives 4096
  // - 4086 = 10.
  position_ += static_cast<int64_t>(window.size());
  return !window.empty();
}

void _t_KSStmRec::DropWindow() {
  position_ = window_start_ = Tell();
  begin_ = next_ = end_ = parked_next_ = parked_end_ = nullptr;
  reading_put_back_ = false;
}

bool _t_KSStmRec::Unget(int byte) {
  if (byte < 0 || !Has(zolf::kStreamReads)) return false;
  if (!reading_put_back_) {
    if (next_ != begin_ && next_[-1] == byte) {
      --next_;
      return true;
    }
    // A byte that cannot be had by stepping back goes into the stream's own cells, because the
    // window may be the caller's memory. The 16 cells fill from the back, so a seventeenth such
    // byte in a row is refused.
    reading_put_back_ = true;
    parked_next_ = next_;
    parked_end_ = end_;
    begin_ = put_back_.data();
    next_ = end_ = begin_ + put_back_.size();
  }
  if (next_ == begin_) return false;
  put_back_[static_cast<size_t>(--next_ - begin_)] = static_cast<uint8_t>(byte);
  return true;
}

size_t _t_KSStmRec::TryReadDirect(MutableByteSpan out) {
  if (next_ != end_ || reading_put_back_ || out.size() < kLargeRead) return 0;
  // After a direct read the old window no longer lies just before the position, so Unget must not
  // step back into it.
  begin_ = next_ = end_ = nullptr;
  size_t count = 0;
  Attempt([&] { count = ReadDirect(out); });
  position_ += static_cast<int64_t>(count);
  window_start_ = position_;
  return count;
}

size_t _t_KSStmRec::Read(MutableByteSpan out) {
  size_t done = 0;
  while (done < out.size()) {
    size_t count = TryReadDirect(out.subspan(done));
    if (count == 0) {
      const ByteSpan window = Window();
      if (window.empty()) break;
      count = std::min(window.size(), out.size() - done);
      // A reader over memory shows the caller's own bytes, which `out` may overlap, hence memmove.
      std::memmove(out.data() + done, window.data(), count);
      Consume(count);
    }
    done += count;
  }
  return done;
}

uint64_t _t_KSStmRec::Skip(uint64_t count) {
  uint64_t done = 0;
  while (done < count) {
    const size_t step = std::min<uint64_t>(Window().size(), count - done);
    if (step == 0) break;
    Consume(step);
    done += step;
  }
  return done;
}

std::optional<uint64_t> _t_KSStmRec::Remaining() {
  std::optional<int64_t> length;
  if (LengthIsFree()) Attempt([&] { length = Length(); });
  if (!length) return std::nullopt;
  return static_cast<uint64_t>(std::max<int64_t>(*length - Tell(), 0));
}

size_t _t_KSStmRec::ReadAll(zolf::Bytes& out, size_t limit) {
  const size_t start = out.size();
  // One byte more than is expected shows the end without another round.
  size_t step = Remaining().value_or(kFirstReadAllStep - 1) + 1;
  // With no known length the steps are 4096, 4096, 8192, 16384 and so on, each later one as large
  // as what has been read so far.
  for (size_t done = 0; done < limit; step = std::max(done, kFirstReadAllStep)) {
    step = std::min(step, limit - done);
    size_t count = 0;
    const MutableByteSpan room(out.Extend(step), step);
    const zolf::ScopeExit trim([&] { out.resize(start + done); });
    count = Read(room);
    done += count;
    if (count < step) break;
  }
  return out.size() - start;
}

bool _t_KSStmRec::CanWrite() {
  if (!Has(zolf::kStreamWrites)) return false;
  // Each refused write counts as a new failure but keeps the first error. Writing after Finish
  // gives kErrFileWrite.
  if (failed() || finished_) Fail(failed() ? error_ : kErrFileWrite);
  return !failed();
}

bool _t_KSStmRec::HandOver() {
  if (!CanWrite()) return false;
  const ByteSpan written(put_begin_, put_);
  MutableByteSpan window;
  // Cleared first, so that bytes whose Overflow failed are not handed over again at the close.
  // position_ moves on only afterwards, as Overflow takes it for the window's start.
  put_begin_ = put_ = put_end_ = nullptr;
  if (!Attempt([&] { window = Overflow(written); }) || failed()) return false;
  position_ += static_cast<int64_t>(written.size());
  put_begin_ = put_ = window.data();
  put_end_ = put_ + window.size();
  return true;
}

void _t_KSStmRec::SurrenderWindow() {
  if (put_ != put_begin_) HandOver();
  put_end_ = put_;
}

bool _t_KSStmRec::MakeRoom() {
  if (!HandOver()) return false;
  if (RoomLeft() > 0) return true;
  if (!Full()) Fail(kErrFileWrite);
  return false;
}

size_t _t_KSStmRec::WriteSome(ByteSpan bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (RoomLeft() == 0 && !MakeRoom()) break;
    const ByteSpan rest = bytes.subspan(done);
    // Direct writing needs an empty window, or the bytes held there would come out after these.
    // With 100 of 512 bytes used, a write of 600 copies 412, hands over the window and copies the
    // other 188.
    if (put_ == put_begin_ && rest.size() >= RoomLeft()) {
      bool taken = false;
      if (!Attempt([&] { taken = WriteDirect(rest); }) || failed()) break;
      if (taken) {
        position_ += static_cast<int64_t>(rest.size());
        put_end_ = put_;
        return bytes.size();
      }
    }
    const size_t count = std::min(RoomLeft(), rest.size());
    std::memcpy(put_, rest.data(), count);
    put_ += count;
    done += count;
  }
  return done;
}

bool _t_KSStmRec::Flush() {
  if (!Has(zolf::kStreamWrites)) {
    const bool can_jump = LengthIsFree() && Has(zolf::kStreamSeeks);
    if (can_jump) Seek(0, zolf::SeekOrigin::kEnd);
    if (!can_jump) Skip(std::numeric_limits<uint64_t>::max());
  } else if (!finished_ && HandOver()) {
    Attempt([&] { Sync(); });
  }
  return !failed();
}

void _t_KSStmRec::Complete(ByteSpan written) {
  if (!written.empty()) Overflow(written);
}

bool _t_KSStmRec::Finish() {
  // finished_ is tested first, so that closing after an explicit Finish does not make CanWrite
  // record a failure.
  if (finished_ || !CanWrite()) return false;
  finished_ = true;
  const ByteSpan written(put_begin_, put_);
  put_begin_ = put_ = put_end_ = nullptr;
  Attempt([&] { Complete(written); });
  position_ += static_cast<int64_t>(written.size());
  return !failed();
}

bool _t_KSStmRec::Seek(int64_t offset, zolf::SeekOrigin origin) {
  const bool was_lost = position_lost_;
  const bool moved = MoveBy(offset, origin);
  if (!moved && KeepsPlaceOnFailedSeek()) position_lost_ = was_lost;
  return moved;
}

bool _t_KSStmRec::MoveBy(int64_t offset, zolf::SeekOrigin origin) {
  if (!Has(zolf::kStreamSeeks)) return false;
  if (put_ != put_begin_ && !HandOver()) return false;
  std::optional<int64_t> base = origin == zolf::SeekOrigin::kCurrent ? Tell() : 0;
  // Set before the steps that can fail, so that each early return below leaves the place lost;
  // success clears it.
  position_lost_ = true;
  if (origin == zolf::SeekOrigin::kEnd && !Attempt([&] { base = Length(); })) return false;
  int64_t target = 0;
  if (!base || __builtin_add_overflow(*base, offset, &target) || target < 0) return false;

  // A target inside the window needs no call to the kind: with a 4096-byte window ending at 4096,
  // target 100 gives behind = 3996 and next_ lands on byte 100. Kinds whose length is not free get
  // MoveTo every time, since a host could notice the difference.
  const int64_t behind = position_ - target;
  if (LengthIsFree() && !reading_put_back_ && behind > 0 && behind <= end_ - begin_) {
    next_ = end_ - behind;
    position_lost_ = false;
    return true;
  }
  bool moved = false;
  if (!Attempt([&] { moved = MoveTo(target); }) || !moved) return false;
  DropWindow();
  put_begin_ = put_ = put_end_ = nullptr;
  position_ = window_start_ = target;
  position_lost_ = false;
  return true;
}

KSErrorCode _t_KSStmRec::Close() {
  if (--owners_ > 0) return kNoError;
  raising_ = false;
  Finish();
  // A plain reader's errors do not fail the close. Those of a writer or filter do, and come before
  // what Release gives.
  KSErrorCode code = Has(zolf::kStreamWrites) || Has(zolf::kStreamIsFilter) ? error_ : kNoError;
  KSErrorCode released = kNoError;
  const KSErrorCode raised = zolf::Try([&] { released = Release(); });
  if (code == kNoError) code = raised != kNoError ? raised : released;
  delete this;
  return code;
}

namespace zolf {

uint64_t CopyStream(Stream& from, Stream& to, uint64_t limit, WhenFull when_full) {
  uint64_t done = 0;
  while (done < limit) {
    const ByteSpan window = from.Window();
    const size_t count = std::min<uint64_t>(window.size(), limit - done);
    if (count == 0) {
      from.RaiseIfFailed();
      break;
    }
    const bool taken = to.Write(window.first(count));
    // The whole piece is consumed and counted even if `to` took just part of it: with a limit of
    // 1000 and a first piece of 400 cut short, kSkipRest reads up to 600 more.
    from.Consume(count);
    done += count;
    if (!taken) {
      if (to.failed()) Raise(to.error());
      if (when_full == WhenFull::kRaise) Raise(kErrFileWrite);
      done += from.Skip(limit - done);
      from.RaiseIfFailed();
      break;
    }
  }
  return done;
}

}  // namespace zolf

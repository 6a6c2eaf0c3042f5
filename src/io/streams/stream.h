// The byte stream behind KSStm: an inline window over bytes that each kind supplies or takes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "runtime/bytes.h"
#include "zolf/stream.h"

namespace zolf {

using Stream = _t_KSStmRec;

inline constexpr int kEndOfData = -1;

enum class SeekOrigin { kStart, kCurrent, kEnd };

// What a kind of stream is and can do.
enum StreamTrait : uint32_t {
  kStreamReads = 1,
  kStreamWrites = 2,
  kStreamSeeks = 4,
  kStreamIsFilter = 8,             // shows a host no position, and its damage fails the close
  kStreamCountsPartialItems = 16,  // KSStmRead rounds up
  kStreamUngetStepsBack = 32,      // KSStmUngetc steps back over the byte read, whatever it names
  kStreamKeepsHostState = 64,      // what goes wrong for a host shows until its next read or write
};

// What a host's failed operations left on a stream that keeps it.
enum HostState : uint8_t {
  kHostFailed = 1,
  kHostAtEnd = 2,
  kHostPositionLost = 4,
  kHostBytesNotReady = 8,
};

}  // namespace zolf

// A failure, be it damaged data or a raise from below, ends the operation with a short count and
// is kept as error(). Only a stream that was told to SetRaising passes it on as a raise.
struct _t_KSStmRec : zolf::KSAlloc {
 public:
  _t_KSStmRec(const _t_KSStmRec&) = delete;
  _t_KSStmRec& operator=(const _t_KSStmRec&) = delete;

  // ---- Reading

  // The next byte, or kEndOfData.
  int Get() { return next_ != end_ || Refill() ? *next_++ : zolf::kEndOfData; }
  int Peek() { return next_ != end_ || Refill() ? *next_ : zolf::kEndOfData; }
  bool AtEnd() { return Peek() == zolf::kEndOfData; }

  // The next bytes, without taking them; empty only at the end or on failure. They stay valid
  // until the stream next refills.
  zolf::ByteSpan Window() {
    if (next_ == end_) Refill();
    return Buffered();
  }
  zolf::ByteSpan Buffered() const { return {next_, end_}; }
  // Takes `count` bytes of the window.
  void Consume(size_t count) { next_ += count; }

  // Puts a byte back. Works across refills for a few bytes, and never writes to the source.
  bool Unget(int byte);
  // Whether a host may put a byte back, as into a window that it refills in place: over a byte
  // taken from the current window, or once into a window that holds none.
  bool HostMayUnget() const {
    const int64_t taken = Tell() - window_start_;
    return taken > 0 || (taken == 0 && next_ == end_ && parked_next_ == parked_end_);
  }
  // Takes back the last byte taken from the window; false at the start of a window that still has
  // bytes. Once the window is used up, the kind says what a step back is.
  bool StepBack() {
    if (next_ != begin_) {
      --next_;
      return true;
    }
    return next_ == end_ && StepBackPastWindow();
  }

  // Short only at the end or on failure.
  size_t Read(zolf::MutableByteSpan out);
  uint64_t Skip(uint64_t count);
  // Appends what is left, up to `limit` bytes, and gives how many that was.
  size_t ReadAll(zolf::Bytes& out, size_t limit = std::numeric_limits<size_t>::max());
  // How many bytes are left, where that is known without reading them.
  std::optional<uint64_t> Remaining();

  // ---- Writing. Each gives false once the stream has failed.

  bool Put(uint8_t byte) {
    if (put_ == put_end_ && !MakeRoom()) return false;
    *put_++ = byte;
    return true;
  }
  bool Write(zolf::ByteSpan bytes) {
    if (bytes.empty() || bytes.size() > RoomLeft()) return WriteSome(bytes) == bytes.size();
    std::memcpy(put_, bytes.data(), bytes.size());
    put_ += bytes.size();
    return true;
  }
  bool Write(std::string_view text) { return Write(zolf::AsBytes(text)); }
  // Gives the number of bytes taken.
  size_t WriteSome(zolf::ByteSpan bytes);

  // Space to write into, empty on failure or once a writer that takes a known amount has it all.
  // Commit says how much of it was filled.
  zolf::MutableByteSpan Room() {
    if (put_ == put_end_) MakeRoom();
    return {put_, put_end_};
  }
  void Commit(size_t count) { put_ += count; }

  // A writer hands on what it holds, down the whole chain. A reader discards the rest.
  bool Flush();
  // Ends a writer's data, with its end marker if it has one. Closing does this too.
  bool Finish();

  // ---- Position

  // Any stream can tell; one that cannot seek counts the bytes that passed.
  int64_t Tell() const {
    return position_ + (put_ - put_begin_) - (end_ - next_) - (parked_end_ - parked_next_);
  }
  bool Seek(int64_t offset, zolf::SeekOrigin origin = zolf::SeekOrigin::kStart);
  // After a seek that failed, until the stream next moves: a host is then told no position.
  bool position_lost() const { return position_lost_; }
  void ForgetLostPosition() { position_lost_ = false; }

  // ---- What a host was told went wrong (zolf::HostState bits). The host's read, write and
  // refill clear it; its unget, seek, flush and tell do not.
  uint8_t host_state() const { return host_state_; }
  void SetHostState(uint8_t bits) { host_state_ |= bits; }
  void ClearHostState(uint8_t bits = 0xFF) { host_state_ &= static_cast<uint8_t>(~bits); }
  // Whether the next Put goes into the window without asking the kind for room.
  bool HasWriteRoom() const { return put_ != put_end_; }

  // ---- State

  bool Has(zolf::StreamTrait trait) const { return (traits_ & trait) != 0; }
  bool failed() const { return error_ != kNoError; }
  // How many times an operation has failed, so that a caller can tell whether its own did.
  uint32_t failures() const { return failures_; }
  // The first failure. kErrBytesNotReady lasts only until the next attempt.
  KSErrorCode error() const { return error_; }
  void RaiseIfFailed() const;
  void SetRaising(bool raising) { raising_ = raising; }

  // Whether a seek from an origin that it does not know is reported and taken from the start,
  // rather than refused.
  virtual bool SeeksFromStartForUnknownOrigin() const { return false; }
  // The file that this stream reads or writes directly, if any.
  virtual KSFile File() const { return nullptr; }
  // Bytes that lie in memory for the stream's whole life, or null.
  virtual const uint8_t* DirectAccess(int64_t /*offset*/, int64_t /*length*/) { return nullptr; }

  // ---- Ownership; prefer StmPtr

  void AddOwner() { ++owners_; }
  // Gives up one owner. The last one finishes and frees the stream. Never raises.
  KSErrorCode Close();

 protected:
  explicit _t_KSStmRec(uint32_t traits, int64_t position = 0)
      : position_(position), window_start_(position), traits_(traits) {}
  virtual ~_t_KSStmRec() = default;

  // A kind of stream overrides some of these. Each may raise, or call Fail.

  // The bytes that follow position(); empty at the end. May be called again after that.
  virtual zolf::ByteSpan Underflow() { return {}; }
  // Reads a large block without the window. 0 means "use the window".
  virtual size_t ReadDirect(zolf::MutableByteSpan /*out*/) { return 0; }

  // Takes the bytes written at position() into the last window, and gives the next window.
  virtual zolf::MutableByteSpan Overflow(zolf::ByteSpan /*written*/) { return {}; }
  // Takes a large block without the window, which is empty. False means "use the window".
  virtual bool WriteDirect(zolf::ByteSpan /*bytes*/) { return false; }
  // A writer that has all the bytes it takes; an empty window is then no failure.
  virtual bool Full() const { return false; }
  // After the Overflow of a flush.
  virtual void Sync() {}
  // Takes the last bytes and ends the data.
  virtual void Complete(zolf::ByteSpan written);

  // Prepares for reading or writing at `target`. Overflow has taken what was written.
  virtual bool MoveTo(int64_t /*target*/) { return false; }
  virtual std::optional<int64_t> Length() { return std::nullopt; }
  // Remaining may ask for the length only where that has no effect that a host could see.
  virtual bool LengthIsFree() const { return false; }
  // Whether a seek that fails leaves the position to tell, rather than losing it.
  virtual bool KeepsPlaceOnFailedSeek() const { return false; }
  // A step back with an empty window: a reader has handed out no byte of it and keeps its place.
  virtual bool StepBackPastWindow() { return Has(zolf::kStreamReads); }

  // Lets go of what lies below, at the last close, and gives its failure.
  virtual KSErrorCode Release() { return kNoError; }

  void Fail(KSErrorCode code);
  // Reading: just past the window. Writing: the window's start.
  int64_t position() const { return position_; }
  // Forgets the read window, so that Underflow is asked for the first unread byte.
  void DropWindow();
  // Hands over what was written and gives up the write window until the next write.
  void SurrenderWindow();
  size_t write_window_size() const { return static_cast<size_t>(put_end_ - put_begin_); }

 private:
  size_t RoomLeft() const { return static_cast<size_t>(put_end_ - put_); }
  bool Refill();
  size_t TryReadDirect(zolf::MutableByteSpan out);
  bool MakeRoom();
  bool HandOver();
  bool CanWrite();
  // Seek, but a failure may leave the position lost.
  bool MoveBy(int64_t offset, zolf::SeekOrigin origin);
  template <class Step>
  bool Attempt(Step step);

  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  const uint8_t* begin_ = nullptr;
  uint8_t* put_ = nullptr;
  uint8_t* put_end_ = nullptr;
  uint8_t* put_begin_ = nullptr;
  int64_t position_;
  // Where the window that is being read began, for a host's unget.
  int64_t window_start_;

  // While bytes that were put back are read from their own cells, the true window is parked.
  const uint8_t* parked_next_ = nullptr;
  const uint8_t* parked_end_ = nullptr;
  std::array<uint8_t, 16> put_back_;

  uint32_t traits_;
  uint32_t owners_ = 1;
  KSErrorCode error_ = kNoError;
  uint32_t failures_ = 0;
  bool reading_put_back_ = false;
  bool position_lost_ = false;
  uint8_t host_state_ = 0;
  bool raising_ = false;
  bool finished_ = false;
};

namespace zolf {

// An owner of a stream. The stream closes when its last owner goes.
class StmPtr {
 public:
  StmPtr() = default;
  StmPtr(std::nullptr_t) {}
  // Takes over the caller's duty to close.
  explicit StmPtr(KSStm stm) : stm_(stm) {}
  StmPtr(StmPtr&& other) noexcept : stm_(other.release()) {}
  StmPtr& operator=(StmPtr other) noexcept {
    std::swap(stm_, other.stm_);
    return *this;
  }
  ~StmPtr() { Close(); }

  // One more owner: how a filter is put over a stream that is to stay open after it.
  static StmPtr Share(KSStm stm) {
    if (stm) stm->AddOwner();
    return StmPtr(stm);
  }
  StmPtr Share() const { return Share(stm_); }

  // A writer must check this: it gives the failure that lost data, if there was one.
  KSErrorCode Close() { return stm_ ? release()->Close() : kNoError; }

  [[nodiscard]] KSStm release() { return std::exchange(stm_, nullptr); }
  KSStm get() const { return stm_; }
  Stream* operator->() const { return stm_; }
  Stream& operator*() const { return *stm_; }
  explicit operator bool() const { return stm_ != nullptr; }

 private:
  KSStm stm_ = nullptr;
};

template <class Kind, class... Args>
StmPtr MakeStream(Args&&... args) {
  return StmPtr(new Kind(std::forward<Args>(args)...));
}

// What a copy does when the destination stops taking bytes without having failed, as a writer
// that takes a known amount (an image's samples) does once it has them all.
enum class WhenFull {
  kRaise,     // the copy raises kErrFileWrite
  kSkipRest,  // the bytes past what fits, up to the limit, are read and ignored
};

// Copies up to `limit` bytes and gives how many were read. Raises the failure of either stream.
uint64_t CopyStream(Stream& from, Stream& to, uint64_t limit = std::numeric_limits<uint64_t>::max(),
                    WhenFull when_full = WhenFull::kRaise);

}  // namespace zolf

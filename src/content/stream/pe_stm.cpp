/*
 * Keeps a byte stream in a memory buffer that grows in steps and, once its limit is reached, moves
 * the bytes to a temporary file. From then on the buffer is a window on that file: window_start_
 * is its place there, window_length_ its filled part and cursor_ the position inside it. Writing
 * marks the window dirty, and a dirty window is flushed before another part of the file is loaded.
 * Configure has to run before the first write, since it sets the step by which the buffer grows.
 */
#include "content/stream/pe_stm.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "io/files/file.h"
#include "runtime/error.h"
#include "zolf/errors.h"
#include "zolf/file.h"

namespace zolf {
namespace {

constexpr int32_t kPage = 4096;
constexpr int32_t kUnboundedStep = 32768;

// The sum is taken in 64 bits, so a value near the int32 limit cannot overflow before the cap
// applies. 5000 with a step of 4096 gives 8192.
int32_t RoundUp(int32_t value, int32_t step) {
  const int64_t rounded = (static_cast<int64_t>(value) + step - 1) / step * step;
  return static_cast<int32_t>(std::min<int64_t>(rounded, kPEStmUnbounded));
}

}  // namespace

PEStmRec::~PEStmRec() {
  KSfree(buffer_);
  if (file_) {
    if (state_ != kPEStmStateFile)
      KSAssertFailed(__FILE_NAME__, __LINE__, "mState == kPEStmStateFile");
    KSFileCloseRemove(file_);
  }
}

void PEStmRec::Configure(int32_t alloc_max, int32_t alloc_inc) {
  if (alloc_max < -1) KSAssertFailed(__FILE_NAME__, __LINE__, "allocMax >= -1");
  if (alloc_inc < 0) KSAssertFailed(__FILE_NAME__, __LINE__, "allocInc >= 0");
  if (alloc_max_ != 0 && alloc_max_ != -1 && alloc_inc_ != 0 && alloc_inc > 0 &&
      alloc_max_ % alloc_inc != 0) {
    KSAssertFailed(__FILE_NAME__, __LINE__,
                   "mAllocMax == 0 || mAllocMax == -1 || mAllocInc == 0 || "
                   "(mAllocMax % allocInc) == 0");
  }
  int32_t step = alloc_inc <= 0 ? kPage : RoundUp(alloc_inc, kPage);
  // A stream that has spilled stays in its file.
  const bool spilled = state_ == kPEStmStateFile;
  if (alloc_max == -1) {
    alloc_max_ = kPEStmUnbounded;
    step = std::max(step, kUnboundedStep);
    if (!spilled) state_ = kPEStmStateMemUnbounded;
  } else {
    // The limit is rounded up to whole steps: a maximum of 10000 with an increment of 5000 gives
    // steps of 8192 and a limit of 16384.
    alloc_max_ = alloc_max <= 0 ? 0 : RoundUp(alloc_max, step);
    if (!spilled) state_ = kPEStmStateMem;
  }
  alloc_inc_ = step;
}

bool PEStmRec::Grow() {
  // The first buffer is granted even under a limit of 0, because a spilled stream still needs a
  // window to work through.
  if (buffer_ && allocated_ >= alloc_max_) return false;
  const int64_t size = static_cast<int64_t>(allocated_) + alloc_inc_;
  Require(size <= std::numeric_limits<int32_t>::max(), kErrNoMemory);
  buffer_ = static_cast<uint8_t*>(KSreallocOrRaise(buffer_, static_cast<size_t>(size)));
  allocated_ = static_cast<int32_t>(size);
  return true;
}

void PEStmRec::OpenTempFile() {
  if (state_ != kPEStmStateMem) KSAssertFailed(__FILE_NAME__, __LINE__, "mState == kPEStmStateMem");
  KSFileSys fs = KSGetTempFileSys();
  KSPathName path = KSFileSysGetTempPathName(fs, nullptr);
  Require(path != nullptr, kErrFileIO);
  KSFile file = nullptr;
  const KSErrorCode code = KSFileSysOpenFile(fs, path, kCreateReadWrite, &file);
  // The path is released before an error is raised, so a failed open does not leak it. The state
  // changes only once the file is open.
  KSFileSysReleasePathName(fs, path);
  RaiseIfError(code);
  file_ = file;
  state_ = kPEStmStateFile;
}

// The window moves on behind the bytes just written and starts empty, so sequential writes
// continue without reading the file first.
void PEStmRec::Flush() {
  if (!dirty_ || !buffer_ || !file_) return;
  const int32_t written = KSFileWriteAtOffset(file_, window_start_, buffer_, window_length_, 0);
  Require(written == window_length_, kErrFileIO);
  window_start_ += static_cast<uint64_t>(written);
  dirty_ = false;
  window_length_ = 0;
  cursor_ = 0;
}

// Null bytes stand for zeros, which SetLength uses to extend the stream. The stream spills only
// when a further byte needs room: with a limit of 131072, that many bytes stay in memory and the
// next one opens the file.
size_t PEStmRec::Write(const void* bytes, size_t count) {
  if (count == 0) return 0;
  const auto* from = static_cast<const uint8_t*>(bytes);
  size_t left = count;
  for (;;) {
    const size_t room = static_cast<size_t>(allocated_ - cursor_);
    const size_t take = std::min(room, left);
    if (take > 0) {
      if (from) {
        std::memcpy(buffer_ + cursor_, from, take);
        from += take;
      } else {
        std::memset(buffer_ + cursor_, 0, take);
      }
      cursor_ += static_cast<int32_t>(take);
      // Writing after a seek back overwrites bytes without shortening the stream.
      window_length_ = std::max(window_length_, cursor_);
      dirty_ = true;
      left -= take;
    }
    if (left == 0) return count;
    if (!Grow()) {
      if (!file_) OpenTempFile();
      Flush();
    }
  }
}

uint64_t PEStmRec::Length() const {
  const uint64_t file_end = file_ ? KSFileGetEOF64(file_) : 0;
  // Unflushed bytes may reach past the end of the file, and the file may go on past the window, so
  // the larger end counts.
  return std::max(file_end, window_start_ + static_cast<uint64_t>(window_length_));
}

// A position past the end is cut to the length, so a seek leaves no gap; the caller gets the
// position reached.
uint64_t PEStmRec::Seek(uint64_t position) {
  if (file_) {
    position = std::min(position, Length());
    if (position >= window_start_ && position < window_start_ + window_length_) {
      cursor_ = static_cast<int32_t>(position - window_start_);
      return position;
    }
    Flush();
    // Windows loaded here start at multiples of the buffer size: with 8192 bytes allocated,
    // position 10000 loads from 8192 and puts the cursor at 1808. A file is opened only after Grow
    // has given a buffer, so the divisor is not zero.
    window_start_ = position - position % static_cast<uint64_t>(allocated_);
    const int32_t got = KSFileReadAtOffset(file_, window_start_, buffer_, allocated_, 0);
    Require(got >= 0, kErrFileIO);
    window_length_ = got;
    cursor_ = static_cast<int32_t>(position - window_start_);
    return position;
  }
  cursor_ = static_cast<int32_t>(std::min<uint64_t>(position, window_length_));
  return static_cast<uint64_t>(cursor_);
}

size_t PEStmRec::Read(void* destination, size_t count) {
  if (!destination) {
    KSAssertFailed(__FILE_NAME__, __LINE__, "ptr != NULL && len >= offset");
    return 0;
  }
  auto* to = static_cast<uint8_t*>(destination);
  if (state_ == kPEStmStateMem || state_ == kPEStmStateMemUnbounded) {
    const size_t take = std::min(count, static_cast<size_t>(window_length_ - cursor_));
    if (take) std::memcpy(to, buffer_ + cursor_, take);
    cursor_ += static_cast<int32_t>(take);
    return take;
  }
  if (state_ != kPEStmStateFile) return 0;
  const uint64_t length = Length();
  uint64_t position = Tell();
  // The inner minimum keeps the unsigned subtraction from wrapping.
  count = static_cast<size_t>(std::min<uint64_t>(count, length - std::min(length, position)));
  size_t done = 0;
  while (done < count) {
    // Seek loads the next window when this one is used up, and may flush first, so reading can
    // write to the file. With a buffer of 131072, reading 200000 bytes from position 0 takes
    // 131072 and then 68928.
    Seek(position);
    const size_t avail = static_cast<size_t>(window_length_ - cursor_);
    if (avail == 0) break;
    const size_t take = std::min(avail, count - done);
    std::memcpy(to + done, buffer_ + cursor_, take);
    cursor_ += static_cast<int32_t>(take);
    done += take;
    position += take;
  }
  return done;
}

// A change of length, either way, leaves the position at the new end.
uint64_t PEStmRec::SetLength(uint64_t length) {
  const uint64_t current = Length();
  if (length > current) {
    Seek(current);
    uint64_t left = length - current;
    while (left > 0) {
      const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, 1u << 30));
      Write(nullptr, chunk);
      left -= chunk;
    }
  } else if (length < current) {
    Seek(length);
    if (file_) KSFileSetEOF64(file_, length);
    // The window is cut as well as the file, or a later Flush would write the dropped bytes back.
    window_length_ = static_cast<int32_t>(length - window_start_);
    cursor_ = std::min(cursor_, window_length_);
  }
  return length;
}

void PEStmRec::SwapContents(PEStmRec& other) {
  std::swap(buffer_, other.buffer_);
  std::swap(allocated_, other.allocated_);
  std::swap(alloc_inc_, other.alloc_inc_);
  std::swap(alloc_max_, other.alloc_max_);
  std::swap(window_start_, other.window_start_);
  std::swap(window_length_, other.window_length_);
  std::swap(cursor_, other.cursor_);
  // The file and the state have to move together, since the destructor checks one against the
  // other.
  std::swap(file_, other.file_);
  std::swap(state_, other.state_);
  std::swap(dirty_, other.dirty_);
}

// --- The operations on handles

PEStm PEStmCreate(int32_t alloc_max, int32_t alloc_inc) {
  PEStm stm(new PEStmRec);
  stm->Configure(alloc_max, alloc_inc);
  return stm;
}

PEStm PEStmCreateSmall() { return PEStmCreate(131072, 0); }

size_t PEStmWrite(PEStmRec& stm, const void* bytes, size_t count) {
  return stm.Write(bytes, count);
}
size_t PEStmRead(PEStmRec& stm, void* destination, size_t count) {
  return stm.Read(destination, count);
}
uint64_t PEStmSeek(PEStmRec& stm, uint64_t position) { return stm.Seek(position); }
uint64_t PEStmTell(const PEStmRec& stm) { return stm.Tell(); }
uint64_t PEStmGetLength(const PEStmRec& stm) { return stm.Length(); }
uint64_t PEStmSetLength(PEStmRec& stm, uint64_t length) { return stm.SetLength(length); }
// The step in force is kept and the new limit rounded to it: with steps of 4096, 10000 becomes
// 12288. A lower limit does not shrink the buffer, it only stops further growth.
void PEStmSetAllocMax(PEStmRec& stm, int32_t alloc_max) {
  stm.Configure(alloc_max, stm.alloc_inc());
}
bool PEStmIsMemOnly(const PEStmRec& stm) { return !stm.has_file(); }

// A later write may reallocate the buffer, so the pointer holds only until then.
uint8_t* PEStmGetMemPtr(const PEStmRec& stm) {
  switch (stm.state()) {
    case kPEStmStateMem:
    case kPEStmStateMemUnbounded:
      return stm.buffer();
    case kPEStmStateFile:
      KSAssertFailed(__FILE_NAME__, __LINE__, "0");
      return nullptr;
    default:
      return nullptr;
  }
}

void PEStmSwap(PEStmRec& a, PEStmRec& b) { a.SwapContents(b); }

}  // namespace zolf

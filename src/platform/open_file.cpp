/*
 * Implements a file that is locked while open, read and written at explicit offsets, and moved
 * into place under its final name. Open takes the lock before it empties anything, and Read and
 * Write loop until the whole range is done, the file ends or an error occurs. For a pipe or
 * device, streamed_ counts the bytes sent in order and stands in for the size. MoveTo renames in
 * one step and turns to MoveAcrossVolumes, which copies and then renames, when source and target
 * lie on different volumes.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/file.h"

namespace zolf::platform {
namespace {

constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kOthersBits = 0077;
constexpr size_t kCopyBlock = 1 << 20;

// Repeats a call that a signal interrupted; the callable must return a negative value and set
// errno on failure.
template <class Call>
auto Retrying(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

SystemError Outcome(int result) { return result < 0 ? errno : 0; }

bool FitsOffset(uint64_t offset, uint64_t count) {
  constexpr auto kLargest = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  // Subtracting instead of adding keeps the test from wrapping when both numbers are huge.
  return offset <= kLargest && count <= kLargest - offset;
}

// Without O_NONBLOCK, opening a pipe would wait for its other end.
int OpenDescriptor(const char* path, int flags, mode_t mode = 0) {
  return Retrying([&] { return open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode); });
}

int OpenPrivate(const char* path) {
  // O_EXCL ensures that a file made here is new and has the private mode from the start.
  const int made = OpenDescriptor(path, O_RDWR | O_CREAT | O_EXCL, kPrivateMode);
  if (made >= 0 || errno != EEXIST) return made;
  const int found = OpenDescriptor(path, O_RDWR | O_NOFOLLOW);
  struct stat status;
  // An existing file is accepted only if it is a regular file of this user, with one name and no
  // rights for others; mode 0640 leaves 040 under the mask and is refused. The checks use the
  // descriptor, so they concern the very file that is returned.
  if (found >= 0 && fstat(found, &status) == 0 && S_ISREG(status.st_mode) &&
      status.st_uid == geteuid() && status.st_nlink == 1 && (status.st_mode & kOthersBits) == 0) {
    return found;
  }
  if (found >= 0) close(found);
  // fstat and close may have changed errno, so the reason is set again for the caller.
  errno = EEXIST;
  return -1;
}

int OpenFor(const char* path, OpenFile::Access access) {
  switch (access) {
    case OpenFile::Access::kRead:
      return OpenDescriptor(path, O_RDONLY);
    case OpenFile::Access::kWrite:
      return OpenDescriptor(path, O_RDWR);
    case OpenFile::Access::kCreate:
      return OpenDescriptor(path, O_RDWR | O_CREAT, kNewFileMode);
    case OpenFile::Access::kCreatePrivate:
      break;
  }
  return OpenPrivate(path);
}

// umask() can only read the mask by changing it under the feet of other threads.
mode_t CreationMask() {
  // This usual mask stands if the status file cannot be read or has no such line.
  unsigned mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) && std::sscanf(line, "Umask: %o", &mask) != 1) {
    }
    std::fclose(status);
  }
  return mask;
}

// Only a privileged user may give a file away, but any member may keep its group. Where even that
// fails, the old group's rights must not pass to ours.
void TakeOverPermissions(int descriptor, const struct stat& model) {
  mode_t mode = model.st_mode & kPermissionBits;
  if (fchown(descriptor, model.st_uid, model.st_gid) != 0 &&
      fchown(descriptor, static_cast<uid_t>(-1), model.st_gid) != 0) {
    // The group gets what everybody else has: 0664 becomes 0604 without its group bits, then 0644.
    mode = (mode & ~S_IRWXG) | (mode & S_IRWXO) << 3;
  }
  fchmod(descriptor, mode);
}

SystemError CopyContents(OpenFile& from, OpenFile& to) {
  std::vector<uint8_t> block(kCopyBlock);
  for (uint64_t offset = 0;; offset += block.size()) {
    size_t count = 0;
    size_t written = 0;
    if (const SystemError error = from.Read(offset, block, count)) return error;
    if (const SystemError error = to.Write(offset, {block.data(), count}, written)) return error;
    // A short block means the end. A file of exactly one block takes a second turn that reads and
    // writes nothing, then syncs.
    if (count < block.size()) return to.Sync();
  }
}

}  // namespace

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  // Swapping hands the old descriptor to the other object instead of losing it.
  std::swap(descriptor_, other.descriptor_);
  std::swap(is_regular_, other.is_regular_);
  std::swap(write_behind_, other.write_behind_);
  std::swap(streamed_, other.streamed_);
  return *this;
}

SystemError OpenFile::Open(const char* path, Access access) {
  // The work is done on a local object, so a failed Open leaves this one as it was.
  OpenFile file;
  file.descriptor_ = OpenFor(path, access);
  struct stat status;
  if (file.descriptor_ < 0 || fstat(file.descriptor_, &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  file.is_regular_ = S_ISREG(status.st_mode);
  if (file.is_regular_) {
    // A volume that has no locks is used without them.
    const int lock = access == Access::kRead ? LOCK_SH : LOCK_EX;
    if (flock(file.descriptor_, lock | LOCK_NB) != 0 && errno == EWOULDBLOCK) return errno;
    // Only now is it certain that nobody is reading what is about to be lost.
    const bool empties = access == Access::kCreate || access == Access::kCreatePrivate;
    if (empties && status.st_size != 0) {
      if (const SystemError error = file.SetSize(0)) return error;
    }
  } else {
    // Clears the O_NONBLOCK that was needed only for opening, so that later reads and writes wait.
    fcntl(file.descriptor_, F_SETFL, 0);
  }
  *this = std::move(file);
  return 0;
}

SystemError OpenFile::Close() {
  if (descriptor_ < 0) return 0;
  // The member is cleared first, so a second Close does nothing. Linux has released the descriptor
  // even when close reports EINTR, and a retry could close one that another thread has just
  // opened.
  const SystemError error = Outcome(close(std::exchange(descriptor_, -1)));
  return error == EINTR ? 0 : error;
}

SystemError OpenFile::Read(uint64_t offset, std::span<uint8_t> out, size_t& done) {
  done = 0;
  // A range beyond the largest offset reads as if past the end: success with no bytes.
  if (!FitsOffset(offset, out.size())) return 0;
  while (done < out.size()) {
    const ssize_t count = Retrying([&] {
      return pread(descriptor_, &out[done], out.size() - done, static_cast<off_t>(offset + done));
    });
    // Zero means the end of the file, which is no error; the caller sees it as `done` below the
    // size asked for.
    if (count <= 0) return count < 0 ? errno : 0;
    done += static_cast<size_t>(count);
  }
  return 0;
}

SystemError OpenFile::Write(uint64_t offset, std::span<const uint8_t> bytes, size_t& done) {
  done = 0;
  if (!FitsOffset(offset, bytes.size())) return EFBIG;
  // A pipe has no offsets, but takes bytes that come in order.
  const bool in_order = !is_regular_ && offset == streamed_;
  // After 100 streamed bytes, a write at offset 100 is in order and goes to write(). Another
  // offset goes to pwrite(), which a pipe refuses.
  while (done < bytes.size()) {
    const size_t left = bytes.size() - done;
    const ssize_t count = Retrying([&] {
      return in_order ? write(descriptor_, &bytes[done], left)
                      : pwrite(descriptor_, &bytes[done], left, static_cast<off_t>(offset + done));
    });
    // A write that takes nothing is reported as a full volume, or the loop would never end.
    if (count <= 0) return count < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(count);
    if (in_order) streamed_ += static_cast<size_t>(count);
  }
  // Only a hint: a failure shows at the sync.
  if (write_behind_ && is_regular_ && done > 0) {
    sync_file_range(descriptor_, static_cast<off_t>(offset), static_cast<off_t>(done),
                    SYNC_FILE_RANGE_WRITE);
  }
  return 0;
}

SystemError OpenFile::GetSize(uint64_t& size) const {
  struct stat status;
  if (fstat(descriptor_, &status) != 0) return errno;
  size = is_regular_ ? static_cast<uint64_t>(status.st_size) : streamed_;
  return 0;
}

SystemError OpenFile::SetSize(uint64_t size) {
  if (!FitsOffset(size, 0)) return EFBIG;
  // What has been sent cannot be cut or extended, so only the present size is accepted.
  if (!is_regular_) return size == streamed_ ? 0 : EINVAL;
  return Outcome(Retrying([&] { return ftruncate(descriptor_, static_cast<off_t>(size)); }));
}

SystemError OpenFile::Sync() {
  return is_regular_ ? Outcome(Retrying([&] { return fsync(descriptor_); })) : 0;
}

// A new request on the same descriptor converts the lock it holds, which lets others in that open
// with kRead.
void OpenFile::ShareLock() { flock(descriptor_, LOCK_SH | LOCK_NB); }

bool OpenFile::IsAt(const char* path) const {
  struct stat own;
  struct stat other;
  return fstat(descriptor_, &own) == 0 && stat(path, &other) == 0 && own.st_dev == other.st_dev &&
         own.st_ino == other.st_ino;
}

SystemError OpenFile::MoveTo(const char* from, const char* to, bool publish) {
  // Links are resolved first, so that a link at `to` survives and the file behind it is replaced.
  const std::string target = FollowLinks(to);
  struct stat replaced;
  if (stat(target.c_str(), &replaced) == 0) {
    if (!S_ISREG(replaced.st_mode)) return EPERM;
    // The descriptor is taken to be the file at `from`, which therefore has its final permissions
    // before the rename shows it.
    TakeOverPermissions(descriptor_, replaced);
  } else if (errno != ENOENT) {
    return errno;
  } else if (publish) {
    // A file with nothing to replace gets the mode of any new file: 0666 under a mask of 022 gives
    // 0644.
    fchmod(descriptor_, kNewFileMode & ~CreationMask());
  }
  const SystemError error = Outcome(std::rename(from, target.c_str()));
  return error == EXDEV ? MoveAcrossVolumes(from, target) : error;
}

// The copy is made beside the target, so that the target is still replaced in one step.
SystemError OpenFile::MoveAcrossVolumes(const char* from, const std::string& to) {
  // "/v/x" gives "/v/T7MXXXXXX". Without a slash, rfind's npos plus 1 is 0, so the copy goes to
  // the current folder.
  std::string beside = to.substr(0, to.rfind('/') + 1) + "T7MXXXXXX";
  OpenFile copy;
  copy.descriptor_ = mkostemp(beside.data(), O_CLOEXEC);
  if (copy.descriptor_ < 0) return errno;
  struct stat status;
  SystemError error = Outcome(fstat(descriptor_, &status));
  if (error == 0) {
    // MoveTo has already fitted this file's permissions to the target, so the copy takes them from
    // here.
    TakeOverPermissions(copy.descriptor_, status);
    error = CopyContents(*this, copy);
  }
  // CopyContents has synced the copy by now, so the target's name never points to contents that
  // are still unwritten.
  if (error == 0) error = Outcome(std::rename(beside.c_str(), to.c_str()));
  if (error != 0) {
    unlink(beside.c_str());
    return error;
  }
  // The source goes only once the new name is on disk. If that sync fails both files stay, and the
  // move still counts as done.
  if (SyncFolderOf(to.c_str()) == 0) unlink(from);
  *this = std::move(copy);
  return 0;
}

SystemError SetStreamSize(std::FILE* stream, uint64_t size) {
  // Buffered bytes must go out first, or a later flush could write them past the new end.
  if (std::fflush(stream) != 0) return errno;
  if (size > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return EFBIG;
  return ftruncate(fileno(stream), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

}  // namespace zolf::platform

/*
 * Answers questions about files and folders by path, and makes, removes, lists, syncs and locks
 * them through Linux system calls. Operations such as RemoveFile and MakeFolder return 0 or the
 * errno value, while a query whose system call fails gives false, zero or an empty result.
 * FolderOf and FollowLinks serve SyncFolderOf, which needs the folder where the name really lives.
 * A FolderReader must be opened with success before Next is called, and a descriptor from
 * TryLockFile goes back to UnlockFile.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/file.h"

namespace zolf::platform {
namespace {

constexpr mode_t kWriteBits = 0222;
constexpr mode_t kNewFolderMode = 0777;
constexpr int kLongestLinkChain = 40;

std::optional<CalendarTime> LocalTime(const statx_timestamp& stamp) {
  const time_t seconds = stamp.tv_sec;
  std::tm local;
  // A stamp of exactly 0 seconds counts as no time at all, like one that cannot be converted.
  if (seconds == 0 || !localtime_r(&seconds, &local)) return std::nullopt;
  return CalendarTime{.year = local.tm_year + 1900,
                      .month = local.tm_mon + 1,
                      .day = local.tm_mday,
                      .hour = local.tm_hour,
                      .minute = local.tm_min,
                      .second = local.tm_sec,
                      .millisecond = static_cast<int>(stamp.tv_nsec / 1'000'000),
                      .weekday = local.tm_wday,
                      .utc_offset_seconds = static_cast<int>(local.tm_gmtoff)};
}

// The bits are asked too, because the superuser is allowed to write anything.
bool DeniesWriting(const char* path, mode_t mode) {
  // AT_EACCESS asks for the effective user, and the call also refuses on a volume mounted
  // read-only, which the mode bits do not show.
  return (mode & kWriteBits) == 0 || faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0;
}

// Keeps the slash so that a name can be appended directly: "/a/b" gives "/a/" and "b" gives "./".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

}  // namespace

std::optional<ItemStatus> GetItemStatus(const char* path) {
  struct statx found;
  // With no flags statx follows links, so the status is that of a link's target and a dangling
  // link gives nothing.
  if (statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &found) != 0) return std::nullopt;
  ItemStatus status = {.kind = ItemStatus::Kind::kOther,
                       .is_read_only = DeniesWriting(path, found.stx_mode),
                       .size = found.stx_size,
                       .modified = LocalTime(found.stx_mtime)};
  if (S_ISREG(found.stx_mode)) status.kind = ItemStatus::Kind::kFile;
  if (S_ISDIR(found.stx_mode)) status.kind = ItemStatus::Kind::kFolder;
  // Not every volume records a birth time; the mask tells whether the field was filled.
  if (found.stx_mask & STATX_BTIME) status.created = LocalTime(found.stx_btime);
  return status;
}

bool IsFolder(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsReadOnly(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && DeniesWriting(path, status.st_mode);
}

bool IsSameItem(const char* path1, const char* path2) {
  struct stat first;
  struct stat second;
  // Inode numbers are unique only within one volume, so the device must match too. Hard links and
  // symbolic links to one file count as the same item.
  return stat(path1, &first) == 0 && stat(path2, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool IsLocked(const char* path) {
  // O_NONBLOCK keeps the probe from waiting on a pipe that has no writer.
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) return false;
  // Only a lock held through another open file makes this fail with EWOULDBLOCK. A lock won here
  // ends with the close below, and a path that cannot be opened counts as unlocked.
  const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(descriptor);
  return locked;
}

// A file that is yet to be made has the free space of its folder.
// A path that is yet to be made asks about the volume of the nearest folder of it that exists, as a
// drive is asked about whatever its path.
uint64_t FreeSpace(const char* path) {
  std::string current = path;
  struct statvfs volume;
  while (statvfs(current.c_str(), &volume) != 0) {
    // Each turn drops one component, so the walk ends at the root or the current folder.
    const size_t end = current.find_last_not_of('/');
    if (end == std::string::npos || current == ".") return 0;
    const size_t slash = current.rfind('/', end);
    // "/a/b/c" becomes "/a/b/", then "/a/", then "/", while a bare "x" becomes ".".
    current = slash == std::string::npos ? "." : current.substr(0, slash + 1);
  }
  // f_bavail leaves out the blocks reserved for the superuser and is counted in units of f_frsize.
  // Widening first keeps the product in 64 bits.
  return uint64_t{volume.f_bavail} * volume.f_frsize;
}

std::string FollowLinks(const char* path) {
  std::string current = path;
  // The limit ends a circle of links, in which case the last path reached is returned.
  for (int links = 0; links < kLongestLinkChain; ++links) {
    char text[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), text, sizeof text);
    // readlink fails on anything but a link, which is the normal way out. The result need not
    // exist, so a dangling link leads to the name it points at.
    if (length <= 0) break;
    const std::string target(text, static_cast<size_t>(length));
    // A relative target counts from the link's own folder: "/a/b" pointing to "c" gives "/a/c".
    current = target.starts_with('/') ? target : FolderOf(current).append(target);
  }
  return current;
}

bool NameExists(const char* path) {
  struct stat status;
  // lstat does not follow links, so a dangling link still occupies its name.
  return lstat(path, &status) == 0;
}

bool IsSymbolicLink(const char* path) {
  struct stat status;
  return lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

SystemError RemoveFile(const char* path) { return unlink(path) == 0 ? 0 : errno; }

SystemError CreateNewFile(const char* path) {
  // O_EXCL makes the test and the creation one step; a name already taken gives EEXIST.
  const int fd = open(path, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

SystemError MakeFolder(const char* path) { return mkdir(path, kNewFolderMode) == 0 ? 0 : errno; }

SystemError RemoveFolder(const char* path) { return rmdir(path) == 0 ? 0 : errno; }

// A folder that may be written but not read, or a volume that cannot do this, is no failure.
SystemError SyncFolderOf(const char* path) {
  const int folder = open(FolderOf(FollowLinks(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return errno == EACCES ? 0 : errno;
  // The error is saved before close can change errno.
  const SystemError error = fsync(folder) == 0 ? 0 : errno;
  close(folder);
  return error == EINVAL || error == ENOTSUP ? 0 : error;
}

FolderReader::~FolderReader() {
  if (folder_) closedir(static_cast<DIR*>(folder_));
}

SystemError FolderReader::Open(const char* path) {
  folder_ = opendir(path);
  return folder_ ? 0 : errno;
}

const char* FolderReader::Next(SystemError& error) {
  while (true) {
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    const dirent* entry = readdir(static_cast<DIR*>(folder_));
    error = entry ? 0 : errno;
    if (!entry) return nullptr;
    const std::string_view name = entry->d_name;
    // The name lives in the folder stream's own storage; copy it before the next call or the
    // reader's end.
    if (name != "." && name != "..") return entry->d_name;
  }
}

std::string CurrentFolder() {
  char text[PATH_MAX];
  return getcwd(text, sizeof text) ? text : "";
}

std::string MakePrivateFolder() {
  const char* chosen = secure_getenv("TMPDIR");
  for (const char* parent : {chosen, "/tmp"}) {
    // An unset or relative TMPDIR is passed over in favour of /tmp.
    if (!parent || *parent != '/') continue;
    std::string folder = std::string(parent) + "/zolf-XXXXXX";
    // mkdtemp replaces the X's in place and makes the folder with mode 0700.
    if (mkdtemp(folder.data())) return folder;
  }
  return {};
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

std::string UserLockFolder() {
  const char* runtime = secure_getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime == '/' ? std::string(runtime) + "/zolf-locks"
                                                  : "/tmp/zolf-locks-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat about {};
  // The folder may have existed already, and in /tmp any user can make that name. So it must be a
  // real folder, not a link, owned by this user and closed to others: mode 0755 leaves 055 under
  // the mask and is refused.
  if (lstat(folder.c_str(), &about) != 0 || !S_ISDIR(about.st_mode) || about.st_uid != getuid() ||
      (about.st_mode & 077) != 0) {
    return {};
  }
  return folder;
}

int TryLockFile(const char* path, SystemError& error) {
  const int descriptor = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) {
    error = errno;
    return -1;
  }
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
    close(descriptor);
    return -1;
  }
  error = 0;
  return descriptor;
}

void UnlockFile(int descriptor) {
  // Closing the descriptor gives up the lock. The file stays, since unlinking it could let two
  // processes lock different files under one name.
  if (descriptor >= 0) close(descriptor);
}

}  // namespace zolf::platform

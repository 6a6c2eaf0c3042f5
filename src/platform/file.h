// The system's files and folders. A SystemError is an errno value, with 0 for success.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace zolf::platform {

using SystemError = int;

// An open file, read and written at explicit offsets. Writers hold an exclusive lock and readers a
// shared one; a conflict is EWOULDBLOCK.
class OpenFile {
 public:
  enum class Access {
    kRead,
    kWrite,
    kCreate,
    kCreatePrivate,  // a new file for its owner alone, or one that was made so earlier
  };

  OpenFile() = default;
  OpenFile(OpenFile&& other) noexcept { *this = std::move(other); }
  OpenFile& operator=(OpenFile&& other) noexcept;
  ~OpenFile() { Close(); }

  SystemError Open(const char* path, Access access);
  SystemError Close();

  // Short only at the end of the file, or with an error.
  SystemError Read(uint64_t offset, std::span<uint8_t> out, size_t& done);
  SystemError Write(uint64_t offset, std::span<const uint8_t> bytes, size_t& done);

  SystemError GetSize(uint64_t& size) const;
  SystemError SetSize(uint64_t size);
  SystemError Sync();
  // Has the disk start on the bytes as soon as they are written, for a file that is to be synced
  // when it is whole: the sync then has little left to wait for.
  void WriteBehind() { write_behind_ = true; }
  // Lets readers in.
  void ShareLock();
  bool IsAt(const char* path) const;

  // Gives the file, which lies at `from`, the name `to` in one atomic step. A symbolic link at `to`
  // is followed, and a file there lends its permissions. With `publish`, a file that replaces
  // nothing gets the permissions of a newly made one.
  SystemError MoveTo(const char* from, const char* to, bool publish);

 private:
  SystemError MoveAcrossVolumes(const char* from, const std::string& to);

  int descriptor_ = -1;
  bool is_regular_ = true;
  bool write_behind_ = false;
  uint64_t streamed_ = 0;  // the bytes written to a pipe or device
};

struct CalendarTime {
  int year, month, day, hour, minute, second, millisecond, weekday;
  int utc_offset_seconds;
};

struct ItemStatus {
  enum class Kind { kFile, kFolder, kOther };

  Kind kind;
  bool is_read_only;
  uint64_t size;
  std::optional<CalendarTime> created;
  std::optional<CalendarTime> modified;
};

// Truncates or extends the file under a C stream, after writing out what the stream holds.
SystemError SetStreamSize(std::FILE* stream, uint64_t size);

// These follow symbolic links.
std::optional<ItemStatus> GetItemStatus(const char* path);
bool IsFolder(const char* path);
bool IsReadOnly(const char* path);
bool IsSameItem(const char* path1, const char* path2);
bool IsLocked(const char* path);
uint64_t FreeSpace(const char* path);
// Where a chain of symbolic links leads, whether or not anything is there.
std::string FollowLinks(const char* path);

// Whether the name is taken, be it by a dangling link.
bool NameExists(const char* path);
// Whether the name is that of a symbolic link, wherever it leads.
bool IsSymbolicLink(const char* path);
SystemError RemoveFile(const char* path);
// Makes a new, empty file for its owner alone; fails with `kNameTaken` when the name is taken.
SystemError CreateNewFile(const char* path);
inline constexpr SystemError kNameTaken = EEXIST;
SystemError MakeFolder(const char* path);
SystemError RemoveFolder(const char* path);
// Makes the folder entry of `path` durable.
SystemError SyncFolderOf(const char* path);

// The names in a folder, without "." and "..".
class FolderReader {
 public:
  FolderReader() = default;
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;
  ~FolderReader();

  SystemError Open(const char* path);
  // Null after the last name, or with an error.
  const char* Next(SystemError& error);

 private:
  void* folder_ = nullptr;
};

// Empty on failure.
std::string CurrentFolder();
// A new folder that only this user can enter, in the system's temporary folder. Empty on failure.
std::string MakePrivateFolder();
uint32_t CurrentProcessId();

// The folder of this user's named locks, made for this user alone when missing. Empty when it
// cannot be made or belongs to someone else.
std::string UserLockFolder();
// Locks `path` (made for this user alone when missing) exclusively, without waiting: the
// descriptor that holds the lock until it is closed, or -1 with the error, EWOULDBLOCK when
// another holder has it.
int TryLockFile(const char* path, SystemError& error);
void UnlockFile(int descriptor);

}  // namespace zolf::platform

// The package library's own file-system interface: file systems that open files by file-name
// objects, and the files that packages are read from and written to. Open modes are the bits of
// the standard streams.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zolf::pkg {

// Open-mode bits, as the standard streams number them.
inline constexpr int kModeRead = 1;
inline constexpr int kModeWrite = 2;
inline constexpr int kModeAtEnd = 4;
inline constexpr int kModeTruncate = 16;
inline constexpr int kModeBinary = 32;

enum class SeekFrom { kStart = 0, kCurrent = 1, kEnd = 2 };

// What a file can do, as bits; bit 2 is seeking.
inline constexpr uint32_t kAllCapabilities = 31;
inline constexpr uint32_t kCanSeekCapability = 4;

class IPkgFileSystem;

// The name of a file of a file system.
class IPkgFSFileName {
 public:
  IPkgFSFileName() = default;
  IPkgFSFileName(const IPkgFSFileName&) = delete;
  IPkgFSFileName& operator=(const IPkgFSFileName&) = delete;
  virtual ~IPkgFSFileName() = default;

  virtual IPkgFileSystem& GetFileSystem() const = 0;
  // The path as UTF-8 text.
  virtual std::string GetText() const = 0;
};

// What every file that a package reads or writes offers. Failures raise.
class IPkgFSFileCommon {
 public:
  IPkgFSFileCommon() = default;
  IPkgFSFileCommon(const IPkgFSFileCommon&) = delete;
  IPkgFSFileCommon& operator=(const IPkgFSFileCommon&) = delete;
  // Closes the file when it is still open; a failure then is swallowed.
  virtual ~IPkgFSFileCommon() = default;

  virtual int OpenMode() const = 0;
  virtual void Close() = 0;
  // Reads up to `count` bytes; fewer only at the end of the file.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes every byte; a short write raises 29.
  virtual void Write(const void* buffer, size_t count) = 0;
  virtual void Seek(int64_t offset, SeekFrom origin) = 0;
  virtual int64_t Tell() = 0;
  virtual void Flush() = 0;
  virtual void SetSize(int64_t size) = 0;
  virtual uint32_t GetCapabilities() const { return kAllCapabilities; }
  virtual bool CanSeek() const { return GetCapabilities() & kCanSeekCapability; }

  // Reads exactly `count` bytes or raises `code` as an input/output failure.
  void ReadAll(void* buffer, size_t count, int32_t code);
};

// A file of a file system, which knows where it came from.
class IPkgFSFile : public IPkgFSFileCommon {
 public:
  virtual IPkgFileSystem& GetFileSystem() const = 0;
  virtual std::shared_ptr<IPkgFSFileName> GetName() const = 0;
};

class IPkgFileSystem {
 public:
  IPkgFileSystem() = default;
  IPkgFileSystem(const IPkgFileSystem&) = delete;
  IPkgFileSystem& operator=(const IPkgFileSystem&) = delete;
  virtual ~IPkgFileSystem() = default;

  virtual std::shared_ptr<IPkgFSFile> OpenFile(const std::shared_ptr<IPkgFSFileName>& name,
                                               int mode) = 0;
  // A new, empty file open for reading and writing, under a name of its own that the file reports.
  virtual std::shared_ptr<IPkgFSFile> CreateTempFile() = 0;
  // Deletes the file; the outcome is not reported.
  virtual void RemoveFile(const IPkgFSFileName& name) = 0;
  // A name of this file system from a UTF-8 path text.
  virtual std::shared_ptr<IPkgFSFileName> MakeFileName(std::string_view text) = 0;
};

// Opens a disk file through the process-wide base file system. A mode outside read, write,
// read-write and write-truncate (with or without at-end and binary) raises 23. A file opened
// unseekable answers CanSeek false and refuses to seek, as a pipe would.
std::shared_ptr<IPkgFSFile> OpenDiskFile(const std::string& path, int mode, bool seekable = true);

}  // namespace zolf::pkg

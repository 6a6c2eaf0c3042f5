// The files that packages are read from and written to: C run-time streams with the open modes of
// the standard streams.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zolf::pkg {

// Open-mode bits, as the standard streams number them.
inline constexpr int kModeRead = 1;
inline constexpr int kModeWrite = 2;
inline constexpr int kModeAtEnd = 4;
inline constexpr int kModeTruncate = 16;
inline constexpr int kModeBinary = 32;

enum class SeekFrom { kStart = 0, kCurrent = 1, kEnd = 2 };

// A file that a package is read from or written to. Failures raise.
class PkgFile {
 public:
  // Opens a disk file through the C run time; a mode outside read, write, read-write and
  // write-truncate raises 23. A file opened unseekable answers CanSeek false and refuses to seek,
  // as a pipe would.
  static std::shared_ptr<PkgFile> Open(const std::string& path, int mode, bool seekable = true);

  PkgFile() = default;
  PkgFile(const PkgFile&) = delete;
  PkgFile& operator=(const PkgFile&) = delete;
  virtual ~PkgFile() = default;

  virtual int OpenMode() const = 0;
  virtual bool CanSeek() const = 0;
  // Reads up to `count` bytes; fewer only at the end of the file.
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual void Write(const void* buffer, size_t count) = 0;
  virtual void Seek(int64_t offset, SeekFrom origin) = 0;
  virtual int64_t Tell() = 0;
  virtual void Flush() = 0;
  virtual void SetSize(int64_t size) = 0;
  virtual void Close() = 0;

  // Reads exactly `count` bytes or raises `code` as an input/output failure.
  void ReadAll(void* buffer, size_t count, int32_t code);
};

}  // namespace zolf::pkg

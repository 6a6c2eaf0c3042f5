// The files that packages are read from and written to: C run-time streams with the open modes of
// the standard streams.
#pragma once

#include <cstdint>
#include <cstdio>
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

class PkgFile {
 public:
  // Opens a file; a mode outside read, write, read-write and write-truncate raises 23. A file
  // opened unseekable answers CanSeek false and refuses to seek, as a pipe would.
  static std::shared_ptr<PkgFile> Open(const std::string& path, int mode, bool seekable = true);

  PkgFile(const PkgFile&) = delete;
  PkgFile& operator=(const PkgFile&) = delete;
  ~PkgFile();

  int OpenMode() const { return mode_; }
  const std::string& Name() const { return name_; }
  bool CanSeek() const { return seekable_; }

  // Reads up to `count` bytes; fewer only at the end of the file.
  size_t Read(void* buffer, size_t count);
  // Reads exactly `count` bytes or raises `code` as an input/output failure.
  void ReadAll(void* buffer, size_t count, int32_t code);
  void Write(const void* buffer, size_t count);
  void Seek(int64_t offset, SeekFrom origin);
  int64_t Tell();
  void Flush();
  void SetSize(int64_t size);
  void Close();

 private:
  PkgFile(std::string name, int mode, std::FILE* stream, bool seekable)
      : name_(std::move(name)), mode_(mode), stream_(stream), seekable_(seekable) {}

  std::string name_;
  int mode_;
  std::FILE* stream_;
  bool seekable_;
  int64_t written_ = 0;  // the position of an unseekable file, which only grows
};

}  // namespace zolf::pkg

#include "zip/package_file.h"

#include <cerrno>

#include "platform/file.h"
#include "zip/package_error.h"

namespace zolf::pkg {
namespace {

const char* StdioMode(int mode) {
  switch (mode & ~(kModeAtEnd | kModeBinary)) {
    case kModeRead:
      return "rb";
    case kModeWrite:
    case kModeWrite | kModeTruncate:
      return "wb";
    case kModeRead | kModeWrite:
      return "r+b";
    case kModeRead | kModeWrite | kModeTruncate:
      return "w+b";
    default:
      return nullptr;
  }
}

}  // namespace

std::shared_ptr<PkgFile> PkgFile::Open(const std::string& path, int mode, bool seekable) {
  const char* stdio_mode = StdioMode(mode);
  if (!stdio_mode) Raise(23);
  std::FILE* stream = std::fopen(path.c_str(), stdio_mode);
  if (!stream) RaiseErrno();
  // Whole entries pass through: a large buffer saves calls into the kernel.
  std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
  return std::shared_ptr<PkgFile>(new PkgFile(path, mode, stream, seekable));
}

PkgFile::~PkgFile() {
  if (stream_) std::fclose(stream_);
}

size_t PkgFile::Read(void* buffer, size_t count) {
  const size_t got = std::fread(buffer, 1, count, stream_);
  if (got == 0 && count != 0 && std::ferror(stream_)) RaiseErrno();
  return got;
}

void PkgFile::ReadAll(void* buffer, size_t count, int32_t code) {
  if (Read(buffer, count) != count) RaiseIO(code);
}

void PkgFile::Write(const void* buffer, size_t count) {
  const size_t put = std::fwrite(buffer, 1, count, stream_);
  if (std::ferror(stream_)) RaiseErrno();
  if (put != count) RaiseIO(29);
  written_ += static_cast<int64_t>(put);
}

void PkgFile::Seek(int64_t offset, SeekFrom origin) {
  if (!seekable_) Raise(23);
  if (fseeko(stream_, offset, static_cast<int>(origin)) != 0) RaiseErrno();
}

int64_t PkgFile::Tell() {
  if (!seekable_) return written_;
  const off_t at = ftello(stream_);
  if (at < 0) RaiseErrno();
  return at;
}

void PkgFile::Flush() {
  if (std::fflush(stream_) != 0) RaiseErrno();
}

void PkgFile::SetSize(int64_t size) {
  if (size < 0) Raise(22);
  if (const platform::SystemError error =
          platform::SetStreamSize(stream_, static_cast<uint64_t>(size))) {
    errno = error;
    RaiseErrno();
  }
}

void PkgFile::Close() {
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (stream && std::fclose(stream) != 0) RaiseErrno();
}

}  // namespace zolf::pkg

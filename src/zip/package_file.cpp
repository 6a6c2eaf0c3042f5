#include "zip/package_file.h"

#include <cerrno>
#include <cstdio>

#include "platform/file.h"
#include "zip/base_file_system.h"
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

// A file of the base file system: a C run-time stream.
class StdioFile final : public IPkgFSFile {
 public:
  StdioFile(IPkgFileSystem& owner, std::shared_ptr<IPkgFSFileName> name, int mode,
            std::FILE* stream, bool seekable)
      : owner_(owner), name_(std::move(name)), mode_(mode), stream_(stream), seekable_(seekable) {}
  ~StdioFile() override {
    if (stream_) std::fclose(stream_);
  }

  int OpenMode() const override { return mode_; }
  uint32_t GetCapabilities() const override {
    return seekable_ ? kAllCapabilities : kAllCapabilities & ~kCanSeekCapability;
  }
  IPkgFileSystem& GetFileSystem() const override { return owner_; }
  std::shared_ptr<IPkgFSFileName> GetName() const override { return name_; }
  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  void Seek(int64_t offset, SeekFrom origin) override;
  int64_t Tell() override;
  void Flush() override;
  void SetSize(int64_t size) override;
  void Close() override;

 private:
  IPkgFileSystem& owner_;
  std::shared_ptr<IPkgFSFileName> name_;
  int mode_;
  std::FILE* stream_;
  bool seekable_;
  int64_t written_ = 0;  // the position of an unseekable file, which only grows
};

}  // namespace

void IPkgFSFileCommon::ReadAll(void* buffer, size_t count, int32_t code) {
  if (Read(buffer, count) != count) RaiseIO(code);
}

std::shared_ptr<IPkgFSFile> OpenStdioFile(IPkgFileSystem& owner,
                                          std::shared_ptr<IPkgFSFileName> name, int mode,
                                          bool seekable) {
  const char* stdio_mode = StdioMode(mode);
  if (!stdio_mode) Raise(23);
  std::FILE* stream = std::fopen(name->GetText().c_str(), stdio_mode);
  if (!stream) RaiseErrno();
  // Whole entries pass through: a large buffer saves calls into the kernel.
  std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
  return std::make_shared<StdioFile>(owner, std::move(name), mode, stream, seekable);
}

std::shared_ptr<IPkgFSFile> OpenDiskFile(const std::string& path, int mode, bool seekable) {
  BasePkgFileSystem& base = GetBaseFileSystem();
  return OpenStdioFile(base, base.MakeFileName(path), mode, seekable);
}

size_t StdioFile::Read(void* buffer, size_t count) {
  const size_t got = std::fread(buffer, 1, count, stream_);
  if (got == 0 && count != 0 && std::ferror(stream_)) RaiseErrno();
  return got;
}

void StdioFile::Write(const void* buffer, size_t count) {
  const size_t put = std::fwrite(buffer, 1, count, stream_);
  if (std::ferror(stream_)) RaiseErrno();
  if (put != count) RaiseIO(29);
  written_ += static_cast<int64_t>(put);
}

void StdioFile::Seek(int64_t offset, SeekFrom origin) {
  if (!seekable_) Raise(23);
  if (fseeko(stream_, offset, static_cast<int>(origin)) != 0) RaiseErrno();
}

int64_t StdioFile::Tell() {
  if (!seekable_) return written_;
  const off_t at = ftello(stream_);
  if (at < 0) RaiseErrno();
  return at;
}

void StdioFile::Flush() {
  if (std::fflush(stream_) != 0) RaiseErrno();
}

void StdioFile::SetSize(int64_t size) {
  if (size < 0) Raise(22);
  if (const platform::SystemError error =
          platform::SetStreamSize(stream_, static_cast<uint64_t>(size))) {
    errno = error;
    RaiseErrno();
  }
}

void StdioFile::Close() {
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (stream && std::fclose(stream) != 0) RaiseErrno();
}

}  // namespace zolf::pkg

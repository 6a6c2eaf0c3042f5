/*
 * Lets the package library read and write through a KSFileSys, translating modes, names and
 * failures between the two sides. GetKSPkgFileSystem finds or makes the adapter,
 * MakeKSPkgFSFileName copies a path into a name that belongs to it, and OpenFile turns such a name
 * into an open file. That file tracks its own 64-bit position and gathers small writes, so
 * reading, resizing and seeking from the end flush the buffer first.
 */
#include "zip/ks_pkg_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "runtime/error.h"
#include "zip/package_error.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/memory.h"

namespace zolf::pkg {
namespace {

constexpr size_t kBufferBytes = 4096;
constexpr size_t kDirectWrite = 2048;

// Runs a file operation of the library and raises its failure as this library's `code`.
template <class Body>
void Run(int32_t code, Body&& body) {
  // The code that the operation itself raised is dropped here; callers see `code` alone.
  if (Try(std::forward<Body>(body)) != kNoError) RaiseIO(code);
}

// A name that takes `path` over, released again when no name can be made.
std::shared_ptr<KSPkgFSFileName> NameTaking(KSPkgFileSystem& owner, KSPathName path) {
  try {
    // The constructor only stores the path, so a throw here comes before any name owns it, and the
    // release below is the only one.
    return std::make_shared<KSPkgFSFileName>(owner, path);
  } catch (...) {
    KSFileSysReleasePathName(owner.FileSystem(), path);
    throw;
  }
}

// Writes gather in a buffer whose bytes belong just before the logical position; the file's own
// position is set only when bytes move.
class KSPkgFSFile final : public IPkgFSFile {
 public:
  KSPkgFSFile(KSPkgFileSystem& owner, KSFile file) : owner_(owner), file_(file) {}
  ~KSPkgFSFile() override {
    if (!open_) return;
    try {
      // A destructor must not throw, so a failed write is only reported and the file is still
      // closed. Callers that need to know about the failure call Flush or Close first.
      FlushBuffer();
    } catch (const PackageException&) {
      KSAssertFailed(__FILE__, __LINE__, "the buffered bytes are written");
    }
    KSFileClose(file_);
  }

  // The file's own open mode in the package library's bits.
  int OpenMode() const override {
    const KSFileMode mode = KSFileGetOpenMode(file_);
    return (mode & kKSFileRead ? kModeRead : 0) | (mode & kKSFileWrite ? kModeWrite : 0) |
           (mode & kKSFileCreate ? kModeTruncate : 0);
  }
  IPkgFileSystem& GetFileSystem() const override { return owner_; }
  std::shared_ptr<IPkgFSFileName> GetName() const override {
    const KSPathName path = KSFileAcquirePathName(file_);
    if (!path) RaiseIO(38);
    return NameTaking(owner_, path);
  }

  size_t Read(void* buffer, size_t count) override {
    // A flush leaves the file's own position just after the written bytes, which is position_, so
    // only the other branch has to set it.
    if (buffered_) {
      FlushBuffer();
    } else {
      Run(41, [&] { KSFileSetPos64(file_, position_); });
    }
    size_t done = 0;
    Run(40, [&] {
      const uint32_t modes = KSFileSetMode(file_, 0, 12);
      // Puts the earlier modes back even when a read raises.
      const ScopeExit restore([&] { KSFileSetMode(file_, modes, 12); });
      while (done < count) {
        // The file takes a 32-bit count, so larger requests go in pieces of at most 2^30 bytes.
        const auto piece = static_cast<int32_t>(std::min<size_t>(count - done, 1 << 30));
        const int32_t got = KSFileRead(file_, static_cast<uint8_t*>(buffer) + done, piece);
        if (got <= 0) break;
        done += static_cast<size_t>(got);
      }
    });
    // Not reached when a read raises, so a failed read leaves the logical position where it was.
    position_ += done;
    return done;
  }

  void Write(const void* data, size_t count) override {
    if (!count) return;
    // With 3000 bytes gathered, a write of 1500 would reach 4500, so the 3000 are flushed and the
    // 1500 start a new buffer; a write of 2048 or more would go straight to the file. What reaches
    // the copy below therefore fits.
    if (buffered_ + count >= kBufferBytes) {
      FlushBuffer();
      if (count >= kDirectWrite) {
        WriteAt(position_, data, count);
        position_ += count;
        return;
      }
    }
    std::memcpy(buffer_.data() + buffered_, data, count);
    buffered_ += count;
    position_ += count;
  }

  void Seek(int64_t offset, SeekFrom origin) override {
    int64_t to = offset;
    if (origin == SeekFrom::kCurrent) to += static_cast<int64_t>(position_);
    if (origin == SeekFrom::kEnd) {
      // Gathered bytes may lie past the present end of the file, so they must be written before
      // the end is asked for.
      FlushBuffer();
      uint64_t end = 0;
      Run(41, [&] { end = KSFileGetEOF64(file_); });
      to += static_cast<int64_t>(end);
    }
    if (to < 0) Raise(22);
    // A seek to the present position keeps the gathered bytes, so the next write can still join
    // them.
    if (static_cast<uint64_t>(to) == position_) return;
    FlushBuffer();
    position_ = static_cast<uint64_t>(to);
  }

  int64_t Tell() override { return static_cast<int64_t>(position_); }

  void Flush() override {
    FlushBuffer();
    Run(43, [&] { KSFileFlush(file_); });
  }

  void SetSize(int64_t size) override {
    FlushBuffer();
    if (size < 0) Raise(22);
    Run(44, [&] { KSFileSetEOF64(file_, static_cast<uint64_t>(size)); });
  }

  void Close() override {
    if (!open_) {
      KSAssertFailed(__FILE__, __LINE__, "shouldClose && isOpen");
      return;
    }
    FlushBuffer();
    // Cleared before the close, so that the destructor does not close the file again when the
    // close fails. When the flush above raises, the flag is still set and the destructor closes
    // the file.
    open_ = false;
    if (KSFileClose(file_) != kNoError) RaiseIO(30);
  }

 private:
  void WriteAt(uint64_t at, const void* data, size_t count) {
    Run(29, [&] {
      KSFileSetPos64(file_, at);
      for (size_t done = 0; done < count;) {
        const auto piece = static_cast<int32_t>(std::min<size_t>(count - done, 1 << 30));
        const int32_t put = KSFileWrite(file_, static_cast<const uint8_t*>(data) + done, piece);
        if (put != piece) ::zolf::Raise(kErrFileWrite);
        done += static_cast<size_t>(put);
      }
    });
  }

  void FlushBuffer() {
    if (!buffered_) return;
    const size_t count = buffered_;
    // Emptied before the write, so that bytes which failed once are not written again by a later
    // flush or by the destructor.
    buffered_ = 0;
    WriteAt(position_ - count, buffer_.data(), count);
  }

  KSPkgFileSystem& owner_;
  KSFile file_;
  bool open_ = true;
  uint64_t position_ = 0;
  size_t buffered_ = 0;
  std::array<uint8_t, kBufferBytes> buffer_{};
};

}  // namespace

std::shared_ptr<IPkgFSFile> KSPkgFileSystem::OpenFile(const std::shared_ptr<IPkgFSFileName>& name,
                                                      int mode) {
  const auto* ours = dynamic_cast<const KSPkgFSFileName*>(name.get());
  // A null name also fails the cast and ends here. The path may be handed only to the file system
  // that it came from.
  if (!ours || &ours->GetFileSystem() != this) ::zolf::Raise(kErrBadParameter);
  KSFileMode file_mode = 0;
  if (mode & kModeRead) file_mode |= kKSFileRead;
  if (mode & kModeWrite) file_mode |= kKSFileWrite;
  if (mode & kModeTruncate) file_mode |= kKSFileCreate;
  KSFile file = nullptr;
  const KSErrorCode error = KSFileSysOpenFile(fs_, ours->Path(), file_mode, &file);
  if (error != kNoError || !file) RaiseIO(38);
  return std::make_shared<KSPkgFSFile>(*this, file);
}

std::shared_ptr<IPkgFSFile> KSPkgFileSystem::CreateTempFile() {
  ::zolf::Raise(kErrMethodUnavailable);
}

void KSPkgFileSystem::RemoveFile(const IPkgFSFileName&) { ::zolf::Raise(kErrMethodUnavailable); }

std::shared_ptr<IPkgFSFileName> KSPkgFileSystem::MakeFileName(std::string_view) {
  ::zolf::Raise(kErrMethodUnavailable);
}

KSPkgFSFileName::~KSPkgFSFileName() { KSFileSysReleasePathName(owner_.FileSystem(), path_); }

std::string KSPkgFSFileName::GetText() const {
  if (!has_text_) {
    char* shown = KSFileSysDisplayStringFromPath(owner_.FileSystem(), path_);
    text_ = shown ? shown : "";
    KSfree(shown);
    // A flag of its own lets an empty display string count as already fetched.
    has_text_ = true;
  }
  return text_;
}

std::shared_ptr<KSPkgFSFileName> MakeKSPkgFSFileName(KSFileSys fs, KSPathName path) {
  // Fetched before the path is copied, so that a failure here leaves no copy to release.
  KSPkgFileSystem& adapter = GetKSPkgFileSystem(fs);
  const KSPathName copy = KSFileSysCopyPathName(fs, path);
  if (!copy) ::zolf::Raise(kErrBadParameter);
  return NameTaking(adapter, copy);
}

KSPkgFileSystem& GetKSPkgFileSystem(KSFileSys fs) {
  static std::mutex lock;
  static auto* table = [] {
    auto* made = new std::unordered_map<KSFileSys, std::unique_ptr<KSPkgFileSystem>>();
    made->reserve(100);
    return made;
  }();  // never emptied: adapters outlive every package that holds them
  const std::lock_guard<std::mutex> hold(lock);
  // The table owns adapters by pointer, so references given out stay valid when it grows. If
  // making an adapter throws, the empty entry is filled by the next request.
  std::unique_ptr<KSPkgFileSystem>& adapter = (*table)[fs];
  if (!adapter) adapter = std::make_unique<KSPkgFileSystem>(fs);
  return *adapter;
}

}  // namespace zolf::pkg

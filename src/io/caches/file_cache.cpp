/*
 * Chooses the cache of a file as it opens and implements the two plain kinds. ChooseCache looks
 * first for slot0D8 in the file system's record, which it takes as the sign of a remote file, and
 * then for the default file system, whose files may be encrypted. NullCache hands reads and writes
 * straight to the file system. AppendSaveCache splits a file at the length it had on opening: the
 * part before comes from the file system and cannot be written, the part behind lives in a
 * temporary file made at first need.
 */
#include "io/caches/file_cache.h"

#include <algorithm>
#include <mutex>

#include "io/caches/encrypted_cache.h"
#include "io/caches/slow_file_cache.h"
#include "io/file_systems/disk.h"
#include "io/files/file.h"

namespace zolf {
namespace {

// Passes everything on. The lock keeps each move together with its read or write.
class NullCache : public FileCache {
 public:
  explicit NullCache(const LowLevelFile& file)
      : file_(file), is_disk_(file.fs->Is(DiskFileSys())) {}

  size_t Read(uint64_t offset, MutableByteSpan out, bool) override {
    const std::lock_guard hold(lock_);
    size_t count = 0;
    // Try turns a raised failure into a code. If that is kErrFileGeneral and the offset is at or
    // past the end, the read gives 0 bytes; other failures are raised again.
    const KSErrorCode code = Try([&] { count = file_.Read(offset, out); });
    // Some file systems refuse to move past the end, where there is simply nothing to read.
    if (code != kErrFileGeneral || offset < file_.GetEOF()) RaiseIfError(code);
    return count;
  }
  size_t Write(uint64_t offset, ByteSpan bytes) override {
    const std::lock_guard hold(lock_);
    return file_.Write(offset, bytes);
  }
  uint64_t GetEOF() override {
    const std::lock_guard hold(lock_);
    return file_.GetEOF();
  }
  void SetEOF(uint64_t length) override {
    const std::lock_guard hold(lock_);
    file_.SetEOF(length);
  }
  bool FillsRequests() const override { return is_disk_; }

 private:
  const LowLevelFile& file_;
  const bool is_disk_;
  std::recursive_mutex lock_;
};

// Lets an update be added to a remote file: the added bytes go to a temporary file.
class AppendSaveCache : public FileCache {
 public:
  explicit AppendSaveCache(const LowLevelFile& file) : file_(file), base_length_(file.GetEOF()) {
    Require(base_length_ <= kLargestRemoteFile, kErrFileTooBig);
  }

  size_t Read(uint64_t offset, MutableByteSpan out, bool) override {
    const std::lock_guard hold(lock_);
    // With a base of 1000 bytes, a read of 50 at 980 takes 20 from the base and 30 from the
    // temporary file at 0.
    const size_t from_base =
        std::min<uint64_t>(out.size(), base_length_ - std::min(base_length_, offset));
    const size_t count = from_base > 0 ? file_.Read(offset, out.first(from_base)) : 0;
    // A short read of the base ends here, or the appended bytes would land in the wrong place.
    if (count < from_base || count == out.size() || !appended_) return count;
    return count + ReadFileAt(appended_.get(), offset + count - base_length_, out.subspan(count));
  }
  size_t Write(uint64_t offset, ByteSpan bytes) override {
    const std::lock_guard hold(lock_);
    // For an offset before the base the difference wraps, but AppendedFile raises and it is never
    // used.
    WriteFileAt(AppendedFile(offset, bytes.size()), offset - base_length_, bytes);
    return bytes.size();
  }
  uint64_t GetEOF() override {
    const std::lock_guard hold(lock_);
    return base_length_ + (appended_ ? appended_.GetEOF64() : 0);
  }
  void SetEOF(uint64_t length) override {
    const std::lock_guard hold(lock_);
    KSFileSetEOF64(AppendedFile(length, 0), length - base_length_);
  }

  uint64_t RequestRanges(KSFile handle, std::span<const BlockPair32> ranges, bool) override {
    RequireSlot(file_.fs->record(), &KSFileSysRec::slot0D8)(file_.handle, handle, ranges.data(),
                                                            static_cast<int32_t>(ranges.size()));
    return 0;
  }

 private:
  KSFile AppendedFile(uint64_t offset, size_t count) {
    Require(offset >= base_length_, kErrFileWriteDenied);
    // The first test keeps the subtraction in the second from wrapping.
    Require(offset < kLargestRemoteFile && count < kLargestRemoteFile - offset, kErrFileTooBig);
    // Once a write has been lost, later ones would leave a hole where its bytes belong.
    if (!appended_ && open_failure_ == kNoError) {
      // The failure is kept, and each later call raises it again without another try.
      open_failure_ = Try([&] { appended_ = File::Temporary(nullptr); });
    }
    RaiseIfError(open_failure_);
    return appended_.get();
  }

  const LowLevelFile& file_;
  const uint64_t base_length_;
  File appended_;
  KSErrorCode open_failure_ = kNoError;
  std::recursive_mutex lock_;
};

std::unique_ptr<FileCache> CacheForRemoteFile(const LowLevelFile& file) {
  if (file.fs->GetFlags(file.handle) & kKSFileStillArriving) return NewSlowFileCache(file);
  return std::make_unique<AppendSaveCache>(file);
}

}  // namespace

std::unique_ptr<FileCache> ChooseCache(const LowLevelFile& file, KSFileMode mode) {
  const KSFileSys fs = file.fs->record();
  if (FindSlot(fs, &KSFileSysRec::slot0D8)) {
    // A remote file opened without reading falls through to NullCache.
    if (mode & kKSFileRead) return CacheForRemoteFile(file);
  } else if (KSFileSysIsDefault(fs)) {
    constexpr KSFileMode kNewEncrypted = kKSFileWrite | kKSFileCreate | kKSFileEncrypt;
    // Tried whatever the mode, since the trailer is what tells an encrypted file.
    if (auto cache = FindEncryptedCache(file)) return cache;
    if ((mode & kNewEncrypted) == kNewEncrypted) return NewEncryptedCache(file);
  }
  return std::make_unique<NullCache>(file);
}

}  // namespace zolf

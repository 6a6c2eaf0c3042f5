/*
 * Keeps a file's contents encrypted on disk in blocks of 4096 bytes, with the last few used held
 * decrypted in memory. Reads and writes reach the bytes through ForEachPart and GetBlock, which
 * loads a block and writes back the one it evicts. Flush stores the remaining changes and puts a
 * trailer behind the data, by which FindEncryptedCache can reopen the file in the same process.
 * Destruction does not flush, so Flush has to come after the last change that is to be kept.
 */
#include "io/caches/encrypted_cache.h"

#include <algorithm>
#include <mutex>

#include "io/caches/file_encryptor.h"
#include "runtime/containers.h"

namespace zolf {
namespace {

constexpr size_t kBlockSize = 4096;
constexpr size_t kBlocksInMemory = 8;

struct Trailer {
  SessionId session;
  AesBlock vector;
  uint64_t data_length;
};
// The trailer is stored as its raw bytes, so it must have no padding.
static_assert(sizeof(Trailer) == 56);

MutableByteSpan BytesOf(Trailer& trailer) {
  return {reinterpret_cast<uint8_t*>(&trailer), sizeof trailer};
}

// Rounds up without a sum that could overflow: 4096 gives 1, 4097 gives 2.
uint64_t BlocksFor(uint64_t length) { return length / kBlockSize + (length % kBlockSize != 0); }

// Bytes past the length are zero in every block, so that growing the file shows zeros.
class DiskFileCache : public FileCache {
 public:
  // A new file counts as changed, so that even an empty one gets its trailer at the first Flush.
  DiskFileCache(const LowLevelFile& file, const FileEncryptor& encryptor, uint64_t length,
                bool is_new)
      : file_(file),
        encryptor_(encryptor),
        length_(length),
        stored_blocks_(BlocksFor(length)),
        changed_(is_new) {}

  size_t Read(uint64_t offset, MutableByteSpan out, bool) override {
    const std::lock_guard hold(lock_);
    // The inner minimum keeps the subtraction from wrapping when the offset lies past the end,
    // which reads 0 bytes.
    const size_t count = std::min<uint64_t>(out.size(), length_ - std::min(length_, offset));
    ForEachPart(offset, count, [&](CacheBlock&, MutableByteSpan part, size_t done) {
      std::copy(part.begin(), part.end(), out.begin() + done);
    });
    return count;
  }

  size_t Write(uint64_t offset, ByteSpan bytes) override {
    const std::lock_guard hold(lock_);
    ForEachPart(offset, bytes.size(), [&](CacheBlock& block, MutableByteSpan part, size_t done) {
      std::copy_n(bytes.begin() + done, part.size(), part.begin());
      block.dirty = changed_ = true;
      length_ = std::max(length_, offset + done + part.size());
    });
    return bytes.size();
  }

  uint64_t GetEOF() override {
    const std::lock_guard hold(lock_);
    return length_;
  }

  void SetEOF(uint64_t length) override {
    const std::lock_guard hold(lock_);
    // Cutting to 5000 bytes keeps block 1 and clears it from byte 904 on; a cut at a block
    // boundary has nothing to clear.
    if (length < length_ && length % kBlockSize != 0) {
      CacheBlock& last = GetBlock(length / kBlockSize);
      std::fill(last.data.begin() + length % kBlockSize, last.data.end(), 0);
      last.dirty = true;
    }
    blocks_.remove_if([&](const CacheBlock& block) { return block.index >= BlocksFor(length); });
    // Blocks still on disk past this count are no longer read: GetBlock gives zeros for them
    // instead.
    stored_blocks_ = std::min(stored_blocks_, BlocksFor(length));
    length_ = length;
    changed_ = true;
  }

  void Flush() override {
    const std::lock_guard hold(lock_);
    if (!changed_) return;
    for (CacheBlock& block : blocks_) WriteBack(block);
    StoreZerosUpTo(BlocksFor(length_));
    // The encryptor's constructor has set the session id, so the pointer is not null.
    Trailer trailer = {*FindSessionId(), encryptor_.vector(), length_};
    const uint64_t data_end = stored_blocks_ * kBlockSize;
    Require(file_.Write(data_end, BytesOf(trailer)) == sizeof trailer, kErrFileWrite);
    file_.SetEOF(data_end + sizeof trailer);
    changed_ = false;
  }

  bool FillsRequests() const override { return true; }

 private:
  using BlockData = std::array<uint8_t, kBlockSize>;
  struct CacheBlock {
    uint64_t index;
    bool dirty = false;
    BlockData data = {};
  };

  template <class Visit>
  void ForEachPart(uint64_t offset, size_t count, Visit visit) {
    for (size_t done = 0; done < count;) {
      CacheBlock& block = GetBlock((offset + done) / kBlockSize);
      const size_t start = (offset + done) % kBlockSize;
      const MutableByteSpan part(&block.data[start], std::min(kBlockSize - start, count - done));
      visit(block, part, done);
      done += part.size();
    }
  }

  // The reference holds only until the next call, which may evict the block.
  CacheBlock& GetBlock(uint64_t index) {
    const auto found = std::find_if(blocks_.begin(), blocks_.end(),
                                    [&](const CacheBlock& block) { return block.index == index; });
    if (found != blocks_.end()) {
      blocks_.splice(blocks_.begin(), blocks_, found);
      return blocks_.front();
    }
    if (blocks_.size() >= kBlocksInMemory) {
      WriteBack(blocks_.back());
      blocks_.pop_back();
    }
    CacheBlock block = {index};
    if (index < stored_blocks_) {
      Require(file_.Read(index * kBlockSize, block.data) == kBlockSize, kErrFileRead);
      encryptor_.Decrypt(block.data, index * kBlockSize);
    }
    return blocks_.emplace_front(block);
  }

  void WriteBack(CacheBlock& block) {
    if (!block.dirty) return;
    // This may put zeros where a changed block in memory belongs; that block is still dirty and
    // overwrites them later.
    StoreZerosUpTo(block.index);
    Store(block.index, block.data);
    block.dirty = false;
  }

  // A hole in the file would decrypt to noise.
  void StoreZerosUpTo(uint64_t index) {
    while (stored_blocks_ < index) Store(stored_blocks_, {});
  }

  void Store(uint64_t index, const BlockData& data) {
    BlockData encrypted;
    encryptor_.Encrypt(data, encrypted.data(), index * kBlockSize);
    Require(file_.Write(index * kBlockSize, encrypted) == kBlockSize, kErrFileWrite);
    stored_blocks_ = std::max(stored_blocks_, index + 1);
  }

  const LowLevelFile& file_;
  const FileEncryptor encryptor_;
  uint64_t length_;
  uint64_t stored_blocks_;
  bool changed_;
  List<CacheBlock> blocks_;  // the most recently used first
  std::mutex lock_;
};

}  // namespace

std::unique_ptr<FileCache> NewEncryptedCache(const LowLevelFile& file) {
  return std::make_unique<DiskFileCache>(file, FileEncryptor(), 0, true);
}

std::unique_ptr<FileCache> FindEncryptedCache(const LowLevelFile& file) {
  const SessionId* session = FindSessionId();
  if (!session) return nullptr;
  const uint64_t length = file.GetEOF();
  Trailer trailer;
  // The remainder test comes first: it proves that the length is at least 56, so the subtraction
  // cannot wrap. For 5000 bytes of data the file has 2 * 4096 + 56 = 8248 bytes, and 8248 / 4096
  // gives back the 2 blocks.
  const bool is_ours = length % kBlockSize == sizeof trailer &&
                       file.Read(length - sizeof trailer, BytesOf(trailer)) == sizeof trailer &&
                       trailer.session == *session &&
                       BlocksFor(trailer.data_length) == length / kBlockSize;
  if (!is_ours) return nullptr;
  return std::make_unique<DiskFileCache>(file, FileEncryptor(trailer.vector), trailer.data_length,
                                         false);
}

}  // namespace zolf

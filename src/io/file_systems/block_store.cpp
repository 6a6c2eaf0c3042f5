/*
 * Keeps blocks in memory up to a limit and moves the least recently used ones to numbered slots of
 * a spill file. Access finds or loads a block and puts it at the young end of in_memory_, spilling
 * from the old end first when room is short. A block holds a slot only while the copy there
 * matches it, so one that was merely read since it was loaded is dropped without another write.
 */
#include "io/file_systems/block_store.h"

#include <algorithm>

#include "io/file_systems/disk.h"
#include "io/files/path_name.h"
#include "runtime/error.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

using BlockBytes = std::array<uint8_t, kRamBlockSize>;

// The thread's folder for temporary files serves if it is on the disk.
String SpillFilePath() {
  const bool on_disk = KSThreadDataExists() && KSGetDefaultFileSys() == DiskFileSys();
  if (!on_disk) return MakeTemporaryName();
  const PathName path = PathName::Adopt(nullptr, KSFileSysGetTempPathName(nullptr, nullptr));
  Require(static_cast<bool>(path), kErrFileOpenFailed);
  return reinterpret_cast<const char*>(path.GetKSPathName());
}

}  // namespace

MutableByteSpan BlockStore::Access(DataBlock& block, Use use) {
  if (block.buffer_) {
    in_memory_.splice(in_memory_.end(), in_memory_, block.place_);
  } else {
    // Room is made before the new buffer is taken, so that the buffers stay below the limit.
    while (limit_ != 0 && !in_memory_.empty() &&
           static_cast<int64_t>(in_memory_.size()) + 1 >= limit_) {
      // With a limit of 3 this runs until one buffer is left, and the load below makes it two.
      // With 1 or 2 it empties the list, so the requested block has the one buffer.
      SpillOldest();
    }
    Load(block, use != Use::kOverwrite);
  }
  // This must follow the load, which may read from the slot. The caller is about to change the
  // buffer, and if the slot were kept, SpillOldest would drop the change unwritten.
  if (use != Use::kRead) ReleaseSlot(block);
  return {block.buffer_.get(), kRamBlockSize};
}

// The buffer joins the block only after a successful read, so a raise leaves the block without a
// buffer and out of the list.
void BlockStore::Load(DataBlock& block, bool read_back) {
  Block<uint8_t> buffer(static_cast<uint8_t*>(KSmallocOrRaise(kRamBlockSize)));
  if (read_back && block.slot_) {
    ReadSlot(*block.slot_, {buffer.get(), kRamBlockSize});
  } else if (read_back) {
    std::fill_n(buffer.get(), kRamBlockSize, 0);
  }
  block.place_ = in_memory_.insert(in_memory_.end(), &block);
  block.buffer_ = std::move(buffer);
}

void BlockStore::Forget(DataBlock& block) {
  if (block.buffer_) in_memory_.erase(block.place_);
  block.buffer_.reset();
  ReleaseSlot(block);
}

// The block stays in memory unless it is safely on disk.
void BlockStore::SpillOldest() {
  DataBlock& block = *in_memory_.front();
  if (!block.slot_) {
    OpenSpillFile();
    const uint64_t slot = LowestFreeSlot();
    WriteSlot(slot, {block.buffer_.get(), kRamBlockSize});
    TakeSlot(block, slot);
  }
  in_memory_.pop_front();
  block.buffer_.reset();
}

uint64_t BlockStore::LowestFreeSlot() const {
  while (first_maybe_free_ < slots_.size() && slots_[first_maybe_free_]) ++first_maybe_free_;
  return first_maybe_free_;
}

void BlockStore::TakeSlot(DataBlock& block, uint64_t slot) {
  if (slot == slots_.size()) slots_.push_back(nullptr);
  ReleaseSlot(block);
  slots_[slot] = &block;
  block.slot_ = slot;
}

void BlockStore::ReleaseSlot(DataBlock& block) {
  if (!block.slot_) return;
  slots_[*block.slot_] = nullptr;
  // Every slot below first_maybe_free_ is taken, which lets LowestFreeSlot start its scan there.
  first_maybe_free_ = std::min(first_maybe_free_, *block.slot_);
  block.slot_.reset();
}

// The name is removed at once, so that not even a crash leaves the data behind.
void BlockStore::OpenSpillFile() {
  if (spill_file_) return;
  // The choice holds for the life of this spill file; a later set_encrypts counts from the next
  // file on.
  encryptor_ = encrypts_ ? std::optional(FileEncryptor()) : std::nullopt;
  const String path = SpillFilePath();
  platform::OpenFile file;
  Require(file.Open(path.c_str(), platform::OpenFile::Access::kCreatePrivate) == 0,
          kErrFileOpenFailed);
  platform::RemoveFile(path.c_str());
  spill_file_ = std::move(file);
}

void BlockStore::ReadSlot(uint64_t slot, MutableByteSpan out) {
  size_t count = 0;
  spill_file_->Read(slot * kRamBlockSize, out, count);
  Require(count == out.size(), kErrFileRead);
  if (encryptor_) encryptor_->Decrypt(out, slot * kRamBlockSize);
}

void BlockStore::WriteSlot(uint64_t slot, ByteSpan bytes) {
  BlockBytes encrypted;
  if (encryptor_) {
    encryptor_->Encrypt(bytes, encrypted.data(), slot * kRamBlockSize);
    bytes = encrypted;
  }
  size_t count = 0;
  const KSErrorCode code = ErrorFromSystem(spill_file_->Write(slot * kRamBlockSize, bytes, count));
  Require(code == kNoError, code == kErrDiskFull ? kErrDiskFull : kErrFileWrite);
}

// Moves the last block into the lowest gap until no gap is left. From A, free, B, C, block C goes
// to slot 1, the tail is popped, and the file shrinks to 3 * 8192 = 24576 bytes.
void BlockStore::Trim() {
  if (!spill_file_) return;
  while (LowestFreeSlot() < slots_.size()) {
    if (DataBlock* last = slots_.back()) {
      BlockBytes bytes;
      ReadSlot(*last->slot_, bytes);
      WriteSlot(LowestFreeSlot(), bytes);
      TakeSlot(*last, LowestFreeSlot());
    }
    slots_.pop_back();
  }
  if (slots_.empty()) {
    spill_file_.reset();
  } else {
    spill_file_->SetSize(slots_.size() * kRamBlockSize);
  }
}

}  // namespace zolf

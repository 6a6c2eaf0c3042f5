// The blocks of all RAM files. Past a limit, those used least recently go to one file on disk.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "io/caches/file_encryptor.h"
#include "platform/file.h"
#include "runtime/containers.h"

namespace zolf {

inline constexpr size_t kRamBlockSize = 8192;

// Not locked: the RAM file system holds its lock around every call.
class BlockStore {
 public:
  // A block that has neither a buffer nor a slot is all zeros.
  class DataBlock : public KSAlloc {
    friend class BlockStore;

    Block<uint8_t> buffer_;
    std::optional<uint64_t> slot_;      // where the spill file holds a copy that is up to date
    List<DataBlock*>::iterator place_;  // in the order of use, while it has a buffer
  };

  enum class Use { kRead, kChange, kOverwrite };

  // The block's bytes, valid until the next call. Raises when the spill file fails.
  MutableByteSpan Access(DataBlock& block, Use use);
  // Must be called before a block is destroyed.
  void Forget(DataBlock& block);

  // 0 means no limit; otherwise at most `blocks` - 1 buffers, and at least one, stay in memory.
  void set_limit(int64_t blocks) { limit_ = blocks; }
  size_t blocks_in_memory() const { return in_memory_.size(); }
  // The length of the spill file in blocks; 0 while there is none.
  size_t blocks_on_disk() const { return spill_file_ ? slots_.size() : 0; }
  void set_encrypts(bool encrypts) { encrypts_ = encrypts; }

  void OpenSpillFile();
  // Closes the gaps in the spill file, or closes the file when nothing is left in it.
  void Trim();

 private:
  void Load(DataBlock& block, bool read_back);
  void SpillOldest();
  uint64_t LowestFreeSlot() const;
  void TakeSlot(DataBlock& block, uint64_t slot);
  void ReleaseSlot(DataBlock& block);
  void ReadSlot(uint64_t slot, MutableByteSpan out);
  void WriteSlot(uint64_t slot, ByteSpan bytes);

  int64_t limit_ = 0;
  bool encrypts_ = false;
  List<DataBlock*> in_memory_;  // the oldest first

  std::optional<platform::OpenFile> spill_file_;
  std::optional<FileEncryptor> encryptor_;
  Vector<DataBlock*> slots_;  // null where a slot is free
  mutable uint64_t first_maybe_free_ = 0;
};

}  // namespace zolf

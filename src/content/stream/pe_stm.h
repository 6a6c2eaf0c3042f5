// The growable byte stream that page editing writes content streams, width arrays, CMaps and font
// data into: a memory buffer that grows in fixed steps up to a limit and then becomes a window
// over a temporary file. The token writers put PDF tokens into it in the exact text form of
// content streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/bytes.h"
#include "runtime/memory.h"
#include "zolf/base.h"
#include "zolf/cos.h"
#include "zolf/file_sys.h"
#include "zolf/geometry.h"
#include "zolf/stream.h"

namespace zolf {

enum PEStmState : uint16_t {
  kPEStmStateNone = 0,  // not configured yet
  kPEStmStateMem = 1,
  kPEStmStateFile = 2,
  kPEStmStateMemUnbounded = 3
};

// The limit that stands for "no limit".
inline constexpr int32_t kPEStmUnbounded = 0x7FFFFFFF;

// One stream. Counts are plain: a stream belongs to one thread at a time.
class PEStmRec : public KSAlloc {
 public:
  PEStmRec() = default;
  ~PEStmRec();
  PEStmRec(const PEStmRec&) = delete;
  PEStmRec& operator=(const PEStmRec&) = delete;

  void AddRef() { ++ref_count_; }
  void ReleaseRef() {
    if (--ref_count_ < 1) delete this;
  }

  // Applies the allocation parameters: `alloc_max` -1 is unbounded, a step is rounded up to whole
  // pages of 4096 bytes.
  void Configure(int32_t alloc_max, int32_t alloc_inc);

  size_t Write(const void* bytes, size_t count);
  size_t Read(void* destination, size_t count);
  uint64_t Seek(uint64_t position);
  uint64_t Tell() const { return window_start_ + static_cast<uint64_t>(cursor_); }
  uint64_t Length() const;
  uint64_t SetLength(uint64_t length);
  // Writes the window to the temporary file where it is newer.
  void Flush();

  PEStmState state() const { return state_; }
  bool has_file() const { return file_ != nullptr; }
  KSFile file() const { return file_; }
  uint8_t* buffer() const { return buffer_; }
  int32_t window_length() const { return window_length_; }
  int32_t alloc_inc() const { return alloc_inc_; }
  int32_t alloc_max() const { return alloc_max_; }
  int32_t allocated() const { return allocated_; }

  // Exchanges everything but the reference counts.
  void SwapContents(PEStmRec& other);

 private:
  bool Grow();
  void OpenTempFile();

  int32_t ref_count_ = 0;
  uint8_t* buffer_ = nullptr;
  int32_t allocated_ = 0;
  int32_t alloc_inc_ = 0;
  int32_t alloc_max_ = 0;
  uint64_t window_start_ = 0;
  int32_t window_length_ = 0;
  int32_t cursor_ = 0;
  KSFile file_ = nullptr;
  PEStmState state_ = kPEStmStateNone;
  bool dirty_ = false;
};

using PEStm = Ref<PEStmRec>;

// --- Creation and the stream operations

// A new stream with the caller's reference. Raises kErrNoMemory.
PEStm PEStmCreate(int32_t alloc_max, int32_t alloc_inc);
// 128 KiB in memory, in steps of 4096 bytes.
PEStm PEStmCreateSmall();
// A new stream of the Cos stream's decoded data. A failure while reading is logged and leaves
// what was copied before it.
PEStm PEStmCreateFromCosStream(int32_t alloc_max, int32_t alloc_inc, CosObj stream);

// A null `bytes` writes zeros. Raises kErrNoMemory, kErrFileIO or the temporary file's error.
size_t PEStmWrite(PEStmRec& stm, const void* bytes, size_t count);
size_t PEStmRead(PEStmRec& stm, void* destination, size_t count);
// The position set, clamped to the length.
uint64_t PEStmSeek(PEStmRec& stm, uint64_t position);
uint64_t PEStmTell(const PEStmRec& stm);
uint64_t PEStmGetLength(const PEStmRec& stm);
uint64_t PEStmSetLength(PEStmRec& stm, uint64_t length);
void PEStmSetAllocMax(PEStmRec& stm, int32_t alloc_max);
bool PEStmIsMemOnly(const PEStmRec& stm);
// The buffer in memory; null when unconfigured, or (with an assertion) when in a file.
uint8_t* PEStmGetMemPtr(const PEStmRec& stm);
void PEStmSwap(PEStmRec& a, PEStmRec& b);
// A read stream over the whole stream, which the caller closes. Over memory it holds a reference
// to `stm`; over a file it holds none, and the caller reads it while `stm` lives. Raises
// kErrBadParameter when none can be made.
KSStm PEStmOpenReadStm(PEStmRec& stm);

// A stream's bytes offered block by block, for the font library.
class PEStmDataStore : public KSAlloc {
 public:
  static constexpr size_t kBlockSize = 512;

  explicit PEStmDataStore(PEStm stm) : stm_(std::move(stm)) {}
  virtual ~PEStmDataStore() = default;
  PEStmDataStore(const PEStmDataStore&) = delete;
  PEStmDataStore& operator=(const PEStmDataStore&) = delete;

  bool IsValid() const { return stm_ != nullptr; }
  // Up to 512 bytes from `offset`, valid until the next call; empty at the end.
  ByteSpan GetBlock(uint64_t offset);
  // All of the bytes, for a consumer that wants them at once.
  Bytes ReadAll();
  uint64_t Length() const { return stm_ ? PEStmGetLength(*stm_) : 0; }

 private:
  PEStm stm_;
  uint8_t block_[kBlockSize] = {};
};

// A data store over a copy of the Cos stream's decoded data (204800 bytes in memory at most).
std::unique_ptr<PEStmDataStore> PEStmDataStoreAdaptorCreate(CosObj stream);

// --- Token writers. Each writes at the position and gives the number of bytes written.

size_t PEStmPutChar(PEStmRec& stm, uint8_t byte);
size_t PEStmPutSpace(PEStmRec& stm);
size_t PEStmPutLF(PEStmRec& stm);
size_t PEStmPutCR(PEStmRec& stm);
size_t PEStmPutCString(PEStmRec& stm, std::string_view text);
size_t PEStmPutInt(PEStmRec& stm, int32_t value);
size_t PEStmPutIntSp(PEStmRec& stm, int32_t value);
size_t PEStmPutFixed(PEStmRec& stm, KSFixed value, int16_t places);
size_t PEStmPutFixedSp(PEStmRec& stm, KSFixed value, int16_t places);
// Rounded half up to `places` decimals (0 to 16; a negative count is 2), trailing zeros and a
// bare point dropped, and one space.
size_t PEStmPutDouble(PEStmRec& stm, double value, int32_t places);
size_t PEStmPutFloat(PEStmRec& stm, float value, int32_t places);
// The fewest decimals that read back as exactly `value` (and one space); a value that would need
// more than `kMaxPlaces` decimals is written rounded to them.
size_t PEStmPutExactDouble(PEStmRec& stm, double value);
// The fewest decimals (at most five) that read back as exactly the 16.16 `value`, and one space.
size_t PEStmPutShortestFixed(PEStmRec& stm, KSFixed value);
// a, b, c, d, h, v, each and a space: 1 and 0 where a and d are 1 and the others 0 exactly.
size_t PEStmPutMatrix(PEStmRec& stm, const double matrix[6], int32_t places);
size_t PEStmPutNameText(PEStmRec& stm, KSAtom name);
size_t PEStmPutNameBytes(PEStmRec& stm, std::string_view name);
size_t PEStmPutName(PEStmRec& stm, KSAtom name);
size_t PEStmPutNameSp(PEStmRec& stm, KSAtom name);
size_t PEStmPutHexBytes(PEStmRec& stm, ByteSpan bytes);
size_t PEStmPutHexString(PEStmRec& stm, ByteSpan bytes);
size_t PEStmPutOctal(PEStmRec& stm, uint8_t byte);
// With `raw`, bytes outside 32 to 127 that need no escape go as they are.
size_t PEStmPutEscapedBytes(PEStmRec& stm, ByteSpan bytes, bool raw);
size_t PEStmPutLiteralString(PEStmRec& stm, ByteSpan bytes, bool raw);

}  // namespace zolf

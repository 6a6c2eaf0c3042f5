// Reading a page-editing stream back: as a read stream, from a Cos stream, and block by block.

#include <cstring>

#include "content/model/utilities.h"
#include "content/stream/pe_stm.h"
#include "io/streams/memory_streams.h"
#include "io/streams/stream.h"
#include "runtime/error.h"
#include "zolf/document.h"
#include "zolf/errors.h"

namespace zolf {
namespace {

constexpr size_t kCopyBlock = 4096;

void ReleaseMemoryReader(void* client_data, const void*) {
  static_cast<PEStmRec*>(client_data)->ReleaseRef();
}

// A failure that the copy survives goes to the log of the stream's document.
void LogHandled(CosObj near, KSErrorCode code, int line) {
  PELogHandled(CosObjGetDoc(near), code, __FILE_NAME__, line);
}

}  // namespace

KSStm PEStmOpenReadStm(PEStmRec& stm) {
  KSStm result = nullptr;
  switch (stm.state()) {
    case kPEStmStateMem:
    case kPEStmStateMemUnbounded: {
      static const uint8_t kNothing = 0;
      const uint8_t* data = stm.buffer() ? stm.buffer() : &kNothing;
      // The reader holds the stream until it closes; one that cannot be made holds nothing.
      stm.AddRef();
      try {
        result = KSIOMemRdStmNew(data, static_cast<size_t>(stm.window_length()),
                                 ReleaseMemoryReader, &stm)
                     .release();
      } catch (...) {
        stm.ReleaseRef();
        throw;
      }
      break;
    }
    case kPEStmStateFile:
      stm.Flush();
      result = KSFileStmRdOpen(stm.file(), 0);
      break;
    default:
      KSAssertFailed(__FILE_NAME__, __LINE__, "0");
      break;
  }
  Require(result != nullptr);
  return result;
}

PEStm PEStmCreateFromCosStream(int32_t alloc_max, int32_t alloc_inc, CosObj stream) {
  PEStm stm = PEStmCreate(alloc_max, alloc_inc);
  // What was copied before a failure stays: a damaged stream still gives its first bytes.
  try {
    StmPtr source(CosStreamOpenStm(stream, kCosOpenFiltered));
    uint8_t block[kCopyBlock];
    for (;;) {
      const size_t got = source->Read(MutableByteSpan(block, sizeof block));
      if (got < 1) break;
      stm->Write(block, got);
    }
    if (const KSErrorCode code = source->error()) LogHandled(stream, code, __LINE__);
  } catch (...) {
    LogHandled(stream, CaughtErrorCode(), __LINE__);
  }
  return stm;
}

ByteSpan PEStmDataStore::GetBlock(uint64_t offset) {
  if (!stm_) return {};
  stm_->Seek(offset);
  const size_t got = stm_->Read(block_, kBlockSize);
  return ByteSpan(block_, got);
}

Bytes PEStmDataStore::ReadAll() {
  Bytes all;
  if (!stm_) return all;
  all.resize(static_cast<size_t>(stm_->Length()));
  stm_->Seek(0);
  all.resize(stm_->Read(all.data(), all.size()));
  return all;
}

std::unique_ptr<PEStmDataStore> PEStmDataStoreAdaptorCreate(CosObj stream) {
  return std::make_unique<PEStmDataStore>(PEStmCreateFromCosStream(204800, 102400, stream));
}

}  // namespace zolf

// The operations for files that arrive in pieces. The file's cache does the work.

#include <algorithm>
#include <limits>

#include "io/files/descriptor.h"
#include "runtime/containers.h"

namespace zolf {
namespace {

// A length below zero asks for nothing: the list that reaches the cache, and through it the file
// system, holds 0 there. Offsets stay as they were given.
Vector<BlockPair32> RequestedPairs(std::span<const BlockPair32> pairs) {
  Vector<BlockPair32> list(pairs.begin(), pairs.end());
  for (BlockPair32& pair : list) pair.length = std::max(pair.length, 0);
  return list;
}

}  // namespace

void KSFileMReadRequestRange(KSFile file, int32_t offset, int32_t length) {
  const BlockPair32 pair = {offset, length};
  KSFileMReadRequest(file, &pair, 1);
}

uint64_t KSFileRequestPairs(KSFile file, std::span<const BlockPair32> pairs) {
  FileCache& cache = DescriptorOf(file).cache();
  return cache.RequestRanges(file, RequestedPairs(pairs), true);
}

KSBool KSFileRequestWhole(KSFile file) {
  const uint64_t length = KSFileGetEOF64(file);
  if (length <= std::numeric_limits<int32_t>::max()) {
    const BlockPair32 whole = {0, static_cast<int32_t>(length)};
    KSFileRequestPairs(file, {&whole, 1});
  }
  return true;
}

KSBool KSFileSetCacheLimit(KSFile file, uint32_t limit) {
  return DescriptorOf(file).cache().SetRequestLimit(limit);
}

void KSFileSetWantedEnd(KSFile file, uint32_t offset) {
  DescriptorOf(file).cache().SetRequestLimit(offset);
}

void KSFileSetPushProc(KSFile file, KSFilePushProc proc, void* client_data) {
  DescriptorOf(file);
  _t_KSFile& record = RecordOf(file);
  record.push_proc = proc;
  record.push_data = client_data;
}

uint32_t KSFileQuerySlot0E0(KSFile file) {
  const FileNumDesc& descriptor = DescriptorOf(file);
  return CallSlotOr(0, descriptor.fs(), &KSFileSysRec::slot0E0, descriptor.md_file());
}

}  // namespace zolf

using namespace zolf;

void KSFileMReadRequest(KSFile file, const BlockPair32* pairs, int32_t count) {
  Guard([&] {
    FileCache& cache = DescriptorOf(file).cache();
    if (pairs && count > 0) {
      cache.RequestRanges(file, RequestedPairs({pairs, static_cast<size_t>(count)}), false);
    }
  });
}

KSBool KSFileHasOutstandingMReads(KSFile file) {
  return Guard([&] { return DescriptorOf(file).cache().HasOutstandingRequests(); });
}

// A request that has been sent cannot be called back.
void KSFileClearOutstandingMReads(KSFile file) {
  Guard([&] { DescriptorOf(file); });
}

void KSFilePushData(KSFile file, const void* data, uint32_t offset, int32_t length) {
  Guard([&] {
    FileCache& cache = DescriptorOf(file).cache();
    Require(length == 0 || (length > 0 && data));
    cache.Push(offset, {static_cast<const uint8_t*>(data), static_cast<size_t>(length)});
    const _t_KSFile& record = RecordOf(file);
    if (record.push_proc) record.push_proc(offset, length, record.push_data);
  });
}

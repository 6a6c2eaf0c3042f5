#include "io/caches/slow_file_cache.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "io/caches/range_requester.h"
#include "io/file_systems/block_store.h"
#include "io/files/statics.h"

namespace zolf {
namespace {

constexpr size_t kBlocksInMemory = 65536 / kRamBlockSize;
// With kKSFileRaiseOnBytesNotReady: a read that fails does not hurry its bytes.
constexpr uint32_t kModeDoNotRequest = 8;
constexpr uint32_t kStatusUserStop = 1;

// How urgently a read asks for the bytes it is missing, by the file's mode: one that may not
// raise for want of them waits for them; one that raises asks for them urgently, or only in idle
// time when the mode says not to hurry them.
RequestPriority PriorityOfRead(uint32_t mode) {
  if (!(mode & kKSFileRaiseOnBytesNotReady)) return RequestPriority::kImmediate;
  return mode & kModeDoNotRequest ? RequestPriority::kIdle : RequestPriority::kUrgent;
}

// The host's preferences for files whose bytes arrive slowly are read once for each file, as it
// opens, from this section.
constexpr const char* kSettingsSection = "KVPrivate";
// A partial read's unit is this part of the "iBlockSizeK" kilobytes.
constexpr int32_t kPartialReadUnitsInBlockSize = 32;

struct SlowFileSettings {
  // "iAllowPartialReads": a read that allows partial reads may be given one unit when the rest of
  // what it asks for has not come.
  bool allows_partial_reads = true;
  // "iBlockSizeK": a 32nd of this many kilobytes is a partial read's unit, 512 bytes by default.
  int32_t block_size_k = 16;
  // "iBlockRequestCount" and "iIdleRequestFix": how the waiting requests are sent.
  RequestSettings requests;

  size_t partial_read_unit() const {
    return static_cast<size_t>(std::max(block_size_k, 0)) * 1024 / kPartialReadUnitsInBlockSize;
  }
};

// A host that gives no way to read its preferences fails an assertion, and its files take the
// defaults.
SlowFileSettings ReadSettings() {
  const auto get_pref_int = FileStatics().get_pref_int;
  if (!get_pref_int) KSAssertFailed(__FILE_NAME__, __LINE__, "mGetPrefInt");
  const auto preference = [&](const char* key, int32_t default_value) {
    return get_pref_int ? get_pref_int(kSettingsSection, key, default_value) : default_value;
  };
  SlowFileSettings settings;
  settings.allows_partial_reads =
      preference("iAllowPartialReads", settings.allows_partial_reads) != 0;
  settings.block_size_k = preference("iBlockSizeK", settings.block_size_k);
  RequestSettings& requests = settings.requests;
  requests.blocks_per_request = preference("iBlockRequestCount", requests.blocks_per_request);
  requests.idle_skips_asked = preference("iIdleRequestFix", requests.idle_skips_asked) != 0;
  return settings;
}

// The lock is never held while the file system is called, since that may push at once.
class SlowFileCache final : public FileCache {
 public:
  explicit SlowFileCache(const LowLevelFile& file) : file_(file), settings_(ReadSettings()) {
    requester_.set_settings(settings_.requests);
    store_.set_limit(kBlocksInMemory);
    store_.set_encrypts(true);
    RemoteEOF();
  }
  ~SlowFileCache() override {
    for (auto& entry : blocks_) store_.Forget(entry.second);
  }

  size_t Read(uint64_t offset, MutableByteSpan out, bool allow_partial) override {
    Require(offset <= kLargestRemoteFile, kErrNumberOutOfRange);
    // Setting no bits reads the mode.
    const RequestPriority priority = PriorityOfRead(file_.fs->SetMode(file_.handle, 0, 0));
    for (;;) {
      const uint64_t length = GetEOF();
      out = out.first(std::min<uint64_t>(out.size(), length - std::min(length, offset)));
      if (out.empty()) return 0;
      Fetch(offset, offset + out.size(), priority);
      const size_t count = CopyOut(offset, out, allow_partial && settings_.allows_partial_reads);
      const auto yield = FindSlot(fs(), &KSFileSysRec::slot0D0);
      Require(count > 0 || (priority == RequestPriority::kImmediate && yield), kErrBytesNotReady);
      // The user's stop is asked after each attempt, also one that found its bytes.
      Require(!(CallSlotOr(0, fs(), &KSFileSysRec::slot0E0, file_.handle) & kStatusUserStop),
              kErrUserStop);
      if (count > 0) return count;
      yield(file_.handle);
    }
  }

  // An update may be added behind the remote file.
  size_t Write(uint64_t offset, ByteSpan bytes) override {
    const uint64_t remote_end = RemoteEOF();
    const std::lock_guard hold(lock_);
    CheckAppend(remote_end, offset, bytes.size());
    CopyIn(offset, bytes);
    appended_end_ = std::max(appended_end_, offset + bytes.size());
    append_start_ = remote_end;
    return bytes.size();
  }

  uint64_t GetEOF() override {
    const uint64_t remote_end = RemoteEOF();
    const std::lock_guard hold(lock_);
    return std::max(remote_end, appended_end_);
  }

  void SetEOF(uint64_t length) override {
    const uint64_t remote_end = RemoteEOF();
    const std::lock_guard hold(lock_);
    CheckAppend(remote_end, length, 0);
    // What is cut off must read as zeros if the file grows again.
    ForEachPart(length, appended_end_ - std::min(appended_end_, length), BlockStore::Use::kChange,
                [](MutableByteSpan part, size_t) { std::ranges::fill(part, 0); });
    appended_end_ = length;
    append_start_ = remote_end;
  }

  // Every request carries the handle to push the bytes into. A file system that must push before
  // it is asked for anything finds the handle of its file with KSFileFromMDFile.
  void SetHandle(KSFile handle) override { handle_ = handle; }

  // The token is that of the request while it is being sent: if its bytes come before it
  // returns, the caller is given 0 and nobody is told of the arrival.
  uint64_t RequestRanges(KSFile, std::span<const BlockPair32> ranges, bool wants_token) override {
    RemoteEOF();
    uint64_t token = 0;
    // One made while the file system is asked for another is given out as any later one.
    bool is_nested = false;
    {
      const std::lock_guard hold(lock_);
      is_nested = in_process_token_ != 0;
      Awaited awaited;
      for (const BlockPair32& range : ranges) {
        const uint64_t start = StartOf(range), end = std::min(EndOf(range), remote_end_);
        if (arrived_.FirstGap(start) < end) awaited.ranges.push_back({start, end});
        requester_.Want(start, end, RequestPriority::kQueued);
      }
      if (wants_token && !awaited.ranges.empty()) {
        token = awaited.token = ++last_token_;
        if (!is_nested) in_process_token_ = token;
        awaited_.push_back(std::move(awaited));
      }
    }
    SendWaiting();
    if (is_nested) return token;
    const std::lock_guard hold(lock_);
    return std::exchange(in_process_token_, 0);
  }

  void Push(uint64_t offset, ByteSpan bytes) override {
    Require(offset + bytes.size() <= kLargestRemoteFile, kErrNumberOutOfRange);
    Vector<uint64_t> arrived_tokens;
    ArrivalProc arrival = nullptr;
    void* arrival_data = nullptr;
    {
      const std::lock_guard hold(lock_);
      Require(!append_start_ || offset + bytes.size() <= *append_start_, kErrFileGeneral);
      CopyIn(offset, bytes);
      arrived_.Add(offset, offset + bytes.size());
      requester_.DidArrive();
      arrived_tokens = TakeArrivedTokens();
      arrival = arrival_proc_;
      arrival_data = arrival_data_;
    }
    // Told without the lock, since the procedure may read what has come.
    if (arrival) {
      for (const uint64_t token : arrived_tokens) arrival(token, arrival_data);
    }
  }

  void SetArrivalProc(ArrivalProc proc, void* client_data) override {
    const std::lock_guard hold(lock_);
    arrival_proc_ = proc;
    arrival_data_ = client_data;
  }

  void Idle() override { SendWaiting(); }

  bool HasOutstandingRequests() const override {
    const std::lock_guard hold(lock_);
    return requester_.HasOutstanding();
  }

  bool SetRequestLimit(uint32_t limit) override {
    const std::lock_guard hold(lock_);
    request_limit_ = limit == UINT32_MAX ? INT32_MAX : limit;
    return false;
  }

 private:
  static uint64_t StartOf(const BlockPair32& range) { return std::max(range.offset, 0); }
  static uint64_t EndOf(const BlockPair32& range) {
    return StartOf(range) + std::max(range.length, 0);
  }

  KSFileSys fs() const { return file_.fs->record(); }

  // The file system may learn the length only as the bytes come.
  uint64_t RemoteEOF() {
    const uint64_t reported = file_.GetEOF();
    Require(reported <= kLargestRemoteFile, kErrFileTooBig);
    const std::lock_guard hold(lock_);
    remote_end_ = std::max(reported, arrived_.end());
    requester_.set_length(remote_end_);
    return remote_end_;
  }

  void CheckAppend(uint64_t remote_end, uint64_t offset, size_t count) const {
    Require(append_start_.value_or(remote_end) == remote_end && offset >= remote_end &&
                offset <= kLargestRemoteFile && count <= kLargestRemoteFile - offset,
            kErrFileGeneral);
  }

  // Up to the limit, the host sends the file unasked.
  bool MayRequest() const { return arrived_.end() > request_limit_; }

  // The requests with a token whose bytes have all come now, but the one still being sent.
  Vector<uint64_t> TakeArrivedTokens() {
    Vector<uint64_t> tokens;
    std::erase_if(awaited_, [&](const Awaited& awaited) {
      const bool is_whole = std::ranges::all_of(awaited.ranges, [&](const auto& range) {
        return arrived_.FirstGap(range.first) >= std::min(range.second, remote_end_);
      });
      if (!is_whole) return false;
      if (awaited.token == in_process_token_) {
        in_process_token_ = 0;
      } else {
        tokens.push_back(awaited.token);
      }
      return true;
    });
    return tokens;
  }

  // The file system may push at once, and so finish the request that is being sent.
  void SendWaiting() {
    CallSlotOr(0, fs(), &KSFileSysRec::slot0D0, file_.handle);
    Send(RequestPriority::kIdle);
  }

  void Fetch(uint64_t start, uint64_t end, RequestPriority priority) {
    {
      const std::lock_guard hold(lock_);
      if (!MayRequest() || !requester_.Want(start, end, priority)) return;
    }
    // The library gets no idle time, so a read is also the moment to send what has been waiting.
    if (priority != RequestPriority::kIdle) Send(RequestPriority::kQueued);
  }

  void Send(RequestPriority lowest) {
    const auto next = [&] {
      const std::lock_guard hold(lock_);
      return MayRequest() ? requester_.TakeNext(lowest) : std::nullopt;
    };
    while (const std::optional<RangeRequester::Request> request = next()) {
      if (request->empty()) continue;
      RequireSlot(fs(), &KSFileSysRec::slot0D8)(file_.handle, handle_, request->data(),
                                                static_cast<int32_t>(request->size()));
    }
  }

  // Calls `visit(part, done)` for each block's part of a range, `done` bytes into the range.
  template <typename Visit>
  void ForEachPart(uint64_t offset, size_t count, BlockStore::Use use, Visit visit) {
    for (size_t done = 0; done < count;) {
      const MutableByteSpan block = store_.Access(blocks_[(offset + done) / kRamBlockSize], use);
      const MutableByteSpan rest = block.subspan((offset + done) % kRamBlockSize);
      const MutableByteSpan part = rest.first(std::min(rest.size(), count - done));
      visit(part, done);
      done += part.size();
    }
  }

  void CopyIn(uint64_t offset, ByteSpan bytes) {
    ForEachPart(offset, bytes.size(), BlockStore::Use::kChange,
                [&](MutableByteSpan part, size_t done) {
                  std::memcpy(part.data(), bytes.data() + done, part.size());
                });
  }

  // Returns 0 if not enough is there: the whole of `out`, or a partial-read unit of it.
  size_t CopyOut(uint64_t offset, MutableByteSpan out, bool allow_partial) {
    const std::lock_guard hold(lock_);
    const uint64_t gap = arrived_.FirstGap(offset);
    const size_t there = gap >= remote_end_ ? out.size() : std::min(out.size(), gap - offset);
    size_t count = out.size();
    if (there < out.size()) {
      const size_t unit = settings_.partial_read_unit();
      const bool has_unit = allow_partial && out.size() > unit && there >= unit;
      if (!has_unit || unit == 0) return 0;
      count = unit;
    }
    ForEachPart(offset, count, BlockStore::Use::kRead, [&](ByteSpan part, size_t done) {
      std::memcpy(out.data() + done, part.data(), part.size());
    });
    return count;
  }

  const LowLevelFile& file_;
  const SlowFileSettings settings_;
  KSFile handle_ = nullptr;
  mutable std::mutex lock_;

  BlockStore store_;
  Map<uint64_t, BlockStore::DataBlock> blocks_;
  ByteRanges arrived_;
  uint64_t remote_end_ = 0;
  std::optional<uint64_t> append_start_;
  uint64_t appended_end_ = 0;

  RangeRequester requester_{arrived_};
  uint32_t request_limit_ = 0;

  // A request with a token, and what of it has still to come.
  struct Awaited {
    uint64_t token = 0;
    Vector<std::pair<uint64_t, uint64_t>> ranges;
  };
  uint64_t last_token_ = 0;
  uint64_t in_process_token_ = 0;
  Vector<Awaited> awaited_;
  ArrivalProc arrival_proc_ = nullptr;
  void* arrival_data_ = nullptr;
};

}  // namespace

std::unique_ptr<FileCache> NewSlowFileCache(const LowLevelFile& file) {
  return std::make_unique<SlowFileCache>(file);
}

}  // namespace zolf

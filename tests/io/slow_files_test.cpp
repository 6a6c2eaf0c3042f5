// Files whose bytes come only when asked for: tokens, their arrival, and idle time.
#include <map>

#include "file_tools.h"
#include "io/files/descriptor.h"
#include "io/files/statics.h"

namespace zolf::test {
namespace {

// The disk's file system, but a file's bytes come only when they are pushed.
class ArrivingFile {
 public:
  explicit ArrivingFile(const std::string& bytes, bool pushes_at_once = false)
      : bytes_(bytes), pushes_at_once_(pushes_at_once), record_(*KSGetDefaultFileSys()) {
    current = this;
    record_.getFileFlags = [](KSMDFile) -> uint32_t {
      return kKSFileSlowTransfer | kKSFileUseMRead | kKSFileStillArriving;
    };
    record_.slot0E0 = [](KSMDFile) -> uint32_t { return current->stopped ? 1 : 0; };
    record_.setFileMode = [](KSMDFile, uint32_t bits, uint32_t mask) {
      return std::exchange(current->mode_, (current->mode_ & ~mask) | (bits & mask));
    };
    record_.slot0D8 = [](KSMDFile, KSFile handle, const BlockPair32* pairs, int32_t count) {
      ++current->calls;
      current->handles.push_back(handle);
      current->asked.insert(current->asked.end(), pairs, pairs + count);
      if (current->pushes_at_once_) current->Deliver();
      return KSErrorCode{kNoError};
    };
    WriteFile(folder_ / "arriving", bytes);
    file_ =
        File(PathName::Copy(&record_, PathOf(folder_ / "arriving").GetKSPathName()), kKSFileRead);
    // Nothing is asked for before the first bytes come.
    Push(0, 100);
    cache().SetArrivalProc([](uint64_t token, void*) { current->arrived.push_back(token); },
                           nullptr);
  }

  KSFile get() const { return file_.get(); }
  FileCache& cache() const { return DescriptorOf(get()).cache(); }

  void Push(size_t start, size_t end) {
    KSFilePushData(get(), &bytes_[start], start, static_cast<int32_t>(end - start));
  }
  void Deliver() {
    for (const BlockPair32& range : std::exchange(asked, {}))
      Push(range.offset, range.offset + range.length);
  }
  uint64_t Request(int32_t offset, int32_t length) {
    const BlockPair32 range = {offset, length};
    return KSFileRequestPairs(get(), {&range, 1});
  }

  std::vector<BlockPair32> asked;
  int calls = 0;  // requests
  std::vector<uint64_t> arrived;
  std::vector<KSFile> handles;  // that each request carried
  bool stopped = false;         // what the file system says of the user

 private:
  static inline ArrivingFile* current = nullptr;

  const std::string bytes_;
  const bool pushes_at_once_;
  uint32_t mode_ = 0;
  KSFileSysRec record_;
  TempFolder folder_;
  File file_;
};

TEST(SlowFiles, ARequestsTokenIsToldWhenItsLastBytesCome) {
  ArrivingFile file(std::string(40000, 'x'));
  EXPECT_EQ(file.Request(50, 40), 0u);  // already there
  const uint64_t first = file.Request(1000, 2000);
  const uint64_t second = file.Request(20000, 100);
  ASSERT_NE(first, 0u);
  EXPECT_NE(second, first);
  ASSERT_FALSE(file.asked.empty());
  file.Push(1000, 2999);
  EXPECT_TRUE(file.arrived.empty());
  file.Push(2999, 3000);
  EXPECT_EQ(file.arrived, std::vector<uint64_t>{first});
  file.Deliver();
  EXPECT_EQ(file.arrived, (std::vector<uint64_t>{first, second}));
  // A request without a token is never reported.
  KSFileMReadRequestRange(file.get(), 30000, 100);
  file.Deliver();
  EXPECT_EQ(file.arrived.size(), 2u);
}

// The file system is asked for nothing before the first bytes come, and each request carries the
// handle to push into.
TEST(SlowFiles, RequestsCarryTheHandleAndNoneComesBeforeTheFirstBytes) {
  ArrivingFile file(std::string(40000, 'x'));
  EXPECT_TRUE(file.handles.empty());
  EXPECT_TRUE(file.asked.empty());
  file.Request(1000, 10);
  ASSERT_FALSE(file.handles.empty());
  EXPECT_EQ(file.handles, std::vector<KSFile>(file.handles.size(), file.get()));
  EXPECT_EQ(file.asked.front().offset, 512);
}

// So a file system that pushes before it is asked for anything finds the handle of its file, here
// while the first read waits.
TEST(SlowFiles, AFileSystemFindsTheHandleToPushIntoBeforeItIsAsked) {
  static const std::string bytes(40000, 'q');
  static KSFileSys self = nullptr;
  static int requests = 0;
  requests = 0;
  KSFileSysRec record = *KSGetDefaultFileSys();
  self = &record;
  record.getFileFlags = [](KSMDFile) -> uint32_t {
    return kKSFileSlowTransfer | kKSFileUseMRead | kKSFileStillArriving;
  };
  record.slot0D8 = [](KSMDFile, KSFile, const BlockPair32*, int32_t) {
    ++requests;
    return KSErrorCode{kNoError};
  };
  record.slot0D0 = [](KSMDFile md_file) {
    KSFile handle = nullptr;
    if (KSFileFromMDFile(md_file, self, &handle)) {
      KSFilePushData(handle, bytes.data(), 0, static_cast<int32_t>(bytes.size()));
    }
    return KSErrorCode{kNoError};
  };
  const TempFolder folder;
  WriteFile(folder / "arriving", bytes);
  const File file(PathName::Copy(&record, PathOf(folder / "arriving").GetKSPathName()),
                  kKSFileRead);
  EXPECT_EQ(Contents(file), bytes);
  EXPECT_EQ(requests, 0);
}

TEST(SlowFiles, ARequestMetBeforeItReturnsGivesNoToken) {
  ArrivingFile file(std::string(40000, 'x'), true);
  EXPECT_EQ(file.Request(1000, 2000), 0u);
  EXPECT_TRUE(file.arrived.empty());
}

TEST(SlowFiles, IdleTimeSendsWhatWaitedBehindEarlierRequests) {
  ArrivingFile file(std::string(200000, 'x'));
  // Five blocks, of which only three may be under way at once.
  KSFileMReadRequestRange(file.get(), 16384, 5 * 16384);
  ASSERT_EQ(file.asked.size(), 3u);
  file.Deliver();
  EXPECT_TRUE(file.asked.empty());
  file.cache().Idle();
  ASSERT_EQ(file.asked.size(), 2u);
  EXPECT_EQ(file.asked[0].offset, 4 * 16384);
  file.Deliver();
  EXPECT_FALSE(KSFileHasOutstandingMReads(file.get()));
}

// A file's settings are read when it opens; a file system may take several blocks in one request.
TEST(SlowFiles, SettingsShapeRequestsAndPartialReads) {
  static std::map<std::string, int32_t> settings;
  const ScopedValue restore(FileStatics().get_pref_int, FileStatics().get_pref_int);
  FileStatics().get_pref_int = [](const char* section, const char* key, int32_t default_value) {
    EXPECT_STREQ(section, "KVPrivate");
    const auto found = settings.find(key);
    return found == settings.end() ? default_value : found->second;
  };
  std::vector<uint8_t> buffer(4096);
  const struct {
    std::map<std::string, int32_t> settings;
    // After the request, and after each idle turn that follows it; idle turns ask for the rest of
    // the file, two blocks at a time.
    std::vector<int> calls;
    size_t partial_read;
  } cases[] = {
      {{}, {3, 2, 2}, 512},
      {{{"iBlockRequestCount", 3}}, {1, 1, 2}, 512},
      {{{"iBlockRequestCount", 3}, {"iIdleRequestFix", 0}}, {1, 1, 0, 1}, 512},
      {{{"iBlockSizeK", 32}}, {3, 2, 2}, 1024},
      {{{"iAllowPartialReads", 0}}, {3, 2, 2}, 0},
  };
  for (const auto& expected : cases) {
    settings = expected.settings;
    ArrivingFile file(std::string(200000, 'x'));
    // Five blocks, of which only three may be under way at once; then what is idle time asks for.
    KSFileMReadRequestRange(file.get(), 16384, 5 * 16384);
    std::vector<int> calls = {std::exchange(file.calls, 0)};
    for (size_t turn = 1; turn < expected.calls.size(); ++turn) {
      file.Deliver();
      file.cache().Idle();
      calls.push_back(std::exchange(file.calls, 0));
    }
    EXPECT_EQ(calls, expected.calls) << testing::PrintToString(expected.settings);

    file.Push(100, 1200);
    size_t got = 0;
    const KSErrorCode error = Try([&] {
      got = DescriptorOf(file.get())
                .Read(0, MutableByteSpan(buffer),
                      kKSFileRaiseOnBytesNotReady | kKSFileAllowPartialReads);
    });
    EXPECT_EQ(error ? 0 : got, expected.partial_read) << testing::PrintToString(expected.settings);
  }
}

// A partial read gives a 512-byte unit when that much is there, and nothing when less is.
TEST(SlowFiles, APartialReadGivesOneUnit) {
  ArrivingFile file(std::string(40000, 'x'));
  file.Push(100, 700);
  std::vector<uint8_t> buffer(4096);
  constexpr uint32_t kFlags = kKSFileRaiseOnBytesNotReady | kKSFileAllowPartialReads;
  const auto read = [&](uint64_t offset, size_t count) {
    return DescriptorOf(file.get()).Read(offset, MutableByteSpan(buffer).first(count), kFlags);
  };
  EXPECT_EQ(read(0, 4096), 512u);
  EXPECT_EQ(read(0, 700), 700u);
  EXPECT_RAISES(kErrBytesNotReady, read(300, 4096));
  EXPECT_EQ(read(0, 701), 512u);
}

// A read that may not wait says first that its bytes are missing; one whose bytes are there still
// ends with the user's stop.
TEST(SlowFiles, AStopIsToldAfterTheBytesAreLookedFor) {
  ArrivingFile file(std::string(40000, 'x'));
  file.stopped = true;
  std::vector<uint8_t> buffer(100);
  const auto read = [&](uint64_t offset) {
    return DescriptorOf(file.get()).Read(offset, buffer, kKSFileRaiseOnBytesNotReady);
  };
  EXPECT_RAISES(kErrBytesNotReady, read(20000));
  EXPECT_RAISES(kErrUserStop, read(0));
}

// Each request is one block's missing sub-blocks of 512 bytes, a run of them one pair, the last
// one cut at the end of the file. (Idle requests for the rest of the file may follow.)
TEST(SlowFiles, ARequestAsksForTheMissingRunsOfABlock) {
  ArrivingFile file(std::string(40000, 'x'));
  file.Push(16384 + 2048, 16384 + 4096);
  file.Request(16384, 4096 + 512);
  ASSERT_GE(file.asked.size(), 2u);
  EXPECT_EQ(file.asked[0].offset, 16384);
  EXPECT_EQ(file.asked[0].length, 2048);
  EXPECT_EQ(file.asked[1].offset, 16384 + 4096);
  EXPECT_EQ(file.asked[1].length, 512);

  ArrivingFile last(std::string(40000, 'x'));
  last.Request(39946, 20);
  ASSERT_GE(last.asked.size(), 1u);
  EXPECT_EQ(last.asked[0].offset, 39936);
  EXPECT_EQ(last.asked[0].length, 64);
}

// With no idle time for the library, a read that may not wait asks for its bytes as it fails, so
// that they come; a read that must not hurry them leaves its request waiting for the next one.
TEST(SlowFiles, AReadThatMayNotWaitAsksForItsBytesAsItFails) {
  ArrivingFile file(std::string(40000, 'x'));
  std::vector<uint8_t> buffer(100);
  const auto read = [&](uint64_t offset, uint32_t mode) {
    return DescriptorOf(file.get()).Read(offset, buffer, mode);
  };
  constexpr uint32_t kDoNotHurry = 8;
  EXPECT_RAISES(kErrBytesNotReady, read(30000, kKSFileRaiseOnBytesNotReady | kDoNotHurry));
  EXPECT_TRUE(file.asked.empty());
  EXPECT_RAISES(kErrBytesNotReady, read(20000, kKSFileRaiseOnBytesNotReady));
  ASSERT_FALSE(file.asked.empty());
  EXPECT_EQ(file.asked[0].offset, 19968);
  file.Deliver();
  EXPECT_EQ(read(20000, kKSFileRaiseOnBytesNotReady), 100u);
}

// The end of an arriving file may only move out, into an update behind it; moving it in is a
// failure with a code of its own, and leaves the end where it was.
TEST(SlowFiles, TheEndMovesOnlyBeyondTheFile) {
  ArrivingFile file(std::string(40000, 'x'));
  FileCache& cache = file.cache();
  EXPECT_RAISES(kErrFileGeneral, cache.SetEOF(39999));
  EXPECT_EQ(cache.GetEOF(), 40000u);
  cache.SetEOF(40100);
  EXPECT_EQ(cache.GetEOF(), 40100u);
  cache.SetEOF(40050);  // within the update
  EXPECT_EQ(cache.GetEOF(), 40050u);
  EXPECT_RAISES(kErrFileGeneral, cache.SetEOF(39000));
  EXPECT_EQ(cache.GetEOF(), 40050u);
}

// A whole file of a file system that takes range requests: an update goes beside it, never into it.
TEST(RemoteFiles, AnUpdateIsAppendedBesideTheFile) {
  static KSFileSysRec record = *KSGetDefaultFileSys();
  record.getFileFlags = [](KSMDFile) -> uint32_t { return kKSFileUseMRead; };
  record.slot0D8 = [](KSMDFile, KSFile, const BlockPair32*, int32_t) {
    return KSErrorCode{kNoError};
  };
  const TempFolder folder;
  std::string original(1000, 'o');
  for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<char>('a' + i % 26);
  WriteFile(folder / "remote", original);
  const File file(PathName::Copy(&record, PathOf(folder / "remote").GetKSPathName()), kReadWrite);
  EXPECT_EQ(Contents(file), original);
  WriteAt(file, 1000, std::string(20, 'N'));
  EXPECT_EQ(file.GetEOF64(), 1020u);
  char bytes[20];
  EXPECT_EQ(KSFileReadAtOffset(file.get(), 990, bytes, 20, 0), 20);
  EXPECT_EQ(std::string_view(bytes, 20), original.substr(990) + std::string(10, 'N'));
  EXPECT_RAISES(kErrFileWriteDenied, WriteAt(file, 500, "x"));
  EXPECT_RAISES(kErrFileWriteDenied, KSFileSetEOF64(file.get(), 999));
  EXPECT_EQ(ReadFile(folder / "remote"), original);
}

}  // namespace
}  // namespace zolf::test

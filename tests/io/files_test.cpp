/*
 * Exercises the library's file layer against RAM files, the disk and altered copies of the disk's
 * record. Most tests change a few slots of such a copy, drive the public calls through it, and
 * compare results, raised errors and the expressions that reach the assert hook. Slots and hooks
 * are plain function pointers, so their lambdas capture nothing and share state with the test
 * through statics. The default file system, the assert hook and the library itself are shared by
 * all tests, so a test that changes the first two puts them back before it ends.
 */
#include <random>

#include "file_tools.h"
#include "io/file_systems/block_store.h"
#include "io/file_systems/disk.h"
#include "io/files/file_client.h"
#include "io/files/file_entries.h"
#include "io/files/handle_table.h"
#include "io/streams/file_streams.h"
#include "runtime/thread.h"
#include "support/counting_file_sys.h"
#include "zolf/cabinet.h"

namespace zolf::test {
namespace {

// The disk under another name, for a test to change.
KSFileSysRec HostFileSys() {
  // The record is copied by value, so a test can empty or replace slots without touching the
  // disk's own record. Files opened through the copy hold its address, so the copy must outlive
  // them.
  KSFileSysRec record = *DiskFileSys();
  record.getFileSysName = [] { return KSAtomFromString("TestFileSys"); };
  return record;
}

// Writes, resizes and flushes at random, and gives what the file must then hold.
std::string EditAtRandom(const File& file, std::string model = "") {
  // The seed depends on the starting length alone, which makes each run repeatable, while a second
  // pass over a non-empty file normally takes another sequence than the first.
  std::minstd_rand random(11 + model.size());
  for (int round = 0; round < 300; ++round) {
    const size_t offset = random() % 200000;
    if (round % 10 == 9) {
      // One round in ten cuts or extends the file. Extending must read back as zero bytes, because
      // resize() fills the model with them; the same holds for the gap when a write starts past
      // the end.
      KSFileSetEOF64(file.get(), offset);
      model.resize(offset);
    } else {
      const std::string bytes(1 + random() % 20000, static_cast<char>('a' + round % 26));
      WriteAt(file, offset, bytes);
      // A write inside the file must not shorten it, hence the maximum: with 500 bytes held, 20
      // bytes at 100 leave 500, while 20 bytes at 490 make 510.
      model.resize(std::max(model.size(), offset + bytes.size()));
      model.replace(offset, bytes.size(), bytes);
    }
    // The three intervals differ, so flushing, trimming and checking meet in changing
    // combinations. Round 0 does all three; round 210 trims and checks but does not flush. The
    // last round, 299, only resizes, so the caller has to compare the final state itself.
    if (round % 40 == 0) KSFileFlush(file.get());
    if (round % 30 == 0) KSRamFileSysTrimSpillFile();
    if (round % 7 == 0 && Contents(file) != model) ADD_FAILURE() << "differs in round " << round;
  }
  return model;
}

// Each file can grow to nearly 220,000 bytes against a limit of 32 KB, so the data cannot all stay
// within it. The first file is compared only after the second was edited, which shows that
// pressure from one file leaves the other's bytes intact. The body runs once with the spill flag
// and once without.
TEST(RamFiles, SpillAndReadBack) {
  for (const uint32_t flags : {0u, uint32_t{kZolfInitRamFilesMaySpill}}) {
    RestartLibrary(InitData(flags));
    const KSFileSys ram = KSGetRamFileSys();
    KSRamFileSysSetLimitKB(32);
    const File first = File::Temporary(ram);
    const File second = File::Temporary(ram);
    const std::string model = EditAtRandom(first);
    EditAtRandom(second);
    EXPECT_TRUE(Contents(first) == model);
  }
}

TEST(RamFiles, AreNamedByTheirLastComponentAndOutliveTheirName) {
  const KSFileSys ram = KSGetRamFileSys();
  EXPECT_EQ(OpenError(PathOf("/a/x", ram), kKSFileRead), kErrFileNotFound);
  // The File is a temporary that closes at the end of the statement, so what the reader opens next
  // is found by name and not through a handle still open.
  WriteAt(File(PathOf("/a/x", ram), kCreateReadWrite), 0, "kept");
  const File reader(PathOf("/b/x", ram), kKSFileRead);
  EXPECT_EQ(PathOf("x", ram).Remove(), kNoError);
  EXPECT_EQ(OpenError(PathOf("x", ram), kKSFileRead), kErrFileNotFound);
  EXPECT_EQ(Contents(reader), "kept");
  char byte;
  // A read wholly past the end gives a count of 0 and raises nothing.
  EXPECT_EQ(KSFileReadAtOffset(reader.get(), 99, &byte, 1, 0), 0);
}

// Calls the record's slots directly, without a KSFile in between, to see what the RAM file system
// itself does. In both cases the file starts with 6 bytes and the position is set to 100: opened
// for writing it becomes 100 bytes long, opened for reading the call fails and the length stays 6.
TEST(RamFiles, ASeekPastTheEndGrowsOnlyAFileOpenForWriting) {
  const auto* ram = reinterpret_cast<const KSFileSysRec*>(KSGetRamFileSys());
  const PathName path = PathOf("/q/seek", KSGetRamFileSys());
  for (const auto& [mode, code, length] : {std::tuple(kCreateReadWrite, kNoError, 100u),
                                           {KSFileMode{kKSFileRead}, kErrFileGeneral, 6u}}) {
    WriteAt(File(path, kCreateReadWrite), 0, "abcdef");
    KSMDFile file = nullptr;
    ASSERT_EQ(ram->open(path.GetKSPathName(), mode, &file), kNoError);
    EXPECT_EQ(ram->setPos(file, 100), code);
    uint32_t eof = 0;
    EXPECT_EQ(ram->getEOF(file, &eof), kNoError);
    EXPECT_EQ(eof, length);
    EXPECT_EQ(ram->close(file), kNoError);
    // Without this the second case would start from the 100 bytes that the first one left.
    EXPECT_EQ(path.Remove(), kNoError);
  }
}

TEST(RamFiles, TemporaryNamesCountUpInTheFolderOfTheirSibling) {
  const KSFileSys ram = KSGetRamFileSys();
  const auto temporary_beside = [&](const PathName& sibling) {
    const PathName name =
        PathName::Adopt(ram, KSFileSysGetTempPathName(ram, sibling.GetKSPathName()));
    return Taken(KSFileSysDIPathFromPath(ram, name.GetKSPathName(), nullptr));
  };
  const std::string first = temporary_beside(PathOf("/some/folder/file.pdf", ram));
  // The last 8 characters are a hexadecimal counter whose value depends on what ran before, so
  // only the text ahead of it is compared with a constant.
  ASSERT_EQ(first.substr(0, first.size() - 8), "/some/folder/Kest");
  char next[] = "/Kest00000000";
  // Writes over the zeros after "/Kest"; the size of 9 is 8 digits and the terminator. A first
  // name ending in 0000000F must be followed by one ending in 00000010. Without a sibling the name
  // lies in the root, yet it uses the same counter.
  std::snprintf(next + 5, 9, "%08lX", std::stoul(first.substr(first.size() - 8), nullptr, 16) + 1);
  EXPECT_EQ(temporary_beside(PathName()), next);
}

TEST(RamFiles, BlocksSpillBeforeTheirBuffersReachTheLimit) {
  for (const int64_t limit : {-1, 1, 4}) {
    BlockStore store;
    store.set_limit(limit);
    std::vector<BlockStore::DataBlock> blocks(10);
    for (size_t i = 0; i < blocks.size(); ++i) {
      const MutableByteSpan bytes = store.Access(blocks[i], BlockStore::Use::kOverwrite);
      std::fill(bytes.begin(), bytes.end(), static_cast<uint8_t>(i));
      // The store keeps one block fewer than the limit, but at least the block in use. For a limit
      // of 4 the counts run 1, 2, 3, 3 and so on; for 1 and -1 they stay at 1.
      EXPECT_EQ(store.blocks_in_memory(),
                std::min<int64_t>(i + 1, std::max<int64_t>(limit - 1, 1)));
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
      // Byte i fills the whole of block i, so any single byte tells whether the right block came
      // back from the spill file.
      EXPECT_EQ(store.Access(blocks[i], BlockStore::Use::kRead)[100], i) << limit;
    }
    for (BlockStore::DataBlock& block : blocks) store.Forget(block);
  }
  // A negative limit in kilobytes is a negative count of blocks too.
  const KSFileSys ram = KSGetRamFileSys();
  KSRamFileSysSetLimitKB(-8);
  const File file = File::Temporary(ram);
  WriteAt(file, 0, std::string(4 * kRamBlockSize, 'x'));
  // Of the four blocks written one stays in memory, the same floor as in the loop above, and three
  // are spilled.
  EXPECT_EQ(KSRamFileSysSpillFileBlocks(), 3u);
  EXPECT_EQ(Contents(file), std::string(4 * kRamBlockSize, 'x'));
  KSGetRamFileSys();
}

TEST(Files, ACopyOnAnotherFileSystem) {
  const PathName path = PathOf("x", KSGetRamFileSys());
  WriteAt(File(path, kCreateReadWrite), 0, "carried");
  const KSPathName copy =
      KSFileSysAcquireFileSysPath(path.GetFileSys(), path.GetKSPathName(), nullptr);
  // The bytes are read back by the displayed path, outside the library's file calls, which proves
  // that the copy is a real file on disk.
  EXPECT_EQ(ReadFile(TextOf(PathName::Adopt(nullptr, copy))), "carried");
}

// A file system that fetches its items from elsewhere is read and written in pieces of 4096 bytes.
TEST(Files, ACopyBetweenFileSystemsGoesInPiecesOf4096Bytes) {
  CountingFileSys host(HostFileSys());
  const TempFolder folder;
  const std::string data(10000, 'c');
  const PathName source = PathOf(folder / "source", host.get());
  WriteFile(folder / "source", data);

  const PathName copy = PathName::Adopt(
      nullptr, KSFileSysAcquireFileSysPath(host.get(), source.GetKSPathName(), nullptr));
  EXPECT_EQ(ReadFile(TextOf(copy)), data);
  // These are the sizes asked for, not those received. Three requests cover the 10000 bytes and a
  // fourth meets the end of the data.
  EXPECT_EQ(host.reads(), (std::vector<size_t>{4096, 4096, 4096, 4096}));

  const PathName back = PathName::Adopt(
      host.get(), KSFileSysAcquireFileSysPath(nullptr, copy.GetKSPathName(), host.get()));
  EXPECT_EQ(ReadFile(TextOf(back)), data);
  // Writes carry just what was read: 4096 + 4096 + 1808 = 10000, with no empty write at the end.
  EXPECT_EQ(host.writes(), (std::vector<size_t>{4096, 4096, 1808}));
}

// Paths of a file system that has no items, only a folder's parent to hand out.
const KSPathName kFolder = reinterpret_cast<KSPathName>(uintptr_t{1});
// Both values are mere markers. The slots below compare them and never follow them, so no memory
// needs to stand behind them.
const KSPathName kParent = reinterpret_cast<KSPathName>(uintptr_t{2});

// The climb goes from kFolder to kParent and stops there, because kParent has no parent of its
// own. Both are created, so the count is 2, but only kParent was acquired by the library and so
// only it is released; kFolder still belongs to the caller.
TEST(Files, AFolderReleasesTheParentItAcquiredAndRaisesWhenItCannot) {
  static int released = 0, created = 0;
  KSFileSysRec host = {.size = sizeof host};
  host.getFileSysName = [] { return KSAtomFromString("TestFileSys"); };
  // Succeeds without filling in the properties, and the library goes on to create both folders.
  host.getItemProps = [](KSPathName, KSFileSysItemProps) { return kNoError; };
  host.acquireParent = [](KSPathName path) { return path == kFolder ? kParent : nullptr; };
  host.createFolder = [](KSPathName) { return ++created, kNoError; };
  host.releasePathName = [](KSPathName path) { released += path == kParent; };
  EXPECT_EQ(KSFileSysCreateFolder(&host, kFolder, true), kNoError);
  EXPECT_EQ(created, 2);
  EXPECT_EQ(released, 1);
  host.releasePathName = nullptr;
  // A record that can hand out a parent but has no slot to release it makes the call raise instead
  // of passing over the release.
  EXPECT_RAISES(kErrMethodUnavailable, KSFileSysCreateFolder(&host, kFolder, true));
}

TEST(Files, AnEncryptedFileHidesItsDataAndCanBeReopened) {
  const PathName path = PathName::Temporary(nullptr);
  std::string model = EditAtRandom(File(path, kCreateReadWrite | kKSFileEncrypt));
  // Reopened without kKSFileEncrypt: the file must be recognised as encrypted by what it holds,
  // and edited in place from its earlier contents.
  model = EditAtRandom(File(path, kReadWrite), model);
  EXPECT_TRUE(Contents(File(path, kKSFileRead)) == model);
  const std::string stored = ReadFile(TextOf(path));
  // The data is stored in whole units of 4096 bytes, with 56 bytes besides. A model of 10000 bytes
  // takes 3 units, so 12288 + 56 = 12344 bytes on disk.
  EXPECT_EQ(stored.size(), (model.size() + 4095) / 4096 * 4096 + 56);
  // Sixteen bytes from the middle of the plain contents must appear nowhere in the stored file.
  EXPECT_EQ(stored.find(model.substr(model.size() / 2, 16)), std::string::npos);
}

// A range handle sees the first bytes of its file: reads are cut at its end, writes are refused
// as through any read-only handle, and the file stays open through it when its owner closes.
TEST(Files, ARangeHandleClipsReadsRefusesWritesAndKeepsTheFileOpen) {
  File file = File::Temporary(nullptr);
  WriteAt(file, 0, "0123456789");
  KSFile range = nullptr;
  // A range may not be longer than the file: 11 is refused for 10 bytes.
  EXPECT_NE(KSFileOpenRange(file.get(), 11, &range), kNoError);
  ASSERT_EQ(KSFileOpenRange(file.get(), 6, &range), kNoError);
  const File owner(range, File::Disposal::kClose);
  EXPECT_EQ(KSFileGetOpenMode(range), kKSFileRead);
  struct Read {
    uint64_t at;
    int32_t asked;
    std::string_view bytes;
    uint64_t position;
  };
  // The first case asks for 4 bytes at 3 in a range of 6 and gets 3, leaving the position at 6.
  // The second starts at the end and gets none. The buffer is zeroed each time, so it reads as a
  // terminated string.
  for (const Read& one : {Read{3, 4, "345", 6}, Read{6, 1, "", 6}, Read{0, 2, "01", 2}}) {
    char buffer[8] = {};
    KSFileSetPos64(range, one.at);
    EXPECT_EQ(KSFileRead(range, buffer, one.asked), static_cast<int32_t>(one.bytes.size()))
        << one.at;
    EXPECT_EQ(std::string_view(buffer), one.bytes) << one.at;
    EXPECT_EQ(KSFileGetPos64(range), one.position) << one.at;
  }
  // Covers the start, the middle and the end of the range, since a write at the end could
  // otherwise pass as an extension. A refused write must not move the position.
  for (const uint64_t at : {0, 4, 6}) {
    KSFileSetPos64(range, at);
    EXPECT_RAISES(kErrFileWriteDenied, KSFileWrite(range, "AB", 2)) << at;
    EXPECT_RAISES(kErrFileWriteDenied, KSFileWriteAtOffset(range, at, "AB", 2, 0)) << at;
    EXPECT_EQ(KSFileGetPos64(range), at);
  }
  EXPECT_RAISES(kErrFileWriteDenied, WriteAt(owner, 0, "x"));
  EXPECT_EQ(KSFileGetEOF64(range), 6u);
  EXPECT_RAISES(kErrFileNone, KSFileSetEOF(range, 0));
  EXPECT_EQ(Contents(file), "0123456789");
  EXPECT_EQ(file.Close(), kNoError);
  // Contents() asks for 10 bytes more than the length, so the range must cut this read at 6 even
  // though the underlying file has 10.
  EXPECT_EQ(Contents(owner), "012345");
}

// Reading needs read permission, which is told to the assert hook; the read itself goes on.
TEST(Files, ReadingAHandleWithoutReadPermissionIsReported) {
  static std::vector<std::string> heard;
  // Statics outlive the test body, so a repeated run would still see the entries of the one
  // before.
  heard.clear();
  const TempFolder folder;
  WriteFile(folder / "w", "data");
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  char buffer[4];
  {
    const File writer(PathOf(folder / "w"), kKSFileWrite);
    // The file system may refuse the bytes of a file that it opened for writing alone.
    Try([&] { KSFileRead(writer.get(), buffer, 4); });
  }
  const File reader(PathOf(folder / "w"), kKSFileRead);
  EXPECT_EQ(KSFileRead(reader.get(), buffer, 4), 4);
  current_thread->globals->assert_hook = nullptr;
  // One entry for two reads: the handle opened for writing caused it, and the reader's own read
  // added nothing.
  EXPECT_EQ(heard, (std::vector<std::string>{"mMode & kRead"}));
}

TEST(Files, RemovingAFileThatAnotherHandleUsesIsReportedAndLeavesIt) {
  File file = File::Temporary(nullptr);
  WriteAt(file, 0, "kept");
  KSFile range = nullptr;
  ASSERT_EQ(KSFileOpenRange(file.get(), 4, &range), kNoError);
  static int reports;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  // The call still reports success, since the range handle itself is closed; only the removal is
  // left out, and the hook hears of that once.
  EXPECT_EQ(KSFileCloseRemove(range), kNoError);
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(Contents(file), "kept");
}

// A handle that needs a mode the file lacks reopens it, which is reported; so is a file that opens
// in neither mode then.
TEST(Files, AFileIsReopenedForAHandleThatNeedsMoreAndReportsIt) {
  static bool refuse;
  static std::vector<std::string> heard;
  refuse = false;
  heard.clear();
  KSFileSysRec host = HostFileSys();
  // With no reopen slot, getting another mode means opening the path again through open64, where
  // the test can refuse it.
  host.reopen = nullptr;
  host.open64 = [](KSPathName path, KSFileMode mode, KSMDFile* file) {
    return refuse ? kErrFileLocked : DiskFileSys()->open64(path, mode, file);
  };
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  const TempFolder folder;
  File writer(PathOf(folder / "a", &host), kKSFileWrite | kKSFileCreate);
  WriteAt(writer, 0, "read");
  KSFile range = nullptr;
  // The writer was opened for writing alone and the range has to read, so this call is what makes
  // the file reopen.
  ASSERT_EQ(KSFileOpenRange(writer.get(), 4, &range), kNoError);
  EXPECT_EQ(Contents(File(range, File::Disposal::kClose)), "read");
  EXPECT_EQ(heard, (std::vector<std::string>{"SharedOpenWithWriteError"}));

  File other(PathOf(folder / "b", &host), kKSFileWrite | kKSFileCreate);
  // Set only after the second file is open, so that the refusal strikes the reopening and not the
  // first open.
  refuse = true;
  EXPECT_NE(KSFileOpenRange(other.get(), 0, &range), kNoError);
  current_thread->globals->assert_hook = nullptr;
  refuse = false;
  // The list still holds the first file's entry. The second file adds two: one for the reopening,
  // and one because the attempt after it failed as well.
  EXPECT_EQ(heard, (std::vector<std::string>{"SharedOpenWithWriteError", "SharedOpenWithWriteError",
                                             "fileError2 == 0"}));
}

TEST(Files, AClosedOrMadeUpHandleIsRefusedWithoutBeingRead) {
  File file = File::Temporary(nullptr);
  const KSFile closed = file.get();
  EXPECT_EQ(file.Close(), kNoError);
  // The closed handle's number is not handed out again with the next file's record.
  const File next = File::Temporary(nullptr);
  ASSERT_NE(next.get(), closed);
  int made_up = 0;
  // One handle was valid once and the other points at an int on the stack. Closing returns the
  // error, reading and asking for the position raise it, and the two queries answer 0 and false.
  // Closing null is no error and gives 1.
  for (const KSFile handle : {closed, reinterpret_cast<KSFile>(&made_up)}) {
    EXPECT_EQ(KSFileClose(handle), kErrFileIO);
    EXPECT_EQ(KSFileCloseRemove(handle), kErrFileIO);
    EXPECT_RAISES(kErrFileIO, KSFileGetPos64(handle));
    EXPECT_RAISES(kErrFileIO, KSFileRead(handle, &made_up, 1));
    EXPECT_EQ(KSFileGetOpenMode(handle), 0);
    EXPECT_FALSE(KSFileGetMDFile(handle, nullptr, nullptr));
  }
  EXPECT_EQ(KSFileClose(nullptr), 1u);
  // The attempts to close the stale handle must not have closed the file opened after it.
  WriteAt(next, 0, "still");
  EXPECT_EQ(Contents(next), "still");
}

// Counts the ranges that it hears of.
struct CountingReader : KSFileReadClient {
  void RangeWillChange(uint64_t, uint64_t) override { ++heard; }
  int heard = 0;
};

TEST(Files, AClientAddedTwiceIsThereOnceAndLetsTheHandleGo) {
  File file = File::Temporary(nullptr);
  const KSFile handle = file.get();
  CountingReader reader;
  KSFileAddReadClient(handle, &reader);
  KSFileAddReadClient(handle, &reader);
  WriteAt(file, 0, "abc");
  // A client kept twice would have heard of this single write twice.
  EXPECT_EQ(reader.heard, 1);
  KSFileRemoveReadClient(handle, &reader);
  EXPECT_EQ(file.Close(), kNoError);
  // One removal undoes both additions. After the close the handle is gone from the table, so the
  // client left nothing behind that keeps it alive.
  EXPECT_EQ(file_handles::Find(handle), nullptr);
}

TEST(Files, OpenFilesSurviveANewDefaultButNotUnregistering) {
  const TempFolder folder;
  const KSFileSysRec host = HostFileSys();
  ASSERT_TRUE(KSFileRegisterFileSys(nullptr, &host));
  EXPECT_FALSE(KSFileRegisterFileSys(nullptr, &host));
  EXPECT_EQ(KSFileGetFileSysByName(host.getFileSysName()), &host);
  KSSetDefaultFileSys(&host);
  // The path names no file system and so takes the default of this moment, which is host. Changing
  // the default afterwards does not move the open file.
  File file(PathOf(folder / "a"), kCreateReadWrite);
  KSSetDefaultFileSys(DiskFileSys());
  WriteAt(file, 0, "x");

  KSMDFile low_level = nullptr;
  // Fetched while the file system is still registered. Unregistering cuts the handle off from its
  // file, so the closing below returns an error, and the test has to close the low-level file
  // itself.
  KSFileGetMDFile(file.get(), &low_level, nullptr);
  EXPECT_TRUE(KSFileUnregisterFileSys(nullptr, &host));
  EXPECT_RAISES(kErrFileIO, Contents(file));
  EXPECT_EQ(file.Close(), kErrFileIO);
  EXPECT_FALSE(file);
  host.close(low_level);
}

TEST(Files, AShortRecordLacksItsLaterSlots) {
  KSFileSysRec host = HostFileSys();
  // The size decides which slots exist: those from getItemProps on count as absent even though the
  // copied record still holds pointers there.
  host.size = offsetof(KSFileSysRec, getItemProps);
  const File file = File::Temporary(&host);
  WriteAt(file, 2, "x");
  EXPECT_EQ(file.GetEOF64(), 3u);
  // This offset fits 32 bits unsigned but lies beyond the signed maximum of 2,147,483,647.
  EXPECT_RAISES(kErrFileTooBig, WriteAt(file, 3'000'000'000, "x"));
  KSFileSysItemPropsRec props = {.size = sizeof props};
  EXPECT_EQ(file.GetPathName().GetItemProps(&props), kErrMethodUnavailable);
}

// A record from before the 64-bit slots, or one that leaves open64 empty, is opened through open
// and resized through its 32-bit slot.
TEST(Files, AnOlderRecordIsOpenedAndResizedThroughItsFirstSlots) {
  static int opened = 0;
  static uint32_t length = 0;
  KSFileSysRec host = HostFileSys();
  host.open = [](KSPathName path, KSFileMode mode, KSMDFile* file) {
    ++opened;
    return DiskFileSys()->open(path, mode, file);
  };
  // Fails if it is called, so a successful open proves that the library took the 32-bit slot.
  host.open64 = [](KSPathName, KSFileMode, KSMDFile*) { return kErrFileGeneral; };
  // Only notes the length, so the test can ask for 1.5 GB without making a file of that size.
  host.setEOF = [](KSMDFile, uint32_t size) {
    length = size;
    return KSErrorCode{kNoError};
  };
  const TempFolder folder;
  WriteFile(folder / "a", "abc");
  host.size = offsetof(KSFileSysRec, open64);
  KSFileSetEOF64(
      File(PathName::Copy(&host, PathOf(folder / "a").GetKSPathName()), kReadWrite).get(),
      1'500'000'000);
  EXPECT_EQ(length, 1'500'000'000u);
  host.size = sizeof host;
  host.open64 = nullptr;
  EXPECT_EQ(
      Contents(File(PathName::Copy(&host, PathOf(folder / "a").GetKSPathName()), kKSFileRead)),
      "abc");
  // One open for the record cut off before open64, and one for the full record with that slot
  // empty.
  EXPECT_EQ(opened, 2);
}

// A file system that rounds the length leaves the position at the end it made, and says so.
TEST(Files, SetEOFLeavesThePositionAtTheEndMade) {
  static std::vector<std::string> heard;
  KSFileSysRec host = HostFileSys();
  host.setEOF64 = [](KSMDFile file, uint64_t length) {
    return DiskFileSys()->setEOF64(file, (length + 63) / 64 * 64);
  };
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  const TempFolder folder;
  const File file(PathOf(folder / "a", &host), kCreateReadWrite);
  // Rounded up, 10 becomes (10 + 63) / 64 * 64 = 64, which is not the length asked for and is
  // reported. The 128 below is already a multiple of 64, so the list keeps one entry.
  KSFileSetEOF(file.get(), 10);
  EXPECT_EQ(KSFileGetEOF64(file.get()), 64u);
  EXPECT_EQ(KSFileGetPos64(file.get()), 64u);
  KSFileSetEOF(file.get(), 128);
  EXPECT_EQ(KSFileGetPos64(file.get()), 128u);
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(heard, std::vector<std::string>{"mPos == eof"});
}

TEST(Files, ShortWritesAndFailedClosesAreReported) {
  const TempFolder folder;
  const File source = File::Temporary(nullptr);
  WriteAt(source, 0, "data");
  KSFileSysRec short_writer = HostFileSys();
  short_writer.write = [](const void*, size_t, size_t count, KSMDFile, KSErrorCode*) {
    return count - 1;
  };
  KSFileSysRec bad_closer = HostFileSys();
  // The disk's file is really closed first, so nothing stays open; only the result is turned into
  // an error.
  bad_closer.close = [](KSMDFile file) { return DiskFileSys()->close(file) | kErrDiskFull; };
  for (const KSFileSys host : {&short_writer, &bad_closer}) {
    const PathName path = PathOf(folder / "copy", host);
    EXPECT_FALSE(KSFileCopyToPath(source.get(), host, path.GetKSPathName()));
    // A copy that failed must not leave its partial file behind.
    EXPECT_EQ(OpenError(path, kKSFileRead), kErrFileNotFound);

    File file(path, kCreateReadWrite);
    StmPtr stream = OpenFileWriter(file.get());
    stream->Put('x');
    // The error may come out of the stream or of the file, so the two results are joined and
    // either one satisfies the test.
    EXPECT_NE(stream.Close() | file.Close(), kNoError);
  }
}

// A read or write at an offset sets its flags, but for partial reads, as the file's modes for the
// call alone.
TEST(Files, ACallsFlagsAreTheFilesModesForThatCall) {
  static std::vector<uint32_t> modes_set;
  KSFileSysRec host = HostFileSys();
  // Plays a file system that remembers its modes and returns the previous ones, which the library
  // needs in order to put them back.
  host.setFileMode = [](KSMDFile, uint32_t bits, uint32_t) {
    const uint32_t previous = modes_set.empty() ? 0 : modes_set.back();
    modes_set.push_back(bits);
    return previous;
  };
  const TempFolder folder;
  const File file(PathOf(folder / "modes", &host), kCreateReadWrite);
  EXPECT_EQ(KSFileWriteAtOffset(file.get(), 0, "abc", 3, 4), 3);
  EXPECT_EQ(modes_set, (std::vector<uint32_t>{4, 0}));
  char bytes[3];
  EXPECT_EQ(KSFileReadAtOffset(file.get(), 0, bytes, 3, kKSFileAllowPartialReads | 4), 3);
  // The partial-read flag is kept from the file system, so just the 4 is set and then undone. The
  // write below has no flags and must not call the slot at all, so the count stays at 4.
  EXPECT_EQ(modes_set, (std::vector<uint32_t>{4, 0, 4, 0}));
  EXPECT_EQ(KSFileWriteAtOffset(file.get(), 3, "d", 1, 0), 1);
  EXPECT_EQ(modes_set.size(), 4u);
}

TEST(Files, AnUpdateToARemoteFileIsKeptApart) {
  const TempFolder folder;
  WriteFile(folder / "remote", "base");
  KSFileSysRec host = HostFileSys();
  // Filling this slot is what makes the library treat the file as remote here; the disk still does
  // the reading.
  host.slot0D8 = [](KSMDFile, KSFile, const BlockPair32*, int32_t) { return kNoError; };
  const File file(PathOf(folder / "remote", &host), kKSFileRead);
  WriteAt(file, 4, " and more");
  // Bytes from the original end at 4 on are accepted although the file is open for reading alone;
  // offset 3 lies inside the original and is refused.
  EXPECT_RAISES(kErrFileWriteDenied, WriteAt(file, 3, "x"));
  EXPECT_EQ(Contents(file), "base and more");
  EXPECT_EQ(ReadFile(folder / "remote"), "base");
}

// A length below zero asks for nothing, so the file system is never handed one.
TEST(Files, ARequestForPiecesOfARemoteFileHasNoNegativeLength) {
  static std::vector<std::pair<int32_t, int32_t>> asked;
  asked.clear();
  const TempFolder folder;
  WriteFile(folder / "remote", "0123456789abcdef");
  KSFileSysRec host = HostFileSys();
  host.slot0D8 = [](KSMDFile, KSFile, const BlockPair32* pairs, int32_t count) {
    for (const BlockPair32& pair : std::span(pairs, count))
      asked.emplace_back(pair.offset, pair.length);
    return kNoError;
  };
  const File file(PathOf(folder / "remote", &host), kKSFileRead);
  // INT32_MIN has no positive counterpart, so a mere change of sign would leave it negative.
  // Offsets must come through unchanged, and the entries are kept with length 0 rather than
  // dropped.
  const BlockPair32 pairs[] = {{0, 4}, {8, -5}, {12, INT32_MIN}};
  KSFileMReadRequest(file.get(), pairs, 3);
  KSFileMReadRequestRange(file.get(), 2, -1);
  EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{0, 4}, {8, 0}, {12, 0}, {2, 0}}));
}

// Bytes written after a lost update would land behind a hole where that update belonged.
TEST(Files, AnUpdateThatFoundNoTemporaryFileRefusesTheRest) {
  static int refusals = 0;
  const TempFolder folder;
  WriteFile(folder / "remote", "base");
  KSFileSysRec host = HostFileSys();
  host.slot0D8 = [](KSMDFile, KSFile, const BlockPair32*, int32_t) { return kNoError; };
  KSFileSysRec flaky = *DiskFileSys();
  flaky.getTempPathName = [](KSPathName sibling) -> KSPathName {
    // With refusals at 1 only the first request fails. The second write could therefore get its
    // temporary file, and must be refused all the same.
    return refusals-- > 0 ? nullptr : DiskFileSys()->getTempPathName(sibling);
  };
  const File file(PathOf(folder / "remote", &host), kKSFileRead);
  const KSFileSys default_fs = KSGetDefaultFileSys();
  // Declared after the records and the file, so it runs before they go and the default never
  // points at a dead record.
  ScopeExit restore([&] { KSSetDefaultFileSys(default_fs); });
  KSSetDefaultFileSys(&flaky);
  refusals = 1;
  EXPECT_RAISES(kErrCannotCreateTempFile, WriteAt(file, 4, " and"));
  EXPECT_RAISES(kErrCannotCreateTempFile, WriteAt(file, 8, " more"));
  EXPECT_EQ(Contents(file), "base");
}

// A file system whose items lie elsewhere: it hands out a made-up local copy.
TEST(Files, ALocalCopyIsAskedOfTheFileSystemThatHoldsTheItem) {
  static int copy_on_disk = 0;
  // An address that serves only as an identity; the slots below hand it over and compare nothing
  // behind it.
  static const KSPathName local = reinterpret_cast<KSPathName>(&copy_on_disk);
  static KSPathName given_back = nullptr;
  static bool showed_progress = false;
  KSFileSysRec host = HostFileSys();
  host.slot210 = nullptr;
  host.canPerformOpOnItem = nullptr;
  host.performOpOnItem = nullptr;
  const PathName path = PathOf("remote", &host);
  const KSPathName item = path.GetKSPathName();
  EXPECT_RAISES(kErrMethodUnavailable, KSFileSysQuerySlot210(&host, item));
  KSBool required = false;
  EXPECT_FALSE(KSFileSysIsDownloadRequired(&host, item, &required));
  // The query fails without the slots, but its answer is still set, to the cautious side: a
  // download is required.
  EXPECT_TRUE(required);
  EXPECT_EQ(KSFileSysAcquireLocalCopy(&host, item, true), nullptr);
  EXPECT_FALSE(KSFileSysIsInNameSet(&host));

  host.slot210 = [](KSPathName) -> KSBool { return true; };
  host.canPerformOpOnItem = [](KSPathName, const char*) { return kNoError; };
  // One slot serves several operations, told apart by name, and the cabinet carries both arguments
  // and results. Any name but the two tested is taken as giving the copy back, which stores the
  // pointer received.
  host.performOpOnItem = [](KSPathName, const char* operation, KSCab values) {
    const std::string_view name = operation;
    if (name == "checkIfDownloadingRequired") {
      KSCabPutBool(values, "isDownloadingRequired", false);
    } else if (name == "acquireLocalCopyFromPathName") {
      showed_progress = KSCabGetBool(values, "showDownloadProgress", false);
      KSCabPutPointerRaw(values, "localFileKSPathName", "KSPathName", local, nullptr);
    } else {
      given_back =
          static_cast<KSPathName>(KSCabGetPointerRaw(values, "localFileKSPathName", "KSPathName"));
    }
    return kNoError;
  };
  EXPECT_TRUE(KSFileSysQuerySlot210(&host, item));
  EXPECT_TRUE(KSFileSysIsDownloadRequired(&host, item, &required));
  EXPECT_FALSE(required);
  // A null file system is not replaced by the one the item came from, so no copy is found.
  EXPECT_EQ(KSFileSysAcquireLocalCopy(nullptr, item, true), nullptr);
  EXPECT_EQ(KSFileSysAcquireLocalCopy(&host, item, true), local);
  EXPECT_TRUE(showed_progress);
  EXPECT_TRUE(KSFileSysReleaseLocalCopy(&host, item, local));
  EXPECT_EQ(given_back, local);
}

TEST(Files, ShutDownClosesWhatWasLeftOpen) {
  const TempFolder folder;
  { const File left_open(PathOf(folder / "a"), kCreateReadWrite, File::Disposal::kLeaveOpen); }
  // The handle was left open on purpose when its File went out of scope, and the lock it holds
  // shows that. Restarting the library must close it, after which the same open succeeds.
  EXPECT_EQ(OpenError(PathOf(folder / "a"), kKSFileRead), kErrFileInUse);
  RestartLibrary(InitData());
  EXPECT_EQ(OpenError(PathOf(folder / "a"), kKSFileRead), kNoError);
}

}  // namespace
}  // namespace zolf::test

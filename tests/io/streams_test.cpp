#include <cstdio>
#include <thread>
#include <vector>

#include "file_tools.h"
#include "io/file_systems/disk.h"
#include "io/files/streaming.h"
#include "io/streams/file_streams.h"
#include "io/streams/memory_streams.h"
#include "io/streams/stream_entries.h"
#include "runtime/thread.h"
#include "support/counting_file_sys.h"

namespace zolf::test {
namespace {

// Reads from the present place to the end, so the stream is left at its end, and a second call
// gives an empty string unless a seek or an unget comes between.
std::string Rest(Stream& stream) {
  Bytes bytes;
  stream.ReadAll(bytes);
  return std::string(AsChars(bytes));
}

// Ten bytes hold two items of four and half of a third. The memory reader counts the half item and
// answers 3; the character vector counts whole items and answers 2.
TEST(Streams, PartialItemsCountOnlyForMemoryAndFileStreams) {
  char data[] = "0123456789";
  char out[12];
  EXPECT_EQ(KSStmRead(out, 4, 3, StmPtr(KSMemStmRdOpen(data, 10)).get()), 3);
  EXPECT_EQ(KSStmRead(out, 4, 3, StmPtr(KSCharVecStmOpen(data, 10, true)).get()), 2);
  // The vector is ten bytes long, so the eleventh item is refused. The array's own terminator lies
  // behind those ten bytes and stays, which lets the next line compare data as a C string.
  EXPECT_EQ(KSStmWrite("abcdefghijk", 1, 11, StmPtr(KSCharVecStmOpen(data, 10, false)).get()), 10);
  EXPECT_STREQ(data, "abcdefghij");
}

// Items of no bytes are read or written whole by a stream that reads or writes, but a record's
// stream reports the request as a mistake and answers none.
TEST(Streams, ItemsOfNoBytes) {
  // Static because the hook is a plain function pointer, and a lambda converted to one can capture
  // nothing. It is set to zero here since a static keeps its value when the test runs again in the
  // same process.
  static int reports;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  char data[] = "0123456789";
  char out[4] = "abc";
  const File file = File::Temporary(nullptr);
  struct Case {
    const char* name;
    KSStm stm;
    // What reading and writing five items of no bytes must answer, then how many mistakes the two
    // calls report together: 2 means one from each.
    int32_t read, written, reports;
  };
  const Case cases[] = {
      {"memory record", KSMemStmRdOpen(data, 10), 0, 0, 2},
      {"file writer record", KSFileStmWrOpen(file.get(), 0), 0, 0, 2},
      {"character vector reader", KSCharVecStmOpen(data, 10, true), 5, 0, 0},
      {"character vector writer", KSCharVecStmOpen(data, 10, false), 0, 5, 0},
      {"counter", KSCountStmNew(), 0, 5, 0},
      {"closed", KSStmNewClosed(), 0, 0, 0},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const StmPtr stm(one.stm);
    // The count starts anew for each stream and is compared after the first two calls, so reports
    // from the odd arguments further down are not part of what is expected.
    reports = 0;
    EXPECT_EQ(KSStmRead(out, 0, 5, stm.get()), one.read);
    EXPECT_EQ(KSStmWrite("xy", 0, 5, stm.get()), one.written);
    EXPECT_EQ(reports, one.reports);
    EXPECT_EQ(KSStmRead(out, 0, 0, stm.get()), 0);
    // A negative size, a null buffer or a negative count gives 0 even on the streams that answer 5
    // above.
    EXPECT_EQ(KSStmRead(out, -1, 5, stm.get()), 0);
    EXPECT_EQ(KSStmRead(nullptr, 0, 5, stm.get()), 0);
    EXPECT_EQ(KSStmWrite("xy", 0, -5, stm.get()), 0);
  }
  // The hook belongs to the thread's globals, not to this test, so it would go on counting in
  // later tests if it stayed.
  current_thread->globals->assert_hook = nullptr;
  EXPECT_STREQ(out, "abc");
  EXPECT_STREQ(data, "0123456789");
  // Nothing was taken or written by them.
  const StmPtr reader(KSMemStmRdOpen(data, 10));
  EXPECT_EQ(KSStmRead(out, 0, 3, reader.get()), 0);
  EXPECT_EQ(KSStmGetc(reader.get()), '0');
  const StmPtr counter(KSCountStmNew());
  // The counter answers with the number of items but adds up bytes: seven items of no bytes leave
  // it at 0.
  EXPECT_EQ(KSStmWrite("xy", 0, 7, counter.get()), 7);
  EXPECT_EQ(KSStmTell(counter.get()), 0);
}

// A character vector seeks within its bytes, and a write that fills it ends it.
TEST(Streams, ACharacterVectorStaysWithinItsBuffer) {
  char data[] = "0123456789";
  const StmPtr reader(KSCharVecStmOpen(data, 10, true));
  EXPECT_EQ(KSStmBytesAvail(reader.get()), 10);
  EXPECT_EQ(KSStmSeek(reader.get(), 4, 0), 0);
  EXPECT_EQ(KSStmTell(reader.get()), 4);
  EXPECT_EQ(KSStmBytesAvail(reader.get()), 6);
  // Offsets 0 to 10 are within the vector, so 11 fails. One back from the end is 9, which is why
  // the getc after the next seek gives the last byte.
  EXPECT_EQ(KSStmSeek(reader.get(), 11, 0), -1);
  EXPECT_EQ(KSStmSeek(reader.get(), -1, 2), 0);
  EXPECT_EQ(KSStmGetc(reader.get()), '9');
  const StmPtr writer(KSCharVecStmOpen(data, 10, false));
  EXPECT_EQ(KSStmWrite("abcdefghijk", 1, 11, writer.get()), 10);
  EXPECT_EQ(KSStmWrite("a", 1, 1, writer.get()), 0);
  // Direct access takes an offset from the start of the buffer, whatever the stream's place. Three
  // bytes from 8 would need byte 10, one too many; three from 7 end exactly at the last byte, and
  // the pointer leads into data itself.
  EXPECT_EQ(writer->DirectAccess(8, 3), nullptr);
  EXPECT_EQ(writer->DirectAccess(7, 3), reinterpret_cast<uint8_t*>(data) + 7);
}

// A character vector reports a seek from an unknown origin and takes it from the start; other
// streams refuse it.
TEST(Streams, ACharacterVectorTakesAnUnknownOriginAsTheStart) {
  // Three reports are expected: origins 7 and -1 on the reader, and origin 3 on the writer. The
  // memory stream's refusal adds none.
  static int reports;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  char data[] = "0123456789";
  const StmPtr reader(KSCharVecStmOpen(data, 10, true));
  EXPECT_EQ(KSStmSeek(reader.get(), 6, 0), 0);
  EXPECT_EQ(KSStmSeek(reader.get(), 3, 7), 0);
  EXPECT_EQ(KSStmTell(reader.get()), 3);
  EXPECT_EQ(KSStmGetc(reader.get()), '3');
  // The unknown origin is reported and taken as the start, and then 11 is outside the ten bytes.
  // The place stays at 4, where the getc of '3' left it.
  EXPECT_EQ(KSStmSeek(reader.get(), 11, -1), -1);
  EXPECT_EQ(KSStmTell(reader.get()), 4);
  const StmPtr writer(KSCharVecStmOpen(data, 10, false));
  EXPECT_EQ(KSStmSeek(writer.get(), 2, 3), 0);
  EXPECT_EQ(KSStmWrite("Q", 1, 1, writer.get()), 1);
  EXPECT_EQ(reports, 3);
  const StmPtr memory(KSMemStmRdOpen(data, 10));
  EXPECT_EQ(KSStmSeek(memory.get(), 3, 7), -1);
  EXPECT_EQ(reports, 3);
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(std::string(data, 10), "01Q3456789");
}

// A seek outside the buffer changes nothing, and one back into a full buffer may write again.
TEST(Streams, ACharacterVectorSeekKeepsItsPlaceOrReopensTheBuffer) {
  char data[] = "0123456789";
  StmPtr reader(KSCharVecStmOpen(data, 10, true));
  EXPECT_EQ(KSStmSeek(reader.get(), 4, 0), 0);
  // From place 4 the three seeks aim at 11, at 4 - 5 = -1 and at 10 + 1 = 11, one for each origin
  // and all outside 0 to 10.
  for (const auto& [offset, whence] : {std::pair(11, 0), {-5, 1}, {1, 2}}) {
    EXPECT_EQ(KSStmSeek(reader.get(), offset, whence), -1);
    EXPECT_EQ(KSStmTell(reader.get()), 4);
  }
  EXPECT_EQ(KSStmGetc(reader.get()), '4');
  // release gives up ownership first; otherwise the StmPtr would close the same stream a second
  // time.
  EXPECT_EQ(KSStmClose(reader.release()), 0);

  StmPtr writer(KSCharVecStmOpen(data, 10, false));
  EXPECT_EQ(KSStmWrite("abcdefghijk", 1, 11, writer.get()), 10);
  // The writer is full after ten of the eleven bytes. Going back to 1 makes room again, so 'Q'
  // replaces the 'b' and the place becomes 2.
  EXPECT_EQ(KSStmSeek(writer.get(), 1, 0), 0);
  EXPECT_EQ(KSStmWrite("Q", 1, 1, writer.get()), 1);
  EXPECT_EQ(KSStmTell(writer.get()), 2);
  EXPECT_EQ(KSStmSeek(writer.get(), 20, 0), -1);
  EXPECT_EQ(KSStmTell(writer.get()), 2);
  // The close answers -1 after the refused seek, yet the bytes written before it are in the array.
  EXPECT_EQ(KSStmClose(writer.release()), -1);
  EXPECT_EQ(std::string(data, 10), "aQcdefghij");
}

// The stand-in for a missing stream has nothing, takes nothing, and is read safely by anyone.
TEST(Streams, TheClosedStreamAndTheCounter) {
  char out[4];
  const StmPtr closed(KSStmNewClosed());
  EXPECT_EQ(KSStmGetc(closed.get()), -1);
  EXPECT_EQ(KSStmRead(out, 1, 4, closed.get()), 0);
  EXPECT_EQ(KSStmWrite("ab", 1, 2, closed.get()), 0);
  // A null stream is read like an empty one and gives 0.
  EXPECT_EQ(KSStmRead(out, 1, 4, nullptr), 0);
  EXPECT_EQ(KSStmGetVersion(), 0x800D0000u);

  const StmPtr counter(KSCountStmNew());
  const std::string bytes(1000, 'x');
  EXPECT_EQ(KSStmWrite(bytes.data(), 1, 1000, counter.get()), 1000);
  EXPECT_EQ(KSStmTell(counter.get()), 1000);
  // A flush keeps the count, so the total can still be told after it.
  EXPECT_EQ(KSStmFlush(counter.get()), 0);
  EXPECT_EQ(KSStmTell(counter.get()), 1000);
}

TEST(Streams, UngetNeverWritesToTheSource) {
  const StmPtr stream = OpenMemoryReader(AsBytes("ab"));
  EXPECT_EQ(stream->Get(), 'a');
  // The last byte put back comes out first: 'y' and then 'x' in front of the unread 'b' read as
  // "xyb".
  EXPECT_TRUE(stream->Unget('y') && stream->Unget('x'));
  EXPECT_EQ(Rest(*stream), "xyb");
  EXPECT_TRUE(stream->Unget('z'));
  EXPECT_EQ(stream->Tell(), 1);
  EXPECT_EQ(KSStmSeek(stream.get(), 3, 0), -1);
  // Two back from the end is place 0. The seek drops the 'z' that was put back, so the source is
  // read again as "ab".
  EXPECT_EQ(KSStmSeek(stream.get(), -2, 2), -1);  // moves, but the failure before still shows
  EXPECT_EQ(Rest(*stream), "ab");
}

// A host's unget on a memory or file stream takes back the byte that it read, not the one it
// names; a character vector takes the named one. A seek that fails leaves no position to tell.
TEST(Streams, AHostsUngetAndTellAfterAFailedSeek) {
  const StmPtr memory(KSMemStmRdOpen("0123456789", 10));
  EXPECT_EQ(KSStmGetc(memory.get()), '0');
  EXPECT_EQ(KSStmGetc(memory.get()), '1');
  // The answer is the byte named, but the stream only steps back over the '1' it had read, so the
  // next getc gives '1' and not 'X'.
  EXPECT_EQ(KSStmUngetc('X', memory.get()), 'X');
  EXPECT_EQ(KSStmGetc(memory.get()), '1');
  EXPECT_EQ(KSStmSeek(memory.get(), 20, 0), -1);
  EXPECT_EQ(KSStmTell(memory.get()), -1);
  EXPECT_EQ(KSStmSeek(memory.get(), -3, 0), -1);
  EXPECT_EQ(KSStmTell(memory.get()), -1);
  // The failed seeks left the place at 2. A getc served here does not clear the failure: the tell
  // after it still gives -1, and the seek to 5 answers -1 although it moves. The KSStmRead that
  // follows clears it, and tell gives 6.
  EXPECT_EQ(KSStmGetc(memory.get()), '2');
  EXPECT_EQ(KSStmTell(memory.get()), -1);
  EXPECT_EQ(KSStmSeek(memory.get(), 5, 0), -1);
  char byte = 0;
  EXPECT_EQ(KSStmRead(&byte, 1, 1, memory.get()), 1);
  EXPECT_EQ(byte, '5');
  EXPECT_EQ(KSStmTell(memory.get()), 6);
  const StmPtr fresh(KSMemStmRdOpen("0123456789", 10));
  // Nothing has been read yet, so there is no byte to take back.
  EXPECT_EQ(KSStmUngetc('z', fresh.get()), -1);

  const File file = File::Temporary(nullptr);
  WriteAt(file, 0, "abc");
  const StmPtr reader(KSFileStmRdOpen(file.get(), 0));
  EXPECT_EQ(KSStmGetc(reader.get()), 'a');
  EXPECT_EQ(KSStmUngetc('Q', reader.get()), 'Q');
  EXPECT_EQ(Rest(*reader), "abc");

  char data[] = "ab";
  const StmPtr vector(KSCharVecStmOpen(data, 2, true));
  EXPECT_EQ(KSStmGetc(vector.get()), 'a');
  EXPECT_EQ(KSStmUngetc('x', vector.get()), 'x');
  EXPECT_EQ(Rest(*vector), "xb");
}

// A host's unget on a stream that reads its window in place goes back over what it took from
// that window, or once into a window that holds nothing; never in front of a window's start.
TEST(Streams, AHostsUngetStaysWithinItsWindow) {
  // The vector is opened with length 0; the array has one element because C++ has no arrays of
  // none.
  char nothing[1] = {};
  const StmPtr empty(KSCharVecStmOpen(nothing, 0, true));
  EXPECT_EQ(KSStmGetc(empty.get()), -1);
  EXPECT_EQ(KSStmUngetc('Q', empty.get()), 'Q');
  EXPECT_EQ(KSStmUngetc('R', empty.get()), -1);
  EXPECT_EQ(KSStmGetc(empty.get()), 'Q');
  EXPECT_EQ(KSStmGetc(empty.get()), -1);

  char data[] = "ab";
  const StmPtr vector(KSCharVecStmOpen(data, 2, true));
  // At the start of the window there is nothing to go back over. After one getc there is room for
  // one byte, so 'x' is accepted and 'y' refused.
  EXPECT_EQ(KSStmUngetc('x', vector.get()), -1);
  EXPECT_EQ(KSStmGetc(vector.get()), 'a');
  EXPECT_EQ(KSStmUngetc('x', vector.get()), 'x');
  EXPECT_EQ(KSStmUngetc('y', vector.get()), -1);
  EXPECT_EQ(Rest(*vector), "xb");

  // Hands out one window of three bytes on the first call and nothing afterwards. The window is
  // static because the stream reads from it after the procedure has returned, and the flag is kept
  // by the caller, declared before the reader.
  const KSProcStmProc give = [](char** window, int32_t, KSBool is_last, void* data) {
    static char abc[] = "abc";
    bool& given = *static_cast<bool*>(data);
    if (is_last || std::exchange(given, true)) return 0;
    *window = abc;
    return 3;
  };
  bool given = false;
  const StmPtr reader(KSProcStmNew(give, kKSProcStmReads, &given));
  EXPECT_EQ(KSStmGetc(reader.get()), 'a');
  EXPECT_EQ(KSStmGetc(reader.get()), 'b');
  // Two bytes were taken, so two may go back and a third may not. 'Z' and then 'Y' replace 'b' and
  // 'a', which leaves "YZc" to read.
  EXPECT_EQ(KSStmUngetc('Z', reader.get()), 'Z');
  EXPECT_EQ(KSStmUngetc('Y', reader.get()), 'Y');
  EXPECT_EQ(KSStmUngetc('X', reader.get()), -1);
  EXPECT_EQ(Rest(*reader), "YZc");
  // The reader has met the end of the data, and from there it accepts one byte and refuses the
  // next.
  EXPECT_EQ(KSStmUngetc('c', reader.get()), 'c');
  EXPECT_EQ(KSStmUngetc('d', reader.get()), -1);
}

// What failed shows in a host's unget, seek, flush and tell until its next read or write.
TEST(Streams, AFailureShowsUntilTheNextReadOrWrite) {
  const StmPtr memory(KSMemStmRdOpen("0123456789", 10));
  EXPECT_EQ(KSStmGetc(memory.get()), '0');
  EXPECT_EQ(KSStmGetc(memory.get()), '1');
  // A reader takes no writes, and this failure is what the following calls keep showing. The seek
  // to 4 still moves, as the getc of '4' proves, though it answers -1.
  EXPECT_EQ(KSStmWrite("ab", 1, 2, memory.get()), 0);
  EXPECT_EQ(KSStmUngetc('1', memory.get()), -1);
  EXPECT_EQ(KSStmTell(memory.get()), -1);
  EXPECT_EQ(KSStmSeek(memory.get(), 4, 0), -1);
  EXPECT_EQ(KSStmFlush(memory.get()), -1);
  EXPECT_EQ(KSStmSeek(memory.get(), 4, 0), -1);
  EXPECT_EQ(KSStmGetc(memory.get()), '4');
  char out[4] = {};
  EXPECT_EQ(KSStmRead(out, 1, 1, memory.get()), 1);
  EXPECT_EQ(KSStmTell(memory.get()), 6);
  EXPECT_EQ(KSStmUngetc('5', memory.get()), '5');

  const File file = File::Temporary(nullptr);
  const StmPtr writer(KSFileStmWrOpen(file.get(), 0));
  EXPECT_EQ(KSStmWrite("abcde", 1, 5, writer.get()), 5);
  EXPECT_EQ(KSStmRead(out, 1, 1, writer.get()), 0);
  EXPECT_EQ(KSStmTell(writer.get()), -1);
  // A write that succeeds clears the failure of the read before it, and the new byte goes to place
  // 5, right behind the first five.
  EXPECT_EQ(KSStmWrite("f", 1, 1, writer.get()), 1);
  EXPECT_EQ(KSStmTell(writer.get()), 6);

  // The end that a read met keeps a byte from being taken back, until the next seek or read.
  const StmPtr reader(KSFileStmRdOpen(file.get(), 0));
  // The six bytes come as four, then two, then none, though the writer above is still open and was
  // not flushed by the test.
  EXPECT_EQ(KSStmRead(out, 1, 4, reader.get()), 4);
  EXPECT_EQ(KSStmRead(out, 1, 4, reader.get()), 2);
  EXPECT_EQ(KSStmRead(out, 1, 4, reader.get()), 0);
  EXPECT_EQ(KSStmUngetc('f', reader.get()), -1);
  EXPECT_EQ(KSStmTell(reader.get()), 6);
  EXPECT_EQ(KSStmSeek(reader.get(), 5, 0), 0);
  EXPECT_EQ(KSStmGetc(reader.get()), 'f');
  EXPECT_EQ(KSStmUngetc('f', reader.get()), 'f');
}

// At the end of the data a host's unget still takes back the last byte of a memory stream, after
// a seek there or a getc that met it; a file reader whose bytes are all handed out accepts it and
// keeps its place.
TEST(Streams, AHostsUngetAtTheEnd) {
  const StmPtr memory(KSMemStmRdOpen("0123456789", 10));
  EXPECT_EQ(KSStmSeek(memory.get(), 0, 2), 0);
  // The memory stream steps back from 10 to 9 and ignores the name 'x', so the last byte '9' is
  // read again.
  EXPECT_EQ(KSStmUngetc('x', memory.get()), 'x');
  EXPECT_EQ(KSStmGetc(memory.get()), '9');
  EXPECT_EQ(KSStmGetc(memory.get()), -1);
  EXPECT_EQ(KSStmUngetc('x', memory.get()), 'x');
  EXPECT_EQ(KSStmTell(memory.get()), 9);
  EXPECT_EQ(KSStmGetc(memory.get()), '9');

  const File file = File::Temporary(nullptr);
  WriteAt(file, 0, "ab");
  const StmPtr reader(KSFileStmRdOpen(file.get(), 0));
  EXPECT_EQ(KSStmSeek(reader.get(), 0, 2), 0);
  // The unget is accepted but moves nothing: the next getc still meets the end, and tell stays at
  // 2.
  EXPECT_EQ(KSStmUngetc('b', reader.get()), 'b');
  EXPECT_EQ(KSStmGetc(reader.get()), -1);
  EXPECT_EQ(KSStmUngetc('b', reader.get()), 'b');
  EXPECT_EQ(KSStmTell(reader.get()), 2);

  const StmPtr writer(KSFileStmWrOpen(file.get(), 0));
  EXPECT_EQ(KSStmUngetc('a', writer.get()), -1);
}

// A read that fails shows until the next one, which may succeed.
TEST(Streams, AFailedReadIsForgottenByTheNextThatSucceeds) {
  // Counts down at each read. The first read finds 1 and fails; the second finds 0 and goes on to
  // the disk. Static because the replaced procedure is a lambda without captures.
  static int reads_to_fail = 1;
  // A copy of the disk's record with only its read replaced. It must outlive the file opened
  // through it, so it is declared first.
  KSFileSysRec host = *DiskFileSys();
  host.read = [](void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
    if (reads_to_fail-- <= 0) return DiskFileSys()->read(buffer, size, count, file, error);
    *error = kErrFileRead;
    return size_t{0};
  };
  const TempFolder folder;
  WriteFile(folder / "flaky", "abc");
  const File file(PathOf(folder / "flaky", &host), kKSFileRead);
  const StmPtr reader(KSFileStmRdOpen(file.get(), 0));
  EXPECT_EQ(KSStmGetc(reader.get()), -1);
  EXPECT_EQ(KSStmTell(reader.get()), -1);
  EXPECT_EQ(KSStmGetc(reader.get()), 'a');
  EXPECT_EQ(KSStmTell(reader.get()), 1);
}

// A host's reader asks the file for a buffer's worth at a time, however much is read at once.
TEST(Streams, AHostsFileReaderReadsTheFileABufferAtATime) {
  const TempFolder folder;
  std::string data;
  // The numbers 0, 1, 2 and so on, written one after another, so that a buffer delivered twice or
  // out of order would show in the comparison.
  for (int i = 0; data.size() < 30000; ++i) data += std::to_string(i);
  WriteFile(folder / "data", data);
  struct Case {
    bool owning;
    uint16_t buffer_size;
    size_t read;
    std::vector<size_t> asked;
  };
  // A size of 0 means 4096 and a size of 100 is raised to 1024, while 8192 is used as given.
  // Reading 10000 bytes then takes three reads of 4096, since two give only 8192; the data is long
  // enough that no read comes back short.
  for (const Case& test :
       {Case{false, 0, 10000, {4096, 4096, 4096}}, Case{false, 100, 3000, {1024, 1024, 1024}},
        Case{false, 8192, 20000, {8192, 8192, 8192}}, Case{true, 0, 10000, {4096, 4096, 4096}}}) {
    SCOPED_TRACE(test.buffer_size);
    CountingFileSys host;
    KSFile file = nullptr;
    ASSERT_EQ(KSFileSysOpenFile(host.get(), PathOf(folder / "data", host.get()).GetKSPathName(),
                                kKSFileRead, &file),
              kNoError);
    // An owning stream closes the file with itself, so only the other kind leaves the file for the
    // test to close.
    const KSStm stream = test.owning ? KSFileStmRdOpenAndOwn(file, test.buffer_size)
                                     : KSFileStmRdOpen(file, test.buffer_size);
    std::string out(test.read, '\0');
    EXPECT_EQ(KSStmRead(out.data(), 1, static_cast<int32_t>(out.size()), stream), test.read);
    EXPECT_EQ(out, data.substr(0, test.read));
    EXPECT_EQ(host.reads(), test.asked);
    EXPECT_EQ(KSStmClose(stream), 0);
    if (!test.owning) {
      EXPECT_EQ(KSFileClose(file), kNoError);
    }
  }
}

// A host's writer writes the file a buffer at a time, however much is written at once.
TEST(Streams, AHostsFileWriterWritesTheFileABufferAtATime) {
  const TempFolder folder;
  CountingFileSys host;
  KSFile file = nullptr;
  ASSERT_EQ(KSFileSysOpenFile(host.get(), PathOf(folder / "out", host.get()).GetKSPathName(),
                              kKSFileWrite | kKSFileCreate, &file),
            kNoError);
  const KSStm stream = KSFileStmWrOpen(file, 0);
  const std::string small(10, 's'), large(10000, 'l');
  for (int i = 0; i < 300; ++i) KSStmWrite(small.data(), 1, 10, stream);
  KSStmWrite(large.data(), 1, static_cast<int32_t>(large.size()), stream);
  // The stream must be closed before its file here, since the last part of the data is still in
  // its buffer.
  EXPECT_EQ(KSStmClose(stream), 0);
  EXPECT_EQ(KSFileClose(file), kNoError);
  // 3000 small bytes and 10000 large ones make 13000, which is three buffers of 4096 and 712 left
  // for the close. The first buffer holds the 3000 small bytes and 1096 of the large ones.
  EXPECT_EQ(host.writes(), (std::vector<size_t>{4096, 4096, 4096, 712}));
  std::string expected;
  for (int i = 0; i < 300; ++i) expected += small;
  EXPECT_EQ(ReadFile(folder / "out"), expected + large);
}

TEST(Streams, StreamsOverOneFileSeeEachOthersWrites) {
  const File file = File::Temporary(nullptr);
  WriteAt(file, 0, "0123456789");
  const StmPtr reader(KSFileStmRdOpen(file.get(), 0));
  const StmPtr writer(KSFileStmWrOpen(file.get(), 0));
  EXPECT_EQ(reader->Get(), '0');
  WriteAt(file, 2, "x");
  // The writer starts at the end of the ten bytes already there, so "end" is appended. The reader
  // then sees this and the 'x' at place 2, although it had read from the file before either was
  // written.
  writer->Write("end");
  EXPECT_EQ(Rest(*reader), "1x3456789end");

  writer->Seek(0);
  writer->Put('A');
  reader->Seek(0);
  EXPECT_EQ(reader->Get(), 'A');
  // The reader stands at 1, just behind the 'A', and still gets the new 'B' without a flush of the
  // writer.
  writer->Put('B');
  EXPECT_EQ(Rest(*reader), "Bx3456789end");
}

TEST(Streams, ARangeIsReadInAnyPieces) {
  const File file = File::Temporary(nullptr);
  std::string data;
  for (int i = 0; i < 9000; ++i) data += std::to_string(i);
  WriteAt(file, 0, data);
  // The range covers bytes 5 to 30004 of the file. One byte is taken by Get, which leaves 29999,
  // and four back from the range's end is byte 30001.
  const StmPtr stream = OpenFileReader(file.get(), {.start = 5, .length = 30000});
  EXPECT_EQ(stream->Get(), data[5]);
  EXPECT_TRUE(Rest(*stream) == data.substr(6, 29999));
  EXPECT_TRUE(stream->Seek(-4, SeekOrigin::kEnd));
  EXPECT_EQ(Rest(*stream), data.substr(30001, 4));
  // A length beyond the file is cut to what the file holds.
  EXPECT_EQ(OpenFileReader(file.get(), {.length = uint64_t{1} << 50})->Remaining(), data.size());
}

TEST(Streams, ClosingAFileFirstLosesNothingAndFailsLaterUse) {
  File file = File::Temporary(nullptr);
  const StmPtr reader = OpenFileReader(file.get(), {.raising = true});
  StmPtr writer = OpenFileWriter(file.get());
  writer->Write("pending");
  // The file closes while the writer still has its bytes to write. They must reach the disk now,
  // and the writer's own close afterwards must find nothing wrong.
  EXPECT_EQ(file.Close(), kNoError);
  EXPECT_EQ(writer.Close(), kNoError);
  EXPECT_EQ(ReadFile(TextOf(file.GetPathName())), "pending");
  // This reader was opened as a raising one, so use after the close raises; a host's reader in the
  // next test answers with an end instead.
  EXPECT_RAISES(kErrFileIO, reader->Get());
}

TEST(Streams, AHostsReaderEndsWhenItsFileCloses) {
  File file = File::Temporary(nullptr);
  WriteAt(file, 0, std::string(10000, 'x'));
  const StmPtr reader(KSFileStmRdOpen(file.get(), 0));
  char bytes[20000];
  EXPECT_EQ(KSStmRead(bytes, 1, 10, reader.get()), 10);
  EXPECT_EQ(file.Close(), kNoError);
  // The bytes that it had buffered are no longer the file's.
  EXPECT_EQ(KSStmGetc(reader.get()), -1);
  EXPECT_EQ(KSStmRead(bytes, 1, sizeof bytes, reader.get()), 0);
}

// The close gives the failure, and logs it as handled.
TEST(Streams, AFullDiskFailsTheWriteOrTheClose) {
  // On Linux /dev/full can be opened for writing, but writes to it fail for lack of space.
  const File file(PathOf("/dev/full"), kCreateReadWrite);
  EXPECT_RAISES(kErrDiskFull, KSFileWrite(file.get(), "x", 1));
  char expected[64];
  std::snprintf(expected, sizeof expected, "(err 0x%x)\n", kErrDiskFull);
  // Accepts exactly one line, with the source file's name at the front and the error code at the
  // end; the line number between them is left open.
  const auto logged = [&](const std::string& out) {
    return out.starts_with("HANDLER file_streams.cpp line ") && out.ends_with(expected) &&
           std::count(out.begin(), out.end(), '\n') == 1;
  };
  StmPtr small(KSFileStmWrOpen(file.get(), 0));
  // One byte only goes into the buffer, so the write succeeds and the full disk is met at the
  // close.
  EXPECT_EQ(KSStmWrite("x", 1, 1, small.get()), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(small.Close(), kErrDiskFull);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(logged(out)) << out;
  const KSStm large = KSFileStmWrOpen(file.get(), 0);
  // 9000 bytes are more than the buffer holds, so the write itself meets the full disk and answers
  // 0. KSStmClose then tells only -1, where StmPtr's Close above gives the error code.
  EXPECT_EQ(KSStmWrite(std::string(9000, 'x').data(), 1, 9000, large), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(KSStmClose(large), -1);
  out = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(logged(out)) << out;
  // A close that writes what was left logs nothing.
  const File other = File::Temporary(nullptr);
  const KSStm fine = KSFileStmWrOpen(other.get(), 0);
  EXPECT_EQ(KSStmWrite("x", 1, 1, fine), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(KSStmClose(fine), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The host's side of a procedure stream: the data pointer leads back to this record, which
// collects what is written, serves what is read and counts the calls to destroy.
struct Host {
  static Host& Of(void* data) { return *static_cast<Host*>(data); }
  static int32_t Write(char* bytes, int32_t count, void* data) {
    EXPECT_LE(count, 2048);
    // The room is checked before the bytes are added, so the last block accepted may go beyond it.
    // With a room of 1 the first block is taken whole and the second refused.
    if (Of(data).bytes.size() >= Of(data).room) return 0;
    Of(data).bytes.append(bytes, count);
    return count;
  }
  static int32_t Read(char* bytes, int32_t count, void* data) {
    // Gives at most three bytes at a time, so a stream must ask again and again to read more, and
    // gives 0 at the end. The position must not pass the size, or std::string::copy throws.
    const size_t copied = Of(data).bytes.copy(bytes, std::min(count, 3), Of(data).position);
    Of(data).position += copied;
    return static_cast<int32_t>(copied);
  }
  static void Seek(int64_t position, void* data) { Of(data).position = position; }
  static void Destroy(void* data) { ++Of(data).destroyed; }

  std::string bytes;
  size_t room = 0;
  size_t position = 0;
  int destroyed = 0;
};

TEST(Streams, AHostsRefusalFailsTheFlushAndTheClose) {
  const std::string data(5000, 'x');
  // The first room takes all 5000 bytes. With the second, two blocks of 2048 fill it and the rest
  // is refused. The failure shows in the flush and again in the close, and the destroy procedure
  // still runs once.
  for (const size_t room : {9000, 4096, 1}) {
    Host host = {.room = room};
    const int32_t status = room > data.size() ? 0 : -1;
    const KSStm stream = KSProcStmWrOpen(Host::Write, Host::Destroy, &host);
    KSStmWrite(data.data(), 1, 5000, stream);
    EXPECT_EQ(KSStmFlush(stream), status);
    EXPECT_EQ(KSStmClose(stream), status);
    EXPECT_EQ(host.bytes == data, status == 0);
    EXPECT_EQ(host.destroyed, 1);
  }
}

TEST(Streams, AHandlerRecordOffersOnlyWhatItsSizeCovers) {
  KSProcStmRdExHandlerRec handler = {sizeof handler, Host::Read, Host::Destroy, Host::Seek};
  // With 8-byte pointers, 16 bytes cover the size and the read procedure only. The seek and
  // destroy procedures are set in the record but must then be ignored: the stream reads from the
  // start and destroy is not called.
  for (const uint32_t size : {48, 16}) {
    Host host = {.bytes = "0123456789"};
    handler.size = size;
    StmPtr stream(KSProcStmRdOpenEx(&handler, &host));
    EXPECT_EQ(KSStmSeek(stream.get(), -1, 2), -1);
    // It moves, but the failure before it shows until the next read.
    EXPECT_EQ(KSStmSeek(stream.get(), 4, 0), -1);
    EXPECT_EQ(Rest(*stream), size == 48 ? "456789" : host.bytes);
    stream.Close();
    EXPECT_EQ(host.destroyed, size == 48);
  }
}

// The host's destroy procedure may raise: the stream still closes, and the raise is logged.
TEST(Streams, ARaiseFromTheHostsDestroyProcedureIsLogged) {
  const KSProcStmDestroyProc raises = [](void* data) {
    ++Host::Of(data).destroyed;
    Raise(kErrFileRead);
  };
  // The members not named are zero, so this record has no seek procedure.
  KSProcStmRdExHandlerRec handler = {sizeof handler, Host::Read, raises};
  Host host = {.bytes = "abc"};
  const KSStm stream = KSProcStmRdOpenEx(&handler, &host);
  char bytes[4] = {};
  EXPECT_EQ(KSStmRead(bytes, 1, 4, stream), 3);
  testing::internal::CaptureStderr();
  EXPECT_EQ(KSStmClose(stream), 0);
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(host.destroyed, 1);
  char expected[64];
  std::snprintf(expected, sizeof expected, "(err 0x%x)\n", kErrFileRead);
  EXPECT_EQ(logged.rfind("HANDLER procedure_streams.cpp line ", 0), 0u) << logged;
  EXPECT_TRUE(logged.ends_with(expected)) << logged;
}

TEST(Streams, AHandlerRecordChoosesTheSizeOfEachRead) {
  struct Asked {
    static int32_t Read(char*, int32_t count, void* data) {
      *static_cast<int32_t*>(data) = count;
      return 0;
    }
  };
  // size of the record, buffer size asked -> count that each read asks of the host
  const struct {
    uint32_t size;
    int32_t buffer_size;
    int32_t asked;
  } cases[] = {{48, 100, 100}, {48, 0, 65536}, {48, 70000, 70000}, {48, -5, 1024}, {40, 100, 1024}};
  for (const auto& c : cases) {
    KSProcStmRdExHandlerRec handler = {c.size,  Asked::Read, nullptr,
                                       nullptr, nullptr,     c.buffer_size};
    int32_t asked = 0;
    StmPtr stream(KSProcStmRdOpenEx(&handler, &asked));
    char byte = 0;
    EXPECT_EQ(KSStmRead(&byte, 1, 1, stream.get()), 0);
    EXPECT_EQ(asked, c.asked) << c.size << " " << c.buffer_size;
  }
}

TEST(Streams, AProcedureStreamExchangesWindows) {
  const KSProcStmProc take = [](char** window, int32_t count, KSBool is_last, void* data) {
    static char buffer[4];
    // Each call first hands over the count bytes that were put into the last window and then
    // offers four new ones. The first call comes with a count of 0, which leaves the lone bar at
    // the front of the expected text.
    Host::Of(data).bytes += std::string(buffer, count) + (is_last ? "." : "|");
    *window = buffer;
    return 4;
  };
  Host host;
  const KSStm stream = KSProcStmNew(take, kKSProcStmWrites, &host);
  EXPECT_EQ(KSStmPrintf(stream, "%d apples", 12), 9);
  // Tell counts the 's' that is still in the window; the host gets it with the last call, made by
  // the close.
  EXPECT_EQ(KSStmTell(stream), 9);
  EXPECT_EQ(KSStmClose(stream), 0);
  EXPECT_EQ(host.bytes, "|12 a|pple|s.");
}

TEST(Streams, AStreamingReaderWaitsForItsWriterAndCanStopIt) {
  const File file = File::Temporary(nullptr);
  KSFileStreamingWriter writer(file.get());
  writer.Begin();
  StmPtr reader(KSFileStmRdOpenMT(file.get(), 0));
  std::thread writing([&] {
    // The second thread starts the library for itself before it uses the writer.
    const StartedLibrary library;
    // The loop has no end of its own: only the stop raised in WriteAt, once the reader is closed,
    // leaves it.
    EXPECT_RAISES(kErrUserStop, for (uint64_t at = 0;; at += 2) writer.WriteAt(at, AsBytes("ab")));
    writer.End();
  });
  Bytes start;
  EXPECT_EQ(reader->ReadAll(start, 5000), 5000u);
  EXPECT_TRUE(AsChars(start).ends_with("abab"));
  // The reader must close before the join, or the writing thread would go on and the join would
  // not return.
  reader.Close();
  writing.join();
}

}  // namespace
}  // namespace zolf::test

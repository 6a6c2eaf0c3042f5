#include <algorithm>
#include <random>

#include "cos/reading/document_file.h"
#include "document/pages/page.h"
#include "io/files/file.h"
#include "linearization/reading/hints.h"
#include "linearization/sample.h"
#include "support/failing_file_sys.h"
#include "zolf/draw.h"
#include "zolf/read_ahead.h"
#include "zolf/thumbnail.h"

namespace zolf::test {
namespace {

// The disk's file system, but bytes come as asked for: shuffled, and in overlapping pieces. Until
// the file asks for something, the host sends it from its start on, a block at a time.
class SlowFile {
 public:
  explicit SlowFile(const std::string& path)
      : bytes_(ReadFile(path)), sent_(bytes_.size()), record_(*KSGetDefaultFileSys()) {
    current = this;
    record_.getFileFlags = [](KSMDFile) -> uint32_t {
      return kKSFileSlowTransfer | kKSFileUseMRead | kKSFileStillArriving;
    };
    record_.setFileMode = [](KSMDFile, uint32_t bits, uint32_t mask) {
      return std::exchange(current->mode_, (current->mode_ & ~mask) | (bits & mask));
    };
    record_.slot0D8 = [](KSMDFile, KSFile, const BlockPair32* pairs, int32_t count) {
      current->sent_before.insert(current->sent_before.end(), count, current->streamed_);
      current->asked.insert(current->asked.end(), pairs, pairs + count);
      current->history.insert(current->history.end(), pairs, pairs + count);
      return KSErrorCode{kNoError};
    };
    record_.slot0D0 = [](KSMDFile) {
      if (!(current->mode_ & kKSFileRaiseOnBytesNotReady)) current->Deliver();
      return KSErrorCode{kNoError};
    };
    file_ = File(PathName::Copy(&record_, PathName::FromString(path.c_str()).GetKSPathName()),
                 kKSFileRead);
    KSFileSetRaiseOnBytesNotReady(get(), true);
    Push(0, 100);
  }

  KSFile get() const { return file_.get(); }
  double ShareSent() const { return 1.0 * std::ranges::count(sent_, true) / sent_.size(); }

  void Push(size_t start, size_t end) {
    end = std::min(end, bytes_.size());
    streamed_ = std::max(streamed_, end);
    std::fill(sent_.begin() + start, sent_.begin() + end, true);
    KSFilePushData(get(), &bytes_[start], start, end - start);
  }

  // Sends all that has been asked for.
  void Deliver() {
    if (asked.empty()) {
      constexpr size_t kStreamBlock = 4096;
      const size_t next = std::find(sent_.begin(), sent_.end(), false) - sent_.begin();
      return Push(next, next + kStreamBlock);
    }
    deliveries.push_back(history.size());
    std::vector<size_t> starts;
    for (const BlockPair32& range : std::exchange(asked, {})) {
      for (int32_t at = 0; at < range.length; at += 300) starts.push_back(range.offset + at);
    }
    std::ranges::shuffle(starts, random_);
    for (const size_t start : starts) Push(start, start + 333);
  }

  void Retry(FunctionRef<void()> work) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const KSErrorCode error = Try(work);
      if (error != kErrBytesNotReady) return RaiseIfError(error);
      Deliver();
    }
    FAIL() << "the bytes were never asked for";
  }

  std::vector<BlockPair32> asked;
  std::vector<BlockPair32> history;  // all that was ever asked for
  std::vector<size_t> deliveries;    // how much of it had been asked for at each delivery
  std::vector<size_t> sent_before;   // for each range asked for: how far the host had sent the file

 private:
  static inline SlowFile* current = nullptr;

  const std::string bytes_;
  std::vector<bool> sent_;
  KSFileSysRec record_;
  File file_;
  uint32_t mode_ = 0;
  size_t streamed_ = 0;  // the end of what was sent
  std::mt19937 random_;
};

class Progressive : public LinearizedTest {
 protected:
  static constexpr size_t kContentLength = 300000;

  static DocumentPtr OpenSlowly(SlowFile& file) {
    DocumentPtr doc;
    file.Retry([&] { doc.reset(PDDocOpenFromKSFile(file.get(), nullptr, false)); });
    return doc;
  }

  // Each page has its own grey.
  static void ExpectPageDraws(SlowFile& file, PDDoc doc, int number) {
    const KSFixedMatrix matrix = {kKSFixedOne, 0, 0, kKSFixedOne, 0, 0};
    const KSFixedRect area = Rect(0, 0, 4, 1);
    uint8_t pixels[4] = {};
    file.Retry([&] {
      PDPageDrawContentsToMemory(SmartPDPage(doc, number), kPDDrawErase | kPDDrawRaiseIfBusy,
                                 &matrix, nullptr, 0, atoms::DeviceGray, 8, &area, pixels,
                                 sizeof pixels, nullptr, nullptr);
    });
    EXPECT_NEAR(pixels[1], 51 * number, 12) << "page " << number;
  }
};

TEST_F(Progressive, TheFirstPageIsDrawnBeforeTheRestArrives) {
  const std::string source = SamplePdf("", kContentLength);
  Strings paths;
  for (const PDSaveFlags2 form :
       {kPDSaveUncompressed, kPDSaveCompressed, kPDSaveCompressStructureOnly}) {
    paths.push_back(Write(ReadFile(Linearize(Open(source), {.flags2 = form}))));
  }
  for (const std::string streams : {"disable", "generate"}) {
    paths.push_back(folder_ / streams);
    RunCommand("qpdf --linearize --object-streams=" + streams + " " + Write(source) + " " +
               paths.back());
  }

  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    SlowFile file(path);
    const DocumentPtr doc = OpenSlowly(file);
    ASSERT_TRUE(doc && ServingReader(doc.get()));
    // The count comes with the hint tables, which the open asked for first.
    file.Retry([&] { EXPECT_EQ(PDDocGetNumPages(doc.get()), kSamplePages); });
    ExpectPageDraws(file, doc.get(), 0);
    EXPECT_LT(file.ShareSent(), 0.4);
    ExpectPageDraws(file, doc.get(), 3);
    EXPECT_LT(file.ShareSent(), 0.8);
    ASSERT_TRUE(ServingReader(doc.get()));
    EXPECT_EQ(ServingReader(doc.get())->PageNumber(SmartPDPage(doc.get(), 3)->dict), 3);
    ExpectPageDraws(file, doc.get(), 1);
    ExpectPageDraws(file, doc.get(), 2);

    KSFileSetRaiseOnBytesNotReady(file.get(), false);
    EXPECT_EQ(Tags(OpenPath(SaveCopy(doc.get()))), (Strings{"p0", "p1", "p2", "p3"}));
  }
}

TEST_F(Progressive, OtherFilesAndThoseWithBadHintsAreReadAllTheSame) {
  const std::string plain = SamplePdf("", kContentLength);
  std::string bad_hints = ReadFile(Linearize(Open(plain)));
  bad_hints.replace(bad_hints.find("stream\r\n") + 12, 20, 20, '\xFF');
  // What the damaged hints would have vouched for is not taken either.
  const size_t page_count = bad_hints.find("/N 4");
  ASSERT_NE(page_count, std::string::npos);
  bad_hints.replace(page_count, 4, "/N 6");
  for (const std::string& bytes : {plain, bad_hints}) {
    SlowFile file(Write(bytes));
    const DocumentPtr doc = OpenSlowly(file);
    file.Retry([&] { EXPECT_EQ(PDDocGetNumPages(doc.get()), kSamplePages); });
    for (int page = 0; page < kSamplePages; ++page) ExpectPageDraws(file, doc.get(), page);
    EXPECT_FALSE(ServingReader(doc.get()));
  }
}

// Read-ahead rests on the hints: where they turn out bad, not even the end of the file is asked
// for.
TEST_F(Progressive, BadHintsStopEveryReadAhead) {
  std::string bad_hints = ReadFile(Linearize(Open(SamplePdf("", kContentLength))));
  bad_hints.replace(bad_hints.find("stream\r\n") + 12, 20, 20, '\xFF');
  const auto length = static_cast<int32_t>(bad_hints.size());
  SlowFile file(Write(bad_hints));
  const DocumentPtr doc = OpenSlowly(file);
  ASSERT_TRUE(ServingReader(doc.get()));
  const size_t before = file.history.size();
  file.Retry([&] { PDDocReadAhead(doc.get(), kPDReadAheadEndOfFile, nullptr); });
  EXPECT_FALSE(ServingReader(doc.get()));
  for (size_t i = before; i < file.history.size(); ++i) {
    EXPECT_LT(file.history[i].offset, length / 2) << i;
  }
}

// One that is not linearized is asked for its end first, as much of it as its last section needs,
// and not again for the block at its very end, which the open has read.
TEST_F(Progressive, AnUnplannedFileIsAskedForItsLastSectionFirst) {
  constexpr size_t kBlock = 4096;
  const std::string table = SamplePdf("", 150000);
  ASSERT_GE(table.size(), 500000u);
  std::string elsewhere = table;
  const size_t marker = elsewhere.rfind("startxref\n") + 10;
  elsewhere.replace(marker, elsewhere.find('\n', marker) - marker,
                    std::to_string(elsewhere.find("1 0 obj")));
  for (const std::string* bytes : {&table, static_cast<const std::string*>(&elsewhere)}) {
    const size_t length = bytes->size();
    SlowFile file(Write(*bytes));
    file.Push(0, kBlock);
    file.Push(length - kBlock, length);
    // The second is damaged, and this open does not repair.
    Try([&] { OpenSlowly(file); });
    ASSERT_FALSE(file.history.empty());
    // The section is in the last block: the rest follows from the start. Where the end does not
    // point at a table, a longer tail comes first.
    const BlockPair32 first = file.history.front();
    if (bytes == &table) {
      EXPECT_LE(first.offset, int32_t{2 * kBlock});
    } else {
      EXPECT_GE(first.offset, static_cast<int32_t>(length - 3 * kBlock));
    }
    const size_t asked = file.deliveries.empty() ? file.history.size() : file.deliveries[0];
    for (size_t i = 0; i < asked; ++i) {
      EXPECT_LT(file.history[i].offset, static_cast<int32_t>(length - kBlock)) << i;
    }
  }
}

TEST_F(Progressive, TheOpenWaitsForTheLastBlockOfAnUnplannedFile) {
  constexpr size_t kBlock = 4096;
  const std::string table = SamplePdf("", 150000);
  const size_t length = table.size();
  ASSERT_GE(length, 500000u);
  SlowFile file(Write(table));
  file.Push(0, kBlock);
  OpenSlowly(file);
  // The last section is in the last block, so no longer tail is asked for: only that block, in
  // sub-blocks, and the rest from the start.
  ASSERT_FALSE(file.history.empty());
  for (const BlockPair32& range : file.history) {
    const auto offset = static_cast<size_t>(range.offset);
    EXPECT_TRUE(offset < length / 2 || offset > length - kBlock - 1024) << offset;
  }
}

// A damaged table of the optional ones takes the tables after it along, and leaves those before.
// The plan's own read failing gives up the plan, not the open.
TEST_F(Progressive, AFailedFirstReadLeavesTheFileUnplannedButOpen) {
  const std::string path = Linearize(Open(SamplePdf()));
  FailingFileSys files;
  const auto open = [&] {
    return DocumentPtr(
        PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), files.get(), nullptr, false));
  };
  EXPECT_TRUE(PDDocGetFlags(open().get()) & kPDDocIsLinearized);
  files.FailAt(2);  // the first read, after the open
  const DocumentPtr doc = open();
  EXPECT_TRUE(files.has_failed());
  EXPECT_FALSE(PDDocGetFlags(doc.get()) & kPDDocIsLinearized);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), kSamplePages);
}

TEST(HintTables, ADamagedOptionalTableEndsTheReading) {
  const auto be = [](std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
  };
  // One page whose items all take no bits, and no shared groups.
  std::string data;
  for (const auto& [value, bytes] : {std::pair{1u, 4},
                                     {100u, 4},
                                     {0u, 2},
                                     {50u, 4},
                                     {0u, 2},
                                     {0u, 4},
                                     {0u, 2},
                                     {0u, 4},
                                     {0u, 2},
                                     {0u, 2},
                                     {0u, 2},
                                     {0u, 2},
                                     {1u, 2}}) {
    be(data, value, bytes);
  }
  const size_t shared = data.size();
  for (const auto& [value, bytes] :
       {std::pair{0u, 4}, {0u, 4}, {0u, 4}, {0u, 4}, {0u, 2}, {0u, 4}, {0u, 2}}) {
    be(data, value, bytes);
  }
  std::map<char, size_t> at;
  for (const char key : std::string_view("OCIL")) {
    at[key] = data.size();
    for (const uint32_t value : {7u, 200u, 1u, 10u}) be(data, value, 4);
    if (key == 'C') be(data, 0, 4), be(data, 0, 2);
  }
  const LinParameters parameters = {.length = 1000, .page_count = 1};
  const CosDoc doc = CosDocCreate(0);
  for (const bool damaged : {false, true}) {
    // The page labels' table runs past the end.
    const std::string bytes = damaged ? data.substr(0, at['L'] + 6) : data;
    const CosDict dict = CosDict::New(doc);
    dict.Put("S", CosValue::Int(static_cast<int32_t>(shared)));
    for (const auto& [key, offset] : at) {
      dict.Put(std::string_view(&key, 1), CosValue::Int(static_cast<int32_t>(offset)));
    }
    const CosStream stream = CosStream::New(doc, bytes, dict);
    const Hints hints = ReadHints(stream, parameters);
    std::string present;
    for (const auto& [key, _] : hints.features) present += key;
    EXPECT_EQ(present, damaged ? "O" : "CILO") << damaged;
    // Where a table lies is read before any table.
    stream.Attributes().Put("I", CosValue::Int(-1));
    EXPECT_RAISES(kErrBadHints, ReadHints(stream, parameters));
  }
  CosDocClose(doc);
}

TEST_F(Progressive, AnUpdatedFileIsReadFromItsEndButItsFirstPageStillComesEarly) {
  const std::string path = Linearize(Open(SamplePdf("", kContentLength)));
  PDDoc original = OpenPath(path);
  // Longer than the tail that an unplanned file is asked for first.
  const std::string title(30000, 'u');
  PDDocSetInfo(original, "Title", title.data(), static_cast<int32_t>(title.size()));
  PDDocSaveParams params = {.size = sizeof params, .flags = kPDSaveIncremental};
  PDDocSaveWithParams(original, &params);
  PDDocClose(original);
  const std::string bytes = ReadFile(path);
  const size_t main_xref = std::stoul(bytes.substr(bytes.find("/T ") + 3));

  SlowFile file(path);
  const DocumentPtr doc = OpenSlowly(file);
  ASSERT_TRUE(doc);
  EXPECT_FALSE(ServingReader(doc.get()));
  EXPECT_FALSE(PDDocGetFlags(doc.get()) & kPDDocIsLinearized);
  // The main section, through which the update reaches the rest, was asked for right after the
  // first bytes, before the open went looking for it, and without waiting for the host to send
  // the first page.
  ASSERT_FALSE(file.deliveries.empty());
  const size_t first = file.deliveries.front();
  const auto main = std::find_if(
      file.history.begin(), file.history.begin() + first, [&](const BlockPair32& range) {
        return main_xref - range.offset < static_cast<size_t>(range.length);
      });
  ASSERT_NE(main, file.history.begin() + first);
  const auto parameters = ReadLinParameters(AsBytes(bytes), bytes.size());
  ASSERT_TRUE(parameters);
  EXPECT_LT(file.sent_before[main - file.history.begin()], parameters->first_page_end);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), kSamplePages);
  ExpectPageDraws(file, doc.get(), 0);
  EXPECT_LT(file.ShareSent(), 0.4);
  // The hints still place the pages as they were linearized, and are asked ahead by them.
  const size_t before = file.history.size();
  file.Retry([&] { PDDocReadAheadPages(doc.get(), 2, 2); });
  EXPECT_GT(file.history.size(), before);
  ExpectPageDraws(file, doc.get(), 3);
}

// The first page comes fastest in the order in which the host sends the file: nothing is asked
// for until that has gone past it.
TEST_F(Progressive, NothingIsAskedForBeforeTheHostHasSentTheFirstPage) {
  const std::string bytes = ReadFile(Linearize(Open(SamplePdf("", kContentLength))));
  const auto parameters = ReadLinParameters(AsBytes(bytes), bytes.size());
  ASSERT_TRUE(parameters);
  SlowFile file(Write(bytes));
  const DocumentPtr doc = OpenSlowly(file);
  ExpectPageDraws(file, doc.get(), 0);
  ExpectPageDraws(file, doc.get(), 2);
  ASSERT_FALSE(file.history.empty());
  for (const size_t sent : file.sent_before) EXPECT_GT(sent, parameters->first_page_end);
}

// A main cross-reference stream is asked for from where it starts, not from before it.
TEST_F(Progressive, AMainCrossReferenceStreamIsAskedForFromItsStart) {
  const std::string bytes =
      ReadFile(Linearize(Open(SamplePdf("", kContentLength)), {.flags2 = kPDSaveCompressed}));
  const auto parameters = ReadLinParameters(AsBytes(bytes), bytes.size());
  ASSERT_TRUE(parameters);
  const auto main_xref = static_cast<int64_t>(parameters->main_xref);
  SlowFile file(Write(bytes));
  const DocumentPtr doc = OpenSlowly(file);
  ASSERT_TRUE(ServingReader(doc.get()));
  file.Retry([&] { PDDocReadAheadPages(doc.get(), 1, 1); });
  bool asked = false;
  for (const BlockPair32& range : file.history) {
    const int64_t end = int64_t{range.offset} + range.length;
    asked = asked || (range.offset <= main_xref && end > main_xref);
    EXPECT_FALSE(range.offset < main_xref - 512 && end > main_xref - 1024)
        << range.offset << " +" << range.length;
  }
  EXPECT_TRUE(asked);
}

TEST_F(Progressive, MissingBytesAreAskedForOnceAndInSubBlocks) {
  const std::string bytes = SampleContent(0, 40000).substr(0, 40000);
  SlowFile file(Write(bytes));
  std::vector<uint8_t> buffer(bytes.size());
  const MutableByteSpan some = MutableByteSpan(buffer).first(100);
  EXPECT_EQ(ReadFileAt(file.get(), 5000, {}), 0u);
  EXPECT_RAISES(kErrBytesNotReady, ReadFileAt(file.get(), 39950, some));
  EXPECT_RAISES(kErrBytesNotReady, ReadFileAt(file.get(), 39950, some));
  ASSERT_EQ(file.asked.size(), 1u);
  EXPECT_EQ(std::pair(file.asked[0].offset, file.asked[0].length), std::pair(39936, 64));
  EXPECT_TRUE(KSFileHasOutstandingMReads(file.get()));
  file.Deliver();
  EXPECT_FALSE(KSFileHasOutstandingMReads(file.get()));
  EXPECT_EQ(ReadFileAt(file.get(), 39950, some), 50u);

  KSFileSetRaiseOnBytesNotReady(file.get(), false);
  EXPECT_EQ(ReadFileAt(file.get(), 0, buffer), bytes.size());
  EXPECT_EQ(AsChars(buffer), bytes);
}

// Pages that the last request covered are not asked for again.
TEST_F(Progressive, ARangeWithinTheLastRequestAsksForNothing) {
  SlowFile file(Linearize(Open(SamplePdf("", kContentLength))));
  const DocumentPtr doc = OpenSlowly(file);
  ASSERT_TRUE(ServingReader(doc.get()));
  const size_t opened = file.history.size();
  file.Retry([&] { PDDocReadAheadPages(doc.get(), 0, 10); });
  file.Deliver();
  const size_t before = file.history.size();
  EXPECT_GT(before, opened);
  file.Retry([&] { PDDocReadAheadPages(doc.get(), 1, 2); });
  EXPECT_EQ(file.history.size(), before);
  file.Retry([&] { PDDocReadAheadPages(doc.get(), 0, kSamplePages); });
  EXPECT_EQ(file.history.size(), before);
}

// The embedded-file table lists numbers of generation 0: a later generation of one is not in it.
TEST_F(Progressive, AnEmbeddedFileIsReadAheadOnlyAtGenerationZero) {
  const std::string linearized = ReadFile(Linearize(Open(SamplePdf("", kContentLength))));
  const size_t data = linearized.find("stream\r\nattached");
  ASSERT_NE(data, std::string::npos);
  const size_t label = linearized.rfind(" 0 obj", data);
  const size_t digits = linearized.find_last_not_of("0123456789", label - 1) + 1;
  const std::string number = linearized.substr(digits, label - digits);
  const uint32_t object = std::stoul(number);
  for (const int generation : {0, 1}) {
    std::string bytes = linearized;
    if (generation == 1) {
      // The same object at generation 1: label, references and cross-reference entry.
      bytes.replace(label, 6, " 1 obj");
      for (size_t at = 0; (at = bytes.find(" " + number + " 0 R", at)) != std::string::npos;) {
        bytes.replace(at + number.size() + 1, 3, " 1 ");
      }
      for (size_t at = 0; (at = bytes.find("xref\r\n", at)) != std::string::npos; at += 4) {
        if (bytes[at - 1] == 't') continue;  // "startxref"
        const size_t header = at + 6;
        const uint32_t first = std::stoul(bytes.substr(header));
        const uint32_t count = std::stoul(bytes.substr(bytes.find(' ', header)));
        if (object < first || object >= first + count) continue;
        const size_t entries = bytes.find('\n', header) + 1;
        bytes.replace(entries + 20 * (object - first) + 11, 5, "00001");
      }
    }
    SlowFile file(Write(bytes));
    const DocumentPtr doc = OpenSlowly(file);
    ASSERT_TRUE(ServingReader(doc.get()));
    CosObj stream;
    uint16_t found = 0;
    file.Retry([&] {
      stream = CosDocGetObjByID(doc->cos, object);
      found = CosObjGetGeneration(stream);
    });
    ASSERT_EQ(found, generation);
    // The hints are read first, and what that asks for has come.
    file.Retry([&] { PDDocReadAhead(doc.get(), kPDReadAheadEndOfFile, nullptr); });
    file.Deliver();
    const size_t before = file.history.size();
    file.Retry([&] { PDDocReadAheadEmbeddedFile(doc.get(), stream); });
    EXPECT_EQ(file.history.size() > before, generation == 0) << generation;
  }
}

// A thumbnail that has not arrived is waited for at the place its hint gives, rather than
// raising that its bytes are not ready; a page without one still has none.
TEST_F(Progressive, AThumbnailWaitsForItsHintedObject) {
  SlowFile file(Linearize(Open(SamplePdf("", kContentLength))));
  const DocumentPtr doc = OpenSlowly(file);
  ASSERT_TRUE(ServingReader(doc.get()));
  PDPage page = nullptr;
  file.Retry([&] { page = PDDocAcquirePage(doc.get(), 1); });
  const ScopeExit release([&] { PDPageRelease(page); });
  PDThumb thumb = nullptr;
  ASSERT_FALSE(Try([&] { thumb = PDPageAcquireThumb(page); }));
  ASSERT_TRUE(thumb);
  int32_t width = 0;
  KSStm data = PDThumbGetImageData(thumb, nullptr, &width, nullptr, nullptr);
  KSStmClose(data);
  EXPECT_EQ(width, 1);
  PDThumbRelease(thumb);
  EXPECT_TRUE(ServingReader(doc.get()));
  file.Retry([&] { EXPECT_EQ(PDPageAcquireThumb(SmartPDPage(doc.get(), 2)), nullptr); });
}

// A linearized file whose cross-reference table had to be rebuilt is read without its hints.
TEST_F(Progressive, ARebuiltFileIsNotServedFromItsHints) {
  std::string bytes = ReadFile(Linearize(Open(SamplePdf("", kContentLength))));
  const size_t first_xref = bytes.find("xref", bytes.find("endobj"));
  ASSERT_NE(first_xref, std::string::npos);
  bytes.replace(first_xref, 4, "xxxx");
  SlowFile file(Write(bytes));
  DocumentPtr doc;
  file.Retry([&] { doc.reset(PDDocOpenFromKSFile(file.get(), nullptr, true)); });
  ASSERT_TRUE(doc);
  EXPECT_TRUE(CosDocWasRebuilt(doc->cos));
  EXPECT_FALSE(ServingReader(doc.get()));
  file.Retry([&] { EXPECT_EQ(PDDocGetNumPages(doc.get()), kSamplePages); });
}

}  // namespace
}  // namespace zolf::test

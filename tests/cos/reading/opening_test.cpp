#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cos/new_document.h"
#include "cos/objects/body_access.h"
#include "cos/objects/document_access.h"
#include "cos/objects/globals.h"
#include "cos/objects/object_services.h"
#include "cos/objects/version.h"
#include "cos/reading/collections.h"
#include "cos/reading/pdf_text.h"
#include "runtime/hft.h"
#include "runtime/thread.h"
#include "support/failing_file_sys.h"

namespace zolf::test {
namespace {

using namespace std::string_view_literals;

TEST(Opening, CountsOffsetsFromTheHeader) {
  const std::string text = PdfText::OnePage().Table("/ID[(old)(new)]").text();
  const OpenPdf pdf("junk before\n" + text);
  EXPECT_EQ(CosDocGetHeaderOffset(pdf.doc), 12u);
  EXPECT_EQ(DataOf(pdf[4]), "0 0 5 5 re f");
  EXPECT_EQ(pdf.Root().FindDict(atoms::Pages), pdf[2]);

  const char* instance = nullptr;
  ASSERT_TRUE(CosDocGetID(pdf.doc, &instance, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::string_view(instance, 3), "new");

  uint64_t offset = 0;
  uint64_t length = 0;
  CosObjGetFilePosition(pdf[4], &offset, &length, nullptr);
  EXPECT_EQ(offset, text.find("4 0 obj"));
  EXPECT_EQ(offset + length, text.find("xref"));
}

TEST(Opening, ChecksItsParameters) {
  const TempFolder folder;
  WriteFile(folder / "a.pdf", PdfText::OnePage().Table().text());
  const PathName path = PathName::FromString((folder / "a.pdf").c_str());
  CosDocOpenParams params = {
      offsetof(CosDocOpenParams, file), 0, nullptr, path.GetKSPathName(), nullptr, {}};
  CosDocClose(CosDocOpenWithParams(&params));
  // A writer would be refused if the document had left the file open.
  EXPECT_RAISES(kNoError, File(path, kReadWrite));
  for (size_t size : {39, 65537}) {
    params.size = size;
    EXPECT_RAISES(kErrBadParameter, CosDocOpenWithParams(&params));
  }
  // Nor when the open fails.
  WriteFile(folder / "a.pdf", Replaced(PdfText::OnePage().Table().text(), "%%EOF", ""));
  params.size = offsetof(CosDocOpenParams, file);
  EXPECT_RAISES(kErrNeedsRepair, CosDocOpenWithParams(&params));
  EXPECT_RAISES(kNoError, File(path, kReadWrite));
  params.flags = kCosDocOpenDoRepair;
  CosDoc repaired = CosDocOpenWithParams(&params);
  EXPECT_TRUE(CosDocWasRebuilt(repaired));
  EXPECT_EQ(CosDict(CosDocGetRoot(repaired)).FindName(atoms::Type), atoms::Catalog);
  CosDocClose(repaired);
}

// Both the reading of the file and the open around it log what they caught.
TEST(Opening, LogsTheFailureOfTheReadAndOfTheOpen) {
  const TempFolder folder;
  WriteFile(folder / "a.pdf", Replaced(PdfText::OnePage().Table().text(), "%%EOF", ""));
  const PathName path = PathName::FromString((folder / "a.pdf").c_str());
  CosDocOpenParams params = {
      offsetof(CosDocOpenParams, file), 0, nullptr, path.GetKSPathName(), nullptr, {}};
  testing::internal::CaptureStderr();
  EXPECT_RAISES(kErrNeedsRepair, CosDocOpenWithParams(&params));
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(logged.rfind("HANDLER opening.cpp line ", 0), 0u) << logged;
  const std::string caught = "(err 0x40010004)\n";
  EXPECT_NE(logged.find(caught), logged.rfind(caught)) << logged;  // twice
}

// Opening the file comes first, so that what is wrong with the path is what the caller hears.
TEST(Opening, TellsOfAFileThatCannotBeOpenedEvenWhenNoDocumentCanBeMade) {
  const TempFolder folder;
  const PathName path = PathName::FromString((folder / "missing.pdf").c_str());
  CosDocOpenParams params = {
      offsetof(CosDocOpenParams, file), 0, nullptr, path.GetKSPathName(), nullptr, {}};
  std::vector<CosDoc> documents;
  while (Try([&] { documents.push_back(CosDocCreate(0)); }) == kNoError) {
  }
  EXPECT_RAISES(kErrDocTableFull, CosDocCreate(0));
  EXPECT_RAISES(kErrFileNotFound, CosDocOpenWithParams(&params));
  for (CosDoc doc : documents) CosDocClose(doc);
}

TEST(Opening, ReleasesOnlyWhatReadingAgainGivesBack) {
  const OpenPdf pdf(PdfText::OnePage().Table().text());
  const CosValue page = pdf[3];
  const std::string before = Describe(page);
  const CosObj box = CosDictGet(page, atoms::MediaBox);
  CosObjAcquire(box);
  EXPECT_FALSE(CosObjReleaseUnchanged(page));  // a direct member is in use
  CosObjRelease(box);
  EXPECT_TRUE(CosObjReleaseUnchanged(page));
  EXPECT_EQ(CosObjGetType(box), kCosNull);  // its members' handles went stale
  EXPECT_EQ(Describe(page), before);

  CosDictPut(page, atoms::Rotate, CosNewInteger(pdf.doc, false, 90));
  EXPECT_FALSE(CosObjReleaseUnchanged(page));
  EXPECT_NE(Describe(page), before);
  const CosStream content(pdf[4]);
  const Bytes data = content.ReadAll();
  const std::string content_before = Describe(content);
  EXPECT_TRUE(CosObjReleaseUnchanged(content));  // a stream whose data lies in the file
  EXPECT_EQ(Describe(content), content_before);
  EXPECT_EQ(content.ReadAll(), data);
  EXPECT_FALSE(CosObjReleaseUnchanged(CosNewInteger(pdf.doc, true, 1)));
  const CosObj made = CosNewDict(pdf.doc, true, 1);
  EXPECT_FALSE(CosObjReleaseUnchanged(made));  // not in the file
  EXPECT_FALSE(CosObjReleaseUnchanged(box));
}

TEST(Documents, ANewOneHasABareCatalogNoIdentityAndAnInfoOnlyWhenAsked) {
  CosDoc bare = CosDocCreate(0);
  EXPECT_EQ(Describe(CosDocGetRoot(bare)), "#1=<</Type /Catalog>>");
  EXPECT_EQ(CosDocGetInfoDict(bare), kCosNullObj);
  const char* instance = "untouched";
  int32_t length = -7;
  EXPECT_FALSE(CosDocGetID(bare, &instance, nullptr, &length, nullptr));
  EXPECT_STREQ(instance, "untouched");
  EXPECT_EQ(length, -7);
  CosDocSetDirty(bare, true);
  EXPECT_TRUE(CosDocIsDirty(bare));
  CosDocSetDirty(bare, false);
  EXPECT_FALSE(CosDocIsDirty(bare));
  CosDocClose(bare);

  CosDoc with_info = CosDocCreate(kCosDocCreateInfoDict);
  EXPECT_TRUE(CosObjIsIndirect(CosDocGetInfoDict(with_info)));
  EXPECT_EQ(Describe(CosDocGetInfoDict(with_info)), "#1=<<>>");
  CosDocClose(with_info);
}

TEST(Opening, ReadsTheVersionOfTheHeader) {
  const std::string text = PdfText::OnePage().Table().text();
  EXPECT_EQ(CosDocGetVersionPacked(OpenPdf(Replaced(text, "1.6", "1.9")).doc), 0x10708u);
  EXPECT_EQ(CosDocGetVersionPacked(OpenPdf(Replaced(text, "1.6", "x.6")).doc), 0x1070Bu);
  EXPECT_RAISES(kErrNoHeader, OpenPdf(Replaced(text, "1.6", "1x6")));
  EXPECT_RAISES(kErrNoHeader, OpenPdf(std::string(1019, ' ') + text));
  // Only the first 1023 bytes are read: a version that runs past them meets a zero byte.
  EXPECT_RAISES(kErrNoHeader, OpenPdf(std::string(1017, ' ') + text));
  for (const auto& [junk, version] :
       {std::pair{1015u, 0x10600u}, {1016u, 0x10000u}, {1018u, 0x1070Bu}}) {
    const OpenPdf late(std::string(junk, ' ') + text);
    EXPECT_EQ(CosDocGetHeaderOffset(late.doc), junk);
    EXPECT_EQ(CosDocGetVersionPacked(late.doc), version) << junk;
  }
}

// A read of the file that fails says nothing about what the file holds: the open fails with it,
// even where it may repair, and a file that reads again is not taken for damaged.
TEST(Opening, AFailedReadOfTheFileIsNotTakenForDamage) {
  const TempFolder folder;
  PdfText text = PdfText::OnePage();
  WriteFile(folder / "a.pdf", text.Object(5, "(" + std::string(300000, 'x') + ")").Table().text());
  const PathName path = PathName::FromString((folder / "a.pdf").c_str());
  FailingFileSys files;
  std::set<KSErrorCode> codes;
  for (long n = 1;; ++n) {
    const CosDocOpenParams params = {offsetof(CosDocOpenParams, file),
                                     kCosDocOpenDoRepair,
                                     files.get(),
                                     path.GetKSPathName(),
                                     nullptr,
                                     {}};
    files.FailAt(n);
    CosDoc doc = nullptr;
    const KSErrorCode code = Try([&] { doc = CosDocOpenWithParams(&params); });
    const bool failed = files.has_failed();
    files.FailAt(0);
    if (doc) {
      EXPECT_FALSE(CosDocWasRebuilt(doc)) << "failing operation " << n;
      CosDocClose(doc);
    }
    if (!failed) break;
    codes.insert(code);
  }
  EXPECT_EQ(codes, (std::set<KSErrorCode>{kErrFileIO}));
}

TEST(Opening, TheToolsTableAnswersForTheFile) {
  const HFT tools = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0x800D0000);
  const auto has_file = reinterpret_cast<KSBool (*)(CosDoc)>(tools[358]);
  const auto header_offset = reinterpret_cast<uint64_t (*)(CosDoc)>(tools[383]);
  const auto state = reinterpret_cast<int32_t (*)(CosDoc)>(tools[544]);
  const auto states =
      reinterpret_cast<KSBool (*)(CosDoc, uint32_t, int32_t*, uint32_t*)>(tools[545]);

  PdfText text = PdfText::OnePage();
  text.Table();
  const OpenPdf pdf("junk\n" + text.Object(5, "(second)").Table().text());
  EXPECT_TRUE(has_file(pdf.doc));
  EXPECT_EQ(header_offset(pdf.doc), 5u);
  EXPECT_EQ(state(pdf.doc), kCosChecksumAbsent);
  int32_t found[2] = {};
  uint32_t count = 0;
  EXPECT_FALSE(states(pdf.doc, 1, found, &count));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(found[0], kCosChecksumAbsent);
  EXPECT_EQ(found[1], 0);

  CosDoc made = CosDocCreate(0);
  EXPECT_FALSE(has_file(made));
  EXPECT_EQ(state(made), kCosChecksumUnknown);
  CosDocClose(made);
}

TEST(Opening, NeedsRepairWhenTheEndLeadsNowhere) {
  const std::string text = PdfText::OnePage().Table().text();
  const std::string before = text.substr(0, text.rfind("startxref\n") + 10);
  for (const char* offset : {"0", "-5", "99999"}) {
    EXPECT_RAISES(kErrNeedsRepair, OpenPdf(before + offset + "\n%%EOF\n")) << offset;
  }
  // The last marker is the one read, and no offset stands before it.
  EXPECT_RAISES(kErrNeedsRepair, OpenPdf(text + "%%EOF\n"));
}

TEST(Opening, TheNewestOfAMixedChainWins) {
  PdfText text = PdfText::OnePage();
  text.Object(5, "(first)").Object(6, "(first)").Object(7, "(first)").Object(8, "[5 0 R 8 1 R]");
  const uint64_t first_end = text.Table().text().size();
  const uint64_t second_end =
      text.ObjectStream(9, {{5, "(second)"}, {6, "(second)"}}).XrefStream(10).text().size();
  text.Object(6, "(third)").Free(7, 1).Table();

  const OpenPdf pdf(text.text());
  EXPECT_EQ(pdf[5].AsString(), "second");
  EXPECT_EQ(pdf[6].AsString(), "third");
  EXPECT_TRUE(pdf[7].IsNull());
  EXPECT_EQ(pdf[8].AsArray()[0], pdf[5]);
  EXPECT_TRUE(pdf[8].AsArray()[1].IsNull()) << "wrong generation";
  EXPECT_FALSE(CosDocHasFullCompression(pdf.doc));
  EXPECT_EQ(pdf.RevisionEnds(), (std::vector<uint64_t>{text.text().size(), second_end, first_end}));
}

// A reference that no object of the file answers names an object until its first use finds
// nothing there; its handle is stale from then on, and later references read as null. Asking for
// its number or generation is such a use: it takes no number.
TEST(Opening, AReferenceToAFreeEntryGoesStaleOnFirstUse) {
  PdfText text = PdfText::OnePage();
  text.Object(5, "<</Gone 6 0 R/Wrong 4 1 R>>").Object(7, "[6 0 R]").Free(6, 1);
  const std::string file = text.Table().text();
  const OpenPdf asked(file);
  for (const char* key : {"Gone", "Wrong"}) {
    const CosObj reserved = CosDict(asked[5]).Get(key);
    EXPECT_EQ(CosObjGetGeneration(reserved), kMaxGeneration) << key;
    EXPECT_EQ(CosObjGetID(reserved), 0u) << key;
    EXPECT_EQ(CosObjGetIDAndGeneration(reserved), (FileObjNumAndGen{0, kMaxGeneration})) << key;
    EXPECT_FALSE(FindRecord(reserved)) << key;
  }
  EXPECT_EQ(CosObjGetID(CosNewDict(asked.doc, true, 0)), 8u);

  const OpenPdf pdf(file);
  const CosDict holder = pdf[5];
  for (const char* key : {"Gone", "Wrong"}) {
    const CosObj reserved = holder.Get(key);
    ASSERT_NE(reserved, kCosNullObj) << key;
    EXPECT_TRUE(FindRecord(reserved)) << key;
    EXPECT_EQ(CosObjGetType(reserved), kCosNull) << key;
    EXPECT_FALSE(FindRecord(reserved)) << key;
  }
  EXPECT_EQ(CosObj(pdf[7].AsArray()[0]), kCosNullObj);
  EXPECT_EQ(pdf[4].Type(), kCosStream);
}

TEST(Opening, ReadsALoneSubsectionFromObjectZero) {
  const OpenPdf pdf(Replaced(PdfText::OnePage().Table().text(), "xref\n0 5", "xref\n1 5"));
  EXPECT_TRUE(pdf[4].IsStream());
}

TEST(Opening, ReadsALargeTableAWindowAtATime) {
  PdfText text = PdfText::OnePage();
  for (int number = 5; number < 20000; ++number) text.Object(number, std::to_string(number));
  // The last entry is damaged, which shows only when it is needed.
  const OpenPdf pdf(Replaced(text.Table().text(), " n \ntrailer", " X \ntrailer"));
  EXPECT_EQ(pdf[12345].AsInt(), 12345);
  EXPECT_RAISES(kErrBadXrefEntry, pdf[19999]);
}

// Without repair, a table is read a window at a time, as its numbers are asked for: 204 entries
// that reach 102 past the number, moved on past the entries read already, and the first window,
// entries 0 to 102, at open. Damage shows when a window meets it, also when the table is the
// oldest of several. With repair, the table is read whole at once, so that the repair keeps
// every object.
TEST(Opening, MeetsDamageInATableAsItIsReadUnlessItMayRepair) {
  struct Case {
    int damaged;
    std::vector<std::pair<int, bool>> asked;  // in turn: a number, and whether it reads
  };
  const Case cases[] = {
      {103, {{102, true}, {103, false}, {103, false}, {6, true}, {205, false}, {206, true}}},
      {300, {{150, false}, {299, true}, {301, false}, {402, false}, {403, true}}},
      {400, {{399, false}, {297, true}, {296, true}, {502, false}, {503, true}}},
      {400, {{297, true}, {399, true}, {401, false}}},
      {1000, {{897, true}, {1000, false}}},
      {1000, {{898, false}, {999, true}}},
  };
  for (const bool updated : {false, true}) {
    SCOPED_TRACE(updated ? "with an update" : "one section");
    PdfText text = PdfText::OnePage();
    for (int number = 5; number <= 1000; ++number) text.Object(number, std::to_string(number));
    std::string file = text.Table().text();
    constexpr std::string_view kHeader = "xref\n0 1001\n";
    const size_t table = file.find(kHeader);
    const size_t entries = table + kHeader.size();
    if (updated) {
      const size_t object = file.size();
      file += "5 0 obj\n-5\nendobj\n";
      char entry[21];
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", object);
      const size_t update = file.size();
      file += "xref\n5 1\n" + std::string(entry) + "trailer\n<</Size 1001/Root 1 0 R/Prev " +
              std::to_string(table) + ">>\nstartxref\n" + std::to_string(update) + "\n%%EOF\n";
    }
    const auto damaged = [&](int number) {
      std::string bytes = file;
      bytes.at(entries + 20 * number + 17) = 'F';
      return bytes;
    };
    for (const Case& each : cases) {
      SCOPED_TRACE(each.damaged);
      const OpenPdf pdf(damaged(each.damaged));
      EXPECT_EQ(pdf[5].AsInt(), updated ? -5 : 5);
      for (const std::pair<int, bool>& asked : each.asked) {
        const int number = asked.first;
        SCOPED_TRACE(number);
        if (asked.second) {
          EXPECT_EQ(pdf[number].AsInt(), number);
        } else {
          EXPECT_RAISES(kErrBadXrefEntry, pdf[number]);
        }
      }
      EXPECT_FALSE(CosDocWasRebuilt(pdf.doc));
    }
    EXPECT_RAISES(kErrNeedsRepair, OpenPdf{damaged(102)});

    const OpenPdf repaired(damaged(400), kCosDocOpenDoRepair);
    EXPECT_TRUE(CosDocWasRebuilt(repaired.doc));
    EXPECT_EQ(repaired[400].AsInt(), 400);
    EXPECT_EQ(repaired[5].AsInt(), updated ? -5 : 5);
  }
}

TEST(Opening, ReadsALargeStreamsEntriesAsTheyAreAskedFor) {
  PdfText text = PdfText::OnePage();
  for (int number = 5; number < 20000; ++number) {
    if (number != 15000) text.Object(number, std::to_string(number));
  }
  text.ObjectStream(20000, {{20001, "(member)"}});
  const OpenPdf pdf(PdfText(text).WholeXrefStream(20002).text());
  EXPECT_EQ(pdf[12345].AsInt(), 12345);
  EXPECT_TRUE(pdf[15000].IsNull());
  EXPECT_EQ(pdf[20001].AsString(), "member");
  EXPECT_EQ(pdf[19999].AsInt(), 19999);
  EXPECT_TRUE(pdf[20003].IsNull());
  size_t count = 0;
  CosDocEnumIndirect(
      pdf.doc,
      [](CosObj, CosObj, void* count) -> KSBool { return ++*static_cast<size_t*>(count) > 0; },
      &count);
  EXPECT_EQ(count, 20002u - 1) << "all but the free number";

  // A member of stream 0 is damage, which must show at once, while repair can still mend it.
  EXPECT_RAISES(kErrNeedsRepair, OpenPdf{text.Member(15000, 0, 0).WholeXrefStream(20002).text()});
}

// Small streams are read at once, large ones as their numbers are asked for; the last entries of
// either have fewer than eight bytes after them.
TEST(Opening, ReadsStreamEntriesOfAnyFieldWidths) {
  const std::array<int, 3> kWidths[] = {{1, 4, 2}, {1, 8, 1}, {2, 3, 0}, {0, 4, 2}, {1, 3, 8}};
  for (const std::array<int, 3>& widths : kWidths) {
    for (const int last : {40, 12000}) {
      SCOPED_TRACE(std::to_string(widths[0]) + std::to_string(widths[1]) +
                   std::to_string(widths[2]) + " up to " + std::to_string(last));
      PdfText text = PdfText::OnePage();
      for (int number = 5; number <= last; ++number) text.Object(number, std::to_string(number));
      const OpenPdf pdf(text.WholeXrefStream(last + 1, widths).text());
      EXPECT_EQ(pdf[last].AsInt(), last);
      EXPECT_EQ(pdf[last - 1].AsInt(), last - 1);
      EXPECT_EQ(pdf[7].AsInt(), 7);
      EXPECT_TRUE(pdf[last + 2].IsNull());
      size_t count = 0;
      CosDocEnumIndirect(
          pdf.doc,
          [](CosObj, CosObj, void* count) -> KSBool { return ++*static_cast<size_t*>(count) > 0; },
          &count);
      EXPECT_EQ(count, static_cast<size_t>(last) + 1) << "all but number 0";
    }
  }
}

TEST(Opening, EnumeratesIndirectObjectsByNumberWhateverWasReadFirst) {
  PdfText text = PdfText::OnePage();
  const OpenPdf pdf(text.Object(5, "(five)").Object(6, "(six)").Table().text());
  EXPECT_EQ(pdf[6].AsString(), "six");
  EXPECT_EQ(pdf[5].AsString(), "five");
  const CosObj made = CosNewDict(pdf.doc, true, 0);
  std::vector<CosObj> visited;
  const auto collect = [](CosObj obj, CosObj, void* visited) -> KSBool {
    static_cast<std::vector<CosObj>*>(visited)->push_back(obj);
    return true;
  };
  EXPECT_TRUE(CosDocEnumIndirect(pdf.doc, collect, &visited));
  std::vector<uint32_t> numbers;
  for (const CosObj obj : visited) numbers.push_back(CosObjGetFileObjNum(obj));
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 0})) << "made in memory: last";
  EXPECT_EQ(visited.back(), made);
}

TEST(Opening, ReadsAHybridUpdateAsWritten) {
  PdfText text = PdfText::OnePage();
  text.Object(5, "(old)").Object(6, "(old)").Table();
  text.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 7 7]>>");
  const OpenPdf pdf(text.ObjectStream(7, {{5, "(new)"}}).HybridTable(8, {"ASCIIHexDecode"}).text());
  EXPECT_FALSE(CosDocWasRebuilt(pdf.doc));
  EXPECT_TRUE(CosDocHasPartialCompression(pdf.doc));
  EXPECT_EQ(pdf[5].AsString(), "new");
  EXPECT_EQ(pdf[6].AsString(), "old");
  EXPECT_TRUE(pdf[2].AsDict().Has("MediaBox"));
}

// A table without /Prev lists every object that is not packed, so it serves without its stream.
TEST(Opening, ReadsATableWhoseCrossReferenceStreamCannotBeRead) {
  const std::string text = PdfText::OnePage().Table("/XRefStm 9").text();
  const OpenPdf pdf(text);
  EXPECT_FALSE(CosDocWasRebuilt(pdf.doc));
  EXPECT_FALSE(CosDocHasPartialCompression(pdf.doc));
  EXPECT_EQ(DataOf(pdf[4]), "0 0 5 5 re f");
  // An update's stream is part of what it changed, and must be had.
  PdfText update = PdfText::OnePage();
  update.Table();
  update.Object(5, "(new)");
  EXPECT_RAISES(kErrNeedsRepair, OpenPdf(update.Table("/XRefStm 9").text()));
}

TEST(Opening, DecodesCrossReferenceStreamsThroughPlainFilters) {
  const std::vector<std::string> kReadable[] = {
      {"Fl"}, {"AHx"}, {"ASCIIHexDecode", "FlateDecode"}, {"FlateDecode", "ASCIIHexDecode"}};
  for (const std::vector<std::string>& filters : kReadable) {
    PdfText text = PdfText::OnePage();
    const OpenPdf pdf(text.ObjectStream(5, {{6, "(six)"}}).XrefStream(7, "", filters).text());
    EXPECT_EQ(pdf[6].AsString(), "six") << filters.front();
  }
  // An image codec's output is no list of entries.
  PdfText text = PdfText::OnePage();
  EXPECT_RAISES(kErrNeedsRepair, OpenPdf(text.XrefStream(5, "", {"DCTDecode"}).text()));
}

TEST(Opening, RefusesCrossReferenceStreamsWithImpossiblePredictorParameters) {
  const std::string kAccepted[] = {"", "/DecodeParms<</Predictor 1/Columns 4/Colors 2>>",
                                   "/DP<</BitsPerComponent 16>>"};
  for (const std::string& keys : kAccepted) {
    PdfText text = PdfText::OnePage();
    const OpenPdf pdf(
        text.ObjectStream(5, {{6, "(six)"}}).XrefStream(7, keys, {"FlateDecode"}).text());
    EXPECT_EQ(pdf[6].AsString(), "six") << keys;
  }
  // None of these describes rows of whole bytes, even without prediction.
  const std::string kRefused[] = {"/DecodeParms<</Predictor 0>>",
                                  "/DecodeParms<</Predictor 3>>",
                                  "/DecodeParms<</Predictor 16>>",
                                  "/DecodeParms<</Columns 0>>",
                                  "/DP<</Colors 0>>",
                                  "/DecodeParms<</BitsPerComponent 3>>",
                                  "/DecodeParms<</BitsPerComponent 32>>",
                                  "/DecodeParms<</BitsPerComponent -8>>"};
  for (const std::string& keys : kRefused) {
    PdfText text = PdfText::OnePage();
    EXPECT_RAISES(kErrNeedsRepair, OpenPdf(text.XrefStream(5, keys, {"FlateDecode"}).text()))
        << keys;
  }
}

TEST(Opening, ReadsTableEntriesWhoseLineEndsAreTooShortOrTooLong) {
  PdfText text = PdfText::OnePage();
  text.Object(5, "(old)").Table();
  text.Object(5, "(new)").Object(6, "(six)").Object(7, "(seven)").Object(8, "(eight)");
  const std::string written = text.Table().text();
  // Only the newest table, whose offset stays as it is.
  const size_t newest_start = written.rfind("\nxref") + 1;
  for (const std::string line_end : {"\n", "\r", " \r\n"}) {
    std::string newest = written.substr(newest_start);
    for (size_t at = newest.find(" \n"); at != std::string::npos; at = newest.find(" \n", at + 1)) {
      newest.replace(at, 2, line_end);
    }
    const OpenPdf pdf(written.substr(0, newest_start) + newest);
    EXPECT_FALSE(CosDocWasRebuilt(pdf.doc));
    EXPECT_EQ(pdf[5].AsString(), "new");
    EXPECT_EQ(pdf[8].AsString(), "eight");
    EXPECT_TRUE(pdf[4].IsStream());
  }
}

TEST(Opening, AsksForRepairWhenTheStructureIsUnsound) {
  const std::string table = PdfText::OnePage().Table().text();
  const std::string stream = PdfText::OnePage().XrefStream(5).text();
  const std::string own_offset = std::to_string(table.find("xref"));
  const std::string kUnsound[] = {
      Replaced(table, "%%EOF", ""),
      Replaced(table, own_offset, "0"),
      Replaced(table, own_offset, "99999"),
      Replaced(table, "/Size", "/Prev " + own_offset + "/Size"),
      Replaced(table, "0 5", "0 2147483647"),
      Replaced(table, "1 0 obj", "7 0 obj"),
      Replaced(stream, "/W[1 2 1]", "/W[0 0 0]"),
      Replaced(stream, "/W[1 2 1]", "/W[1 2 9]"),
      Replaced(stream, "]/Size 6", "6 2000000000]/Size 2000000006"),
  };
  for (const std::string& text : kUnsound) EXPECT_RAISES(kErrNeedsRepair, OpenPdf{text}) << text;
}

// Field widths that cannot be read are told to the assert hook before the stream is refused.
TEST(Opening, TellsTheAssertHookOfFieldWidthsItCannotRead) {
  static std::set<std::string> told;
  const std::string stream = PdfText::OnePage().XrefStream(5).text();
  const struct {
    const char* widths;
    const char* expression;
  } kCases[] = {{"/W[1 2]", "mNFields == 3"}, {"/W[1 2 9]", "w <= 8"}, {"/W[1 -2 1]", "w <= 8"}};
  for (const auto& [widths, expression] : kCases) {
    told.clear();
    current_thread->globals->assert_hook = [](const char*, int32_t, const char* text) {
      told.insert(text);
    };
    const std::string text = Replaced(stream, "/W[1 2 1]", widths);
    EXPECT_RAISES(kErrNeedsRepair, OpenPdf{text}) << widths;
    current_thread->globals->assert_hook = nullptr;
    EXPECT_EQ(told, std::set<std::string>{expression}) << widths;
  }
}

// A stream whose length names the stream itself is read as one with no length is, to its
// "endstream": refusing it would lose data that can be found.
TEST(Opening, DamageMetLaterRaises) {
  PdfText text = PdfText::OnePage();
  text.Object(5, "<</Length 5 0 R>>stream\nabc\nendstream").Object(6, "(six)");
  text.ObjectStream(7, {{7, "1"}, {8, "2"}}, "/Extends 7 0 R");
  text.ObjectStream(9, {{10, "(unclosed"}, {11, "(fine)"}}, "/Extends 9 0 R").XrefStream(12);
  const OpenPdf pdf(Replaced(text.text(), "6 0 obj", "7 0 obj"));

  EXPECT_EQ(DataOf(pdf[5]), "abc\n");
  EXPECT_RAISES(kErrBadObjectLabel, pdf[6].Type());
  EXPECT_EQ(pdf[8].AsInt(), 2);
  EXPECT_RAISES(kErrUnterminatedString, pdf[10].Type());
  EXPECT_EQ(pdf[11].AsString(), "fine");
}

// A lone reference is refused where an object is defined: in the file its first integer is the
// value, which "endobj" does not follow; in an object stream it is an illegal reference. Loading an
// object that its own loading needs is refused as too complex, as a load nested too deeply is.
TEST(Opening, RefusesALoneReferenceAsAnObjectAndALoadThatNeedsItself) {
  PdfText text = PdfText::OnePage();
  text.Object(5, "4 0 R").Object(6, "4 0 R");
  text.ObjectStream(7, {{8, "4 0 R"}, {9, "(fine)"}});
  text.Object(11, StreamText("/Type/ObjStm/N 1/First 5/Filter 10 0 R", "10 0 /AHx"));
  const OpenPdf pdf(Replaced(text.Member(10, 11, 0).XrefStream(12).text(), "6 0 obj", "7 0 obj"));
  for (const auto& [number, error] : {std::pair{5u, kErrBadObjectLabel},
                                      {6u, kErrBadObjectLabel},
                                      {8u, kErrIllegalReference},
                                      {9u, kNoError},
                                      {10u, kErrTooComplex}}) {
    SCOPED_TRACE(number);
    const auto type = [&pdf, object = number] { pdf[object].Type(); };
    EXPECT_EQ(Try(type), error);
    EXPECT_EQ(Try(type), error) << "again";
  }
  EXPECT_EQ(pdf[9].AsString(), "fine");
}

// A second pair for one offset takes the place of the first, so the objects after it are found a
// place too early for their index.
TEST(Opening, AnOffsetHeldTwiceInAnObjectStreamKeepsItsLastObject) {
  PdfText text = PdfText::OnePage();
  text.ObjectStream(5, {{6, "(a)"}, {7, "(b)"}, {8, "(c)"}, {9, "(d)"}});
  const std::string written = text.XrefStream(10).text();
  const OpenPdf sound(written);
  EXPECT_EQ(sound[7].AsString(), "b");
  const OpenPdf pdf(Replaced(written, "6 0 7 4 8 8 ", "6 0 7 4 8 4 "));
  EXPECT_EQ(pdf[6].AsString(), "a");
  EXPECT_RAISES(kErrBadXrefStream, pdf[8].Type());
  EXPECT_RAISES(kErrBadXrefStream, pdf[9].Type());
}

// The escape "#00" is not allowed in a name, but it costs only that name's bytes after the NUL in
// a key: a catalog that has one, in the file or in an object stream, still opens with its pages.
TEST(Opening, ANulInANameCostsNoObject) {
  PdfText text;
  text.Object(1, "<</Type/Catalog/Pages 2 0 R/Ke#00y 5/Mark/A#00B/Packed 6 0 R>>");
  text.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>").Object(3, "<</Type/Page/Parent 2 0 R>>");
  text.ObjectStream(4, {{6, "<</In#00side 7/Type/Cat#00>>"}});
  const OpenPdf pdf(text.XrefStream(5).text());
  ASSERT_NE(pdf.doc, nullptr);
  EXPECT_FALSE(CosDocWasRebuilt(pdf.doc));
  const CosDict root = pdf.Root();
  EXPECT_EQ(root.FindDict("Pages").FindInt("Count"), 1);
  EXPECT_EQ(root.FindInt("Ke"), 5);
  EXPECT_EQ(root.Get("Mark").AsCosName(), CosName::FromText(pdf.doc, "A\0B"sv));
  const CosDict packed = root.FindDict("Packed");
  EXPECT_EQ(packed.FindInt("In"), 7);
  EXPECT_EQ(packed.Get("Type").AsCosName(), CosName::FromText(pdf.doc, "Cat\0"sv));
}

// A filter gives its data forward only: the objects cannot begin inside the pairs that locate them.
TEST(Opening, AnObjectStreamWhoseObjectsBeginInsideItsPairsIsRefused) {
  const auto filtered = [](int first) {
    const std::string data = "6 0 7 4 (a) (b) ";
    std::string hex;
    for (const unsigned char c : data)
      hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
    PdfText text = PdfText::OnePage();
    text.Object(
        5, StreamText("/Type/ObjStm/N 2/First " + std::to_string(first) + "/Filter/ASCIIHexDecode",
                      hex + ">"));
    return text.Member(6, 5, 0).Member(7, 5, 1).XrefStream(8).text();
  };
  const OpenPdf sound(filtered(8));
  EXPECT_EQ(sound[7].AsString(), "b");
  const OpenPdf pdf(filtered(4));
  EXPECT_RAISES(kErrBadXrefStream, pdf[6].Type());
}

TEST(Collections, HoldTheMembersOfStreamsThatExtendOneAnother) {
  PdfText text = PdfText::OnePage();
  text.ObjectStream(5, {{6, "6"}, {7, "7"}}).ObjectStream(8, {{9, "9"}}, "/Extends 5 0 R");
  const OpenPdf pdf(text.XrefStream(10).text());
  const CosObjCollection collection = CosObjGetCollection(pdf[9]);
  EXPECT_TRUE(CosObjCollectionEqual(collection, CosObjGetCollection(pdf[6])));
  EXPECT_EQ(CosObjCollectionSize(collection), 3u);

  EXPECT_FALSE(CosObjAddToCollection(CosNewObjCollection(pdf.doc), pdf[6]));
  EXPECT_FALSE(CosObjAddToCollection(collection, pdf[4])) << "a stream";
  CosObjRemoveFromCollection(pdf[6]);
  EXPECT_RAISES(kErrExpectedCompressed, CosObjGetCollection(pdf[6]));
  EXPECT_TRUE(CosObjAddToCollection(collection, pdf[6]));
  CosObjDestroy(pdf[7]);
  int members = 0;
  auto count = [](CosObj, CosObj, void* total) -> KSBool {
    return ++*static_cast<int*>(total) > 0;
  };
  EXPECT_TRUE(CosObjCollectionEnum(collection, count, &members));
  EXPECT_EQ(members, 2);

  CosDocExpandObjectStreams(pdf.doc);
  EXPECT_EQ(CosObjCollectionSize(collection), 0u);
  EXPECT_EQ(pdf[9].AsInt(), 9);
  EXPECT_TRUE(CosObjMustBeSaved(pdf[9])) << "its stream is gone";
}

// What is read shares blocks that are given back together; each object must still grow, change and
// go on its own, and its neighbours keep their values.
TEST(Loading, ObjectsReadTogetherChangeApart) {
  PdfText text = PdfText::OnePage();
  text.ObjectStream(5, {{6, "<</A 1/B(two)/C[3 4]>>"}, {7, "[5(six)<</D 7>>]"}, {8, "(eight)"}});
  const OpenPdf pdf(text.XrefStream(9).text());
  const CosDict dict = pdf[6].AsDict();
  const CosArray array = pdf[7].AsArray();
  ASSERT_EQ(dict.Count(), 3);

  for (int i = 0; i < 40; ++i) dict.PutInt(CosKey(std::string("K") + std::to_string(i)), i);
  for (int i = 0; i < 20; ++i) array.Append(CosValue::Int(i));
  CosObjDestroy(dict.FindArray("C"));
  CosObjDestroy(pdf[8]);

  EXPECT_EQ(dict.FindInt("A"), 1);
  EXPECT_EQ(dict.FindString("B"), "two");
  EXPECT_EQ(dict.FindInt("K39"), 39);
  EXPECT_EQ(dict.Count(), 42);
  EXPECT_EQ(array.size(), 23);
  EXPECT_EQ(array.Get(1).AsString(), "six");
  EXPECT_EQ(array.Get(2).AsDict().FindInt("D"), 7);
  EXPECT_EQ(array.Get(22).AsInt(), 19);

  // Whatever the cache takes away comes back the same.
  CosPurgeAllStorage();
  EXPECT_EQ(dict.FindString("B"), "two");
  EXPECT_EQ(array.Get(1).AsString(), "six");
  array.Append(CosValue::Int(20));
  EXPECT_EQ(array.size(), 24);
}

TEST(Revisions, EnumerationStopsWhenAskedAndRefusesWhatItCannotWalk) {
  PdfText text = PdfText::OnePage();
  const int32_t first_end = static_cast<int32_t>(text.Table().text().size());
  text.Object(4, StreamText("", "1 1 5 5 re f")).Table();
  const OpenPdf pdf(text.text());
  std::vector<int32_t> ends;
  const auto stop_at_second = [](CosDoc, int32_t end, void* list) -> KSBool {
    auto& seen = *static_cast<std::vector<int32_t>*>(list);
    seen.push_back(end);
    return seen.size() < 2;
  };
  EXPECT_FALSE(CosDocEnumEOFs(pdf.doc, stop_at_second, &ends));
  EXPECT_EQ(ends, (std::vector<int32_t>{static_cast<int32_t>(text.text().size()), first_end}));

  EXPECT_RAISES(kErrBadParameter, CosDocEnumEOFs(pdf.doc, nullptr, nullptr));
  EXPECT_RAISES(kErrBadParameter, CosDocEnumEOFs(nullptr, stop_at_second, &ends));
  CosDoc made = CosDocCreate(0);
  EXPECT_RAISES(kErrBadParameter,
                CosDocEnumEOFs64(
                    made, [](CosDoc, uint64_t, void*) -> KSBool { return true; }, nullptr));
  CosDocClose(made);

  // Rebuilt, the file has no revision that its end names: none is made up.
  const std::string& whole = text.text();
  const OpenPdf rebuilt(whole.substr(0, whole.rfind("startxref\n") + 10) + "99999\n%%EOF\n",
                        kCosDocOpenDoRepair);
  ASSERT_TRUE(CosDocWasRebuilt(rebuilt.doc));
  EXPECT_RAISES(kErrNoStartXref, CosDocEnumEOFs(rebuilt.doc, stop_at_second, &ends));
}

// A document opened at the first page of a linearized file reads the rest of its chain from the
// file's end; when that end names no section, no revision end is made up for the first-page one.
TEST(Revisions, AFirstPageSectionHasTheEndThatTheFileGivesIt) {
  PdfText text = PdfText::OnePage();
  const std::string whole = text.Table().text();
  const uint64_t section = whole.rfind("\nxref\n") + 1;
  const std::string broken = whole.substr(0, whole.rfind("startxref\n") + 10) + "99999\n%%EOF\n";
  for (const auto& [bytes, ends] :
       {std::pair{whole, std::vector<uint64_t>{whole.size()}}, {broken, {}}}) {
    const File file = ScratchFile(bytes);
    CosDoc doc = CosDocNewInThreadTable();
    CosDocSetFile(doc, file.get());
    CosDocOpenAtFirstPage(doc, section);
    CosDocOpenFile(doc, nullptr, false, RepairOption::kNone);
    std::vector<uint64_t> found;
    const KSErrorCode code = Try([&] {
      CosDocEnumEOFs64(
          doc,
          [](CosDoc, uint64_t end, void* list) -> KSBool {
            static_cast<std::vector<uint64_t>*>(list)->push_back(end);
            return true;
          },
          &found);
    });
    EXPECT_EQ(code, ends.empty() ? kErrNoStartXref : kNoError);
    EXPECT_EQ(found, ends);
    CosDocClose(doc);
  }
}

TEST(Revisions, ListsWhatChangedSinceOne) {
  PdfText text = PdfText::OnePage();
  const uint64_t revision = text.Object(5, "5").Object(6, "6").Table().text().size();
  const OpenPdf pdf(text.Object(5, "50").Free(6, 1).Object(7, "7").Table().text());
  pdf.Root().Put("New", CosDict::New(pdf.doc, CosKind::kIndirect));

  CosDocModificationsRec found = {};
  found.revision_offset = revision;
  CosDocCollectModifications(pdf.doc, &found);
  auto numbers = [](CosModifiedObject* list, uint32_t count) {
    std::vector<uint32_t> result;
    for (uint32_t i = 0; i < count; ++i) result.push_back(list[i].number);
    KSfree(list);
    return result;
  };
  EXPECT_EQ(numbers(found.added, found.added_count), (std::vector<uint32_t>{8, 7}));
  EXPECT_EQ(numbers(found.changed, found.changed_count), (std::vector<uint32_t>{1, 5}));
  EXPECT_EQ(numbers(found.deleted, found.deleted_count), (std::vector<uint32_t>{6}));
}

// The newest section may stand before an older one in the file: what is older than the revision
// is older by its place in the chain, not by its offset.
TEST(Revisions, SectionsOlderThanTheRevisionAreTheRevisionsWhereverTheyStand) {
  std::string text = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (const char* body :
       {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>", "(three)"}) {
    offsets.push_back(text.size());
    text += std::to_string(offsets.size()) + " 0 obj " + body + " endobj\n";
  }
  const auto entry = [&](size_t number) {
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[number - 1]);
    return std::string(line);
  };
  const size_t newest = text.size();
  const size_t older = newest + 400;
  text += "xref\n0 1\n0000000000 65535 f \n3 1\n" + entry(3) +
          "trailer\n<</Size 4/Root 1 0 R/Prev " + std::to_string(older) + ">>\n";
  text.resize(older, ' ');
  text += "xref\n0 4\n0000000000 65535 f \n" + entry(1) + entry(2) + entry(3) +
          "trailer\n<</Size 4/Root 1 0 R>>\nstartxref\n" + std::to_string(newest) + "\n%%EOF\n";
  const OpenPdf pdf(text);
  ASSERT_FALSE(CosDocWasRebuilt(pdf.doc));
  CosDocModificationsRec found = {};
  found.revision_offset = older;
  CosDocCollectModifications(pdf.doc, &found);
  EXPECT_EQ(found.added_count, 0u);
  EXPECT_EQ(found.changed_count, 0u);
  EXPECT_EQ(found.deleted_count, 0u);
  KSfree(found.added);
  KSfree(found.changed);
  KSfree(found.deleted);
}

// Spells out all that an object leads to, numbering objects in the order in which they are met.
void Describe(CosValue value, std::map<CosObj, size_t>& seen, std::string& out) {
  if (value.IsIndirect()) {
    const auto [entry, is_new] = seen.emplace(value, seen.size());
    out += "#" + std::to_string(entry->second);
    if (!is_new) return;
  }
  if (const CosStream stream = value.AsStream()) {
    out += DataOf(stream);
  } else if (const CosDict dict = value.AsDict()) {
    std::map<std::string_view, CosValue> sorted;
    for (const CosEntry& entry : dict.Entries()) sorted[entry.key.Text()] = entry.value;
    for (const auto& [key, member] : sorted) Describe(member, seen, out.append(" /").append(key));
  }
  for (CosValue element : value.AsArray()) Describe(element, seen, out += ',');
  if (const auto number = value.AsNumber()) out += std::to_string(*number);
  if (const auto name = value.AsCosName()) out += name->Text();
  out += value.AsString().value_or("");
}

TEST(Opening, EveryFormThatQpdfWritesGivesOneGraph) {
  PdfText text = PdfText::OnePage();
  text.Object(1, "<</Type/Catalog/Pages 2 0 R/Odd#20Key 5 0 R>>");
  text.Object(5, "[1.25 (a\\051b) <00ff> 5 0 R 6 0 R]").Object(6, "/Name");
  const TempFolder folder;
  WriteFile(folder / "in.pdf", text.Table().text());

  auto graph = [](const std::string& bytes) {
    std::map<CosObj, size_t> seen;
    std::string out;
    Describe(OpenPdf(bytes).Root(), seen, out);
    return out;
  };
  for (const std::string options :
       {"", "--object-streams=generate", "--linearize", "--linearize --object-streams=generate",
        "--qdf --normalize-content=n --object-streams=generate"}) {
    const CommandResult made = RunCommand("qpdf " + options + " " + folder / "in.pdf" + " -");
    ASSERT_EQ(made.status, 0);
    EXPECT_EQ(graph(made.output), graph(text.text())) << options;
  }
}

}  // namespace
}  // namespace zolf::test

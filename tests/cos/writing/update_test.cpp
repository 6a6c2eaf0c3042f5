/*
 * Saves changed documents by appending to their file, cuts off old revisions and applies separate
 * update files, then checks both the bytes added and what a second open reads. A save with flags 0
 * and a null file appends an update to the document's own file, while CosDocSaveWorker serves the
 * tests that discard revisions or set a commit callback. An automatic save with an update header
 * collects the changes in a second file instead, which CosDocApplyUpdateFile later brings into a
 * freshly opened base.
 */
#include <cstdio>

#include "cos/objects/document_access.h"
#include "cos/objects/object_services.h"
#include "cos/objects/version.h"
#include "cos/reading/file_context.h"
#include "cos/writing/saving.h"

namespace zolf::test {
namespace {

CosStream AddStream(const OpenPdf& pdf, const char* key, std::string_view data) {
  // Putting the stream into the catalog makes it reachable and changes the catalog too, so the
  // next update has both to write.
  const CosStream stream = CosStream::New(pdf.doc, data);
  pdf.Root().Put(key, stream);
  return stream;
}

TEST(IncrementalSave, AppendsOnlyWhatChangedInTheFormOfTheFile) {
  PdfText packed = PdfText::OnePage();
  packed.ObjectStream(5, {{1, "<</Type/Catalog/Pages 2 0 R>>"}}).XrefStream(6);
  const std::string table = PdfText::OnePage().Table().text();
  // The four originals are a plain table, the same with shifted offsets and its last byte missing,
  // a file with a cross-reference stream, and a hybrid.
  const std::string kOriginals[] = {table, "junk\n" + table.substr(0, table.size() - 1),
                                    packed.text(),
                                    SavedCopy(OpenPdf(packed.text()).doc, kCosSaveHybrid)};
  for (const std::string& original : kOriginals) {
    const OpenPdf pdf(original);
    const CosStream first = AddStream(pdf, "First", "first data");
    Save(pdf.doc, nullptr, 0);
    AddStream(pdf, "Second", "second data");
    Save(pdf.doc, nullptr, 0);
    EXPECT_FALSE(CosDocIsDirty(pdf.doc));
    EXPECT_EQ(DataOf(first), "first data");
    // The original and two updates make three revisions.
    EXPECT_EQ(pdf.RevisionEnds().size(), 3u);

    const std::string saved = BytesOf(pdf.file);
    EXPECT_TRUE(saved.starts_with(original));
    // The second update writes the catalog again, but neither the stream of the first update nor
    // the page content is repeated.
    EXPECT_EQ(Occurrences(saved, "first data"), 1u);
    EXPECT_EQ(Occurrences(saved, "re f"), 1u);
    ExpectSound(saved);
    const OpenPdf reread(saved);
    EXPECT_EQ(DataOf(reread.Root().Get("Second")), "second data");
    // The form carries over: only the original with a cross-reference stream and no table is still
    // fully compressed after its updates.
    EXPECT_EQ(CosDocHasFullCompression(reread.doc), original == packed.text());
  }
}

// A changed member of an object stream goes into a new stream that extends the old one, so that it
// is still in one collection with the members left behind.
TEST(IncrementalSave, KeepsAChangedMemberInItsCollection) {
  PdfText packed = PdfText::OnePage();
  packed
      .ObjectStream(
          5, {{1, "<</Type/Catalog/Pages 2 0 R>>"}, {2, "<</Type/Pages/Kids[3 0 R]/Count 1>>"}})
      .XrefStream(6);
  const OpenPdf pdf(packed.text());
  // Only the catalog changes, so object 2 stays behind in stream 5, and /Extends 5 0 R in the new
  // stream is what ties the two together.
  pdf.Root().PutInt("Changed", 1);
  Save(pdf.doc, nullptr, 0);
  const std::string saved = BytesOf(pdf.file);
  EXPECT_EQ(Occurrences(saved, "/Extends 5 0 R"), 1u);
  const OpenPdf reread(saved);
  const CosObj pages = reread.Root().Get("Pages");
  EXPECT_TRUE(
      CosObjCollectionEqual(CosObjGetCollection(reread.Root()), CosObjGetCollection(pages)));
}

// The stream that a save wrote for a collection is the one that later updates extend, whether an
// update or a full save wrote it.
TEST(IncrementalSave, ExtendsTheStreamThatAnEarlierSaveWroteForACollection) {
  PdfText packed = PdfText::OnePage();
  packed.ObjectStream(5, {{1, "<</Type/Catalog/Pages 2 0 R>>"}}).XrefStream(6);
  const OpenPdf pdf(packed.text());
  const CosObjCollection collection = CosNewObjCollection(pdf.doc);
  for (const char* key : {"A", "X"}) {
    const CosDict member = CosDict::New(pdf.doc, CosKind::kIndirect);
    ASSERT_TRUE(CosObjAddToCollection(collection, member));
    pdf.Root().Put(key, member);
  }
  const auto expect_together = [](const std::string& saved) {
    const OpenPdf reread(saved);
    EXPECT_TRUE(CosObjCollectionEqual(CosObjGetCollection(reread.Root().Get("A")),
                                      CosObjGetCollection(reread.Root().Get("X"))));
  };
  const auto extends = [&] { return Occurrences(BytesOf(pdf.file), "/Extends"); };
  Save(pdf.doc, nullptr, 0);
  int change = 0;
  for (const char* key : {"A", "X", "A"}) {
    const size_t before = extends();
    pdf.Root().FindDict(key).PutInt("Change", ++change);
    Save(pdf.doc, nullptr, 0);
    // Each round changes one member and leaves the catalog alone, so it adds a single stream for
    // the collection.
    EXPECT_EQ(extends(), before + 1) << key;
    expect_together(BytesOf(pdf.file));
  }

  // Cut off with the updates that wrote them, the collection's streams are not extended.
  pdf.Root().FindDict("A").PutInt("Change", ++change);
  ASSERT_EQ(KSFileReopen(pdf.file.get(), kKSFileRead | kKSFileWrite), kNoError);
  // The file holds the original and four updates, the first save and the three of the loop, so
  // discarding 4 goes back to the original. Of the streams written then, the catalog's extends 5,
  // while that of A and X extends nothing, as their earlier streams are gone.
  CosDocSaveWorker(pdf.doc, pdf.file.get(), {.revisions_to_discard = 4});
  ASSERT_EQ(KSFileReopen(pdf.file.get(), kKSFileRead), kNoError);
  EXPECT_TRUE(BytesOf(pdf.file).starts_with(packed.text()));
  EXPECT_EQ(extends(), 1u);
  EXPECT_EQ(Occurrences(BytesOf(pdf.file), "/Extends 5 0 R"), 1u);
  expect_together(BytesOf(pdf.file));

  Save(pdf.doc, nullptr, kCosSaveFullSave);
  // A full save writes each collection whole, so nothing is extended until the next update.
  EXPECT_EQ(extends(), 0u);
  pdf.Root().FindDict("X").PutInt("Change", ++change);
  Save(pdf.doc, nullptr, 0);
  EXPECT_EQ(extends(), 1u);
  expect_together(BytesOf(pdf.file));
}

// The changed members of several collections go into new streams in the order of their numbers,
// whichever collection was read first.
TEST(IncrementalSave, PacksChangedMembersAlikeWhateverWasReadBefore) {
  const std::string original = TwoObjectStreams().text();
  const auto update = [&](const std::vector<uint32_t>& read) {
    const OpenPdf pdf(original);
    for (const uint32_t number : read) CosObjGetType(pdf[number]);
    // 8 is changed before 5, so a writer that went by the order of the changes would give the
    // stream of 8 the lower number.
    for (const uint32_t number : {8u, 5u})
      CosArray(pdf[number]).Append(CosNewInteger(pdf.doc, false, 1));
    const File file = ScratchFile();
    Save(pdf.doc, file.get(), 0);
    return BytesOf(file);
  };
  const std::string saved = update({});
  for (const std::vector<uint32_t>& read : {std::vector<uint32_t>{9, 7}, {8}, {6}}) {
    EXPECT_EQ(update(read), saved) << read.front();
  }

  ExpectSound(saved);
  const OpenPdf reread(saved);
  CosFileContext& context = CosFileContext::Of(reread.doc);
  const InfoForObjInFile& five = *context.FindRecord(5);
  const InfoForObjInFile& eight = *context.FindRecord(8);
  EXPECT_LT(five.link, eight.link);
  // 12 is the highest number of the original, so a link above it means a new stream and not stream
  // 10, where the old version of 5 stays.
  EXPECT_GT(five.link, 12u);
  EXPECT_EQ(Occurrences(saved, "/Extends 10 0 R"), 1u);
  EXPECT_EQ(Occurrences(saved, "/Extends 11 0 R"), 1u);
}

TEST(IncrementalSave, WritesAChangeToADirectInfoDictionary) {
  // The dictionary sits in the trailer itself, so no numbered object holds it. The change must
  // still make the document dirty and reach the update.
  const OpenPdf pdf(PdfText::OnePage().Table("/Info<</Title(old)>>").text());
  CosDict(CosDocGetInfoDict(pdf.doc)).PutString("Title", "new");
  EXPECT_TRUE(CosDocIsDirty(pdf.doc));
  Save(pdf.doc, nullptr, 0);
  const OpenPdf reread(BytesOf(pdf.file));
  EXPECT_EQ(CosDict(CosDocGetInfoDict(reread.doc)).FindString("Title"), "new");
}

TEST(IncrementalSave, FreesNumbersAndReusesThem) {
  const OpenPdf pdf(PdfText::OnePage().Object(5, "(gone)", 2).Table().text());
  CosObjDestroy(pdf[5]);
  Save(pdf.doc, nullptr, 0);
  // Entry 0 now leads to 5, and 5 ends the free list with 0. Its generation goes from 2 to 3, the
  // one that the next object with this number will have.
  EXPECT_EQ(Occurrences(BytesOf(pdf.file), "0000000005 65535 f\r\n5 1\r\n0000000000 00003 f"), 1u);

  const CosStream stream = AddStream(pdf, "New", "new");
  Save(pdf.doc, nullptr, 0);
  EXPECT_EQ(CosObjGetID(stream), 5u);
  // With generation 3, an old reference 5 2 R cannot be taken for the new stream.
  EXPECT_EQ(CosObjGetGeneration(stream), 3);
  ExpectSound(BytesOf(pdf.file));
}

// An incremental save gives a new object a free number of the file, unless a host's question has
// numbered it before; the library's own reading of its generation leaves it to the save.
TEST(IncrementalSave, GivesAFreeNumberToANewObjectThatNoHostNumbered) {
  const OpenPdf pdf(PdfText::OnePage().Object(5, "(gone)", 2).Table().text());
  CosObjDestroy(pdf[5]);
  Save(pdf.doc, nullptr, 0);
  const std::string freed = BytesOf(pdf.file);

  const CosStream read = AddStream(pdf, "Read", "read");
  const CosStream asked = AddStream(pdf, "Asked", "asked");
  // kMaxGeneration here stands for an object without a number, and asking this way does not give
  // it one. CosObjGetGeneration does: it numbers its object at once with 6, the first past the
  // file's 0 to 5, which leaves the free 5 to the other stream.
  EXPECT_EQ(CosObjGetKnownGeneration(read), kMaxGeneration);
  EXPECT_EQ(CosObjGetGeneration(asked), 0);
  EXPECT_EQ(CosObjGetFileObjNum(read), 0u);
  EXPECT_EQ(CosObjGetFileObjNum(asked), 6u);
  Save(pdf.doc, nullptr, 0);
  EXPECT_EQ(CosObjGetIDAndGeneration(read), (FileObjNumAndGen{5, 3}));
  EXPECT_EQ(CosObjGetIDAndGeneration(asked), (FileObjNumAndGen{6, 0}));
  const std::string saved = BytesOf(pdf.file);
  // The search starts behind the bytes of the previous save, so it sees only what this update
  // appended.
  EXPECT_EQ(Occurrences(saved.substr(freed.size()), "5 3 obj"), 1u);
  EXPECT_EQ(Occurrences(saved.substr(freed.size()), "6 0 obj"), 1u);
  ExpectSound(saved);

  // A full save numbers as it would have had nothing been asked.
  const auto full_save = [](bool read_first) {
    const OpenPdf copy(PdfText::OnePage().Table().text());
    const CosStream first = AddStream(copy, "First", "first");
    const CosStream second = AddStream(copy, "Second", "second");
    if (read_first) {
      // The second stream is asked about before the first. If the question gave out numbers, the
      // two would swap them and the files would differ.
      EXPECT_EQ(CosObjGetKnownGeneration(second), kMaxGeneration);
      EXPECT_EQ(CosObjGetKnownGeneration(first), kMaxGeneration);
    }
    return SavedCopy(copy.doc);
  };
  EXPECT_EQ(full_save(true), full_save(false));
}

TEST(IncrementalSave, RefusesWhatOnlyAFullSaveCanDo) {
  const std::string text = PdfText::OnePage().Table().text();
  // Without %%EOF the open goes through a repair, and a repaired document can only be written
  // whole.
  const OpenPdf repaired(Replaced(text, "%%EOF", ""), kCosDocOpenDoRepair);
  EXPECT_RAISES(kErrNeedsFullSave, Save(repaired.doc, nullptr, 0));
}

// The header stays as it was: an update carries a changed version in the catalog's /Version when
// it is asked to, and is refused otherwise, leaving the file as it was.
TEST(IncrementalSave, CarriesAChangedVersionOnlyWhenAsked) {
  const std::string text = PdfText::OnePage().Table().text();
  {
    const OpenPdf pdf(text);
    CosDocSetVersion(pdf.doc, 7);
    EXPECT_RAISES(kErrNeedsFullSave, Save(pdf.doc, nullptr, 0));
    EXPECT_EQ(BytesOf(pdf.file), text);
  }
  const OpenPdf pdf(text);
  CosDocSetVersion(pdf.doc, 7);
  Save(pdf.doc, nullptr, kCosSaveUpdateVersion);
  const std::string saved = BytesOf(pdf.file);
  EXPECT_EQ(saved.substr(0, text.size()), text);
  // The packed version holds major, minor and extension level from high to low, so 0x10700 is 1.7
  // at level 0.
  EXPECT_EQ(CosDocGetVersionPacked(OpenPdf(saved).doc), 0x10700u);
  // The search starts past the original, so the /Version that it finds was written by the update.
  EXPECT_NE(saved.find("/Version/1.7", text.size()), std::string::npos);
}

TEST(IncrementalSave, RewritesAHolderOfAWeakReferenceToWhatIsGone) {
  PdfText text = PdfText::OnePage();
  text.Object(1, "<</Pages 2 0 R/Inner<</Weak 5 0 R>>>>").Object(5, "(weak)");
  const OpenPdf pdf(text.Table().text());
  // The weak reference is the only way to object 5, so the object is dropped and the entry has to
  // go. /Inner is a direct dictionary, which makes the catalog the object to rewrite.
  pdf.Root().FindDict("Inner").SetWeak("Weak", true);
  Save(pdf.doc, nullptr, 0);
  EXPECT_FALSE(OpenPdf(BytesOf(pdf.file)).Root().FindDict("Inner").Has("Weak"));
}

// An update reads no more than it must, yet writes what reading all would write.
TEST(IncrementalSave, FindsAChangeThatOnlyUnreadObjectsLeadTo) {
  const OpenPdf pdf(PdfText::OnePage().Table().text());
  // Object 4 is fetched by its number, so the test has asked for neither the catalog nor the page
  // that leads to it. The new stream is in turn reachable only through object 4.
  const CosStream contents(pdf[4]);
  contents.PutInt("Changed", 1);
  contents.Put("Extra", CosStream::New(pdf.doc, "extra data"));
  Save(pdf.doc, nullptr, 0);
  const std::string saved = BytesOf(pdf.file);
  ExpectSound(saved);
  const OpenPdf reread(saved);
  EXPECT_EQ(CosStream(reread[4]).FindInt("Changed"), 1);
  EXPECT_EQ(DataOf(CosStream(reread[4]).Get("Extra")), "extra data");
}

TEST(IncrementalSave, LeavesOutAnEntryWhoseObjectIsNullThoughUnread) {
  PdfText text = PdfText::OnePage();
  // Rewriting the catalog means deciding about /Threads, whose target the test never reads. It is
  // null, and a null entry is the same as none, so the only /Threads left in the file is the one
  // of the original.
  text.Object(1, "<</Type/Catalog/Pages 2 0 R/Threads 5 0 R>>").Object(5, "null");
  const OpenPdf pdf(text.Table().text());
  pdf.Root().PutString("Lang", "en");
  Save(pdf.doc, nullptr, 0);
  const std::string saved = BytesOf(pdf.file);
  EXPECT_EQ(Occurrences(saved, "/Threads"), 1u);
  EXPECT_EQ(OpenPdf(saved).Root().FindString("Lang"), "en");
}

TEST(IncrementalSave, NeedsNoDamagedObjectThatItDoesNotWrite) {
  PdfText text = PdfText::OnePage();
  text.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Contents 4 0 R/Broken 5 0 R>>");
  // The replacement has the same length, so the table still points at the damaged object. Only the
  // page refers to it, and the page is not rewritten.
  const std::string damaged = Replaced(text.Object(5, "(x)").Table().text(), "5 0 obj", "5 0 xbj");
  const OpenPdf pdf(damaged);
  pdf.Root().PutString("Lang", "en");
  Save(pdf.doc, nullptr, 0);
  const std::string saved = BytesOf(pdf.file);
  EXPECT_TRUE(saved.starts_with(damaged));
  EXPECT_EQ(OpenPdf(saved).Root().FindString("Lang"), "en");
}

TEST(IncrementalSave, CutsOffRevisionsWithoutLosingTheirObjects) {
  PdfText text = PdfText::OnePage();
  const std::string kept = text.Table().text();
  // The same text goes on into a second revision, which replaces object 4 and adds object 5
  // without a referrer.
  const OpenPdf pdf(text.Object(4, StreamText("", "1 g")).Object(5, "(secret)").Table().text());
  CosDocSaveWorker(pdf.doc, pdf.file.get(), {.revisions_to_discard = 1});

  const std::string saved = BytesOf(pdf.file);
  // Cutting the revision alone would bring back the old object 4, so the current one is written
  // again behind the kept bytes. Nothing leads to the secret string, which goes with the cut.
  EXPECT_TRUE(saved.starts_with(kept + "4 0 obj"));
  EXPECT_EQ(Occurrences(saved, "secret"), 0u);
  // These are the kept revision and the one just written.
  EXPECT_EQ(pdf.RevisionEnds().size(), 2u);
  EXPECT_EQ(DataOf(pdf[4]), "1 g");
  EXPECT_EQ(DataOf(OpenPdf(saved)[4]), "1 g");
  ExpectSound(saved);
}

// An object of a cut revision that cannot be read is left out, and the note of it says where.
TEST(IncrementalSave, NotesAnObjectOfACutRevisionThatCannotBeRead) {
  PdfText text = PdfText::OnePage();
  text.Table();
  // Neither the array nor the dictionary is ever closed, so object 5 cannot be read. The save
  // still has to finish without it.
  const OpenPdf pdf(text.Object(5, "<</Broken [1 2 (unterminated").Table().text());
  testing::internal::CaptureStderr();
  CosDocSaveWorker(pdf.doc, pdf.file.get(), {.revisions_to_discard = 1});
  const std::string noted = testing::internal::GetCapturedStderr();
  EXPECT_NE(noted.find("HANDLER revision_cut.cpp line "), std::string::npos) << noted;
  EXPECT_EQ(Occurrences(BytesOf(pdf.file), "unterminated"), 0u);
}

TEST(Saving, AFailureLeavesTheFileAndTheDocumentAsTheyWere) {
  PdfText text = PdfText::OnePage();
  text.Table().Object(4, StreamText("", "1 g")).Table();
  // The requests are an update, a cut with an update behind it, and a full save; each has to be
  // able to back out.
  const CosSaveRequest kRequests[] = {{}, {.revisions_to_discard = 1}, {.flags = kCosSaveFullSave}};
  for (CosSaveRequest request : kRequests) {
    const OpenPdf pdf(text.text());
    AddStream(pdf, "New", "new");
    // The user stop raised here reaches the caller of the save as kErrCosSaveCanceledClass3.
    request.commit = []() -> KSFile { Raise(kErrUserStop); };
    EXPECT_RAISES(kErrCosSaveCanceledClass3, CosDocSaveWorker(pdf.doc, pdf.file.get(), request));
    EXPECT_EQ(BytesOf(pdf.file), text.text());
    EXPECT_TRUE(CosDocIsDirty(pdf.doc));

    request.commit = {};
    // The same document then saves without the callback, which shows that the failed attempt left
    // nothing half done. Object 4 must read 1 g even where the revision that defined it is cut.
    CosDocSaveWorker(pdf.doc, pdf.file.get(), request);
    const OpenPdf reread(BytesOf(pdf.file));
    EXPECT_EQ(DataOf(reread[4]), "1 g");
    EXPECT_EQ(DataOf(reread.Root().Get("New")), "new");
  }
}

TEST(Saving, TellsTheListenersInNestedOrder) {
  // The listener has to convert to a plain function pointer and so can capture nothing, but a
  // static string needs no capture. It outlives the test, so it is cleared for a repeated run.
  static std::string heard;
  heard.clear();
  const CosDocSaveProc listener = [](CosDoc, int32_t phase, void* name, CosDocSaveFlags) {
    heard += static_cast<const char*>(name) + std::to_string(phase);
    KSRaise(kErrInternal);
  };
  CosDocSetSaveProc(listener, 1, const_cast<char*>("a"));
  CosDocSetSaveProc(listener, 3, const_cast<char*>("c"));
  testing::internal::CaptureStderr();
  SavedCopy(OpenPdf(PdfText::OnePage().Table().text()).doc);
  const std::string logged = testing::internal::GetCapturedStderr();
  // Registering names no document, so listeners left in place would also hear the saves of later
  // tests.
  CosDocSetSaveProc(nullptr, 1, nullptr);
  CosDocSetSaveProc(nullptr, 3, nullptr);
  // Phase 0 goes from the listener set with 3 down to the one with 1, and phase 1 comes back the
  // other way, so the calls of the one enclose those of the other. Two listeners with two phases
  // each make four failures.
  EXPECT_EQ(heard, "c0a0a1c1");
  // Their failures change nothing of the save, but each is logged.
  EXPECT_EQ(Occurrences(logged, "HANDLER save_listeners.cpp line "), 4u) << logged;
  EXPECT_EQ(Occurrences(logged, "(err 0x40000001)\n"), 4u) << logged;
}

TEST(Saving, LogsTheFailureThatItRaises) {
  CosDoc doc = CosDocCreate(0);
  const File file = ScratchFile();
  testing::internal::CaptureStderr();
  EXPECT_RAISES(kErrNeedsFullSave, Save(doc, file.get(), 0));
  const std::string logged = testing::internal::GetCapturedStderr();
  CosDocClose(doc);
  // rfind with position 0 matches only at the start, so the log has to begin with this line.
  EXPECT_EQ(logged.rfind("HANDLER save.cpp line ", 0), 0u) << logged;
  EXPECT_NE(logged.find("(err 0x4001001a)\n"), std::string::npos) << logged;
}

TEST(UpdateFile, CarriesTheChangesOfSeveralAutomaticSaves) {
  const std::string base = PdfText::OnePage().Object(5, "(gone)").Table().text();
  File update = ScratchFile();
  {
    const OpenPdf pdf(base);
    // Each call goes to the same update file, and the base stays as it was.
    auto save = [&] { Save(pdf.doc, update.get(), kCosSaveAutomatic, "%PDFUpdate-1.7"); };
    CosObjDestroy(pdf[5]);
    save();
    AddStream(pdf, "Kept", "kept data");
    const CosStream brief = AddStream(pdf, "Brief", "brief");
    save();
    CosObjDestroy(brief);
    pdf[3].AsDict().PutInt(atoms::Rotate, 90);
    save();
    // With nothing changed since the last call, a save adds no byte. The document stays dirty all
    // the same, because its own file has not been written.
    const uint64_t size = update.GetEOF64();
    save();
    EXPECT_EQ(update.GetEOF64(), size);
    EXPECT_EQ(Occurrences(BytesOf(update), "kept data"), 1u);
    EXPECT_TRUE(CosDocIsDirty(pdf.doc));
  }

  const OpenPdf pdf(base);
  const std::string bytes = BytesOf(update);
  // startxref ends in xref too, but the offset after it does not begin with 0, so the 0 in the
  // search singles out the head of a table.
  const std::string own_offset = std::to_string(bytes.rfind("xref\r\n0"));
  // These are a plain PDF, an update file with another version in its 14-character header, and one
  // whose table names itself as /Prev, which would lead a reader round in circles. Each is refused
  // with false, and the document must remain fit for the valid file.
  for (const std::string& invalid :
       {base, "%PDFUpdate-1.2" + bytes.substr(14),
        Replaced(bytes, ">>\r\nstartxref", "/Prev " + own_offset + ">>\r\nstartxref")}) {
    EXPECT_FALSE(CosDocApplyUpdateFile(pdf.doc, ScratchFile(invalid).get()));
  }
  ASSERT_TRUE(CosDocApplyUpdateFile(pdf.doc, update.get()));
  // Closing the caller's handle must not cost the document its new data, which the save below
  // still writes.
  update.Close();
  EXPECT_EQ(CosDocGetVersionPacked(pdf.doc), 0x10700u);

  // The header of the update file changed the version, which an update can carry only with this
  // flag.
  Save(pdf.doc, nullptr, kCosSaveUpdateVersion);
  const OpenPdf reread(BytesOf(pdf.file));
  EXPECT_TRUE(reread[5].IsNull());
  // The second automatic save wrote this stream and the third one freed it, so the later state has
  // to win.
  EXPECT_FALSE(reread.Root().Has("Brief"));
  EXPECT_EQ(DataOf(reread.Root().Get("Kept")), "kept data");
  EXPECT_EQ(reread[3].AsDict().FindInt(atoms::Rotate), 90);
}

// A table of one section that starts past 0 lists exactly the numbers it names.
TEST(UpdateFile, KeepsTheNumbersOfATableThatStartsPastZero) {
  const OpenPdf pdf(PdfText::OnePage().Object(5, "(old)").Table().text());
  const std::string object = "5 1 obj\n(new)\nendobj\n";
  const std::string header = "%PDFUpdate-1.4\n";
  char entry[21];
  // An entry is 20 characters, or 21 with the null that snprintf adds. The header is 15 bytes
  // long, which gives the offset 0000000015.
  std::snprintf(entry, sizeof entry, "%010zu 00001 n \n", header.size());
  const std::string update = header + object + "xref\n5 1\n" + entry +
                             "trailer\n<</Size 6/Root 1 0 R>>\nstartxref\n" +
                             std::to_string(header.size() + object.size()) + "\n%%EOF\n";
  ASSERT_TRUE(CosDocApplyUpdateFile(pdf.doc, ScratchFile(update).get()));
  // A reader that took a lone section to start at 0 would miss object 5 and leave the old string
  // in place. Generation 1 shows that the new one is in force.
  EXPECT_EQ(CosObjGetGeneration(pdf[5]), 1);
  EXPECT_EQ(pdf[5].AsString(), "new");
}

// An update file whose end lines lead to a table is one; what is wrong with the table is told.
TEST(UpdateFile, RaisesWhatIsWrongWithItsTables) {
  const OpenPdf pdf(PdfText::OnePage().Object(5, "(old)").Table().text());
  const std::string header = "%PDFUpdate-1.4\n";
  // The table follows the header at once and startxref points to it correctly, so the fault lies
  // in the table alone. Such a fault is raised, unlike the refusals that return false.
  const auto update = [&](const std::string& table) {
    return ScratchFile(header + "xref\n" + table + "trailer\n<</Size 6/Root 1 0 R>>\nstartxref\n" +
                       std::to_string(header.size()) + "\n%%EOF\n");
  };
  // An x among the ten digits of the offset spoils the entry; in the next case it stands for the
  // count of the section and spoils that line.
  EXPECT_RAISES(kErrBadXrefEntry,
                CosDocApplyUpdateFile(pdf.doc, update("5 1\n00000x0015 00000 n \n").get()));
  EXPECT_RAISES(kErrBadXrefHeader, CosDocApplyUpdateFile(pdf.doc, update("5 x\n").get()));
  EXPECT_EQ(pdf[5].AsString(), "old");
}

// The header's version becomes the document's, and the catalog's /Extensions follows its level.
// The saver writes 1.7 for any level, so a header that repeats the numbers takes the level that
// the catalog in force declares.
TEST(UpdateFile, BringsTheCatalogExtensionsInLineWithItsVersion) {
  const std::string adbe = "/Extensions<</ADBE<</BaseVersion/1.7/ExtensionLevel ";
  auto with_catalog = [](const std::string& keys) {
    return PdfText::OnePage().Object(1, "<</Type/Catalog/Pages 2 0 R" + keys + ">>").Table().text();
  };
  const std::string plain = with_catalog("");
  const std::string level8 = with_catalog("/Version/1.7" + adbe + "8>>>>");
  const std::string damaged = with_catalog("/Extensions<</ADBE 5>>");
  const struct {
    const std::string& base;
    const char* version;
    std::string catalog;  // the keys of a catalog that the update file defines, if any
    uint32_t packed;
    std::optional<int32_t> level;
  } kCases[] = {{plain, "1.8", {}, 0x10703, 3},
                {level8, "1.6", {}, 0x10600, std::nullopt},
                {level8, "1.7", {}, 0x10708, 8},
                {level8, "1.7", " ", 0x10700, std::nullopt},
                {level8, "1.7", adbe + "5>>>>", 0x10705, 5},
                {level8, "1.8", {}, 0x10703, 3},
                {damaged, "1.9", {}, 0x10708, std::nullopt}};
  // Headers 1.8 and 1.9 are taken as 1.7 at levels 3 and 8, hence 0x10703 and 0x10708. A header of
  // 1.7 keeps level 8 where the base declares it, but a catalog in the update file decides
  // instead, with level 5 in one case and none in the other. A header of 1.6 takes the declaration
  // away.
  for (const auto& test : kCases) {
    const OpenPdf pdf(test.base);
    const std::string header = std::string("%PDFUpdate-") + test.version + "\n";
    std::string body, table = "xref\n0 1\n0000000000 65535 f \n";
    // A lone space is not empty, so that case does define a catalog, though one without further
    // keys.
    if (!test.catalog.empty()) {
      body = "1 0 obj\n<</Type/Catalog/Pages 2 0 R" + test.catalog + ">>\nendobj\n";
      char entry[21];
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", header.size());
      table += std::string("1 1\n") + entry;
    }
    // Without a body the table starts right behind the header. The sum of both sizes is its offset
    // in either case.
    const std::string update = header + body + table + "trailer\n<</Size 5/Root 1 0 R>>\n" +
                               "startxref\n" + std::to_string(header.size() + body.size()) +
                               "\n%%EOF\n";
    ASSERT_TRUE(CosDocApplyUpdateFile(pdf.doc, ScratchFile(update).get())) << test.version;
    EXPECT_EQ(CosDocGetVersionPacked(pdf.doc), test.packed) << test.version << test.catalog;
    const CosDict extensions = pdf.Root().FindDict(atoms::Extensions);
    // In the damaged case /ADBE is a number and no dictionary, so no level is found although the
    // version changes.
    EXPECT_EQ(extensions.FindDict("ADBE").FindInt(atoms::ExtensionLevel), test.level);
    // /Extensions goes altogether when the base with level 8 loses its level. The plain base gains
    // one instead, and the damaged base keeps what it has.
    EXPECT_EQ(extensions.IsNull(), test.base == level8 && !test.level) << test.version;
  }
}

}  // namespace
}  // namespace zolf::test

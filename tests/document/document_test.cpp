/*
 * Drives whole documents through the public calls, from opening and creating to saving and
 * closing, and on to info entries, permissions, conformance claims, signatures, the error log,
 * file specifications and host text. A test typically writes a small PDF from literal objects,
 * opens it, and compares flags, counts, texts and raised codes. Objects are numbered in the order
 * they are listed, from 1, so the references in the literals depend on that order. The open hook,
 * the replaced save entry and the external file procedure belong to no single document, so the
 * tests that set them also reset them.
 */
#include <filesystem>

#include "codecs/flate/flate.h"
#include "cos/objects/version.h"
#include "document/catalog.h"
#include "document/claims.h"
#include "document/error_log.h"
#include "document/fixtures.h"
#include "document/host_text.h"
#include "document/open.h"
#include "document/text_strings.h"
#include "io/files/file.h"
#include "runtime/format_names.h"
#include "runtime/hft.h"
#include "support/failing_allocator.h"
#include "support/standard_names.h"
#include "zolf/cos_doc.h"
#include "zolf/cos_file.h"
#include "zolf/file_spec.h"
#include "zolf/file_sys.h"
#include "zolf/host_text.h"
#include "zolf/memory.h"
#include "zolf/save.h"
#include "zolf/stream.h"

namespace zolf::test {
namespace {

// The counter must be an int that outlives the listener; the tests declare it first so that it is
// destroyed last.
void Count(PDDoc, void* counter) { ++*static_cast<int*>(counter); }

// The text is built from the length the call answers, so it does not rely on a terminator. An
// entry that is missing gives length 0 and an empty string, and a value is read up to 64 bytes.
std::string Info(PDDoc doc, const char* key) {
  char buffer[64];
  return {buffer, static_cast<size_t>(PDDocGetInfo(doc, key, buffer, sizeof buffer))};
}

// The info dictionary is listed fourth and so becomes object 4, which the trailer entry names.
std::string OnePageWithInfo(const std::string& info) {
  return MakePdf(
      {"<</Pages 2 0 R>>", "<</Count 1/Kids[3 0 R]>>", "<</Type/Page/Parent 2 0 R>>", info},
      "/Info 4 0 R");
}

TEST_F(DocumentTest, ReopeningSharesTheDocumentAndPagesKeepItOpen) {
  int opened = 0, closed = 0;
  const Listener on_open(kPDDocDidOpen, Count, &opened), on_close(kPDDocDidClose, Count, &closed);
  const std::string path = Write(FlatPdf(2));
  const PDDoc doc = OpenPath(path);
  // The second open of the same path answers the same handle but counts as an open of its own, so
  // two closes are needed below.
  EXPECT_EQ(OpenPath(path), doc);
  EXPECT_EQ(PDDocGetFlags(doc), kPDDocOldVersion | kPDDocWasOpenedFromFile);

  const PDPage page = PDDocAcquirePage(doc, 1);
  PDDocClose(doc);
  PDDocClose(doc);
  // Both opens are closed by now and the page alone holds the document. Releasing the page is what
  // closes it, and the close is announced once.
  EXPECT_EQ(PDPageGetDoc(page), doc);
  PDPageRelease(page);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_RAISES(kErrBadParameter, PDDocGetNumPages(doc));
  EXPECT_RAISES(kErrBadParameter, PDPageGetDoc(page));
  // Closing a handle that is already gone must raise nothing, unlike the two queries above.
  PDDocClose(doc);
}

// A step of closing that fails stops none of the others: the document is gone all the same, and
// the log says what failed where.
TEST_F(DocumentTest, AFailureWhileClosingIsLoggedAndTheCloseGoesOn) {
  // The replacement below has to convert to a plain function pointer, so it can capture nothing
  // and reaches the real close through a static.
  static KSFileSysRec record;
  static KSErrorCode (*close_file)(KSMDFile);
  record = *KSGetDefaultFileSys();
  // The real close is taken from the copied record before the member is overwritten; taken
  // afterwards, it would be the replacement, which would then call itself without end.
  close_file = record.close;
  record.close = [](KSMDFile file) {
    // The file is really closed first and the failure is only reported, so no open file is left
    // behind for the rest of the test.
    close_file(file);
    return static_cast<KSErrorCode>(kErrBadParameter);
  };
  int closed = 0;
  const Listener on_close(kPDDocDidClose, Count, &closed);
  const std::string path = Write(FlatPdf(1));
  const PDDoc doc =
      PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), &record, nullptr, false);
  // The capture starts just before the close, so what opening may have written is not part of the
  // log that is searched.
  testing::internal::CaptureStderr();
  PDDocClose(doc);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(PDDocIsOpen(doc));
  EXPECT_NE(log.find("HANDLER document.cpp line "), std::string::npos) << log;
  // The log prints the whole code in hex, not just its low 16 bits.
  EXPECT_NE(log.find(" (err 0x40000003)\n"), std::string::npos) << log;
}

TEST_F(DocumentTest, AFailedOpenLeavesNothingOpenAndIsNotAnnounced) {
  std::string damaged = FlatPdf(1);
  // The replacement is as long as the word it covers, so no other byte moves and the offsets in
  // the file still hold.
  damaged.replace(damaged.find("xref"), 4, "junk");
  // The four files fail at different points: the cross-reference table, a tree without pages, a
  // /Pages that is a number and not a dictionary, and a node that lists itself among its kids.
  const std::pair<std::string, KSErrorCode> cases[] = {
      {damaged, kErrDamagedFile},
      {FlatPdf(0), kErrNoPages},
      {MakePdf({"<</Pages 7>>"}), kErrNoPages},
      {MakePdf({"<</Pages 2 0 R>>", "<</Kids[2 0 R]>>"}), kErrBadPageTreeNode}};
  int closed = 0;
  const Listener on_close(kPDDocDidClose, Count, &closed);
  for (const auto& [bytes, error] : cases) {
    const std::string path = Write(bytes);
    // Repair is turned off here; with it the first file would open, as the last check of this test
    // shows.
    EXPECT_EQ(Try([&, path] { OpenPath(path, /*repair=*/false); }), error);
    KSFile file;
    // The file system must no longer know the file as open, which shows that the failed open
    // closed what it had opened.
    EXPECT_FALSE(
        KSFileSysFindOpenFile(nullptr, PathName::FromString(path.c_str()).GetKSPathName(), &file));
  }
  EXPECT_EQ(closed, 0);
  constexpr int32_t kRepaired = kPDDocWasRepaired | kPDDocNeedsSave | kPDDocIsModified;
  EXPECT_EQ(PDDocGetFlags(Open(damaged)) & kRepaired, kRepaired);
}

// Running out of memory says nothing about the file: a sound file is never opened as repaired for
// it, and a damaged one fails with the memory error, not as beyond repair.
TEST(DocumentOpening, AFailedAllocationIsNeverTakenForDamage) {
  const TempFolder folder;
  std::string damaged = FlatPdf(1);
  damaged.replace(damaged.find("xref"), 4, "junk");
  for (const bool is_damaged : {false, true}) {
    const std::string path = folder / (is_damaged ? "damaged.pdf" : "sound.pdf");
    WriteFile(path, is_damaged ? damaged : FlatPdf(1));
    FailEachAllocation([&] {
      const KSErrorCode code = Try([&] {
        const PDDoc doc =
            PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), nullptr, nullptr, true);
        // The close hangs on scope exit because the flags are read after the open, and a raise
        // there must not leave the document open for the next round.
        const ScopeExit close([&] { PDDocClose(doc); });
        EXPECT_EQ((PDDocGetFlags(doc) & kPDDocWasRepaired) != 0, is_damaged);
      });
      EXPECT_TRUE(code == kNoError || code == kErrNoMemory) << std::hex << code;
      // Try has caught the error, so it is raised again for FailEachAllocation, which would
      // otherwise see a round that succeeded.
      RaiseIfError(code);
    });
  }
}

// The open hook answers with the document at this path, with its pages taken away if so asked.
struct HookedOpen {
  // The hook is a bare function, and the test hands it no data of its own, so its settings are
  // static members that the test fills before each open.
  static inline std::string path;
  static inline bool without_pages = false;
  static inline bool inside = false;

  static PDDoc Open(KSPathName, KSFileSys, KSFile, PDAuthProc, PDAuthProcEx, void*) {
    // The hook opens its document with PDDocOpen, which asks the hook again. Answering null on
    // that inner call lets the ordinary open read the file; without it the hook would call itself
    // endlessly.
    if (inside) return nullptr;
    inside = true;
    // The flag is reset on scope exit so that a raise from the inner open does not leave the hook
    // switched off.
    const ScopeExit leave([] { inside = false; });
    const PDDoc doc =
        PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), nullptr, nullptr, false);
    if (without_pages) {
      // The kid and the count are changed together, so the tree stays consistent and simply has no
      // pages.
      doc->pages.FindArray(atoms::Kids).RemoveAt(0);
      doc->pages.PutInt(atoms::Count, 0);
    }
    return doc;
  }
};

// A document that the open hook read from a file must have pages, as one read here must.
TEST_F(DocumentTest, TheOpenHooksDocumentMustHavePages) {
  PDDocSetOpenHook(HookedOpen::Open);
  const ScopeExit unhook([] { PDDocSetOpenHook(nullptr); });
  const std::string path = Write(FlatPdf(2));
  for (const bool without_pages : {false, true}) {
    // The hook's file tags its page "h" and has one page, while the file asked for has two. Tags
    // answering h0 alone therefore proves which of them was opened.
    HookedOpen::path = Write(FlatPdf(1, "h"));
    HookedOpen::without_pages = without_pages;
    PDDoc doc = nullptr;
    EXPECT_EQ(Try([&] { doc = OpenPath(path); }), without_pages ? kErrNoPages : kNoError);
    // When the open raises, the assignment never happens and doc is still null, so there are no
    // tags to compare.
    if (doc) {
      EXPECT_EQ(Tags(doc), Strings{"h0"});
    }
  }
}

TEST_F(DocumentTest, SyncSeesDirectEditsAndStillOwnsTheFile) {
  const std::string path = Write(FlatPdf(3));
  PDDoc doc = OpenPath(path);
  EXPECT_EQ(PDDocGetNumPages(doc), 3);
  // A page that is still held makes the sync refuse. The raise unwinds the statement and releases
  // the page, so the sync further down can go through.
  EXPECT_RAISES(kErrBadParameter, const SmartPDPage held(doc, 0); PDDocSync(doc));
  doc->pages.FindArray(atoms::Kids).RemoveAt(0);
  doc->pages.PutInt(atoms::Count, 2);
  // The flag is set before the sync and acted on after it: the file disappears at the close, so
  // the synced document has kept both the flag and its ownership of the file.
  PDDocSetFlags(doc, kPDDocDeleteOnClose);
  // The sync answers a handle that replaces the old one, and everything after it must use the
  // answer.
  doc = PDDocSync(doc);
  EXPECT_EQ(Tags(doc), (Strings{"p1", "p2"}));
  PDDocClose(doc);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DocumentTest, AnUnannouncedDocumentShowsNoPagesUntilPagesAreAdded) {
  // With no flags the page put into the tree counts at once; with kPDDocCreateUnannounced the
  // document answers 0 until a page is created through the library.
  for (const uint32_t flags : {0u, uint32_t{kPDDocCreateUnannounced}}) {
    SCOPED_TRACE(flags);
    const PDDocCreateParams params{sizeof(PDDocCreateParams), flags};
    const PDDoc doc = PDDocCreateWithParams(&params);
    // A page put straight into the tree is not a page change.
    const CosDict page = CosDict::New(
        doc->cos, {{atoms::Type, CosValue::Name(atoms::Page)}, {atoms::Parent, doc->pages}},
        CosKind::kIndirect);
    doc->pages.FindArray(atoms::Kids).Insert(0, page);
    doc->pages.PutInt(atoms::Count, 1);
    const int32_t shown = flags ? 0 : 1;
    EXPECT_EQ(PDDocGetNumPages(doc), shown);
    // The count is asked twice because asking must not itself bring the hidden page to light.
    EXPECT_EQ(PDDocGetNumPages(doc), shown);
    PDPageRelease(PDDocCreatePage(doc, kPDBeforeFirstPage, Rect(0, 0, 200, 100)));
    // Creating a page makes the earlier one count too, so both kinds of document now answer 1 + 1
    // = 2 and behave alike from here on.
    EXPECT_EQ(PDDocGetNumPages(doc), 2);
    PDPageRelease(PDDocCreatePage(doc, 1, Rect(0, 0, 200, 100)));
    EXPECT_EQ(PDDocGetNumPages(doc), 3);
    PDDocClose(doc);
  }
}

TEST_F(DocumentTest, ANewDocumentLivesInATemporaryFile) {
  const PDDoc doc = PDDocCreate();
  EXPECT_EQ(PDDocGetNumPages(doc), 0);
  EXPECT_TRUE(PDDocGetFlags(doc) & kPDDocRequiresFullSave);
  EXPECT_TRUE(Info(doc, "Producer").starts_with("Zolf"));
  PDPageRelease(PDDocCreatePage(doc, kPDBeforeFirstPage, Rect(0, 0, 200, 100)));
  // There is one page, with index 0, so index 1 names no page to insert after.
  EXPECT_RAISES(kErrBadParameter, PDDocCreatePage(doc, 1, Rect(0, 0, 200, 100)));
  EXPECT_NE(RunCommand("pdfinfo " + SaveCopy(doc)).output.find("200 x 100"), std::string::npos);

  const TextPtr path(KSTextNew());
  PDDocGetFilePathText(doc, path.get());
  EXPECT_TRUE(std::filesystem::exists(Utf8Of(path.get())));
  PDDocClose(doc);
  // The path was copied into the caller's text, which outlives the document and can still be used
  // to see that the temporary file went with it.
  EXPECT_FALSE(std::filesystem::exists(Utf8Of(path.get())));
  // The closed handle is refused before the caller's text is touched.
  const auto before = Utf8Of(path.get());
  EXPECT_RAISES(kErrBadParameter, PDDocGetFilePathText(doc, path.get()));
  EXPECT_EQ(Utf8Of(path.get()), before);
}

struct SaveCall {
  int count = 0;
  PDSaveFlags flags = 0;
};
// The save's signature has no room for the test's own data, as monitor_data belongs to the
// monitor, so the record of calls is a global that the test empties first.
SaveCall save_calls;

// Stands in for the save and passes the call on. Its parameters must match the entry it replaces,
// because its own type is what the displaced entry is cast to.
void CountingSave(PDDoc doc, PDSaveFlags flags, KSPathName path, KSFileSys file_sys,
                  KSProgressMonitor monitor, void* monitor_data) {
  ++save_calls.count;
  save_calls.flags = flags;
  const HFT model = KSGetHFTByNameAndVersion(atoms::PDModel, 0);
  using Save = decltype(&CountingSave);
  // The displaced function is looked up by the replacement's own address and called directly; a
  // call through the table entry would come back here. The index has to be the one the test
  // replaces.
  reinterpret_cast<Save>(HFTGetReplacedEntry(model, 70, reinterpret_cast<HFTEntry>(CountingSave)))(
      doc, flags, path, file_sys, monitor, monitor_data);
}

// A plug-in that took over the save sees the one that gives a new document its file.
TEST_F(DocumentTest, ANewDocumentIsSavedThroughTheReplaceableSave) {
  const HFT model = KSGetHFTByNameAndVersion(atoms::PDModel, 0);
  const auto own = reinterpret_cast<HFTEntry>(CountingSave);
  HFTReplaceEntry(model, 70, own, kHFTEntryReplaceable);
  save_calls = {};
  const PDDoc doc = PDDocCreate();
  // The entry is given back as soon as the document exists, before the checks and the close, so
  // the count covers the creation alone.
  HFTUnreplaceEntry(model, 70, own, nullptr);
  EXPECT_EQ(save_calls.count, 1);
  EXPECT_EQ(save_calls.flags, 9);
  const TextPtr path(KSTextNew());
  PDDocGetFilePathText(doc, path.get());
  EXPECT_TRUE(std::filesystem::exists(Utf8Of(path.get())));
  PDDocClose(doc);
}

// Neither way of setting an entry writes one into a document made without them.
TEST_F(DocumentTest, ADocumentMadeWithoutInfoTakesNoEntries) {
  // An ordinary new document gets a Producer by itself. With this flag even that one is absent,
  // and later calls to set an entry raise nothing but have no effect.
  const PDDocCreateParams params = {.size = sizeof params, .flags = kPDDocCreateWithoutInfo};
  const PDDoc doc = PDDocCreateWithParams(&params);
  PDDocSetInfo(doc, "Author", "A", 1);
  PDDocSetInfoAsKSText(doc, TextFromUtf8("Title").get(), TextFromUtf8("T").get());
  for (const char* key : {"Producer", "Author", "Title"}) EXPECT_EQ(Info(doc, key), "") << key;
  PDDocClose(doc);
}

// Until it is saved where its user asks, a new document was read from no file, so it may take any
// version.
TEST_F(DocumentTest, ANewDocumentTakesAnExactVersionUntilItIsSaved) {
  const PDDoc doc = PDDocCreate();
  CosDocSetExactVersion(doc->cos, 1, 4);
  // The packed form holds the major version from bit 16 and the minor from bit 8: 1.4 is 0x10000 +
  // 0x400 = 0x10400.
  EXPECT_EQ(CosDocGetVersionPacked(doc->cos), 0x10400u);
  const std::string path = Write("");
  PDDocSave(doc, kPDSaveFull, PathName::FromString(path.c_str()).GetKSPathName(), nullptr, nullptr,
            nullptr);
  // After the save the document counts as one that came from a file, and gets the same refusal as
  // the opened one on the next line.
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDocSetExactVersion(doc->cos, 1, 5));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDocSetExactVersion(Open(FlatPdf(1))->cos, 1, 5));
}

TEST_F(DocumentTest, InfoEntries) {
  const PDDoc doc =
      Open(OnePageWithInfo("<</CreationDate(D:191100102030405)/ModDate(D:191100102030405)>>"));
  // The mangled year is "19" followed by the years since 1900: 19 and 110 stand for 1900 + 110 =
  // 2010. The rest, 0102030405, is kept, so the 17 characters become 16. ModDate has the same
  // fault in the file but is answered as stored.
  EXPECT_EQ(Info(doc, "CreationDate"), "D:20100102030405");
  EXPECT_EQ(Info(doc, "ModDate"), "D:191100102030405");
  // Mending the date must not mark the document as changed by its user.
  EXPECT_FALSE(PDDocGetFlags(doc) & kPDDocNeedsSave);

  const TextPtr title = TextFromUtf8("Ωμέγα"), read(KSTextNew());
  PDDocSetInfoAsKSText(doc, TextFromUtf8("Title").get(), title.get());
  PDDocGetInfoKSText(doc, TextFromUtf8("Title").get(), read.get());
  EXPECT_EQ(Utf8Of(read.get()), "Ωμέγα");
  PDDocSetInfo(doc, "Title", "", 0);
  // Author had no entry before, and setting it to an empty text must not create one; the Has check
  // tells that apart from an entry that is empty.
  PDDocSetInfo(doc, "Author", "", 0);
  EXPECT_EQ(Info(doc, "Title"), "");
  EXPECT_FALSE(CosDict(CosDocGetInfoDict(doc->cos)).Has("Author"));
}

// A mangled creation date that a host puts in later, where the metadata has none, is mended only
// where it is read out whole: its length alone, or a part of it, is the stored one's.
TEST_F(DocumentTest, AMangledCreationDateIsMendedOnlyWhereItIsReadOutWhole) {
  const std::string packet = WithStandardNames(
      "<x:xmpmeta xmlns:x='{x}'><rdf:RDF xmlns:rdf='{rdf}'><rdf:Description xmlns:dc='{dc}'>"
      "<dc:format>application/pdf</dc:format></rdf:Description></rdf:RDF></x:xmpmeta>");
  const PDDoc doc = Open(MakePdf(
      {"<</Pages 2 0 R/Metadata 5 0 R>>", "<</Count 1/Kids[3 0 R]>>", "<</Type/Page/Parent 2 0 R>>",
       "<<>>", StreamObject("/Type/Metadata/Subtype/XML", packet)},
      "/Info 4 0 R"));
  // The date is put straight into the dictionary after the open, so nothing done during opening
  // can have mended it.
  CosDict(CosDocGetInfoDict(doc->cos)).PutString("CreationDate", "D:191100102030405");
  // Without a buffer the call answers the stored length, 17, although the mended text has 16
  // characters.
  EXPECT_EQ(PDDocGetInfo(doc, "CreationDate", nullptr, 0), 17);
  EXPECT_EQ(Info(doc, "CreationDate"), "D:20100102030405");
  char part[10];
  // Ten bytes cannot hold the 17 stored ones, so the call fills the buffer with the first ten as
  // they stand and adds no terminator.
  EXPECT_EQ(PDDocGetInfo(doc, "CreationDate", part, sizeof part), 10);
  EXPECT_EQ(std::string_view(part, sizeof part), "D:19110010");
  // Seventeen bytes are just enough for the stored text, so this counts as reading it whole, and
  // the mended 16 characters come back.
  char exact[17];
  EXPECT_EQ(PDDocGetInfo(doc, "CreationDate", exact, sizeof exact), 16);
  EXPECT_EQ(std::string_view(exact, 16), "D:20100102030405");
}

TEST_F(DocumentTest, FullScreenKeepsThePageMode) {
  const PDDoc doc = Open(FlatPdf(1, "p", "/PageMode/UseOutlines"));
  PDDocSetFullScreen(doc, true);
  EXPECT_TRUE(doc->catalog.HasName(atoms::PageMode, atoms::FullScreen));
  // The catalog now says FullScreen, yet the mode answered is the one from before, which is kept
  // aside among the viewer preferences. Turning full screen off moves it back and removes the kept
  // entry.
  EXPECT_EQ(PDDocGetPageMode(doc), kPDModeUseBookmarks);
  PDDocSetFullScreen(doc, false);
  EXPECT_TRUE(doc->catalog.HasName(atoms::PageMode, atoms::UseOutlines));
  EXPECT_FALSE(doc->catalog.FindDict(atoms::ViewerPreferences).Has(atoms::NonFullScreenPageMode));
}

TEST_F(DocumentTest, AVersionFromTheFutureCannotBeEditedOrCopied) {
  const PDDoc future = Open(FlatPdf(1, "p", "/Version/3.0"));
  EXPECT_TRUE(PDDocGetFlags(future) & kPDDocNewMajorVersion);
  EXPECT_RAISES(kErrNotPermitted, PDDocSetPageMode(future, kPDModeUseThumbs));
  EXPECT_RAISES(kErrNotPermitted,
                PDPageSetBox(SmartPDPage(future, 0), atoms::MediaBox, Rect(0, 0, 9, 9)));
  // As the source of inserted pages the document is refused with another code than for edits,
  // since here it is being read and not changed.
  EXPECT_RAISES(kErrNotUnderstood, InsertPages(PDDocCreate(), kPDLastPage, future));
}

// A repaired file may be read, printed and copied; to edit, annotate or save it, a host asks again
// with authorisation data, and what it is granted then stays granted.
TEST_F(DocumentTest, ARepairedFileIsEditedOnlyOnceAskedAgain) {
  std::string damaged = FlatPdf(1);
  damaged.replace(damaged.find("xref"), 4, "junk");
  const PDDoc doc = Open(damaged);
  ASSERT_TRUE(PDDocGetFlags(doc) & kPDDocWasRepaired);
  EXPECT_EQ(PDDocGetPermissions(doc), kPDPermOpen | kPDPermPrint | kPDPermCopy);
  const std::pair<PDPermObject, PDPermOperation> withheld[] = {{kPDPermObjPage, kPDPermOpInsert},
                                                               {kPDPermObjDoc, kPDPermOpModify},
                                                               {kPDPermObjDoc, kPDPermOpSave},
                                                               {kPDPermObjAnnot, kPDPermOpAll}};
  // Asked without authorisation data, each of these is denied, and asking does not change what is
  // granted later.
  for (const auto& [object, operation] : withheld) {
    EXPECT_EQ(PDDocPermRequest(doc, object, operation, nullptr), kPDPermDenied)
        << object << "," << operation;
  }
  EXPECT_RAISES(kErrNotPermitted, PDDocSetPageMode(doc, kPDModeUseThumbs));

  char auth_data[] = "";
  EXPECT_EQ(PDDocPermRequest(doc, kPDPermObjPage, kPDPermOpInsert, auth_data), kPDPermGranted);
  EXPECT_EQ(PDDocPermRequest(doc, kPDPermObjPage, kPDPermOpInsert, nullptr), kPDPermGranted);
  // The grant above covers inserting pages and nothing more; modifying the document is still
  // denied until PDDocAuthorize is called.
  EXPECT_EQ(PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpModify, nullptr), kPDPermDenied);
  constexpr PDPermFlags kEditing = kPDPermEdit | kPDPermEditNotes | kPDPermSave;
  EXPECT_EQ(PDDocAuthorize(doc, kEditing, auth_data), kEditing);
  EXPECT_EQ(PDDocGetPermissions(doc) & kEditing, kEditing);
  PDDocSetPageMode(doc, kPDModeUseThumbs);
  EXPECT_EQ(PDDocGetPageMode(doc), kPDModeUseThumbs);

  // An undamaged file has the editing permissions from the start, so the limits above come from
  // the repair.
  EXPECT_EQ(PDDocGetPermissions(Open(FlatPdf(1))) & kEditing, kEditing);
}

TEST_F(DocumentTest, AClaimIsFoundWhereverItLiesInTheMetadata) {
  // The padding moves the claim through the stream. After 1010 bytes it runs across byte 1024 and
  // after 4080 across byte 4096, so a search that works block by block must also find a text split
  // between two blocks.
  for (const size_t padding : {0, 1010, 4080}) {
    const std::string xmp =
        std::string(padding, 'x') + format_names::kPdfANamespace + " pdfaid:conformance";
    const PDDoc doc = Open(FlatPdf(1, "p", "/Metadata 4 0 R", {StreamObject("", xmp)}));
    EXPECT_TRUE(PDDocClaimsPDFA(doc)) << padding;
    EXPECT_FALSE(PDDocClaimsPDFX(doc));
  }
  const TextPtr version(KSTextNew());
  // An X-1a value is accepted too, and the version text receives the entry exactly as the Info
  // dictionary holds it.
  EXPECT_TRUE(PDDocClaimsPDFX4(Open(OnePageWithInfo("<</GTS_PDFXVersion(PDF/X-1a:2001)>>")),
                               version.get()));
  EXPECT_EQ(Utf8Of(version.get()), "PDF/X-1a:2001");
}

// A version is read from the Info dictionary into a buffer of 1024 bytes with its terminator.
TEST_F(DocumentTest, AnInfoClaimIsCutToItsBuffer) {
  // The lengths lie around the edge: 1022 and 1023 come back whole, while 1024 and 1500 are both
  // cut to 1023 characters, leaving one byte for the terminator.
  for (const size_t length : {1022, 1023, 1024, 1500}) {
    SCOPED_TRACE(length);
    const std::string value(length, 'X');
    const PDDoc doc =
        Open(OnePageWithInfo("<</GTS_PDFXVersion(" + value + ")/ISO_PDFEVersion(" + value + ")>>"));
    const TextPtr version(KSTextNew());
    EXPECT_TRUE(PDDocClaimsPDFX4(doc, version.get()));
    EXPECT_EQ(Utf8Of(version.get()), std::string_view(value).substr(0, 1023));
    EXPECT_TRUE(PDDocGetPDFEVersion(doc, version.get()));
    // For PDF/E the entry's own text is not passed on: a long value of X still answers the plain
    // name.
    EXPECT_EQ(Utf8Of(version.get()), "PDF/E-1");
  }
}

// The claim tests read what they can of a damaged stream, and raise nothing.
// A Metadata stream that cannot be read claims nothing, and the claim tests raise nothing.
TEST_F(DocumentTest, AMetadataStreamThatCannotBeReadClaimsNothing) {
  const std::string claim = std::string(format_names::kPdfANamespace) + " pdfaid:conformance";
  // The claim is stored as plain bytes, so neither filter can yield it: the first is unknown, and
  // for the second the bytes are no Flate data. Without a filter the same text counts as a claim,
  // as the test of padded metadata shows.
  for (const std::string filter : {"/Filter/NoSuchFilter", "/Filter/FlateDecode"}) {
    SCOPED_TRACE(filter);
    const PDDoc doc = Open(FlatPdf(1, "p", "/Metadata 4 0 R", {StreamObject(filter, claim)}));
    EXPECT_FALSE(PDDocClaimsPDFX(doc));
    EXPECT_FALSE(PDDocClaimsPDFE(doc));
    EXPECT_FALSE(PDDocClaimsPDFA(doc));
  }
}

TEST_F(DocumentTest, RemovingSignaturesSparesOtherFields) {
  // Object 4 is a signature field that is its own widget, 5 a signature whose widget is 6, and 7 a
  // text field. Widget 6 has neither a field type nor a parent entry, so it can be recognised only
  // through the Kids of 5.
  const PDDoc doc = Open(
      MakePdf({std::string("<</Pages 2 0 R/") + format_names::kFormKey +
                   "<</SigFlags 3/Fields[4 0 R 5 0 R 7 0 R]>>>>",
               "<</Count 1/Kids[3 0 R]>>", "<</Type/Page/Parent 2 0 R/Annots[4 0 R 6 0 R 7 0 R]>>",
               "<</FT/Sig/Subtype/Widget>>", "<</FT/Sig/Kids[6 0 R]>>", "<</Subtype/Widget>>",
               "<</FT/Tx/Subtype/Widget>>"}));
  EXPECT_TRUE(PDDocSignedOrEFFSet(doc));
  PDDocRemoveAllSignatures(doc);
  EXPECT_FALSE(PDDocIsSigned(doc));
  // Both the form's field list and the page's annotations must shrink to the text field; a
  // leftover in either would be a reference to a removed signature.
  for (const CosArray left : {FindFormDict(doc).FindArray(atoms::Fields),
                              SmartPDPage(doc, 0)->dict.FindArray(atoms::Annots)}) {
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(CosDict(left[0]).HasName(atoms::FT, atoms::Tx));
  }
}

// A field's widgets go first, each from every page in turn; then what is left, page by page.
TEST_F(DocumentTest, SignatureWidgetsGoInTheOrderOfTheirFieldsAndPages) {
  const PDDoc doc = Open(MakePdf(
      {std::string("<</Pages 2 0 R/") + format_names::kFormKey + "<</SigFlags 3/Fields[4 0 R]>>>>",
       "<</Count 1/Kids[3 0 R]>>", "<</Type/Page/Parent 2 0 R/Annots[5 0 R 6 0 R 7 0 R]>>",
       "<</FT/Sig/Kids[6 0 R 5 0 R]>>", "<</Subtype/Widget>>", "<</Subtype/Widget>>",
       "<</FT/Sig/Subtype/Widget>>"}));
  std::vector<int32_t> removed;
  const Listener listener(
      kPDPageWillRemoveAnnot,
      [](PDPage, int32_t index, void* data) {
        static_cast<std::vector<int32_t>*>(data)->push_back(index);
      },
      &removed);
  PDDocRemoveAllSignatures(doc);
  // The indices are those at the moment of each removal. The field lists 6 before 5: object 6 is
  // at index 1 of [5 6 7], then 5 at 0 of [5 7]. Object 7 belongs to no listed field and goes
  // last, at 0.
  EXPECT_EQ(removed, (std::vector<int32_t>{1, 0, 0}));
  EXPECT_TRUE(SmartPDPage(doc, 0)->dict.FindArray(atoms::Annots).empty());
}

TEST_F(DocumentTest, TheErrorLogKeepsCodesAndTexts) {
  const PDDoc doc = Open(FlatPdf(1));
  PDDocErrLogAdd(doc, kErrInternal, "caf\xE9 au lait");
  // ShouldReport answers true the first time it is asked for a value and false after that, until
  // the log is cleared.
  EXPECT_TRUE(doc->errors.ShouldReport(2));
  EXPECT_FALSE(doc->errors.ShouldReport(2));
  char text[5];
  KSErrorCode code;
  // Five bytes hold four characters and the terminator, so the text is cut after the accented
  // letter and the answer is 4, not counting the terminator.
  EXPECT_EQ(PDDocErrLogGet(doc, 0, &code, text, sizeof text), 4);
  EXPECT_STREQ(text, "caf\xE9");
  EXPECT_EQ(code, kErrInternal);
  // An entry without text answers its code and leaves the buffer as it was; a null C string is
  // an empty text, which empties it.
  PDDocErrLogAddText(doc, kErrBadParameter, nullptr);
  PDDocErrLogAdd(doc, kErrNoPages, nullptr);
  EXPECT_EQ(PDDocErrLogGet(doc, 1, &code, text, sizeof text), 0);
  EXPECT_STREQ(text, "caf\xE9");
  EXPECT_EQ(code, kErrBadParameter);
  EXPECT_EQ(PDDocErrLogGet(doc, 2, &code, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(code, kErrNoPages);
  // Without room, nothing is read, and the index is not checked.
  EXPECT_EQ(PDDocErrLogGet(doc, 9, &code, text, 0), 0);
  EXPECT_RAISES(kErrBadParameter, PDDocErrLogGet(doc, -1, &code, text, sizeof text));
  PDDocErrLogClear(doc);
  EXPECT_RAISES(kErrBadParameter, PDDocErrLogGet(doc, 0, &code, text, sizeof text));
  // Clearing the log also forgets what was already reported, so the same question is answered true
  // again.
  EXPECT_TRUE(doc->errors.ShouldReport(2));
}

// Writers often get a Flate check value wrong, so data that end whole are kept; the log tells of
// them once for each stream, whichever way the stream is read, until it is cleared.
TEST_F(DocumentTest, FlateDataThatFailOnlyTheirCheckAreKeptAndLogged) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of the text\n";
  Bytes packed;
  Deflate(AsBytes(text), packed, 0);  // stored blocks, whose bytes can change alone
  std::string changed(AsChars(packed));
  // The middle of the data lies well inside the stored text, so flipping one bit there changes a
  // character but no block header. The stream still unpacks to its full length, and just the check
  // value no longer fits.
  changed[changed.size() / 2] ^= 0x20;
  // The page is object 3; the streams are 4 and 5.
  const PDDoc doc = Open(FlatPdf(1, "p", "",
                                 {StreamObject("/Filter/FlateDecode", std::string(AsChars(packed))),
                                  StreamObject("/Filter/FlateDecode", changed)}));
  const CosDoc cos = PDDocGetCosDoc(doc);
  const auto read_as_stream = [&](uint32_t number) {
    const KSStm stm = CosStreamOpenStm(CosDocGetObjByID(cos, number), kCosOpenFiltered);
    // One byte more than the text is asked for, so a stream that gave too much would show in the
    // length.
    std::string data(text.size() + 1, '\0');
    data.resize(KSStmRead(data.data(), 1, static_cast<int32_t>(data.size()), stm));
    // The close answers 0 for the altered stream as well: a wrong check value is not passed on as
    // a read error.
    EXPECT_EQ(KSStmClose(stm), 0);
    return data;
  };
  const auto read_whole = [&](uint32_t number) {
    // The flag starts as true, so the expectation holds only if ReadAll writes false into it.
    bool damaged = true;
    const Bytes data = CosStream(CosDocGetObjByID(cos, number)).ReadAll(kCosOpenFiltered, &damaged);
    EXPECT_FALSE(damaged);
    return std::string(AsChars(data));
  };

  EXPECT_EQ(read_as_stream(4), text);
  EXPECT_EQ(read_whole(4), text);
  EXPECT_EQ(PDDocErrLogCount(doc), 0);
  const std::function<std::string(uint32_t)> reads[] = {read_as_stream, read_whole};
  for (const auto& read : reads) {
    // The log is cleared for each way of reading, so the second way must make its own entry and
    // cannot pass on the first one's.
    PDDocErrLogClear(doc);
    // Reading twice must still leave a single entry. Each time the data have the full length and
    // differ from the original.
    for (int times = 0; times < 2; ++times) {
      const std::string data = read(5);
      ASSERT_EQ(data.size(), text.size());
      EXPECT_NE(data, text);
    }
    ASSERT_EQ(PDDocErrLogCount(doc), 1);
    EXPECT_EQ(LoggedAt(doc, 0).code, kErrFlateFilter);
    EXPECT_EQ(LoggedAt(doc, 0).text, "object 5: decoded in full, but the check value is wrong");
  }
}

TEST_F(DocumentTest, AFileSpecificationLeadsBackToItsFile) {
  const PDDoc doc = Open(FlatPdf(1));
  const PathName base = PathName::Of(PDDocGetFile(doc));
  const PathName other = PathName::FromString(Write("other").c_str());
  const PDFileSpec spec =
      PDFileSpecNewFromKSPath(doc, nullptr, other.GetKSPathName(), base.GetKSPathName());
  char name[32];
  PDFileSpecGetDIPath(spec, name, sizeof name);
  // Measured from the document's own file in the same folder, the path shrinks to the bare file
  // name.
  EXPECT_STREQ(name, "2.pdf");
  EXPECT_TRUE(PathName::Adopt(nullptr, PDFileSpecAcquireKSPath(spec, base.GetKSPathName()))
                  .IsSameFile(other));

  // The second path replaces the first, and its leading spaces are dropped.
  for (const char* path : {"old.pdx", "  index.pdx"}) PDDocSetSearchIndex(doc, path);
  PDDocGetSearchIndexPath(doc, name, sizeof name);
  EXPECT_STREQ(name, "index.pdx");
  // A path that names no file is refused with the bare number, and the index stays.
  EXPECT_RAISES(kErrBadParameter & 0xFFFF, PDDocSetSearchIndex(doc, "\xff\xfe"));
  PDDocGetSearchIndexPath(doc, name, sizeof name);
  EXPECT_STREQ(name, "index.pdx");
  PDDocSetSearchIndex(doc, nullptr);
  EXPECT_EQ(PDDocGetSearchIndexPath(doc, name, sizeof name), 0);
}

// A relative name is found beside the document's file, wherever the process is, and however the
// document was opened.
TEST_F(DocumentTest, AStreamsExternalFileIsFoundBesideTheDocument) {
  // The stream has its own data and also names an external file. The three contents, "own",
  // "beside" and "elsewhere", tell which source a read used.
  const std::string path = Write(FlatPdf(1, "p", "", {StreamObject("/F(data.txt)", "own")}));
  WriteFile(folder_ / "data.txt", "beside");
  const TempFolder elsewhere;
  WriteFile(elsewhere / "data.txt", "elsewhere");
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  // Declared after the temporary folder, this runs before the folder is removed, so the process
  // has left it by then. The procedure left in place refuses every external file.
  ScopeExit restore([&] {
    std::filesystem::current_path(was);
    CosSetExternalFilePermissionProc([](CosDoc, KSFileSys*, KSPathName*) -> KSBool { return 0; });
  });
  static std::string asked;
  CosSetExternalFilePermissionProc([](CosDoc, KSFileSys* file_sys, KSPathName* name) -> KSBool {
    char* display = KSFileSysDisplayStringFromPath(*file_sys, *name);
    asked = display;
    KSfree(display);
    // A nonzero answer allows the file to be read; the path shown was noted just before, so the
    // test can tell which file was asked about.
    return 1;
  });
  const auto read = [](CosDoc doc) {
    const KSStm stream = CosStreamOpenStm(CosDocGetObjByID(doc, 4), kCosOpenFiltered);
    char data[32];
    const int32_t length = KSStmRead(data, 1, sizeof data, stream);
    KSStmClose(stream);
    return std::string(data, length);
  };
  const PathName name = PathName::FromString(path.c_str());
  // The size given ends just before the file member, so the record is declared to stop there and
  // the document is opened from its path.
  CosDocOpenParams params = {
      offsetof(CosDocOpenParams, file), 0, nullptr, name.GetKSPathName(), nullptr, {}};
  const CosDoc alone = CosDocOpenWithParams(&params);
  EXPECT_EQ(read(alone), "beside");
  EXPECT_EQ(asked, folder_ / "data.txt");
  CosDocClose(alone);
  // Emptied so that the second check cannot be met by the path noted during the first read.
  asked.clear();
  EXPECT_EQ(read(PDDocGetCosDoc(OpenPath(path))), "beside");
  EXPECT_EQ(asked, folder_ / "data.txt");
}

// On a file system other than the document's, the names are indirect strings.
TEST_F(DocumentTest, ASpecificationOnAnotherFileSystemHasIndirectNames) {
  const PDDoc doc = Open(FlatPdf(1));
  const KSFileSys ram = KSGetRamFileSys();
  const KSPathName path =
      KSFileSysCreatePathName(ram, KSAtomFromString("Cstring"), "/x.pdf", nullptr);
  const CosValue spec = PDFileSpecNewFromKSPath(doc, ram, path, nullptr);
  // The path is released before the specification is looked at, so the specification must not
  // depend on it.
  KSFileSysReleasePathName(ram, path);
  const CosDict dict = spec.AsDict();
  ASSERT_TRUE(dict.IsDict());
  EXPECT_TRUE(dict.Has(atoms::FS));
  for (const KSAtom key : {atoms::F, atoms::UF}) {
    // UF may be missing and is checked only when present; F is required, as the last line says.
    if (dict.Has(key)) {
      EXPECT_TRUE(CosObjIsIndirect(dict.Get(key))) << AtomName(key);
    }
  }
  EXPECT_TRUE(dict.Get(atoms::F).IsString());
}

// A handler's member is used when the record's size reaches past its first byte.
TEST_F(DocumentTest, AHandlerRecordIsReadByItsSize) {
  const PDDoc doc = Open(FlatPdf(1));
  // The procedure must be a plain function pointer and cannot capture, so it counts its calls in a
  // static.
  static int made;
  PDFileSpecHandlerProcs procs = {};
  procs.newFromPathProc = [](void*, PDDoc, KSPathName, KSPathName) -> PDFileSpec {
    ++made;
    return CosNewNull();
  };
  procs.fileSys = KSGetRamFileSys();
  const KSAtom name = KSAtomFromString("Probe");
  const KSFileSys disk = KSGetDefaultFileSys();
  const CosDict spec = CosDict::New(doc->cos, CosKind::kIndirect);
  spec.PutName(atoms::FS, name);
  // The file system member starts at byte 32. A size of 32 stops right before it, and the
  // specification falls back to the file system it was registered for; a size of 33 reaches into
  // it, and the handler's own is used.
  for (const size_t size : {size_t{9}, size_t{32}, size_t{33}}) {
    procs.size = size;
    PDRegisterFileSpecHandlerByName(name, disk, &procs, nullptr);
    EXPECT_EQ(PDFileSpecGetFileSys(spec), size >= 33 ? KSGetRamFileSys() : disk) << size;
  }
  // A specification that names no file system is on the document's, whatever is registered.
  PDRegisterFileSpecHandlerByName(KSAtomNull, disk, &procs, nullptr);
  const CosDict unnamed = CosDict::New(doc->cos, CosKind::kIndirect);
  unnamed.PutString(atoms::F, "a.pdf");
  EXPECT_EQ(PDFileSpecGetFileSys(unnamed), disk);
  EXPECT_EQ(PDFileSpecGetFileSys(CosNewString(doc->cos, false, "a.pdf", 5)), disk);
  // Nine bytes reach into the first procedure after the size member, so that one is called, while
  // the file system set above no longer counts.
  procs.size = 9;
  PDRegisterFileSpecHandlerByName(KSFileSysGetFileSysName(KSGetRamFileSys()), disk, &procs,
                                  nullptr);
  made = 0;
  const KSFileSys ram = KSGetRamFileSys();
  const KSPathName path =
      KSFileSysCreatePathName(ram, KSAtomFromString("Cstring"), "/y.pdf", nullptr);
  PDFileSpecNewFromKSPath(doc, ram, path, nullptr);
  KSFileSysReleasePathName(ram, path);
  EXPECT_EQ(made, 1);
}

TEST(HostText, TranslatesBothKindsOfTextString) {
  // The strings with zero bytes are given their lengths, as a C string would stop at the first
  // zero. In UTF-16 text the code 0x1B opens and closes a language mark, so ESC "en" ESC "A"
  // leaves just the A. A mark that is never closed leaves nothing.
  const std::pair<std::string, std::string> cases[] = {
      {"a\x80\xA0", "a\x95\x80"},  // a bullet and a euro sign
      {"\x93", " "},               // the host has no fi ligature
      {std::string("\xFE\xFF\0\x1B"
                   "en\0\x1B\0A",
                   10),
       "A"},
      // the escape is dropped with its code whatever the code holds
      {std::string("\xFE\xFF\0\x1B\0\x01\0B", 8), "B"},
      {std::string("\xFE\xFF\0\x1B\0\x01", 6), ""},
      // and a country code after the language with it
      {std::string("\xFE\xFF\0\x1B"
                   "enUS\0\x1B\0A\0B",
                   14),
       "AB"}};
  for (const auto& [pdf, host] : cases) {
    char out[8];
    const int32_t length =
        PDXlateToHostEx(pdf.data(), static_cast<int32_t>(pdf.size()), out, sizeof out);
    EXPECT_EQ(std::string(out, length), host);
    // Without a destination the call answers the length the text would have, so a caller can
    // measure first.
    EXPECT_EQ(PDXlateToHostEx(pdf.data(), static_cast<int32_t>(pdf.size()), nullptr, 0), length);
  }
}

// The count tells a caller whether the text ended inside the destination: without room for both
// terminating bytes it is the destination's size.
TEST(HostText, UnicodeTextCountsAFullDestinationAsItsSize) {
  // The byte order mark takes 2 bytes and each of the two characters 2 more, 6 in all; the two
  // terminating bytes are not counted.
  EXPECT_EQ(PDXlateHostToPDText(true, "ab", 2, nullptr, 0), 6);
  const std::string text("\xFE\xFF\0a\0b\0\0", 8);
  // Size 8 has room for everything and answers 6. Size 7 holds the text and half the terminator
  // and answers 7. Size 6 holds the bare text and also answers 6, the same number as a full fit,
  // while 3 stops in the middle of a character.
  for (const int32_t size : {8, 7, 6, 3}) {
    char out[8] = "*******";
    EXPECT_EQ(PDXlateHostToPDText(true, "ab", 2, out, size), size == 8 ? 6 : size);
    EXPECT_EQ(std::string(out, size), text.substr(0, size));
  }
}

}  // namespace
}  // namespace zolf::test

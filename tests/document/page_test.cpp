/*
 * Tests pages from the tree that lists them to the thumbnails, transitions and destinations that
 * hang on them. Most tests build a small PDF from strings, open it and take pages through
 * SmartPDPage, which releases its page when it goes out of scope. That matters for the tests of
 * reuse and purging, because a record can be given back only while nobody holds it. Several tests
 * swap in a reader, a file system, a memory figure or an allocator to bring about states that a
 * plain file does not reach.
 */
#include "document/fixtures.h"
#include "document/globals.h"
#include "document/linearized_reader.h"
#include "document/pages/detectors.h"
#include "document/pages/geometry.h"
#include "document/pages/thumbnail.h"
#include "document/preferences.h"
#include "document/purge.h"
#include "document/reference_map.h"
#include "io/files/file.h"
#include "io/files/path_name.h"
#include "runtime/purge.h"
#include "runtime/thread.h"
#include "support/failing_allocator.h"
#include "support/ready_reader.h"
#include "values/time/clock.h"
#include "zolf/destination.h"
#include "zolf/thumbnail.h"
#include "zolf/transition.h"

namespace zolf::test {
namespace {

// Builds documents whose object numbers follow from the order of the strings, so that tests can
// write references such as 4 0 R by hand.
class PageTest : public DocumentTest {
 protected:
  // The objects in `more` start at number 4.
  SmartPDPage OpenPage(const std::string& entries, const std::string& inherited = "",
                       Strings more = {}) {
    // Put in front of `more`, these become objects 1 to 3: the catalog, the root of the tree and
    // the page. `inherited` goes into the root and `entries` into the page, so a test can set a
    // value at either level.
    more.insert(more.begin(), {"<</Pages 2 0 R>>", "<</Count 1/Kids[3 0 R]" + inherited + ">>",
                               "<</Type/Page/Parent 2 0 R" + entries + ">>"});
    return SmartPDPage(Open(MakePdf(more)), 0);
  }
  // Only the catalog is added, as object 1, so nodes[0] is object 2, the root, and the next string
  // is object 3.
  PDDoc OpenTree(Strings nodes) {
    nodes.insert(nodes.begin(), "<</Pages 2 0 R>>");
    return Open(MakePdf(nodes));
  }
};

TEST_F(PageTest, OddTreesGiveTheirPages) {
  // In the first case the root has two kids and two pages, yet object 3 holds both pages and
  // object 4 none, so equal numbers do not prove a flat tree. A "?" stands for a page that cannot
  // be read, such as the missing object 9. A kid listed twice counts as two pages.
  const std::pair<Strings, Strings> cases[] = {
      // As many kids as pages, but not flat.
      {{"<</Count 2/Kids[3 0 R 4 0 R]>>", "<</Count 2/Kids[5 0 R 6 0 R]>>", "<</Count 0/Kids[]>>",
        "<</Tag(a)>>", "<</Tag(b)>>"},
       {"a", "b"}},
      {{"<</Count 3/Kids[3 0 R 4 0 R 5 0 R]>>", "<</Count 0/Kids[]>>", "<</Tag(a)>>",
        "<</Count 2/Kids[6 0 R 7 0 R]>>", "<</Tag(b)>>", "<</Tag(c)>>"},
       {"a", "b", "c"}},
      // Counts that are missing or absurd.
      {{"<</Count 3/Kids[3 0 R 6 0 R]>>", "<</Kids[4 0 R 5 0 R]>>", "<</Tag(a)>>", "<</Tag(b)>>",
        "<</Tag(c)>>"},
       {"a", "b", "c"}},
      {{"<</Count 2000000000/Kids[3 0 R]>>", "<</Tag(a)>>"}, {"a"}},
      // A bad page hides no others.
      {{"<</Count 4/Kids[9 0 R 3 0 R 4 0 R 4 0 R]>>", "<</Tag ) >>", "<</Tag(a)>>"},
       {"?", "?", "a", "a"}},
      {{"<</Count 2/Kids[3 0 R 2 0 R]>>", "<</Tag(a)>>"}, {"a", "a"}},
      {{"<</Count 1/Kids[2 0 R]>>"}, {"?"}},
  };
  for (const auto& [nodes, tags] : cases) EXPECT_EQ(Tags(OpenTree(nodes)), tags) << nodes[0];
}

TEST_F(PageTest, LoopsOfParentsEnd) {
  // Object 4 is its own parent. The search for an inherited rotation must give up there and answer
  // 0, and the page has no number because object 4 does not list it.
  const PDDoc doc = OpenTree(
      {"<</Count 1/Kids[3 0 R]>>", "<</Type/Page/Parent 4 0 R>>", "<</Parent 4 0 R/Kids[]>>"});
  const SmartPDPage page(doc, 0);
  EXPECT_EQ(PDPageGetRotate(page), 0);
  EXPECT_RAISES(kErrBadPageTreeNode, PDPageNumFromCosObj(page->dict));
}

TEST_F(PageTest, APageThatItsParentDoesNotListStillHasItsReferencesCounted) {
  // The second page names the root as its parent, which lists only the node that holds it.
  const std::string resources = "/Resources<</ExtGState<</G 6 0 R>>>>";
  const PDDoc doc =
      OpenTree({"<</Count 2/Kids[3 0 R]>>", "<</Parent 2 0 R/Count 2/Kids[4 0 R 5 0 R]>>",
                "<</Type/Page/Parent 3 0 R" + resources + ">>",
                "<</Type/Page/Parent 2 0 R" + resources + ">>", "<</CA 1>>"});
  EXPECT_RAISES(kErrBadPageTreeNode, PDPageNumFromCosObj(SmartPDPage(doc, 1)->dict));
  EXPECT_RAISES(kNoError, PDDocBuildReferenceMap(doc, nullptr, nullptr));
  // Each page's resources name object 6 once, so 2 means that the page without a number was
  // counted as well. Leaving it out would give 1.
  EXPECT_EQ(PDDocCountReferences(doc, 6), 2u);
  // It is taken as the page after the one walked before it, so the first page's change keeps it.
  PDPageNotifyContentsDidChange(SmartPDPage(doc, 0));
  EXPECT_EQ(PDDocCountReferences(doc, 6), 2u);
}

TEST_F(PageTest, DirectEditsOfTheTreeAreSeen) {
  const PDDoc doc = Open(FlatPdf(3));
  ExpectSoundTree(doc);
  // The array is changed in place and no page function is told. The number and the order below
  // come out right only if they are taken from the tree as it now stands: p0 moves from the front
  // to index 2.
  const CosArray kids = doc->pages.FindArray(atoms::Kids);
  const CosValue first = kids[0];
  kids.RemoveAt(0);
  kids.Append(first);
  EXPECT_EQ(PDPageNumFromCosObj(first), 2);
  EXPECT_EQ(Tags(doc), (Strings{"p1", "p2", "p0"}));
}

// A file whose mode forbids reading ahead is asked for no page before it is read.
TEST_F(PageTest, AFileThatTakesNoReadAheadIsAskedForNoPages) {
  class PagesAsked final : public ReadyReader {
   public:
    std::vector<int32_t> asked;

    void ReadAheadPages(int32_t first, int32_t) override { asked.push_back(first); }
  };
  // Static because the function below becomes a plain function pointer and so cannot capture a
  // local variable.
  static uint32_t mode = 0;
  KSFileSysRec record = *KSGetDefaultFileSys();
  // Changes only the bits that `mask` selects and returns the mode from before the change.
  record.setFileMode = [](KSMDFile, uint32_t bits, uint32_t mask) {
    return std::exchange(mode, (mode & ~mask) | (bits & mask));
  };
  const std::string path = Write(FlatPdf(3));
  const PDDoc doc =
      PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), &record, nullptr, false);
  const Ref<PagesAsked> reader = MakeRef<PagesAsked>();
  doc->reader = reader;
  KSFileSetMode(doc->file, kKSFileNoReadAhead, kKSFileNoReadAhead);
  // Acquiring is enough to set off a request for reading ahead, so the page is released at once.
  PDPageRelease(PDDocAcquirePage(doc, 0));
  EXPECT_TRUE(reader->asked.empty());
  KSFileSetMode(doc->file, 0, kKSFileNoReadAhead);
  // Page 1 is used here because page 0 has been loaded already and might need no read.
  PDPageRelease(PDDocAcquirePage(doc, 1));
  EXPECT_EQ(reader->asked, (std::vector<int32_t>{1}));
  doc->reader = nullptr;
  PDDocClose(doc);
}

// A page's thumbnail is asked of the reader only while it serves the document.
TEST_F(PageTest, TheReaderPlacesThumbnailsOnlyWhileItServes) {
  class Thumbs final : public ReadyReader {
   public:
    bool serves = true;
    std::vector<std::pair<int32_t, bool>> asked;
    CosStream thumb;

    bool CanServe() const override { return serves; }
    CosStream PageThumb(int32_t page, bool keep_mode) override {
      asked.emplace_back(page, keep_mode);
      return thumb;
    }
  };
  const PDDoc doc = Open(FlatPdf(3));
  const Ref<Thumbs> reader = MakeRef<Thumbs>();
  reader->thumb = CosStream::New(doc->cos, std::string_view("x"));
  doc->reader = reader;
  EXPECT_EQ(PDDocGetReaderPageThumb(doc, 2, true), reader->thumb);
  EXPECT_EQ(PDDocGetReaderPageThumb(doc, 1, false), reader->thumb);
  reader->serves = false;
  EXPECT_FALSE(PDDocGetReaderPageThumb(doc, 2, true));
  // Three calls were made with the reader in place, but only two entries are there: the call made
  // while `serves` was false never reached PageThumb.
  EXPECT_EQ(reader->asked, (std::vector<std::pair<int32_t, bool>>{{2, true}, {1, false}}));
  doc->reader = nullptr;
  EXPECT_FALSE(PDDocGetReaderPageThumb(doc, 2, true));
}

TEST_F(PageTest, RecordsAreCountedAndReused) {
  const PDDoc doc = Open(FlatPdf(10));
  std::vector<PDPage> records;
  // The temporary releases its page at the end of the statement, so `records` holds bare pointers
  // that are good for comparing which record was used, not for keeping a page.
  for (int i = 0; i < 10; ++i) records.push_back(SmartPDPage(doc, i));
  // Ten pages share fewer records. Page 9 ends up in the record that page 4 had, while page 0
  // still has its own.
  EXPECT_EQ(records[9], records[4]);
  EXPECT_EQ(SmartPDPage(doc, 0).get(), records[0]);

  // A 16-bit count would wrap at 65536 and stand at 4464 after 70000 acquires, so the releases
  // would run out too early. With a wide enough count, just the one release too many raises.
  constexpr int kMoreThan16Bits = 70000;
  for (int i = 0; i < kMoreThan16Bits; ++i) PDDocAcquirePage(doc, 0);
  for (int i = 0; i < kMoreThan16Bits; ++i) PDPageRelease(records[0]);
  EXPECT_RAISES(kErrBadUnlock, PDPageRelease(records[0]));
  EXPECT_EQ(doc->ref_count, 1);
  // Page numbers start at 0, so 10 is the first one past the end of ten pages.
  EXPECT_RAISES(kErrBadParameter, PDDocAcquirePage(doc, 10));
}

// Records are told apart by the 16 ms tick of their last use; among equals the last is reused.
TEST_F(PageTest, RecordsUsedWithinOneTickAreReusedLastFirst) {
  const PDDoc doc = Open(FlatPdf(7));
  std::vector<PDPage> records;
  for (int i = 0; i < 5; ++i) records.push_back(SmartPDPage(doc, i));
  uint64_t tick = 0;
  // The clock may tick in the middle of the five uses. The round is repeated until the tick read
  // before it equals the one read after it, which proves that all five records carry the same
  // stamp.
  do {
    tick = KSGetTickStamp();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(SmartPDPage(doc, i).get(), records[i]);
  } while (tick != KSGetTickStamp());
  // All five are equally old, so the last, which held page 4, makes room for page 5, and page 0 is
  // still found in its own record.
  EXPECT_EQ(SmartPDPage(doc, 5).get(), records[4]);
  EXPECT_EQ(SmartPDPage(doc, 0).get(), records[0]);

  // Use in a later tick keeps a record longer.
  for (const uint64_t used = KSGetTickStamp(); used == KSGetTickStamp();) {
  }
  // The records now hold pages 0, 1, 2, 3 and 5. Every page but 0 is used again in the new tick,
  // which leaves page 0 the oldest, so page 6 takes its record.
  for (const int page : {1, 2, 3, 5}) SmartPDPage(doc, page);
  EXPECT_EQ(SmartPDPage(doc, 6).get(), records[0]);
}

TEST_F(PageTest, AcquiringANullPageIsToldToTheAssertHook) {
  static std::vector<std::string> heard;
  // The list is static because the hook cannot capture, so it would still hold entries if the test
  // were run twice in one process.
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  // The call returns instead of raising. The hook hears the text of the failed condition, here the
  // parameter's name.
  PDPageAcquirePage(nullptr);
  // Taken out before the check, so that a later assertion does not go to this test's hook.
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(heard, std::vector<std::string>{"page"});
}

// Drawing content that a drawing under way still holds.
struct HeldContent : DrawingContent {
  void Reset() override {}
};

TEST_F(PageTest, LowMemoryKeepsWhatADrawingHoldsAndRebuildsTheRest) {
  const PDDoc doc = Open(FlatPdf(3));
  // This second reference is what marks the content as in use. The content given to `idle` below
  // is held by its record alone.
  Ref<DrawingContent> in_use = MakeRef<HeldContent>();
  PDPage drawn = nullptr;
  PDPage idle = nullptr;
  {
    const SmartPDPage first(doc, 0), second(doc, 1);
    drawn = first.get();
    idle = second.get();
    drawn->drawing = in_use;
    idle->drawing = MakeRef<HeldContent>();
    idle->flags = 0x40;
  }
  // Both pages have been released by now, so what keeps the first one in the cache is the outside
  // reference to its content, not a hold on the page.
  KSCallPurgeProcs(UINT64_MAX);
  EXPECT_EQ(doc->page_cache.Find(0), drawn);
  EXPECT_EQ(drawn->drawing, in_use);
  EXPECT_EQ(doc->page_cache.Find(1), nullptr);
  EXPECT_EQ(idle->drawing, nullptr);
  const SmartPDPage again(doc, 1);
  EXPECT_EQ(again->drawing, nullptr);
  // The flags set before the purge come back with the rebuilt record, although the cache no longer
  // found page 1 in between. Only the drawing content is lost.
  EXPECT_EQ(again->flags, 0x40u);
}

TEST_F(PageTest, APageDictionaryGivesItsPageOrNothing) {
  const PDDoc doc = Open(FlatPdf(3));
  const CosObj third = SmartPDPage(doc, 2)->dict;
  const SmartPDPage page(PDDocAcquirePageFromCosObj(third));
  ASSERT_TRUE(page.get());
  EXPECT_EQ(PDPageGetNumber(page), 2);
  EXPECT_EQ(PDPageGetDoc(page), doc);
  const CosDoc cos = PDDocGetCosDoc(doc);
  // A new dictionary that is in no page tree, a null object and a dictionary of a document with no
  // PDDoc open on it all give a null page rather than an error.
  EXPECT_EQ(PDDocAcquirePageFromCosObj(CosNewDict(cos, true, 1)), nullptr);
  EXPECT_EQ(PDDocAcquirePageFromCosObj(CosNewNull()), nullptr);
  EXPECT_EQ(PDDocAcquirePageFromCosObj(CosNewDict(CosDocCreate(0), true, 1)), nullptr);
}

TEST_F(PageTest, AMissingPageRaisesOnlyWhenErrorsAreStrict) {
  const PDDoc doc = OpenTree({"<</Count 2/Kids[8 0 R 9 0 R]>>"});
  // Objects 8 and 9 do not exist. With lenient errors the page is still handed out, marked as
  // unreadable.
  EXPECT_TRUE(SmartPDPage(doc, 0)->flags & kPageUnreadable);
  Prefs().strict_page_errors = true;
  EXPECT_RAISES(kErrBadPage, PDDocAcquirePage(doc, 1));
  // The acquire that raised must give back whatever it took on the document, or the count would
  // stay above one.
  EXPECT_EQ(doc->ref_count, 1);
}

TEST_F(PageTest, Geometry) {
  // In the second case the crop box has its corners swapped: put in order it runs from -5, 10 to
  // 300, 300, and cut to the media box it is 0, 10, 200, 100. The angle -90 counts as 270, so the
  // width as shown is the box's height, 100 - 10 = 90. In the fourth case 20000 by 1 is brought to
  // the limits 14400 and 3.
  const struct {
    std::string own, inherited;
    KSFixedRect crop;
    int width, rotation;
    bool unreadable;
  } cases[] = {
      {"", "", Rect(0, 0, 612, 792), 612, 0, false},
      {"/CropBox[300 300 -5 10]", "/MediaBox[0 0 200 100]/Rotate -90", Rect(0, 10, 200, 100), 90,
       270, false},
      {"/Rotate 450/MediaBox[0 0 9 5]", "/MediaBox[0 0 200 100]", Rect(0, 0, 9, 5), 5, 90, false},
      {"/MediaBox[0 0 20000 1]", "", Rect(0, 0, 14400, 3), 14400, 0, true},
      // Loading stops at a damaged box: the size is not worked out.
      {"/MediaBox[0 0 50 60]/CropBox[1 2 3]", "", Rect(0, 0, 50, 60), 612, 0, true},
      {"/CropBox[0 0 200 300]/BleedBox[0 0 1]", "/Rotate 90", Rect(0, 0, 200, 300), 612, 90, true},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.own);
    const SmartPDPage page = OpenPage(expected.own, expected.inherited);
    KSFixedRect trim;
    // Without a TrimBox entry the call answers false but still fills the rectangle, with the crop
    // box.
    EXPECT_FALSE(PDPageGetBox(page, atoms::TrimBox, &trim));
    EXPECT_EQ(trim, expected.crop);
    EXPECT_EQ(page->geometry.width, expected.width * kKSFixedOne);
    EXPECT_EQ(PDPageGetRotate(page), expected.rotation);
    // Compares the flags as a whole, so a page expected to be unreadable must carry that mark and
    // no other.
    EXPECT_EQ(page->flags == kPageUnreadable, expected.unreadable);
    // Working out defaults and repaired boxes is reading only and must not mark the document as
    // changed.
    EXPECT_FALSE(PDDocGetFlags(page->doc) & kPDDocNeedsSave);
  }
}

TEST_F(PageTest, SettersReportEvenWhenTheyFail) {
  // The page's own Rotate of 0 overrides the 90 of its parent, so setting 90 below is a real
  // change although the parent already says 90.
  const SmartPDPage page = OpenPage("/Rotate 0/Thumb 4 0 R", "/Rotate 90", {StreamObject("", "x")});
  const CosValue thumb = page->dict.Get(atoms::Thumb);
  std::vector<KSErrorCode> errors;
  const Listener listener(
      kPDDocDidChangePages,
      [](PDDoc, uint16_t, int32_t, int32_t, KSErrorCode error, void* list) {
        static_cast<std::vector<KSErrorCode>*>(list)->push_back(error);
      },
      &errors);

  // The refused angle raises, and listeners still hear of it, with the error code. Whoever listens
  // must look at the code before taking the page as changed.
  EXPECT_RAISES(kErrBadParameter, PDPageSetRotate(page, 360));
  PDPageSetRotate(page, 90);
  EXPECT_EQ(errors, (std::vector<KSErrorCode>{kErrBadParameter, kNoError}));
  // The parent already gives 90, so the page's own entry is removed rather than rewritten. The
  // thumbnail showed the page as it was before the turn and is dropped too.
  EXPECT_FALSE(page->dict.Has(atoms::Rotate));
  EXPECT_FALSE(PDPageHasThumb(page));
  EXPECT_TRUE(thumb.IsStream()) << "other pages may share it";

  // A box 2 units wide is too narrow: it is turned down without raising, and no entry is written.
  PDPageSetCropBox(page, Rect(0, 0, 2, 100));
  EXPECT_FALSE(page->dict.Has(atoms::CropBox));
  // The box is 100 wide and 50 high. With the page turned by 90 the shown width is 50. The
  // document's 270 is then added to the page's 90, which makes a full turn, and the width is 100
  // again.
  PDPageSetCropBox(page, Rect(10, 10, 110, 60));
  EXPECT_EQ(page->geometry.width, 50 * kKSFixedOne);
  PDDocSetRotation(page->doc, 270);
  EXPECT_EQ(page->geometry.width, 100 * kKSFixedOne);
}

// A relative rotation adds to the one that the page has; none is written where the ancestors give
// it.
TEST_F(PageTest, RotationsOfAPageDictionary) {
  // With 180 of its own and a relative 270 the page comes to 450, that is 90, which the parent
  // gives, so nothing is written. A Rotate that is not a number counts as 0 and hides the
  // inherited 90: adding 180 writes 180, not 270.
  const struct {
    std::string own;
    int32_t degrees;
    bool relative;
    std::optional<int32_t> written;
  } cases[] = {
      {"", 90, false, std::nullopt}, {"/Rotate 180", 270, false, 270},
      {"", 90, true, 180},           {"/Rotate 180", 270, true, std::nullopt},
      {"/Rotate -90", 90, true, 0},  {"/Rotate/Bad", 180, true, 180},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.own + " " + std::to_string(expected.degrees));
    const SmartPDPage page = OpenPage(expected.own, "/Rotate 90");
    PDPageDictSetRotate(page->dict, expected.degrees, expected.relative);
    EXPECT_EQ(page->dict.FindInt(atoms::Rotate), expected.written);
  }
}

// The unreadable mark follows the boxes as they are after each change, so a mended page draws
// again and one still damaged does not.
TEST_F(PageTest, ABoxChangeThatMendsAPageMakesItReadable) {
  // A crop box mends a page whose media box is readable but too large, and one whose old crop box
  // was damaged. It cannot stand in for a media box with too few numbers.
  const struct {
    std::string entries;
    bool unreadable_after;
  } cases[] = {
      {"/MediaBox[0 0 20000 20000]", false},
      {"/MediaBox[0 0 600 600]/CropBox[1 2 3]", false},
      {"/MediaBox[0 0 1]", true},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.entries);
    const SmartPDPage page = OpenPage(expected.entries);
    ASSERT_TRUE(page->flags & kPageUnreadable);
    PDPageSetCropBox(page, Rect(0, 0, 500, 400));
    EXPECT_EQ(page->flags == kPageUnreadable, expected.unreadable_after);
    if (!expected.unreadable_after) {
      EXPECT_EQ(page->geometry.width, 500 * kKSFixedOne);
    }
  }

  const SmartPDPage page = OpenPage("/MediaBox[0 0 20000 20000]");
  // Turning the page leaves its box at 20000 by 20000, so the mark must stay. The same holds for
  // the turn of the whole document further down.
  PDPageSetRotate(page, 90);
  EXPECT_TRUE(page->flags & kPageUnreadable);
  // 15000 is above the largest side, 14400, so the change is refused and cannot mend the page.
  EXPECT_RAISES(kErrPageSizeOutOfRange, PDPageSetCropBox(page, Rect(0, 0, 15000, 400)));
  PDDocSetRotation(page->doc, 90);
  EXPECT_TRUE(page->flags & kPageUnreadable);
  PDPageSetCropBox(page, Rect(0, 0, 500, 400));
  EXPECT_FALSE(page->flags & kPageUnreadable);
  EXPECT_EQ(page->geometry.width, 500 * kKSFixedOne) << "a rotation of 180 in all";
}

TEST_F(PageTest, AddingAResourceLeavesInheritedOnesAlone) {
  const SmartPDPage page = OpenPage("", "/Resources<</Font<</Old 1>>>>");
  PDPageAddCosResource(page, "Font", "New", CosValue::Int(2));
  // The page sees both Old and New while the root still has only Old, so the inherited dictionary
  // was not written to. Other pages that inherit it would otherwise gain the new font.
  EXPECT_EQ(CosDict(PDPageGetCosResources(page)).FindDict(atoms::Font).Count(), 2);
  EXPECT_EQ(page->doc->pages.FindDict(atoms::Resources).FindDict(atoms::Font).Count(), 1);
}

TEST_F(PageTest, Detectors) {
  // The first case holds values that look like transparency but are not: alpha 1, a soft mask of
  // None and a blend mode list that begins with Compatible. Its OP true is not enough to report
  // overprint either.
  const struct {
    std::string resources;
    bool transparency, overprint;
  } cases[] = {
      {"/ExtGState<</G<</BM[/Compatible/Foo]/CA 1/SMask/None/OP true>>>>", false, false},
      {"/ExtGState<</G<</BM/Multiply/op true/OPM 1>>>>", true, true},
      {"/ColorSpace<</C[/Separation/Gold/DeviceGray null]>>/XObject<</X 4 0 R>>", true, true},
  };
  // The form lists itself among its own XObjects, so a search that did not remember where it had
  // been would never end.
  const std::string form = StreamObject(
      "/Subtype/Form/Resources<</XObject<</X 4 0 R>>/ExtGState<</G<</ca 0/OP true>>>>>>", "");
  for (const auto& expected : cases) {
    const SmartPDPage page = OpenPage("", "/Resources<<" + expected.resources + ">>", {form});
    EXPECT_EQ(PDPageHasTransparency(page, false), expected.transparency) << expected.resources;
    EXPECT_EQ(PDPageHasOverprintExt(page), expected.overprint) << expected.resources;
  }
  // Here the form can be reached only through the appearance of an annotation, so the answer
  // depends on whether annotations are visited.
  const SmartPDPage page = OpenPage("/Annots[<</Subtype/Stamp/F 4/AP<</N 4 0 R>>>>]", "", {form});
  EXPECT_FALSE(PDPageHasTransparency(page, false));
  EXPECT_TRUE(PDPageHasTransparency(page, true));
  // The form's one sign of transparency is ca 0. Once zero alpha is ignored, nothing is left to
  // find, even with annotations visited.
  EXPECT_FALSE(PDPageDetectTransparency(page->dict, kVisitAnnots | kIgnoreZeroAlpha));
}

// Proxies are found in the page's forms and in the forms that they hold; a proxy is not entered.
TEST_F(PageTest, OpiProxiesGiveTheirInks) {
  // These are objects 4 to 10. Object 9 lists itself, to test that the search ends. Object 10 is a
  // proxy that holds another proxy, object 8.
  const Strings forms = {
      StreamObject("/Subtype/Form/OPI<</1.3<</Color[0 0.5 0 0(Gold)]>>>>", ""),
      StreamObject("/Subtype/Form/Resources<</XObject<</O 4 0 R>>>>", ""),
      StreamObject("/Subtype/Form/OPI<</2.0<</Inks[/full_color]>>>>", ""),
      StreamObject("/Subtype/Form/OPI<</1.3<</Color[1 1 1 1]>>>>", ""),
      StreamObject("/Subtype/Form/OPI<</1.3<</Color[1 0 0 0(Cyan)]>>>>", ""),
      StreamObject("/Subtype/Form/Resources<</XObject<</Me 9 0 R/O 4 0 R>>>>", ""),
      StreamObject(
          "/Subtype/Form/OPI<</1.3<</Color[0 0 0 0(Gold)]>>>>/Resources<</XObject<</C 8 0 R>>>>",
          ""),
  };
  // The color [0 0.5 0 0(Gold)] sets the second ink and reports Gold. Reached both directly and
  // through object 5, it is still reported once. The name Cyan is taken as a process ink and not
  // as a spot. Object 10 gives no inks, which shows that the cyan proxy inside it was not entered.
  const struct {
    std::string xobjects;
    std::array<bool, 4> inks;
    std::string spots;
  } cases[] = {
      {"/O 4 0 R", {false, true, false, false}, "Gold "},
      {"/N 5 0 R", {false, true, false, false}, "Gold "},
      {"/N 5 0 R/O 4 0 R", {false, true, false, false}, "Gold "},
      {"/M 9 0 R", {false, true, false, false}, "Gold "},
      {"/P 10 0 R", {false, false, false, false}, "Gold "},
      {"/A 6 0 R", {true, true, true, true}, ""},
      {"/S 7 0 R", {false, false, false, false}, ""},
      {"/C 8 0 R", {true, false, false, false}, ""},
  };
  for (const auto& expected : cases) {
    const SmartPDPage page =
        OpenPage("", "/Resources<</XObject<<" + expected.xobjects + ">>>>", forms);
    std::string spots;
    const std::array<bool, 4> inks =
        PDPageDetectOPIColors(page, [&](std::string_view name, const std::array<double, 4>&) {
          // The space after each name makes a repeated report visible, as "Gold Gold ".
          spots += std::string(name) + " ";
          return true;
        });
    EXPECT_EQ(inks, expected.inks) << expected.xobjects;
    EXPECT_EQ(spots, expected.spots) << expected.xobjects;
  }
}

// No document keeps trap presets: a page answers that it has none, and says so in the first field
// of the record alone.
TEST_F(PageTest, APageWithoutATrapPresetSetsOnlyTheFirstFieldOfTheRecord) {
  const SmartPDPage page = OpenPage("", "");
  PDTrapPresetRec preset;
  // A known byte pattern makes any write to the record visible, and it also fills the padding.
  std::memset(&preset, 0xAB, sizeof preset);
  EXPECT_FALSE(PDPageGetTrapPreset(page, &preset));
  KSFixed first = 0;
  // Copied as raw bytes, so the check rests on the position of the first field and not on its
  // name.
  std::memcpy(&first, &preset, sizeof first);
  EXPECT_EQ(first, 0x10000);
  // Four bytes of 0xAB make an ordinary negative float and not a NaN, so comparing with == works.
  EXPECT_EQ(preset.trapWidth, [] {
    float f;
    std::memset(&f, 0xAB, sizeof f);
    return f;
  }());
  // The record may be null when only the answer is wanted, but the page may not.
  EXPECT_FALSE(PDPageGetTrapPreset(page, nullptr));
  EXPECT_RAISES(kErrBadParameter, PDPageGetTrapPreset(nullptr, nullptr));
  static_assert(sizeof(PDTrapPresetRec) == 60);
}

// A thumbnail maker whose pictures start with the byte 'x'.
const PDThumbMakerProcs kXThumbMaker = {
    sizeof(PDThumbMakerProcs), nullptr,
    [](PDPage, KSFixed, uint16_t, uint16_t, void* rows, void*) -> KSBool {
      // The assignment also gives the result: 'x' is not zero, so the maker reports success. Only
      // the first byte of the rows is written.
      return *static_cast<char*>(rows) = 'x';
    },
    nullptr};

// Content whose freeing the memory figure below counts as 300 MiB given back.
int g_contents_freed = 0;
constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kFreedPerContent = 300 * kMiB;

// The destructor runs when the last reference goes, so the counter shows content that was really
// freed and not merely detached from a page.
struct CountedContent : DrawingContent {
  ~CountedContent() override { ++g_contents_freed; }
  void Reset() override {}
};

// While one of these lives, the free memory reported starts at 1024 MiB and grows by 300 MiB with
// each content freed: 1624 MiB after two. The destructor puts the usual source back, so that later
// tests are not misled.
class MemoryFigure {
 public:
  MemoryFigure() {
    g_contents_freed = 0;
    KSSetMemoryFigureSourceForTesting(
        [] { return 1024 * kMiB + g_contents_freed * kFreedPerContent; });
  }
  ~MemoryFigure() { KSSetMemoryFigureSourceForTesting(nullptr); }
};

bool HasContent(PDDoc doc) {
  // Looks into the cache without acquiring the page, since acquiring would build a new record for
  // a page that had been purged.
  const PDPage page = doc->page_cache.Find(0);
  return page && page->drawing;
}

TEST_F(PageTest, LowMemoryPurgesDocumentsInTurnUntilEnoughIsFree) {
  const MemoryFigure figure;
  const Vector<PDDoc>& open = PDGetGlobals().documents;
  // A copy, because `open` refers to the live list and grows as documents are opened. Documents
  // already open at this point come first, and so the test looks at the last three entries only.
  Vector<PDDoc> docs(open.begin(), open.end());
  for (int i = 0; i < 3; ++i) {
    const PDDoc doc = Open(FlatPdf(1));
    SmartPDPage(doc, 0)->drawing = MakeRef<CountedContent>();
    docs.push_back(doc);
  }
  // The purge goes in the order of the open documents.
  ASSERT_EQ(open, docs);
  const auto content_left = [&] {
    std::vector<bool> left;
    for (size_t i = docs.size() - 3; i < docs.size(); ++i) left.push_back(HasContent(docs[i]));
    return left;
  };

  // The second document brings the figure past what is wanted, so the third keeps its content.
  EXPECT_EQ(PDPurgeMemory(500 * kMiB), 2 * kFreedPerContent);
  EXPECT_EQ(content_left(), (std::vector<bool>{false, false, true}));
  // More than all documents hold: each is purged once and the growth is all that comes back.
  EXPECT_EQ(KSPurgeMemory(UINT64_MAX), kFreedPerContent);
  EXPECT_EQ(content_left(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(g_contents_freed, 3);
  // With nothing left to free the figure does not move, so the answer is 0 and the call still
  // returns.
  EXPECT_EQ(PDPurgeMemory(UINT64_MAX), 0u);
}

TEST_F(PageTest, AThumbnailRunOverSeveralPagesFirstGivesBackIdlePages) {
  // Needed here for setting the counter of freed contents to zero. The size of the figure plays no
  // part in the checks.
  const MemoryFigure figure;
  const PDDoc doc = Open(FlatPdf(2));
  SmartPDPage(doc, 0)->drawing = MakeRef<CountedContent>();
  // One page alone is drawn without a purge; a range of pages purges first.
  PDDocCreateThumbs(doc, 1, 1, &kXThumbMaker, nullptr, atoms::DeviceGray, 8, 1, "ab", nullptr,
                    nullptr, nullptr, nullptr);
  EXPECT_TRUE(HasContent(doc));
  PDDocCreateThumbs(doc, 0, 1, &kXThumbMaker, nullptr, atoms::DeviceGray, 8, 1, "ab", nullptr,
                    nullptr, nullptr, nullptr);
  EXPECT_EQ(g_contents_freed, 1);
  EXPECT_FALSE(HasContent(doc));
  EXPECT_TRUE(PDPageHasThumb(SmartPDPage(doc, 0)));
}

TEST_F(PageTest, UnusedThumbnailRecordsAreFreedFromTheLast) {
  const PDDoc doc = Open(FlatPdf(3));
  PDDocCreateThumbs(doc, kPDAllPages, 0, &kXThumbMaker, nullptr, atoms::DeviceGray, 8, 1, "ab",
                    nullptr, nullptr, nullptr, nullptr);
  // Making thumbnails writes them to the pages but leaves no record behind, so every record
  // counted below comes from a read.
  ASSERT_EQ(PDDocCountThumbRecords(doc), 0u);
  const auto read = [&](int32_t number) {
    const PDThumb thumb = PDPageAcquireThumb(SmartPDPage(doc, number));
    EXPECT_TRUE(thumb) << number;
    return thumb;
  };
  // Reading a new thumbnail frees unused records, the last first, until one is left.
  PDThumbRelease(read(0));
  // Page 0's record is unused but is the only one, so it stays, and page 1 makes two.
  PDThumbRelease(read(1));
  EXPECT_EQ(PDDocCountThumbRecords(doc), 2u);
  const PDThumb first = read(0);
  // Page 0 is held and page 1 is not, so reading page 2 frees the record of page 1 and adds its
  // own: two again.
  PDThumbRelease(read(2));
  EXPECT_EQ(PDDocCountThumbRecords(doc), 2u);
  // The record of page 0 is the one that stayed, and a purge leaves it while it is held.
  KSCallPurgeProcs(UINT64_MAX);
  EXPECT_EQ(PDDocCountThumbRecords(doc), 1u);
  EXPECT_EQ(read(0), first);
  // Held twice, through `first` and through the read in the check above, so it takes two releases
  // before it can be freed.
  PDThumbRelease(first);
  PDThumbRelease(first);
  // Dropping a page's thumbnail frees what nobody holds.
  PDPageSetRotate(SmartPDPage(doc, 1), 90);
  EXPECT_EQ(PDDocCountThumbRecords(doc), 0u);
}

TEST_F(PageTest, ThumbnailsAreMadeAndReadBack) {
  const SmartPDPage page = OpenPage("/MediaBox[0 0 850 1100]");
  // Two colours would fit into one bit, but the image says eight.
  PDDocCreateThumbs(page->doc, kPDAllPages, 0, &kXThumbMaker, nullptr, atoms::DeviceRGB, 8, 1,
                    "abcdef", nullptr, nullptr, nullptr, nullptr);

  // The record must be released once for each acquire. The release too many further down raises.
  const PDThumb thumb = PDPageAcquireThumb(page);
  int32_t height, width;
  // The height comes before the width in this call.
  const KSStm samples = PDThumbGetImageData(thumb, &height, &width, nullptr, nullptr);
  char first = 0;
  KSStmRead(&first, 1, 1, samples);
  KSStmClose(samples);
  // The height is 105, and the width keeps the page's shape: 105 x 850 / 1100 is 81.1, cut to 81.
  EXPECT_EQ(std::tuple(width, height, first), std::tuple(81, 105, 'x'));
  PDThumbRelease(thumb);
  EXPECT_RAISES(kErrBadUnlock, PDThumbRelease(thumb));

  // Two by two pixels of eight bits need four bytes, and three are given. The setter takes them
  // all the same, so the error shows up when the thumbnail is read.
  PDPageSetThumb(page, 2, 2, 8, "abc", 3, atoms::DeviceGray, KSAtomNull, 0, nullptr, 0);
  EXPECT_RAISES(kErrBadThumbnail, PDPageAcquireThumb(page));
  // After one failure the page answers with null and does not raise again, so a caller must be
  // ready for both.
  EXPECT_EQ(PDPageAcquireThumb(page), nullptr);
  // The failure is noted in the document's log once, when it is met.
  ASSERT_EQ(page->doc->errors.entries.size(), 1u);
  EXPECT_EQ(page->doc->errors.entries[0].code, kErrBadThumbnail);
}

char FirstThumbnailByte(PDThumb thumb) {
  // The caller keeps its hold on the thumbnail; only the stream opened here is closed. If nothing
  // can be read, the answer is 0.
  const KSStm samples = PDThumbGetImageData(thumb, nullptr, nullptr, nullptr, nullptr);
  char first = 0;
  KSStmRead(&first, 1, 1, samples);
  KSStmClose(samples);
  return first;
}

// A page has one record, which shows the page's thumbnail of the moment, also to those who held
// it before the page got another.
TEST_F(PageTest, APageThatGetsAnotherThumbnailShowsItInItsRecord) {
  const SmartPDPage page = OpenPage("");
  PDPageSetThumb(page, 2, 2, 8, "\1\2\3\4", 4, atoms::DeviceGray, KSAtomNull, 0, nullptr, 0);
  const PDThumb held = PDPageAcquireThumb(page);
  // Replaced while `held` is still out. The record must not keep the samples it read before, or
  // the check of the first byte would find 1 instead of 9.
  PDPageSetThumb(page, 2, 2, 8, "\11\12\13\14", 4, atoms::DeviceGray, KSAtomNull, 0, nullptr, 0);
  const PDThumb again = PDPageAcquireThumb(page);
  EXPECT_EQ(again, held);
  EXPECT_EQ(FirstThumbnailByte(held), '\11');
  EXPECT_EQ(PDDocCountThumbRecords(page->doc), 1u);
  PDThumbRelease(again);
  PDThumbRelease(held);
  EXPECT_RAISES(kErrBadUnlock, PDThumbRelease(held));
}

// Running out of memory while reading a thumbnail counts as a failure like any other, so that
// thumbnails are not tried again until they are made afresh.
TEST_F(PageTest, AThumbnailReadThatRunsOutOfMemoryIsNotTriedAgain) {
  static RefusingSizes memory;
  // The allocator is static, so its state is set afresh in case an earlier run has left something
  // in it.
  memory.Restart();
  const SmartPDPage page = OpenPage("");
  // 10000 bytes, well above the limit of 4096 set below, so that reading the samples runs into the
  // refusal while small allocations still succeed.
  const std::string rows(100 * 100, 'x');
  PDPageSetThumb(page, 100, 100, 8, rows.data(), static_cast<int32_t>(rows.size()),
                 atoms::DeviceGray, KSAtomNull, 0, nullptr, 0);
  // Set only after the page and its thumbnail are in place, and lifted right after the read, so
  // that neither the preparation nor the checks run short of memory.
  memory.refused_from = 4096;
  const KSErrorCode error = Try([&] { PDThumbRelease(PDPageAcquireThumb(page)); });
  memory.refused_from = SIZE_MAX;
  EXPECT_EQ(error, kErrNoMemory);
  EXPECT_EQ(PDPageAcquireThumb(page), nullptr);
  // A page that already has a Thumb entry gets no new one when thumbnails are made, so the old
  // entry has to go first.
  page->dict.Remove(atoms::Thumb);
  PDDocCreateThumbs(page->doc, kPDAllPages, 0, &kXThumbMaker, nullptr, atoms::DeviceGray, 8, 0,
                    nullptr, nullptr, nullptr, nullptr, nullptr);
  const PDThumb thumb = PDPageAcquireThumb(page);
  EXPECT_EQ(FirstThumbnailByte(thumb), 'x');
  PDThumbRelease(thumb);
}

// In a file that is still arriving, a thumbnail whose bytes are not there yet is read once they
// are: waiting for them is no failure.
TEST_F(PageTest, AThumbnailIsReadOnceItsBytesHaveArrived) {
  const std::string rows(300 * 300, 't');
  std::string file = "%PDF-1.4\n";
  Vector<size_t> offsets;
  const auto object = [&](const std::string& text) {
    // The offset is noted before the text is added, and the number of offsets so far is the
    // object's number. The first object is number 1 and starts at byte 9, just after the header
    // line.
    offsets.push_back(file.size());
    file += std::to_string(offsets.size()) + " 0 obj\n" + text + "\nendobj\n";
  };
  object("<</Type/Catalog/Pages 2 0 R>>");
  object("<</Type/Pages/Count 1/Kids[3 0 R]>>");
  object("<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Thumb 4 0 R>>");
  // The blocks of the file that hold the rows hold nothing else.
  const std::string padding = "%" + std::string(100000, ' ') + "\n";
  file += padding;
  object(StreamObject("/Width 300/Height 300/BitsPerComponent 8/ColorSpace/DeviceGray", rows));
  // Seven is the length of "stream\n", so `data` is the place of the first byte of the rows.
  const size_t data = file.find("stream\n", offsets.back()) + 7;
  file += padding;
  const size_t table = file.size();
  file += "xref\n0 5\n0000000000 65535 f \n";
  // An entry needs ten digits with leading zeros. Adding 10000000000 makes eleven and the first is
  // cut off: offset 9 gives 0000000009.
  for (const size_t at : offsets)
    file += std::to_string(10000000000 + at).substr(1) + " 00000 n \n";
  file += "trailer<</Size 5/Root 1 0 R>>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";

  const std::string path = Write(file);
  KSFileSysRec record = *KSGetDefaultFileSys();
  record.getFileFlags = [](KSMDFile) -> uint32_t {
    return kKSFileSlowTransfer | kKSFileUseMRead | kKSFileStillArriving;
  };
  // Answers without an error but delivers nothing, so the missing bytes come only from the pushes
  // below.
  record.slot0D8 = [](KSMDFile, KSFile, const BlockPair32*, int32_t) {
    return KSErrorCode{kNoError};
  };
  const File arriving(PathName::Copy(&record, PathName::FromString(path.c_str()).GetKSPathName()),
                      kKSFileRead);
  KSFileSetRaiseOnBytesNotReady(arriving.get(), true);
  const size_t head = 1000;
  // Everything up to the first 1000 bytes of the rows is pushed, then everything after the rows.
  // The table at the end is there, so the document opens, but 89000 bytes of the samples are
  // missing.
  KSFilePushData(arriving.get(), file.data(), 0, static_cast<int32_t>(data + head));
  const size_t tail = data + rows.size();
  KSFilePushData(arriving.get(), file.data() + tail, static_cast<uint32_t>(tail),
                 static_cast<int32_t>(file.size() - tail));
  const PDDoc doc = PDDocOpenFromKSFile(arriving.get(), nullptr, false);
  {
    // The block ends before the document is closed, so that the page is released first.
    const SmartPDPage page(doc, 0);
    // This error must not be remembered as a failed read, unlike the ones in the tests above.
    // Otherwise the acquire after the last push would give null.
    EXPECT_RAISES(kErrBytesNotReady, PDPageAcquireThumb(page));
    KSFilePushData(arriving.get(), file.data() + data + head, static_cast<uint32_t>(data + head),
                   static_cast<int32_t>(rows.size() - head));
    const PDThumb thumb = PDPageAcquireThumb(page);
    EXPECT_EQ(thumb ? FirstThumbnailByte(thumb) : 0, 't');
    PDThumbRelease(thumb);
  }
  PDDocClose(doc);
}

TEST_F(PageTest, AThumbnailInUseOutlivesALowMemoryPurge) {
  const SmartPDPage page = OpenPage("/MediaBox[0 0 72 72]");
  PDDocCreateThumbs(page->doc, kPDAllPages, 0, &kXThumbMaker, nullptr, atoms::DeviceGray, 8, 1,
                    "ab", nullptr, nullptr, nullptr, nullptr);
  const PDThumb thumb = PDPageAcquireThumb(page);
  // Asks for as much as can be had while the thumbnail is held. Its samples are read only
  // afterwards, so they must have survived.
  KSCallPurgeProcs(UINT64_MAX);
  int32_t height = 0, width = 0;
  const KSStm samples = PDThumbGetImageData(thumb, &height, &width, nullptr, nullptr);
  char first = 0;
  KSStmRead(&first, 1, 1, samples);
  KSStmClose(samples);
  EXPECT_EQ(first, 'x');
  PDThumbRelease(thumb);
}

TEST_F(PageTest, IndexedThumbnailsMayHaveTheBitsOfTheirTable) {
  // Sixteen colours take four bits a pixel, although BitsPerComponent says eight: 4 x 2 pixels.
  const std::string table(16 * 3, 'c');
  const std::string rgb = "/Width 4/Height 2/BitsPerComponent 8/ColorSpace[/Indexed/DeviceRGB 15(";
  // Eight pixels take four bytes at four bits and eight bytes at eight bits, and both are
  // accepted. Six bytes fit neither. The last case has enough data and a table longer than the 64
  // bytes that sixteen CMYK colours need, and is still refused.
  const std::tuple<std::string, std::string, KSErrorCode> cases[] = {
      {rgb + table + ")]", "\x01\x23\x45\x67", kNoError},
      {rgb + table + ")]", "01234567", kNoError},
      {rgb + table + ")]", "012345", kErrBadThumbnail},
      {"/Width 4/Height 2/BitsPerComponent 8/ColorSpace[/Indexed/DeviceCMYK 15(" + table + table +
           ")]",
       "0123", kErrBadThumbnail},
  };
  for (const auto& [entries, data, error] : cases) {
    const SmartPDPage page = OpenPage("/Thumb 4 0 R", "", {StreamObject(entries, data)});
    PDThumb thumb = nullptr;
    EXPECT_EQ(Try([&] { thumb = PDPageAcquireThumb(page); }), error) << data.size();
    // When the read raises, `thumb` is still null, and releasing null does nothing.
    PDThumbRelease(thumb);
  }
}

TEST_F(PageTest, ThumbnailColoursAreCheckedOnlyForAPageThatNeedsOne) {
  const SmartPDPage page = OpenPage("/Thumb 4 0 R", "", {StreamObject("", "")});
  int changes = 0;
  const Listener listener(
      kPDDocDidChangeThumbs, [](PDDoc, void* count) { ++*static_cast<int*>(count); }, &changes);
  // Lab is not accepted for a thumbnail, but the one page already has a Thumb entry, so the
  // colours are never looked at. Listeners are told even though nothing was made.
  PDDocCreateThumbs(page->doc, kPDAllPages, 0, nullptr, nullptr, atoms::Lab, 8, 0, nullptr, nullptr,
                    nullptr, nullptr, nullptr);
  EXPECT_EQ(changes, 1);

  page->dict.Remove(atoms::Thumb);
  EXPECT_RAISES(kErrBadParameter,
                PDDocCreateThumbs(page->doc, kPDAllPages, 0, nullptr, nullptr, atoms::Lab, 8, 0,
                                  nullptr, nullptr, nullptr, nullptr, nullptr));
  // The failed run is announced as well, so listeners cannot take the event as proof of a new
  // thumbnail.
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(PDPageHasThumb(page));
}

TEST_F(PageTest, DamagedTransitionsReadAsNone) {
  const SmartPDPage page = OpenPage("/Trans<</D 40000>>/Dur/Long");
  // The damaged dictionary is not handed out as the page's transition, but its duration can be
  // read directly: 40000 is more than a KSFixed can hold and becomes the largest value. A Dur that
  // is a name means no automatic advance.
  EXPECT_EQ(PDPageGetTransition(page), PDTransNull());
  EXPECT_EQ(PDTransGetDuration(page->dict.Get(atoms::Trans)), kKSFixedMax);
  EXPECT_EQ(PDPageGetDuration(page), kPDNoAutomaticAdvance);
  PDPageSetTransition(page, PDTransNew(page->doc, atoms::R, kKSFixedHalf));
  EXPECT_EQ(PDTransGetDuration(PDPageGetTransition(page)), kKSFixedHalf);
}

TEST_F(PageTest, DestinationsFollowThePagesRotation) {
  const SmartPDPage page = OpenPage("/Rotate 90");
  const KSFixedRect rect = Rect(10, 20, 30, 40);
  KSFixedRect read;
  KSFixed zoom;
  int32_t number;
  PDViewDestGetAttr(PDViewDestCreate(page->doc, page, atoms::XYZ, &rect, kPDViewDestUnspecified),
                    &number, nullptr, &read, &zoom);
  // On a page turned by 90 the corner shown at the top left is the lower left one of the unturned
  // rectangle, so the top comes from rect.bottom, 20, and not from 40.
  EXPECT_EQ(std::tuple(number, read.left, read.top, zoom),
            std::tuple(0, rect.left, rect.bottom, kPDViewDestUnspecified));
  // The destination is made for another document, so the page is given by its number, 0, and not
  // by a reference. The place kept is rect.left, 10, since the turn makes the page's x run down
  // the screen.
  const CosArray remote = PDViewDestCreate(PDDocCreate(), page, atoms::FitH, &rect, 0);
  EXPECT_EQ(remote[0].AsInt(), 0);
  EXPECT_EQ(remote[2].AsInt(), 10);
  // The atom names no way of fitting a page to the window, so no destination is made.
  EXPECT_RAISES(kErrBadAction, PDViewDestCreate(page->doc, page, atoms::Page, &rect, 0));
}

}  // namespace
}  // namespace zolf::test

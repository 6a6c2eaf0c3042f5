// A page's boxes, unit and records as a host sees them through the public calls.
#include "document/fixtures.h"

#include <array>

#include "document/pages/page_errors.h"
#include "io/files/file.h"
#include "zolf/annot_handler.h"
#include "zolf/cos_doc.h"
#include "zolf/destination.h"
#include "zolf/page.h"
#include "zolf/permissions.h"
#include "zolf/transition.h"

namespace zolf::test {
namespace {

// Opens documents of one page whose dictionary each test fills in itself. The MediaBox is fixed at
// 100 by 100, so a test need give only the entries that it is about.
class PageBoxTest : public DocumentTest {
 protected:
  // `entries` is pasted as it stands behind the MediaBox, so it has to be complete PDF keys and
  // values, or empty. The Resources sit on the Pages node and not on the page, which therefore has
  // to inherit them. The page comes back acquired, and the caller must release it.
  PDPage OpenPage(const std::string& entries) {
    return PDDocAcquirePage(
        Open(MakePdf({"<</Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]/Resources<</A 1>>>>",
                      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]" + entries + ">>"})),
        0);
  }
};

// The returned flag and the rectangle are checked apart, because a box that is absent still fills
// the rectangle with a default. "/TrimBox[10 10 200 50]" is found and its right edge is cut from
// 200 to the 100 of the MediaBox. With no TrimBox the answer is false and the rectangle is the
// whole page.
TEST_F(PageBoxTest, BoxesAreChosenClippedAndTold) {
  // `found` does not mean that the entry was usable: "/TrimBox 7" is known to the page, so the
  // call says true, yet a number is no box and the default comes back. Rotate names no box at all,
  // so it gives false with the CropBox as the rectangle. The default is the CropBox where there is
  // one, and otherwise the MediaBox.
  const struct {
    std::string entries;
    KSAtom box;
    bool found;
    KSFixedRect rect;
  } cases[] = {
      {"/TrimBox[10 10 200 50]", atoms::TrimBox, true, Rect(10, 10, 100, 50)},
      {"", atoms::TrimBox, false, Rect(0, 0, 100, 100)},
      {"/TrimBox 7", atoms::TrimBox, true, Rect(0, 0, 100, 100)},
      // A box whose left edge is negative and also its right one reads as absent.
      {"/CropBox[5 5 50 50]/ArtBox[-1 -1 -1 -1]", atoms::ArtBox, true, Rect(5, 5, 50, 50)},
      {"/BleedBox[-5 0 -5 90]", atoms::BleedBox, true, Rect(0, 0, 100, 100)},
      {"/CropBox[5 5 50 50]", atoms::Rotate, false, Rect(5, 5, 50, 50)},
      {"/CropBox[5 5 50 50]", atoms::MediaBox, true, Rect(0, 0, 100, 100)},
      // Wholly outside: empty, so out of range, and 3 by 3 at its corner.
      {"/CropBox[200 200 300 300]", atoms::CropBox, true, Rect(200, 200, 203, 203)},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.entries);
    const PDPage page = OpenPage(expected.entries);
    KSFixedRect rect;
    EXPECT_EQ(PDPageGetBox(page, expected.box, &rect), expected.found);
    EXPECT_EQ(rect, expected.rect);
    PDPageRelease(page);
  }
}

// Reading forces the unit into the range from 1 to 75000: 0.5 reads as 1 and 100000 as 75000. A
// value that is not a number, such as the name Big, reads as 1, the same as no entry.
TEST_F(PageBoxTest, TheUserUnitIsBoundedAndOneIsNotWritten) {
  const std::pair<std::string, float> cases[] = {{"", 1},
                                                 {"/UserUnit 0.5", 1},
                                                 {"/UserUnit 100000", 75000},
                                                 {"/UserUnit 2", 2},
                                                 {"/UserUnit/Big", 1}};
  for (const auto& [entries, unit] : cases) {
    SCOPED_TRACE(entries);
    const PDPage page = OpenPage(entries);
    EXPECT_EQ(PDPageGetUserUnitSize(page), unit);
    PDPageRelease(page);
  }
  const PDPage page = OpenPage("/UserUnit 2");
  KSFloatRect rect;
  EXPECT_TRUE(PDPageGetBoxInUserUnits(page, atoms::MediaBox, &rect));
  // The MediaBox is 100 wide and the unit is 2, so the right edge is 100 * 2 = 200.
  EXPECT_EQ(rect.right, 200);
  // Setting is stricter than reading: a stored unit that is too small is raised to 1, but a caller
  // who passes 0 gets an error.
  EXPECT_RAISES(kErrBadParameter, PDPageSetUserUnitSize(page, 0));
  PDPageSetUserUnitSize(page, 1);
  EXPECT_EQ(PDPageGetUserUnitSize(page), 1);
  PDPageSetUserUnitSize(page, 3);
  EXPECT_EQ(PDPageGetUserUnitSize(page), 3);
  PDPageRelease(page);
}

// Follows the use count of one page record through its life. OpenPage leaves it at 1,
// PDDocAcquirePage makes it 2 and PDPageAcquirePage 3. The two releases of `again` bring it back
// to 1, and the release at the end uses up the last one.
TEST_F(PageBoxTest, RecordsAreCountedAndNumbersChecked) {
  const PDPage page = OpenPage("");
  const PDDoc doc = PDPageGetDoc(page);
  // The document has one page, numbered 0, so 1 is the first number out of range.
  EXPECT_RAISES(kErrBadParameter, PDDocAcquirePage(doc, 1));
  const PDPage again = PDDocAcquirePage(doc, 0);
  // Acquiring a page that is already held gives the same record, so what one holder sees of its
  // number or dictionary the other sees too.
  EXPECT_EQ(again, page);
  // Null is accepted by both calls and changes no count.
  PDPageAcquirePage(nullptr);
  PDPageRelease(nullptr);
  PDPageAcquirePage(again);
  PDPageRelease(again);
  PDPageRelease(again);
  // The page has no Resources of its own, so the call has to climb to the Parent and return the
  // dictionary found there.
  EXPECT_TRUE(
      CosObjEqual(PDPageGetCosResources(page),
                  CosDictGet(CosDictGet(PDPageGetCosObj(page), atoms::Parent), atoms::Resources)));
  PDPageRelease(page);
  // The count is already zero here, so one release too many is reported as an error and not passed
  // over.
  EXPECT_RAISES(kErrBadUnlock, PDPageRelease(page));
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// A handle is refused in different ways. A Cos document that no PDDoc was made for raises
// kErrNoPDDoc, a null one raises kErrBadParameter, and asking a null PDDoc for its Cos document
// quietly gives null.
TEST(DocumentHandle, StaleAndForeignHandlesAreRefusedOrIgnored) {
  const CosDoc bare = CosDocCreate(0);
  EXPECT_RAISES(kErrNoPDDoc, PDDocFromCosDoc(bare));
  CosDocClose(bare);
  EXPECT_RAISES(kErrBadParameter, PDDocFromCosDoc(nullptr));
  EXPECT_EQ(PDDocGetCosDoc(nullptr), nullptr);

  const PDDoc doc = PDDocCreate();
  EXPECT_EQ(PDDocFromCosDoc(PDDocGetCosDoc(doc)), doc);
  // This pair balances itself, so the document is still open for the close that follows.
  PDDocAcquire(doc);
  PDDocRelease(doc);
  PDDocClose(doc);
  // `doc` is stale from here on. Calls that need the document raise, while a release of the stale
  // handle, or of null, does nothing, so cleanup code may run after the close.
  EXPECT_RAISES(kErrBadParameter, PDDocAcquire(doc));
  EXPECT_RAISES(kErrBadParameter, PDDocGetFile(doc));
  PDDocRelease(doc);
  PDDocRelease(nullptr);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

TEST_F(DocumentTest, PagesAreFoundByNumberAndNumberedByDictionary) {
  // Page 2 claims a Parent that does not list it; the root's Count says 4 of 3 kids.
  const PDDoc doc =
      Open(MakePdf({"<</Pages 2 0 R>>", "<</Type/Pages/Count 4/Kids[3 0 R 4 0 R 5 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/Tag 0>>", "<</Type/Page/Parent 2 0 R/Tag 1>>",
                    "<</Type/Page/Tag 2>>"}));
  // The page's number is found from the dictionary by way of its Parent, which must list it. Pages
  // 0 and 1 meet this and give back the number that they were fetched by.
  const CosObj first = PDDocGetPageObjByNum(doc, 0);
  EXPECT_EQ(PDPageNumFromCosObj(first), 0);
  EXPECT_EQ(PDPageNumFromCosObj(PDDocGetPageObjByNum(doc, 1)), 1);
  // An object that is no page gives -1 and raises nothing.
  EXPECT_EQ(PDPageNumFromCosObj(CosNewNull()), -1);
  // Without a Parent the page has no number.
  EXPECT_EQ(PDPageNumFromCosObj(PDDocGetPageObjByNum(doc, 2)), -1);
  // A number past the end gives the null object here, whereas PDDocAcquirePage raises for one.
  EXPECT_TRUE(CosObjEqual(PDDocGetPageObjByNum(doc, 99), CosNewNull()));
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

TEST_F(DocumentTest, CatalogEntriesReadAsTheirNumbersAndLengths) {
  const PDDoc doc = Open(
      MakePdf({"<</Pages 2 0 R/PageMode/FullScreen/ViewerPreferences<</NonFullScreenPageMode/UseOC"
               "/PageDirection/R2L>>/Lang(en-GB)>>",
               "<</Type/Pages/Count 1/Kids[3 0 R]>>", "<</Type/Page/Parent 2 0 R>>"},
              "/ID[<0102030405> <AABB>]"));
  // FullScreen as the PageMode and the mode in NonFullScreenPageMode are two separate entries, and
  // the two calls are checked side by side because both draw on them.
  EXPECT_TRUE(PDDocGetFullScreen(doc));
  EXPECT_EQ(PDDocGetPageMode(doc), 6);
  EXPECT_FALSE(PDDocIsLeftToRight(doc));

  char lang[4];
  // Without a buffer the call returns the full length, 5 for "en-GB". With a buffer of 4 it
  // returns the 3 characters that fitted before the closing zero, so the result then tells what
  // was written and not what was needed.
  EXPECT_EQ(PDDocGetLang(doc, nullptr, 0), 5);
  EXPECT_EQ(PDDocGetLang(doc, lang, sizeof lang), 3);
  EXPECT_STREQ(lang, "en-");

  uint8_t id[3];
  // Unlike the language, the ID reports its full length of 5 even when the buffer takes 3 bytes,
  // so a caller can tell that it was cut. The third byte shows that the buffer was filled to its
  // end.
  EXPECT_EQ(PDDocGetID(doc, 0, id, sizeof id), 5);
  EXPECT_EQ(id[2], 3);
  EXPECT_EQ(PDDocGetID(doc, 1, nullptr, 0), 2);
  // An index past the two strings of the ID gives a length of 0, but a negative index is an error
  // of the caller and raises.
  EXPECT_EQ(PDDocGetID(doc, 2, id, sizeof id), 0);
  EXPECT_RAISES(kErrBadParameter, PDDocGetID(doc, -1, id, sizeof id));

  // Only the bits that hosts may set are kept, and clearing the changed bit cleans the file.
  PDDocSetFlags(doc, 0x8 | 0x40 | 0x100000);
  // The mask leaves out other flags that the document may carry. Of the three bits that were asked
  // for, 0x8 alone reads back.
  EXPECT_EQ(PDDocGetFlags(doc) & (0x8 | 0x40 | 0x100000), 0x8);
  PDDocSetFlags(doc, kPDDocNeedsSave);
  EXPECT_TRUE(PDDocGetFlags(doc) & kPDDocNeedsSave);
  PDDocClearFlags(doc, kPDDocNeedsSave | 0x8);
  EXPECT_FALSE(PDDocGetFlags(doc) & (kPDDocNeedsSave | 0x8));

  PDDocSetPageMode(doc, 2);
  EXPECT_EQ(PDDocGetPageMode(doc), 2);
  // Leaving full screen when the document is not in it must not disturb the mode that was just
  // set, so 2 reads back again.
  PDDocSetFullScreen(doc, false);
  EXPECT_EQ(PDDocGetPageMode(doc), 2);
  EXPECT_FALSE(PDDocGetFullScreen(doc));
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// Permissions can be narrowed when a document is opened, even for a file without encryption. The
// same parameters serve both opens: the first gives up editing, the second gives up every bit.
TEST_F(DocumentTest, WhatTheOpenerGivesUpIsRefused) {
  const std::string path = Write(MakePdf({"<</Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                                          "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>"}));
  const auto name = PathName::FromString(path.c_str());
  PDDocOpenParams params{.size = sizeof(PDDocOpenParams),
                         .path = name.GetKSPathName(),
                         .repair = true,
                         .restrictions = kPDPermEdit};
  const PDDoc doc = PDDocOpenWithParams(&params);
  EXPECT_FALSE(PDDocGetPermissions(doc) & kPDPermEdit);
  // The loss shows in three ways: the bit is gone, a request for the operation is not granted, and
  // the setters themselves raise, so a host that asks nothing beforehand is stopped too.
  EXPECT_NE(PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpModify, nullptr), kPDPermGranted);
  EXPECT_RAISES(kErrNotPermitted, PDDocSetPageMode(doc, 2));
  const PDPage page = PDDocAcquirePage(doc, 0);
  EXPECT_RAISES(kErrNotPermitted, PDPageSetBox(page, atoms::TrimBox, Rect(1, 1, 50, 50)));
  EXPECT_RAISES(kErrNotPermitted, PDPageSetBox(page, atoms::MediaBox, Rect(0, 0, 80, 80)));
  // Asking for every operation of a kind does not pass over the one given up.
  EXPECT_NE(PDDocPermRequest(doc, kPDPermObjPage, kPDPermOpAll, nullptr), kPDPermGranted);
  // Giving up editing leaves annotations alone, so all operations on them are still granted.
  EXPECT_EQ(PDDocPermRequest(doc, kPDPermObjAnnot, kPDPermOpAll, nullptr), kPDPermGranted);
  PDPageRelease(page);
  PDDocClose(doc);

  params.restrictions = 0xFFFFFFFF;
  const PDDoc locked = PDDocOpenWithParams(&params);
  const PDPage locked_page = PDDocAcquirePage(locked, 0);
  // Making a stream in the restricted document is expected to succeed, since it stands outside the
  // check. What must be refused is tying it to the page.
  const CosObj stream =
      CosNewStream(PDDocGetCosDoc(locked), true, nullptr, 0, false, CosNewNull(), CosNewNull(), 0);
  EXPECT_RAISES(kErrNotPermitted, PDPageAddCosResource(locked_page, "XObject", "A", stream));
  PDPageRelease(locked_page);
  PDDocClose(locked);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// The listener counts announcements, which shows that a range with its ends reversed is refused
// before any listener hears of a deletion.
TEST_F(DocumentTest, DeletedRangesAreNamedByEndsOrWholes) {
  int told = 0;
  const Listener listener(
      kPDDocWillDeletePages,
      [](PDDoc, int32_t, int32_t, void* count) { ++*static_cast<int*>(count); }, &told);
  const PDDoc doc = Open(FlatPdf(5));
  const PDPage last = PDDocAcquirePage(doc, 4);
  EXPECT_RAISES(kErrBadParameter, PDDocDeletePages(doc, 3, 2, nullptr, nullptr));
  EXPECT_EQ(told, 0);
  PDDocDeletePages(doc, 0, 2, nullptr, nullptr);
  EXPECT_EQ(Tags(doc), (Strings{"p3", "p4"}));
  // `last` was page 4, and three pages in front of it went, so its record now says 4 - 3 = 1.
  EXPECT_EQ(PDPageGetNumber(last), 1);
  // The page has to be let go before the next call deletes it, because a held page makes a
  // deletion raise kErrPagesInUse.
  PDPageRelease(last);
  // kPDLastPage stands for the end of the document, so here the range is page 1 to page 1.
  PDDocDeletePages(doc, 1, kPDLastPage, nullptr, nullptr);
  EXPECT_EQ(Tags(doc), (Strings{"p3"}));

  const PDDoc other = Open(FlatPdf(3));
  // With kPDAllPages as the first page the second number is not read as an end: the 0 does not
  // stop all three pages from going. The tree must be sound even with nothing in it.
  PDDocDeletePages(other, kPDAllPages, 0, nullptr, nullptr);
  EXPECT_EQ(PDDocGetNumPages(other), 0);
  ExpectSoundTree(other);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// A value that equals the default is expressed by leaving its key out. The getters therefore have
// to supply the default, which is why each missing key is paired with a read.
TEST_F(PageBoxTest, DefaultTimingsAreNotWritten) {
  const PDPage page = OpenPage("/Dur 3");
  const CosObj dict = PDPageGetCosObj(page);
  const PDTrans plain = PDTransNew(PDPageGetDoc(page), atoms::R, kKSFixedOne);
  EXPECT_FALSE(CosDictKnown(PDTransGetCosObj(plain), atoms::D));
  EXPECT_EQ(PDTransGetDuration(plain), kKSFixedOne);
  PDPageSetTransition(page, plain);
  EXPECT_TRUE(PDPageHasTransition(page));
  // The null transition removes the Trans key instead of storing a null.
  PDPageSetTransition(page, PDTransNull());
  EXPECT_FALSE(CosDictKnown(dict, atoms::Trans));

  // Durations are fixed point numbers, so the 3 seconds of the file read as 3 * kKSFixedOne.
  EXPECT_EQ(PDPageGetDuration(page), 3 * kKSFixedOne);
  PDPageSetDuration(page, kPDNoAutomaticAdvance);
  EXPECT_FALSE(CosDictKnown(dict, atoms::Dur));
  EXPECT_EQ(PDPageGetDuration(page), kPDNoAutomaticAdvance);
  PDPageRelease(page);
}

// Unreadable entries read as the defaults, and the document's log tells why; strict page errors
// raise instead.
TEST_F(PageBoxTest, DamagedTimingsReadAsDefaultsAndAreLogged) {
  const PDPage page = OpenPage("/Trans 3/Dur(soon)");
  const PDDoc doc = PDPageGetDoc(page);
  EXPECT_EQ(CosObjGetType(PDPageGetTransition(page)), kCosNull);
  EXPECT_EQ(PDPageGetDuration(page), kPDNoAutomaticAdvance);
  // Each of the two reads above logged one problem. Entry 0 belongs to the transition, which was
  // read first.
  ASSERT_EQ(PDDocErrLogCount(doc), 2);
  KSErrorCode code = kNoError;
  char text[128];
  EXPECT_GT(PDDocErrLogGet(doc, 0, &code, text, sizeof text), 0);
  EXPECT_EQ(code, kErrBadPagesRoot);
  // Searching backwards from position 0 can match nowhere but at the start, so this tests the
  // prefix. The line number is left open.
  EXPECT_EQ(std::string_view(text).rfind("HANDLER transition.cpp line ", 0), 0u) << text;
  {
    // Strictness lasts as long as this object, so it is over again when the page is released.
    const StrictPageErrors strict;
    EXPECT_RAISES(kErrBadPagesRoot, PDPageGetTransition(page));
  }
  PDPageRelease(page);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

TEST_F(DocumentTest, DestinationsReadAndResolveAsWritten) {
  const PDDoc doc =
      Open(MakePdf({"<</Pages 2 0 R/Dests<</Page<</D[3 0 R/Fit]>>>>"
                    "/Names<</Dests<</Names[<FEFF00E9> [3 0 R/FitH 9]]>>>>>>",
                    "<</Type/Pages/Count 1/Kids[3 0 R]>>", "<</Type/Page/Parent 2 0 R>>",
                    "[3 0 R/FitR 0 500 400 100]", "[3 0 R 7 1 2 3 4]"}));
  const CosDoc cos = PDDocGetCosDoc(doc);
  KSAtom fit;
  KSFixedRect rect;
  // Starts at a value that no answer has, so a call that left the number alone would be noticed.
  int32_t number = -5;
  PDViewDestGetAttr(CosDocGetObjByID(cos, 4), &number, &fit, &rect, nullptr);
  // The file gives FitR as left 0, bottom 500, right 400, top 100. The rectangle comes back with
  // bottom and top put in order, 100 and 500.
  EXPECT_EQ(std::tuple(number, fit, rect), std::tuple(0, atoms::FitR, Rect(0, 100, 400, 500)));
  // This destination has the number 7 where the name of the fit belongs, and it must still read as
  // FitR with its four numbers.
  PDViewDestGetAttr(CosDocGetObjByID(cos, 5), nullptr, &fit, &rect, nullptr);
  EXPECT_EQ(std::tuple(fit, rect), std::tuple(atoms::FitR, Rect(1, 2, 3, 4)));

  // A name is looked up in the Dests dictionary of the catalog. The value there is a dictionary,
  // so the destination has to be taken out of its D entry.
  const PDViewDest named = PDViewDestResolve(CosNewName(cos, false, atoms::Page), doc);
  PDViewDestGetAttr(named, nullptr, &fit, nullptr, nullptr);
  EXPECT_EQ(fit, atoms::Fit);
  // é in PDFDocEncoding finds the key stored as UTF-16.
  const PDViewDest string = PDViewDestResolve(CosNewString(cos, false, "\xE9", 1), doc);
  PDViewDestGetAttr(string, nullptr, &fit, nullptr, nullptr);
  EXPECT_EQ(fit, atoms::FitH);
  // Fit is a name that the Dests dictionary does not hold, and a failed lookup gives the null
  // object without raising.
  EXPECT_TRUE(
      CosObjEqual(PDViewDestResolve(CosNewName(cos, false, atoms::Fit), doc), CosNewNull()));

  const PDPage page = PDDocAcquirePage(doc, 0);
  // The array holds the page, XYZ, left, top and zoom, which makes 5. An unspecified zoom is
  // written as null and keeps its place, so the length does not change.
  const CosObj xyz = PDViewDestCreate(doc, page, atoms::XYZ, &rect, kPDViewDestUnspecified);
  EXPECT_EQ(CosArrayLength(xyz), 5);
  EXPECT_EQ(CosObjGetType(CosArrayGet(xyz, 4)), kCosNull);
  PDPageRelease(page);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// Whoever uses a handler must test its optional procedures for null. Here that is how the
// watermark says no to being counted or copied: the procedures are missing, not present and
// answering false.
TEST(WatermarkHandler, DrawsButIsNeitherCountedNorCopied) {
  const PDAnnotHandler* handler = PDGetAnnotHandlerByName(atoms::Watermark);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->size, 136u);
  EXPECT_EQ(handler->GetType(nullptr), atoms::Watermark);
  EXPECT_TRUE(handler->CanDraw(nullptr, CosNewNull()));
  EXPECT_EQ(handler->CountsInSequence, nullptr);
  EXPECT_EQ(handler->CanCopy, nullptr);
  EXPECT_EQ(handler->Copy, nullptr);
  EXPECT_EQ(handler->GetAppearance, nullptr);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

using Told = std::vector<std::array<int32_t, 4>>;

// Each row starts with the listener that wrote it: 0 before the move, 1 after it, 2 for the
// general notice of changed pages. All three share one list, so their order is checked as well.
TEST_F(DocumentTest, MovesAreToldWithTheRangesTheyTouch) {
  Told told;
  const Listener will(
      kPDDocWillMovePages,
      [](PDDoc, int32_t after, int32_t first, int32_t last, void* list) {
        static_cast<Told*>(list)->push_back({0, after, first, last});
      },
      &told);
  const Listener did(
      kPDDocDidMovePages,
      [](PDDoc, int32_t after, int32_t first, int32_t last, KSErrorCode, void* list) {
        static_cast<Told*>(list)->push_back({1, after, first, last});
      },
      &told);
  const Listener changed(
      kPDDocDidChangePages,
      [](PDDoc, uint16_t change, int32_t first, int32_t last, KSErrorCode, void* list) {
        static_cast<Told*>(list)->push_back({2, change, first, last});
      },
      &told);
  const PDDoc doc = Open(FlatPdf(7));
  PDDocMovePage(doc, 1, 5);
  EXPECT_EQ(Tags(doc), (Strings{"p0", "p1", "p5", "p2", "p3", "p4", "p6"}));
  // Page 5 goes behind page 1 and lands at 2. Pages 2 to 5 have new numbers, which is the range in
  // the last row.
  EXPECT_EQ(told, (Told{{0, 1, 5, 5}, {1, 1, 5, 5}, {2, 3, 2, 5}}));
  told.clear();
  PDDocMovePage(doc, 5, 1);
  EXPECT_EQ(Tags(doc), (Strings{"p0", "p5", "p2", "p3", "p4", "p1", "p6"}));
  // Moving forward, the two notices differ: page 1 is to go behind page 5, but once it is taken
  // out that neighbor is number 4, and this is what the later notice says. The pages with new
  // numbers are 1 to 5.
  EXPECT_EQ(told, (Told{{0, 5, 1, 1}, {1, 4, 1, 1}, {2, 3, 1, 5}}));
  ExpectSoundTree(doc);
}

}  // namespace
}  // namespace zolf::test

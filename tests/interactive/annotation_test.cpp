/*
 * Loads one-page files with a few annotations, changes or measures them through the annotation
 * calls, and checks the dictionaries, the numbers and what listeners were told. The fixture keeps
 * the annotations in `a_` as loaded, so a test can still reach one that has left the page.
 * ChangeLog and RemovalLog turn notifications into lists of strings whose order is part of what is
 * tested. Tests that register a handler keep its record in a static variable. Those that change a
 * preference or the assert hook put it back, since both are shared with later tests.
 */
#include "document/preferences.h"
#include "interactive/annotated_pdf.h"
#include "interactive/annotations/annot.h"
#include "interactive/annotations/appearance.h"
#include "interactive/annotations/properties.h"
#include "interactive/annotations/sequence_stamp.h"
#include "runtime/thread.h"
#include "values/cabinet/cab_ptr.h"
#include "values/color_value.h"
#include "values/text/text_ptr.h"
#include "zolf/annot_handler.h"

namespace zolf::test {
namespace {

using AnnotationTest = AnnotatedPageTest;
using Floats = std::vector<float>;

// Flat lists let a whole matrix or rectangle be compared in one expectation.
Floats Numbers(const KSFloatMatrix& m) { return {m.a, m.b, m.c, m.d, m.h, m.v}; }
Floats Numbers(const KSFloatRect& r) { return {r.left, r.bottom, r.right, r.top}; }

// Lists the keys whose changes are announced as done.
struct ChangeLog {
  // A change that failed is listed with "!" behind its key, as in "A!". `keys` is declared before
  // `listener`, so it exists before the first callback can arrive and is destroyed after the
  // listener.
  Strings keys;
  Listener listener{kPDAnnotDidChange,
                    [](PDAnnot, KSAtom key, KSErrorCode error, void* self) {
                      static_cast<ChangeLog*>(self)->keys.push_back(std::string(AtomName(key)) +
                                                                    (error ? "!" : ""));
                    },
                    this};
};

// A handler for Text annotations that counts each as one in the sequence. Copy returns the handler
// itself merely to have data that is not null, and NotifyDestroy marks the record through
// `reserved1` so that a test can see it was called. There are no functions for pasting.
PDAnnotHandler NoteHandler(size_t size = sizeof(PDAnnotHandler)) {
  PDAnnotHandler handler = {};
  handler.size = size;
  handler.GetType = [](PDAnnotHandler*) -> KSAtom { return atoms::Text; };
  handler.CountsInSequence = [](PDAnnotHandler*, PDAnnot) { return 1u; };
  handler.CanCopy = [](PDAnnotHandler*, PDPage, PDAnnot) -> KSBool { return true; };
  handler.Copy = [](PDAnnotHandler* self, PDPage, PDAnnot) -> void* { return self; };
  handler.NotifyDestroy = [](PDAnnotHandler* self, void*) { self->reserved1 = self; };
  return handler;
}

TEST_F(AnnotationTest, AddsAndRemovesAtTheRightPlaces) {
  // The annotation is object 4 and replies to itself. Removing it also removes that reply link,
  // and the page's /Annots entry goes with its last annotation.
  Load({"/Subtype/Text/IRT 4 0 R"});
  PDPageRemoveAnnot(page_, 0);
  EXPECT_FALSE(page_->dict.Has(atoms::Annots));
  EXPECT_FALSE(a_[0].Has(atoms::IRT));
  EXPECT_RAISES(kErrBadParameter, PDPageRemoveAnnot(page_, 0));

  const KSFixedRect upside_down = Rect(30, 40, 10, 20);
  std::vector<PDAnnot> added;
  // -2 appends, -1 puts the annotation first, and n puts it behind index n, or last if n is too
  // large. The five, called A to E, give A, AB, CAB, CDAB and CDABE, hence the places 2, 3, 0, 1,
  // 4.
  for (const int32_t after : {-2, -2, -1, 0, INT32_MAX})
    added.push_back(PDPageAddNewAnnot(page_, after, atoms::Link, &upside_down));
  std::vector<int32_t> places;
  for (const PDAnnot annot : added) places.push_back(PDPageGetAnnotIndex(page_, annot));
  EXPECT_EQ(places, (std::vector{2, 3, 0, 1, 4}));
  KSFixedRect rect;
  PDAnnotGetRect(added[0], &rect);
  // The rectangle was given with its corners swapped and comes back in order.
  EXPECT_TRUE(rect == Rect(10, 20, 30, 40));
  EXPECT_RAISES(kErrBadAnnotation, PDAnnotGetFlags(PDPageGetAnnot(page_, 5)));
  // -2 is the lowest position with a meaning, so -3 is refused.
  EXPECT_RAISES(kErrArrayBoundsClass4, PDPageAddAnnot(page_, -3, added[0]));
}

// What listeners hear of a removal, as "will 3", "did 3" and "seq 2" (a new sequence number for
// the annotation loaded as a_[2]).
struct RemovalLog {
  explicit RemovalLog(const std::vector<CosDict>& loaded) : loaded(loaded) {}
  void Add(const char* what, int32_t index) { events.push_back(what + std::to_string(index)); }

  // A reference, so the vector must outlive the log.
  const std::vector<CosDict>& loaded;
  Strings events;
  Listener will{kPDPageWillRemoveAnnot,
                [](PDPage, int32_t index, void* self) {
                  static_cast<RemovalLog*>(self)->Add("will ", index);
                },
                this};
  Listener did{kPDPageDidRemoveAnnot,
               [](PDPage, int32_t index, KSErrorCode, void* self) {
                 static_cast<RemovalLog*>(self)->Add("did ", index);
               },
               this};
  Listener renumbered{kPDAnnotDidChange,
                      [](PDAnnot annot, KSAtom key, KSErrorCode, void* self) {
                        auto* log = static_cast<RemovalLog*>(self);
                        const auto& loaded = log->loaded;
                        if (key != atoms::Sequence) return;
                        // An annotation that was not among the loaded ones would be logged with
                        // the size of the list as its index.
                        const auto at = std::find(loaded.begin(), loaded.end(), CosDict(annot));
                        log->Add("seq ", static_cast<int32_t>(at - loaded.begin()));
                      },
                      this};
};

// Listeners hear the index that was asked for, and renumbering starts where the annotation went
// from, so that it reaches those that followed it even when a listener moved it.
TEST_F(AnnotationTest, RemovalTellsTheAskedIndexAndRenumbersWhatFollowed) {
  // Renumbering is announced only under this preference, which is global and must be switched off
  // again for the other tests.
  Prefs().annot_sequence_numbers = true;
  const ScopeExit restore([] { Prefs().annot_sequence_numbers = false; });
  Load({"/Subtype/Text", "/Subtype/Text", "/Subtype/Text"});
  const CosArray annots = page_->dict.FindArray(atoms::Annots);
  // The page now lists a_[2] twice, at 2 and 3. Removing index 3 must take the second entry and
  // report 3, although a search for the annotation would find 2 first. Nothing follows it, so no
  // "seq" is heard.
  annots.Append(a_[2]);
  {
    RemovalLog log(a_);
    PDPageRemoveAnnot(page_, 3);
    EXPECT_EQ(log.events, (Strings{"will 3", "did 3"}));
    EXPECT_EQ(annots.size(), 3);
    EXPECT_EQ(annots[2], a_[2]);
  }

  // A listener that takes the first annotation with the second moves the second before it goes.
  const Listener takes_first(
      kPDPageWillRemoveAnnot,
      [](PDPage page, int32_t index, void*) {
        // The test for 1 keeps the nested removal of index 0 from starting another.
        if (index == 1) PDPageRemoveAnnot(page, 0);
      },
      nullptr);
  RemovalLog log(a_);
  PDPageRemoveAnnot(page_, 1);
  // The log hears "will 1" before the nested removal begins. That one takes a_[0], so a_[1] and
  // a_[2] move up and are renumbered. The outer removal then takes a_[1] from index 0, where it is
  // now, still reports 1, and renumbers a_[2].
  EXPECT_EQ(log.events, (Strings{"will 1", "will 0", "did 0", "seq 1", "seq 2", "did 1", "seq 2"}));
  ASSERT_EQ(annots.size(), 1);
  EXPECT_EQ(annots[0], a_[2]);
}

TEST_F(AnnotationTest, ReadsAnyColorAsRgbAndLeavesSharedArraysAlone) {
  // Five annotations are the objects 4 to 8, so the array that a_[2] and a_[3] share is object 9.
  Load({"/C[0.5]", "/C[0 1 0 0]", "/C 9 0 R", "/C 9 0 R", "/Subtype/Text/C[]"}, {"[1 0 0]"});
  // Half of 255 is 127.5 and is cut to 7F, and pure magenta in CMYK gives FF00FF. The last
  // annotation has an empty array, so the call returns false but still fills in a color for a Text
  // annotation.
  const int32_t expected[] = {0x7F7F7F, 0xFF00FF, 0xFF0000, 0xFF0000, 0xFFFF98};
  PDColorValue color;
  for (size_t i = 0; i < a_.size(); ++i) {
    EXPECT_EQ(PDAnnotGetColor(a_[i], &color), i < 4);
    EXPECT_EQ(PDColorValueToPacked(color), expected[i]);
  }

  ChangeLog log;
  // `color` still holds what was just read from a_[4], so nothing changes and nothing is
  // announced.
  PDAnnotSetColor(a_[4], &color);
  EXPECT_TRUE(log.keys.empty());
  PDAnnotSetColor(a_[2], &color);
  // a_[2] got an array of its own. Writing into the shared one would have changed a_[3] as well.
  EXPECT_EQ(a_[3].FindArray(atoms::C)[1].AsNumber(), 0);
  color = {kPDDeviceRGB, {}};
  PDAnnotSetColor(a_[0], &color);
  // Black is the default for this annotation and is stored by removing the entry.
  EXPECT_FALSE(a_[0].Has(atoms::C));
  EXPECT_EQ(log.keys, (Strings{"C", "C"}));
  color.space = kPDDeviceCMYK;
  EXPECT_RAISES(kErrBadAnnotationColor, PDAnnotSetColor(a_[0], &color));
}

TEST_F(AnnotationTest, TheDefaultColorRemovesAnEntryThatCannotBeRead) {
  Load({"/C/Red", "/C[1 0]", "/C[(a) (b) (c)]", "/C[]"});
  ChangeLog log;
  const PDColorValue black = {kPDDeviceRGB, {}};
  // The first three entries cannot be read as a color, so they are removed and announced. The
  // empty array already stands for the default and stays without an announcement.
  for (const PDAnnot annot : a_) PDAnnotSetColor(annot, &black);
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(a_[i].Has(atoms::C)) << i;
  EXPECT_TRUE(a_[3].FindArray(atoms::C));
  EXPECT_EQ(log.keys, (Strings{"C", "C", "C"}));
}

// Hosts reach these through zolf/annot.h, so they are called here as a host calls them.
TEST_F(AnnotationTest, HighlightModesAndCreationDatesAreExported) {
  Load({"/Subtype/Link/InvisibleRect/O", "/Subtype/Link", "/Subtype/Text/CreationDate(D:2024)"});
  EXPECT_EQ(::PDAnnotGetHighlightMode(a_[0]), atoms::O);
  EXPECT_EQ(::PDAnnotGetHighlightMode(a_[1]), atoms::I);
  ChangeLog log;
  ::PDAnnotSetHighlightMode(a_[0], atoms::P);
  EXPECT_EQ(::PDAnnotGetHighlightMode(a_[0]), atoms::P);
  // The mode was read from InvisibleRect, but it is written under H, the key announced below, and
  // the old entry is removed.
  EXPECT_FALSE(a_[0].Has(atoms::InvisibleRect));

  KSTimeRec time;
  EXPECT_TRUE(::PDAnnotGetCreationDate(a_[2], &time));
  EXPECT_EQ(time.year, 2024);
  EXPECT_FALSE(::PDAnnotGetCreationDate(a_[1], &time));
  EXPECT_RAISES(kErrBadParameter, ::PDAnnotGetCreationDate(a_[2], nullptr));
  time.year = 2025;
  ::PDAnnotSetDateKey(a_[1], &time, atoms::CreationDate);
  EXPECT_TRUE(::PDAnnotGetCreationDate(a_[1], &time));
  EXPECT_EQ(time.year, 2025);
  ::PDAnnotSetDateKey(a_[1], nullptr, atoms::CreationDate);
  EXPECT_FALSE(a_[1].Has(atoms::CreationDate));
  EXPECT_EQ(log.keys, (Strings{"H", "CreationDate", "CreationDate"}));
}

TEST(ColorValue, NearnessStopsAtZero) {
  const auto gray = [](KSFixed value) { return PDColorValue{kPDDeviceGray, {value}}; };
  const struct {
    // The tolerance is 256 and counts as near: 1000 and 744 match, 1000 and 743 do not. Values on
    // different sides of zero never match, so 200 and -56 fail although they are just 256 apart.
    KSFixed a, b;
    bool near;
  } cases[] = {{197, 0, true},     {0, 197, true},     {0, 256, true},    {0, 257, false},
               {0, -1, false},     {200, -56, false},  {1000, 744, true}, {1000, 743, false},
               {1000, 1256, true}, {1000, 1257, false}};
  for (const auto& [a, b, near] : cases) {
    EXPECT_EQ(PDColorValueNearlyEqual(gray(a), gray(b), kColorTolerance), near) << a << " " << b;
  }
  // Colors in different spaces cannot be compared, which is an error and not a plain "no".
  EXPECT_EQ(Try([&] {
              PDColorValueNearlyEqual(gray(0), {kPDDeviceRGB, {}}, kColorTolerance);
            }),
            kErrBadParameter);
}

TEST(ColorValue, EveryByteSurvivesACabinet) {
  // The step raises all three bytes together, so the loop tries each byte value from 00 to FF once
  // in every channel.
  for (int32_t packed = 0; packed <= 0xFFFFFF; packed += 0x010101) {
    const CabPtr cab(KSCabFromPackedColor(packed, kPDDeviceRGB));
    ASSERT_EQ(KSCabGetPackedColor(cab.get(), kPDDeviceRGB, -1), packed);
    KSCabPutAtom(cab.get(), "0", atoms::Lab);
    // Once one component is an atom the color is unreadable and the caller's fallback, 7, comes
    // back.
    ASSERT_EQ(KSCabGetPackedColor(cab.get(), kPDDeviceRGB, 7), 7);
  }
}

TEST_F(AnnotationTest, PopupsShareTheTextOfTheirParent) {
  Load({"/Subtype/Text", "/Subtype/Popup/Parent 4 0 R"});
  PDTextAnnotSetOpen(a_[1], true);
  EXPECT_TRUE(PDTextAnnotIsOpen(a_[1]));
  // Opening a popup is not a change to the file.
  EXPECT_FALSE(CosDocIsDirty(doc_->cos));

  ChangeLog log;
  PDAnnotSetTitleKSText(a_[1], TextFromUtf16(u"\u4E2D").get());
  PDTextAnnotSetContents(a_[1], "hello", 5);
  EXPECT_EQ(log.keys, (Strings{"T", "M", "Contents"}));
  // The title was set on the popup and lands in its parent. The character does not fit
  // PDFDocEncoding, so it is stored as UTF-16 with a byte order mark.
  EXPECT_EQ(StringAt(a_[0], atoms::T), "\xFE\xFF\x4E\x2D");
  KSTimeRec time;
  EXPECT_TRUE(PDAnnotGetDate(a_[0], &time));
  char buffer[4] = "xyz";
  // With no room at all the buffer is left alone, without even a terminator. With four bytes,
  // three characters and the terminator fit.
  EXPECT_EQ(PDTextAnnotGetContents(a_[0], buffer, 0), 0);
  EXPECT_STREQ(buffer, "xyz");
  EXPECT_EQ(PDTextAnnotGetContents(a_[0], buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "hel");
}

TEST_F(AnnotationTest, LinksHaveBordersAndAnnounceFailedChanges) {
  Load({"/Subtype/Link/Border[0 0 2[3 2]]/Dest/there"});
  PDLinkAnnotBorder border;
  PDLinkAnnotGetBorder(a_[0], &border);
  EXPECT_EQ(border.width, 2);
  EXPECT_EQ(border.dashCount, 2);

  ChangeLog log;
  static int reports;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  // More dashes than a border can hold are reported once to the assert hook and cut to the
  // maximum, and the border is still written.
  border.dashCount = 99;
  PDLinkAnnotSetBorder(a_[0], &border);
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(a_[0].FindDict(atoms::BS).FindArray(atoms::D).size(), kPDAnnotMaxDashes);
  EXPECT_RAISES(kErrBadAction, PDLinkAnnotSetAction(a_[0], CosValue::Int(1)));
  // The refused action left the old destination in place, yet listeners were told of the attempt,
  // as "A!".
  EXPECT_TRUE(CosValue(PDLinkAnnotGetAction(a_[0])).IsName());
  EXPECT_EQ(log.keys, (Strings{"Border", "BS", "A!"}));
}

TEST_F(AnnotationTest, HandlersReplaceEachOtherAndAreReadOnlyAsFarAsTheirSize) {
  Load({"/Subtype/Text"});
  static PDAnnotHandler full, brief;
  full = NoteHandler();
  // A size of 80 leaves CanCopy outside what may be read, so the handler counts as unable to copy
  // although the function is set.
  brief = NoteHandler(80);
  PDRegisterAnnotHandler(&full);
  const PDAnnotClipboardData data = PDAnnotCopy(page_, a_[0]);
  EXPECT_TRUE(data);
  EXPECT_FALSE(PDAnnotCanPaste(page_, nullptr, data));
  // The handler made the data but has no function to paste it, so the paste raises.
  EXPECT_RAISES(3, PDAnnotPaste(page_, nullptr, data));
  PDAnnotDestroyClipboardData(data);

  PDRegisterAnnotHandler(&brief);
  EXPECT_EQ(full.reserved1, &full);
  EXPECT_EQ(PDGetAnnotHandlerByName(atoms::Text), &brief);
  EXPECT_FALSE(PDAnnotCanCopy(page_, a_[0]));
  EXPECT_FALSE(PDAnnotCopy(page_, a_[0]));
}

TEST_F(AnnotationTest, ChoosesAndPlacesAppearances) {
  // The form is object 7, behind the three annotations. The flags 24 are NoZoom (8) and NoRotate
  // (16), so only the first annotation reacts to zoom and rotation below.
  Load({"/AP<</N<</On 7 0 R>>>>/AS/On/F 24", "/AP<</N<</On 7 0 R>>>>/AS/Off",
        "/Subtype/Watermark/FixedPrint<</H 0.5>>"},
       {StreamObject("/BBox[0 0 10 20]/Matrix[0 1 -1 0 0 0]", "")});
  const CosStream form = FindHandlerAppearance(a_[0], kAppearanceNormal);
  ASSERT_TRUE(form);
  // The state is Off and /N has only On, so there is nothing to show.
  EXPECT_FALSE(FindAppearance(a_[1], atoms::N));
  // The form's matrix turns its 10 by 20 box into one 20 wide and 10 high. Doubling that fills the
  // 40 by 20 rectangle, and the offset 140, 200 moves it into place.
  EXPECT_EQ(Numbers(PDAnnotGetAppearanceMatrix(a_[1], form, 2, 90, page_).matrix),
            (Floats{0, 2, -2, 0, 140, 200}));
  // The upper left corner, 100, 220, stays fixed. At zoom 2 the size is halved to 20 by 10, and
  // the quarter turn makes it 10 wide and 20 high.
  EXPECT_EQ(Numbers(PDAnnotGetViewRect(a_[0], 2, 90, {}).rect), (Floats{100, 220, 110, 240}));
  // The watermark is placed by the size of the medium: 0.5 of 612 is 306, and its own width of 40
  // gives 346.
  EXPECT_EQ(Numbers(PDAnnotGetViewRect(a_[2], 1, 0, {nullptr, 612, 792}).rect),
            (Floats{306, 0, 346, 20}));
}

TEST_F(AnnotationTest, StampsCountedAnnotationsUprightOnARotatedPage) {
  Load({"/Subtype/Link", "/Subtype/Text", "/Subtype/Text/AP<<>>"}, {}, "/Rotate 90");
  static PDAnnotHandler handler = NoteHandler();
  PDRegisterAnnotHandler(&handler);
  KSFloatRect rect;
  KSFloatMatrix matrix;
  EXPECT_FALSE(PDAnnotGetAppearanceDrawMatrix(page_, a_[0], &rect, &matrix));
  const CosStream stamp = PDAnnotGetAppearanceDrawMatrix(page_, a_[2], &rect, &matrix);
  // The link has no sequence number, so the third annotation is the second one counted and its
  // stamp shows 2.
  EXPECT_NE(AsChars(stamp.ReadAll()).find("(2) Tj"), std::string::npos);
  EXPECT_EQ(Numbers(rect), (Floats{102, 202, 114, 214}));
  // The stamp's origin goes to the lower right corner, 114, 202, and its x axis points up the
  // page, which looks upright once the page is turned by 90 degrees.
  EXPECT_EQ(Numbers(matrix), (Floats{0, 1, -1, 0, 114, 202}));
  // Asking again must give the same stream, not a new one.
  EXPECT_EQ(PDAnnotGetAppearanceDrawMatrix(page_, a_[2], &rect, &matrix), stamp);
}

}  // namespace
}  // namespace zolf::test

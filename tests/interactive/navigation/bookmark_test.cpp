/*
 * Builds and edits outlines through the bookmark calls and compares them with a compact text such
 * as "4[a2[b1[d]] c]". Tree makes that text by walking First and Next and checks Parent, Prev and
 * the last child on the way, so one comparison covers counts and links. Within a test the edits
 * build on one another, so an expected text depends on the steps above it. Listeners record which
 * changes are announced, and the last two tests start from outlines written out as PDF objects.
 */
#include "zolf/bookmark.h"

#include "cos/objects/document_access.h"
#include "document/objects.h"
#include "interactive/navigation/outline.h"
#include "interactive/show_object.h"
#include "values/text/text_ptr.h"

namespace zolf::test {
namespace {

using namespace std::string_literals;
using BookmarkTest = DocumentTest;

// The title, the count, and the children in brackets. Also checks the links.
std::string Tree(CosDict item) {
  std::string text(item.FindString(atoms::Title).value_or(""));
  // A zero count prints nothing. A closed bookmark has a negative count, so "a-3" would show three
  // rows once opened.
  if (SignedCount(item)) text += std::to_string(SignedCount(item));
  CosDict last;
  // Nothing here notices a bookmark already seen, so an outline whose links loop must not be
  // passed in.
  for (CosDict child = item.Get(atoms::First); child; child = child.Get(atoms::Next)) {
    EXPECT_EQ(PDBookmarkGetParent(child), item.handle());
    EXPECT_EQ(PDBookmarkGetPrev(child), last.handle());
    text += (last ? " " : "[") + Tree(child);
    last = child;
  }
  EXPECT_EQ(PDBookmarkGetLastChild(item), last.handle());
  return last ? text + "]" : text;
}

TEST_F(BookmarkTest, CountsFollowEveryEdit) {
  const PDDoc doc = Open(FlatPdf(1));
  const PDBookmark root = PDDocGetBookmarkRoot(doc);
  EXPECT_FALSE(CosDocIsDirty(doc->cos));
  const PDBookmark a = PDBookmarkAddNewChild(root, "a");
  const PDBookmark b = PDBookmarkAddNewChild(a, "b");
  const PDBookmark c = PDBookmarkAddNewSibling(a, "c");
  PDBookmarkAddNewChild(b, "d");
  // A count holds the visible rows below: b and d make 2 for a, and a, b, d and c make 4 for the
  // root.
  EXPECT_EQ(Tree(root), "4[a2[b1[d]] c]");
  EXPECT_EQ(PDBookmarkGetIndent(b), 1);

  // The flag is cleared after the additions to show that closing a bookmark does not mark the
  // document as changed.
  CosDocMarkDirty(doc->cos, false);
  PDBookmarkSetOpen(a, false);
  EXPECT_FALSE(CosDocIsDirty(doc->cos));
  PDBookmarkUnlink(c);
  PDBookmarkAddPrev(b, c);
  // With a closed, c takes a from -2 to -3 but leaves the root at 1, since a is its one visible
  // row.
  EXPECT_EQ(Tree(root), "1[a-3[c b1[d]]]");

  const CosDict other = CosDict::New(doc->cos, CosKind::kIndirect);
  EXPECT_RAISES(kErrBookmarks, PDBookmarkAddSubtree(a, other, "s"));
  PDBookmarkAddNewChild(other, "t");
  {
    // The subtree is placed first, and named once it is in place.
    Strings titles;
    const Listener listener(
        kPDBookmarkDidChangePosition,
        [](PDBookmark moved, Strings* log) {
          log->emplace_back(CosDict(moved).FindString(atoms::Title).value_or("-"));
        },
        &titles);
    PDBookmarkAddSubtree(a, other, "s");
    EXPECT_EQ(titles, Strings{"-"});
  }
  EXPECT_EQ(Tree(root), "1[a-5[c b1[d] s1[t]]]");

  // b takes d with it, so a goes from -5 to -3. Opening a then adds three rows to the root's 1.
  PDBookmarkDestroy(b);
  PDBookmarkSetOpen(a, true);
  EXPECT_EQ(Tree(root), "4[a3[c s1[t]]]");
  PDBookmarkDestroy(a);
  EXPECT_EQ(Tree(root), "");
}

TEST_F(BookmarkTest, ACountThatWouldOverflowChangesNothing) {
  const PDDoc doc = Open(FlatPdf(1));
  const PDBookmark root = PDDocGetBookmarkRoot(doc);
  const CosDict a = PDBookmarkAddNewChild(root, "a");
  PDBookmarkAddNewChild(a, "b");
  const CosDict huge = CosDict::New(doc->cos, CosKind::kIndirect);
  PDBookmarkAddNewChild(huge, "h");
  // A subtree brings its own row as well as its count. That makes INT32_MAX for huge, the most an
  // int32_t can hold before a's own rows are added, and one more than that for other.
  huge.PutInt(atoms::Count, INT32_MAX - 1);
  const CosDict other = CosDict::New(doc->cos, CosKind::kIndirect);
  PDBookmarkAddNewChild(other, "o");
  other.PutInt(atoms::Count, INT32_MAX);

  // The first overflows at the root, two levels up; the others at the bookmark itself.
  EXPECT_RAISES(kErrNumberOutOfRange, PDBookmarkAddChild(a, huge));
  EXPECT_RAISES(kErrNumberOutOfRange, PDBookmarkAddNext(a, other));
  EXPECT_RAISES(kErrNumberOutOfRange, PDBookmarkAddSubtree(a, other, "s"));
  EXPECT_EQ(Tree(root), "2[a1[b]]");
  for (const CosDict source : {huge, other}) {
    EXPECT_FALSE(source.Has(atoms::Parent));
    EXPECT_FALSE(source.Has(atoms::Title));
  }

  // Opening a closed bookmark shows its rows to the ancestors, whose counts must hold them too.
  PDBookmarkSetOpen(a, false);
  CosDict(root).PutInt(atoms::Count, INT32_MAX);
  EXPECT_RAISES(kErrNumberOutOfRange, PDBookmarkSetOpen(a, true));
  // INT32_MIN has no positive counterpart in an int32_t, so this count cannot be flipped to open.
  a.PutInt(atoms::Count, INT32_MIN);
  EXPECT_RAISES(kErrNumberOutOfRange, PDBookmarkSetOpen(a, true));
  EXPECT_EQ(SignedCount(a), INT32_MIN);
  a.PutInt(atoms::Count, -1);
  EXPECT_RAISES(kErrNumberOutOfRange, PDBookmarkSetOpen(a, true));
  EXPECT_EQ(Tree(root), "2147483647[a-1[b]]");
}

TEST_F(BookmarkTest, TitlesAreTexts) {
  const PDBookmark root = PDDocGetBookmarkRoot(Open(FlatPdf(1)));
  // The title is UTF-16 with the low byte first. The first \0 is half of the letter A; the second
  // \0 and the literal's own terminator form the two-byte zero that ends it.
  const PDBookmark wide =
      PDBookmarkAddNewChild(PDBookmarkAddNewChild(root, "x"), "\xFF\xFE\x41\0\0");
  // The question marks show how far the call writes: mark, letter and two-byte zero take six
  // bytes, and the returned 4 leaves out the zero.
  std::string buffer(8, '?');
  EXPECT_EQ(PDBookmarkGetTitle(wide, buffer.data(), 8), 4);
  EXPECT_EQ(buffer, "\xFE\xFF\0A\0\0??"s);
  EXPECT_EQ(PDBookmarkGetByTitle(root, "A", 1, kPDBookmarkAnyDepth), wide);
  EXPECT_EQ(PDBookmarkGetByTitle(root, "A", 1, 2), wide);
  EXPECT_FALSE(PDBookmarkIsValid(PDBookmarkGetByTitle(root, "A", 1, 1)));

  PDBookmarkSetTitleKSText(wide, TextFromUtf8("Hello").get());
  EXPECT_EQ(CosDict(wide).FindString(atoms::Title), "Hello");
  const TextPtr read_back = TextFromUtf8("");
  PDBookmarkGetTitleKSText(wide, read_back.get());
  EXPECT_EQ(Utf8Of(read_back.get()), "Hello");
  EXPECT_EQ(PDBookmarkGetTitle(wide, nullptr, 0), 5);
  EXPECT_EQ(PDBookmarkGetByTitleKSText(root, TextFromUtf8("Hello").get(), 2), wide);
  // Titles match as texts, in either form.
  EXPECT_EQ(PDBookmarkGetByTitle(root, "\xFE\xFF\0H\0e\0l\0l\0o", 12, 2), wide);
  const PDBookmark accented = PDBookmarkAddNewChild(root, "\xE9t\xE9");
  // The title is stored as three one-byte characters. Its UTF-16 form, 2 + 3 * 2 = 8 bytes, must
  // match in both byte orders, but its first two characters alone must not.
  EXPECT_EQ(PDBookmarkGetByTitle(root, "\xFE\xFF\0\xE9\0t\0\xE9", 8, 1), accented);
  EXPECT_EQ(PDBookmarkGetByTitle(root, "\xFF\xFE\xE9\0t\0\xE9\0", 8, 1), accented);
  EXPECT_FALSE(PDBookmarkIsValid(PDBookmarkGetByTitle(root, "\xFE\xFF\0\xE9\0t", 6, 1)));
  PDBookmarkSetTitleKSText(wide, TextFromUtf8("\u4E2D").get());
  EXPECT_EQ(CosDict(wide).FindString(atoms::Title), "\xFE\xFF\x4E\x2D");
  PDBookmarkSetTitleKSText(wide, nullptr);
  EXPECT_EQ(CosDict(wide).FindString(atoms::Title), "");
}

TEST_F(BookmarkTest, ChangesAreAnnouncedAndTheirErrorsRaised) {
  const CosDict item = PDBookmarkAddNewChild(PDDocGetBookmarkRoot(Open(FlatPdf(1))), "x");
  Strings heard;
  const Listener listener(
      kPDBookmarkDidChange,
      [](PDBookmark, KSAtom key, KSErrorCode error, Strings* log) {
        log->push_back(KSAtomGetString(key) + std::string(error ? "!" : ""));
      },
      &heard);
  // 65 in 16.16 fixed point is about 0.001, close enough to black to be treated as the default
  // colour, which is kept as no C entry at all.
  const PDColorValue red = {kPDDeviceRGB, {kKSFixedOne}}, nearly_black = {kPDDeviceRGB, {65}};
  // There is no C to remove yet, so this call is silent: three colour calls here leave two plain
  // "C" entries in heard.
  PDBookmarkSetColor(item, &nearly_black);
  PDBookmarkSetColor(item, &red);
  EXPECT_EQ(ShowObject(item.Get(atoms::C)), "[1 0 0]");
  PDBookmarkSetColor(item, &nearly_black);
  EXPECT_FALSE(item.Has(atoms::C));
  EXPECT_RAISES(kErrBadAction, PDBookmarkSetAction(item, CosValue::Int(1)));
  // Flags and colours that cannot be stored are announced and then raised; a title is only raised.
  EXPECT_NE(Try([] { PDBookmarkSetFlags(CosValue::Int(1), kPDBookmarkBold); }), kNoError);
  EXPECT_NE(Try([&] { PDBookmarkSetColor(CosValue::Int(1), &red); }), kNoError);
  EXPECT_NE(Try([] { PDBookmarkSetTitle(CosValue::Int(1), "t", 1); }), kNoError);
  EXPECT_EQ(heard, (Strings{"C", "C", "A!", "F!", "C!"}));

  // The bookmark's own colour array takes the new colour; a shared one is left to the others.
  PDBookmarkSetColor(item, &red);
  const CosArray first = item.Get(atoms::C);
  const PDColorValue green = {kPDDeviceRGB, {0, kKSFixedOne}};
  PDBookmarkSetColor(item, &green);
  EXPECT_EQ(item.Get(atoms::C), first);
  EXPECT_EQ(ShowObject(first), "[0 1 0]");
  // An indirect array can be referred to from elsewhere, so the bookmark gets a new array and this
  // one stays red.
  const CosArray shared = MakeIndirect(CosArray::NewNumbers(item.Doc(), std::array{1.0, 0.0, 0.0}));
  item.Put(atoms::C, shared);
  PDBookmarkSetColor(item, &green);
  EXPECT_EQ(ShowObject(shared), "[1 0 0]");
  EXPECT_EQ(ShowObject(item.Get(atoms::C)), "[0 1 0]");
}

TEST_F(BookmarkTest, LoopsEndAndDestroyNothingElse) {
  // The outline is object 4, a is 5 and b is 6. a has the root as its child, b has itself, and the
  // two are each other's Next.
  const std::string pdf = FlatPdf(
      1, "p", "/Outlines 4 0 R",
      {"<</First 5 0 R/Last 6 0 R/Count 2>>", "<</Title(a)/Parent 4 0 R/Next 6 0 R/First 4 0 R>>",
       "<</Title(b)/Parent 4 0 R/Prev 5 0 R/Next 5 0 R/First 6 0 R>>"});
  const PDDoc doc = Open(pdf);
  const PDDoc merged = PDDocCreate();
  InsertPages(merged, kPDLastPage, doc, 0, kPDAllPages, PDInsertFlagAll);
  EXPECT_EQ(Tree(PDDocGetBookmarkRoot(merged)), "2[a b]");

  const PDBookmark root = PDDocGetBookmarkRoot(doc);
  EXPECT_FALSE(PDBookmarkIsValid(PDBookmarkGetByTitle(root, "z", 1, kPDBookmarkAnyDepth)));
  // a's First leads to the root, so a destroy that followed it blindly would take b and the whole
  // outline along.
  PDBookmarkDestroy(ObjectOf(doc, 5));
  EXPECT_EQ(PDBookmarkGetByTitle(root, "b", 1, 1), ObjectOf(doc, 6).handle());
}

TEST_F(BookmarkTest, MergedBookmarksLeadToTheirOwnPages) {
  const std::string path =
      Write(FlatPdf(2, "p", "/Outlines 5 0 R/Names<</Dests<</Names[(end)[4 0 R/Fit]]>>>>",
                    {"<</First 6 0 R/Last 6 0 R/Count 1>>",
                     "<</Title(a)/Parent 5 0 R/First 7 0 R/Last 7 0 R/Count -1/Dest[3 0 R/Fit]>>",
                     "<</Title(b)/Parent 6 0 R/A<</S/GoTo/D(end)>>>>"}));
  const PDDoc merged = PDDocCreate();
  // Both copies bring a destination called end, and the second b must still lead to its own copy's
  // page, not the first one's.
  for (int i = 0; i < 2; ++i) {
    InsertPages(merged, kPDLastPage, OpenPath(path), 0, kPDAllPages, PDInsertFlagAll);
  }
  const PDDoc saved = OpenPath(SaveCopy(merged));
  const PDBookmark root = PDDocGetBookmarkRoot(saved);
  // The first outline goes in as it is, the second under a new bookmark titled with the path. The
  // root counts a, that bookmark and the a inside it; both b are hidden.
  EXPECT_EQ(Tree(root), "3[a-1[b] " + path + "1[a-1[b]]]");

  std::vector<int32_t> pages;
  for (OutlineWalker walker(root); walker.Next();) {
    const PDViewDest dest =
        PDViewDestResolve(PDActionGetDest(PDBookmarkGetAction(walker.item())), saved);
    // The walker also reports a bookmark on the way out, which would list its page twice.
    if (walker.is_leaving() || !PDViewDestIsValid(dest)) continue;
    PDViewDestGetAttr(dest, &pages.emplace_back(), nullptr, nullptr, nullptr);
  }
  EXPECT_EQ(pages, (std::vector<int32_t>{0, 1, 2, 2, 3}));
}

}  // namespace
}  // namespace zolf::test

/*
 * Inserts, deletes, moves and replaces pages and checks what becomes of the page tree and of what
 * hangs on it: inherited entries, links, article beads, labels, streams and tagged state. The
 * order of pages is checked by the Tag that the generated files give each page, and their looks by
 * comparing rendered pictures. Most documents are written out as object lists, where an object's
 * number is its place in the list, counted from 1. Several tests put their own function into one
 * of the global document hooks, and a ScopedValue has to put the old one back before the next test
 * runs.
 */
#include <random>

#include "cos/objects/body_access.h"
#include "cos/objects/document_access.h"
#include "document/fixtures.h"
#include "document/hooks.h"
#include "document/trees/tree.h"
#include "zolf/destination.h"
#include "zolf/trees.h"

namespace zolf::test {
namespace {

void DeletePages(PDDoc doc, int32_t first, int32_t last) {
  PDDocDeletePages(doc, first, last, nullptr, nullptr);
}

// Replaces `count` pages of `doc` from `first` on by those of `source` from `source_first` on.
// `notes` asks for the source's text notes as well. The nulls stand for a progress monitor and a
// cancel procedure, each with its data.
void ReplacePages(PDDoc doc, int32_t first, PDDoc source, int32_t source_first, int32_t count,
                  bool notes = false) {
  PDDocReplacePages(doc, first, source, source_first, count, notes, nullptr, nullptr, nullptr,
                    nullptr);
}

// Gives the page that a destination leads to in `doc`, whether it is an explicit array, a name or
// a string, because it is resolved the way a link would be. The result depends on `doc`: the same
// name may lead elsewhere in another document.
int32_t PageOf(PDDoc doc, CosValue dest) {
  int32_t number;
  PDViewDestGetAttr(PDViewDestResolve(dest, doc), &number, nullptr, nullptr, nullptr);
  return number;
}

CosDict Annot(PDDoc doc, int32_t page, int32_t index) {
  return CosDict(PDDocGetPageObjByNum(doc, page)).FindArray(atoms::Annots)[index];
}

// Four pages that share their contents, and differ only in what they inherit.
std::string InheritingPdf() {
  // The two intermediate nodes are objects 3 and 4 and the pages 5 to 8, two under each node.
  const auto node = [](const std::string& kids, const std::string& more) {
    return "<</Type/Pages/Parent 2 0 R/Count 2/Kids[" + kids + "]" + more + ">>";
  };
  const auto page = [](int parent, const std::string& more) {
    return "<</Type/Page/Contents 9 0 R/Parent " + std::to_string(parent) + " 0 R" + more + ">>";
  };
  // Every page draws the same X, so its picture depends on what it inherits. The first page takes
  // its MediaBox and the red form 10 from the root, and Rotate and CropBox from node 3. The second
  // overrides Rotate. The third takes a tall MediaBox and the blue form 11 from node 4, and the
  // fourth adds a CropBox. A copy that loses an inherited entry, or takes it from its new parent,
  // looks different.
  return MakePdf({"<</Type/Catalog/Pages 2 0 R>>",
                  "<</Type/Pages/Count 4/Kids[3 0 R 4 0 R]/MediaBox[0 0 60 "
                  "40]/Resources<</XObject<</X 10 0 R>>>>>>",
                  node("5 0 R 6 0 R", "/Rotate 90/CropBox[5 5 50 30]"),
                  node("7 0 R 8 0 R", "/MediaBox[0 0 30 70]/Resources<</XObject<</X 11 0 R>>>>"),
                  page(3, ""), page(3, "/Rotate 180"), page(4, ""), page(4, "/CropBox[0 0 25 25]"),
                  StreamObject("", "/X Do"),
                  StreamObject("/Subtype/Form/BBox[0 0 99 99]", "1 0 0 rg 8 8 9 15 re f"),
                  StreamObject("/Subtype/Form/BBox[0 0 99 99]", "0 0 1 rg 9 9 12 5 re f")});
}

// Judges pages by their rendering, which does not depend on where in the tree an attribute is
// stored.
class PageEditTest : public DocumentTest {
 protected:
  // Renders each page by itself with pdftoppm, which numbers pages from 1, and keeps the image
  // data that it prints.
  static Strings Pictures(const std::string& path, int count) {
    Strings pictures;
    for (int page = 1; page <= count; ++page) {
      const std::string number = std::to_string(page);
      pictures.push_back(
          RunCommand("pdftoppm -r 72 -cropbox -f " + number + " -l " + number + " " + path).output);
      // An empty output means that the command failed. Without this check two failures would
      // compare as equal pictures.
      EXPECT_FALSE(pictures.back().empty());
    }
    return pictures;
  }

  // Expects the pages to look like those of InheritingPdf with these numbers.
  void ExpectLooks(PDDoc doc, const std::vector<int>& originals) {
    // Rendered on the first call and shared by the later ones, since the originals do not change.
    static const Strings kOriginals = Pictures(Write(InheritingPdf()), 4);
    ExpectSoundTree(doc);
    // Has to stop here on a mismatch, because the loop below indexes the pictures by the expected
    // count.
    ASSERT_EQ(PDDocGetNumPages(doc), std::ssize(originals));
    const std::string path = SaveCopy(doc);
    EXPECT_EQ(RunCommand("qpdf --check " + path).status, 0);
    const Strings pictures = Pictures(path, PDDocGetNumPages(doc));
    // A failure names the page instead of printing the bytes of two images.
    for (size_t i = 0; i < originals.size(); ++i)
      EXPECT_TRUE(pictures[i] == kOriginals[originals[i]]) << "page " << i;
  }
};

TEST_F(PageEditTest, InsertedPagesLookTheSame) {
  const PDDoc source = Open(InheritingPdf());
  const PDDoc empty = PDDocCreate();
  // An empty document has no page to insert behind, and kPDLastPage must work there too.
  InsertPages(empty, kPDLastPage, source);
  ExpectLooks(empty, {0, 1, 2, 3});

  // The second insertion splits a node whose kids inherit from it.
  const PDDoc doc = Open(InheritingPdf());
  // The document is its own source. Its four pages go behind page 0, which gives 0, 0 1 2 3, 1 2
  // 3.
  InsertPages(doc, 0, doc);
  // Takes six pages from page 1 on, as they stood before the call: 0 1 2 3 1 2. They go behind
  // page 2, into the middle of the pages that they are copied from.
  InsertPages(doc, 2, doc, 1, 6);
  ExpectLooks(doc, {0, 0, 1, 0, 1, 2, 3, 1, 2, 2, 3, 1, 2, 3});
}

TEST_F(PageEditTest, MovedAndReplacedPagesLookTheSame) {
  const PDDoc moved = Open(InheritingPdf());
  // Page 0 goes behind page 3, which gives 1 2 3 0. Then page 1 of that, the original 2, goes to
  // the front.
  PDDocMovePage(moved, 3, 0);
  PDDocMovePage(moved, kPDBeforeFirstPage, 1);
  ExpectLooks(moved, {2, 1, 3, 0});

  const PDDoc replaced = Open(InheritingPdf());
  ReplacePages(replaced, 0, Open(InheritingPdf()), 2, 1);
  ExpectLooks(replaced, {2, 1, 2, 3});
  // Source and target overlap: pages 1 to 3 take what pages 0 to 2 held, that is 2 1 2. Copying
  // one page after another from the changing document would spread the first page and give 2 2 2
  // 2.
  ReplacePages(replaced, 1, replaced, 0, 3);
  ExpectLooks(replaced, {2, 2, 1, 2});
}

// Makes the same edits on a document and on a vector of tags and compares them after each step.
// The seed is fixed, so a failing step can be run again.
TEST_F(PageEditTest, RandomEditsAgreeWithAVector) {
  const PDDoc doc = Open(FlatPdf(150));
  const PDDoc source = Open(FlatPdf(130, "s"));
  const Strings source_tags = Tags(source);
  Strings expected = Tags(doc);
  std::mt19937 random(1);
  // Gives a number from 0 to end - 1, so `end` must not be 0.
  const auto below = [&](size_t end) { return static_cast<int32_t>(random() % end); };
  for (int step = 0; step < 400; ++step) {
    const int32_t at = below(expected.size());
    // One step in four may touch up to 120 pages, the others up to 3, so both whole nodes and
    // single kids are affected.
    const int32_t count = 1 + below(below(4) == 0 ? 120 : 3);
    // The first steps only delete, while the tree is still flat.
    switch (step < 10 ? 0 : below(3)) {
      case 0:
        // Skips a deletion that would reach the last page. One page at least is thus left, and
        // `below` is not called with an empty range.
        if (at + count >= std::ssize(expected)) break;
        DeletePages(doc, at, at + count - 1);
        expected.erase(expected.begin() + at, expected.begin() + at + count);
        break;
      case 1:
        // The pages go in front of `at`, so they are inserted behind at - 1, which is -1 for the
        // start. They begin at source page 5, and 5 + 120 stays within the 130 pages.
        InsertPages(doc, at - 1, source, 5, count);
        expected.insert(expected.begin() + at, source_tags.begin() + 5,
                        source_tags.begin() + 5 + count);
        break;
      default:
        // Ranges from -1, before the first page, to the last page.
        const int32_t after = below(expected.size() + 1) - 1;
        // Holds the page during the move, so that its record has to follow to the new number.
        const SmartPDPage page(doc, at);
        PDDocMovePage(doc, after, at);
        expected.insert(expected.begin() + after + 1, std::string(expected[at]));
        // The tag was inserted at its new place first. If that lies in front of the old one, the
        // old tag has slid by one: for after 1 and at 5 it is erased at 6, for after 5 and at 1
        // still at 1.
        expected.erase(expected.begin() + at + (after < at));
        ASSERT_EQ(page->number, PDPageNumFromCosObj(page->dict));
    }
    ASSERT_EQ(Tags(doc), expected) << "step " << step;
    if (step < 10 || step % 20 == 0) ExpectSoundTree(doc);
  }
  // A document that has lost all its pages must still take new ones.
  DeletePages(doc, kPDAllPages, 0);
  InsertPages(doc, kPDLastPage, source);
  EXPECT_EQ(Tags(doc), source_tags);
}

// Ten kids fill the root, so an eleventh page forces a split. Whether the new page goes to the
// first half or to the second, the second half starts with p5.
TEST_F(PageEditTest, AFullRootSplitsInHalves) {
  for (const int32_t after : {0, 8}) {
    const PDDoc doc = Open(FlatPdf(10));
    PDPageRelease(PDDocCreatePage(doc, after, Rect(0, 0, 9, 9)));
    const CosArray halves = doc->pages.FindArray(atoms::Kids);
    ASSERT_EQ(halves.size(), 2);
    EXPECT_EQ(CosDict(CosDict(halves[1]).FindArray(atoms::Kids)[0]).FindString("Tag"), "p5");
  }
}

// The number of kids of each kid of the root, and what the last one holds first: a node, or the
// tag of a page ("new" for one without).
std::string RootShape(PDDoc doc) {
  std::string shape;
  CosDict last;
  for (const CosValue kid : doc->pages.FindArray(atoms::Kids)) {
    last = kid;
    shape += std::to_string(last.FindArray(atoms::Kids).size()) + " ";
  }
  // Expects the last kid of the root to be a node with at least one kid, which holds after a
  // split.
  const CosDict first = last.FindArray(atoms::Kids)[0];
  if (first.Has(atoms::Kids)) return shape + "node";
  return shape + std::string(first.FindString("Tag").value_or("new"));
}

TEST_F(PageEditTest, FullNodesOnTheWayToANewPageSplitInHalves) {
  // The half that the page goes to is split in turn while it is still full.
  const std::tuple<int, int32_t, std::string> cases[] = {
      {10, -1, "6 5 p5"},    {10, 4, "5 6 new"},     {10, 8, "5 6 p5"},     {15, 9, "7 9 p7"},
      {25, 0, "7 6 13 p12"}, {25, 11, "12 7 7 p18"}, {25, 24, "12 6 8 p18"}};
  // For 25 pages and a page behind 0, the root splits into 12 and 13. The 12 are still full and
  // split into 6 and 6, and the new page makes the first of these 7: "7 6 13 p12". For 15 pages
  // the halves are 7 and 8, and the 8 has room, so it grows to 9 without a split. A page that
  // belongs on the border, as behind 4 of 10, opens the second half.
  for (const auto& [pages, after, shape] : cases) {
    const PDDoc doc = Open(FlatPdf(pages));
    PDPageRelease(PDDocCreatePage(doc, after, Rect(0, 0, 9, 9)));
    EXPECT_EQ(RootShape(doc), shape) << pages << " pages, after " << after;
    ExpectSoundTree(doc);
  }

  // A full node is split even when the page goes further down.
  Strings objects = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 10/Kids["};
  // Builds a root of ten nodes, each with one page: node i is object 3 + i and its page is object
  // 13 + i.
  for (int i = 0; i < 10; ++i) {
    objects[1] += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<</Type/Pages/Parent 2 0 R/Count 1/Kids[" + std::to_string(13 + i) +
                      " 0 R]>>");
  }
  objects[1] += "]>>";
  for (int i = 0; i < 10; ++i) {
    objects.push_back("<</Type/Page/Parent " + std::to_string(3 + i) + " 0 R/Tag(p" +
                      std::to_string(i) + ")>>");
  }
  const PDDoc doc = Open(MakePdf(objects));
  PDPageRelease(PDDocCreatePage(doc, 0, Rect(0, 0, 9, 9)));
  // The new page lands below one of the ten nodes, and still the root is divided into 5 and 5,
  // with nodes and not pages under its halves.
  EXPECT_EQ(RootShape(doc), "5 5 node");
  ExpectSoundTree(doc);
}

// The indirect objects that changed after the change counter stood at `counter`.
int32_t ChangedSince(CosDoc doc, uint64_t counter) {
  // The comparison counts as 1 when it holds. Each object carries the stamp of its last change, so
  // one that changed several times is counted once.
  int32_t changed = 0;
  ForEachIndirect(doc, [&](Stored object) { changed += object->change_stamp > counter; });
  return changed;
}

// Bounds the work of an insertion by the number of objects that it writes, not by time. Rewriting
// 20000 pages at each of 300 insertions would exceed the limit by far.
TEST_F(PageEditTest, PagesInsertedOneByOneIntoAFlatNodeTouchFewObjects) {
  constexpr int kPages = 20000;
  constexpr int kInserted = 300;
  const PDDoc doc = Open(FlatPdf(kPages));
  int64_t touched = 0;
  int32_t most_in_a_late_insert = 0;
  for (int i = 0; i < kInserted; ++i) {
    // Must be read before the page is made, or the insertion's own changes would not be counted.
    const uint64_t counter = CosDocChangeCounter(doc->cos);
    PDPageRelease(PDDocCreatePage(doc, kPages / 2 + i, Rect(0, 0, 9, 9)));
    const int32_t changed = ChangedSince(doc->cos, counter);
    touched += changed;
    // The first 100 insertions may carry the cost of splitting the flat root and are left out of
    // this maximum.
    if (i >= kInserted / 3) most_in_a_late_insert = std::max(most_in_a_late_insert, changed);
  }
  // Splitting the root moves every page once; the halves below it shrink geometrically.
  EXPECT_LT(touched, 2 * kPages);
  EXPECT_LT(most_in_a_late_insert, 30);
  const Strings tags = Tags(doc);
  ASSERT_EQ(std::ssize(tags), kPages + kInserted);
  // Each new page goes behind the one before it, so the 300 of them stand at 10001 to 10300,
  // between p10000 and p10001. They have no Tag, which reads as "?".
  EXPECT_EQ(tags[kPages / 2], "p10000");
  EXPECT_EQ(tags[kPages / 2 + 1], "?");
  EXPECT_EQ(tags[kPages / 2 + kInserted], "?");
  EXPECT_EQ(tags[kPages / 2 + kInserted + 1], "p10001");
  EXPECT_EQ(tags.back(), "p19999");
  ExpectSoundTree(doc);
}

TEST_F(PageEditTest, HeldPagesStayWithTheirStructure) {
  // Static, so that the hook below can reach it without a capture. It would keep its contents if
  // the test ran again, hence the clear.
  static std::vector<std::pair<int32_t, int32_t>> detached;
  detached.clear();
  const ScopedValue restore(document_hooks::detach_structure, document_hooks::detach_structure);
  document_hooks::detach_structure.Connect(
      [](PDDoc, int32_t first, int32_t count) { detached.emplace_back(first, count); });
  const PDDoc doc = Open(FlatPdf(6));
  const SmartPDPage inside(doc, 2), behind(doc, 5);
  // Page 2 is held, so it stays while 1, 3 and 4 go. The error comes after the pages that could go
  // are gone, so a caller who catches it finds a document that has changed.
  EXPECT_RAISES(kErrPagesInUse, DeletePages(doc, 1, 4));
  EXPECT_EQ(Tags(doc), (Strings{"p0", "p2", "p5"}));
  // Page 2 loses one page in front of it and page 5 loses three.
  EXPECT_EQ(std::pair(inside->number, behind->number), std::pair(1, 2));
  // The structure is detached for the runs around the held page. Once p1 is gone, p3 and p4 stand
  // at 2 and 3, so the second run is told as two pages from 2.
  EXPECT_EQ(detached, (decltype(detached){{1, 1}, {2, 2}}));
}

// Both kids are the same object. Deleting one listing must not destroy or unlink the dictionary
// that the other still needs.
TEST_F(PageEditTest, APageThatIsListedTwiceSurvivesOneDeletion) {
  const PDDoc doc = Open(MakePdf({"<</Pages 2 0 R>>", "<</Count 2/Kids[3 0 R 3 0 R]>>",
                                  "<</Type/Page/Parent 2 0 R/Tag(a)>>"}));
  DeletePages(doc, 0, 0);
  EXPECT_EQ(Tags(doc), Strings{"a"});
  ExpectSoundTree(doc);
}

TEST_F(PageEditTest, CancellingKeepsThePagesThatListenersAreToldOf) {
  const PDDoc doc = Open(FlatPdf(1));
  PDDocInsertPagesExRec told = {};
  const Listener listener(
      kPDDocDidInsertPagesEx,
      [](PDDocInsertPagesExRec* insertion, void* out) {
        *static_cast<PDDocInsertPagesExRec*>(out) = *insertion;
      },
      &told);
  // The cancel procedure says yes at the first question. One of the three pages has been copied by
  // then, and it stays.
  PDDocInsertPages(
      doc, 0, Open(FlatPdf(4, "s")), 1, 3, 0x2000, nullptr, nullptr,
      [](void*) -> KSBool { return true; }, nullptr);
  EXPECT_EQ(Tags(doc), (Strings{"p0", "s1"}));
  // Cancelling is no error to the listener. The record covers the single page that arrived, at 1,
  // names the target as its document, and does not show the 0x2000 that was passed in.
  EXPECT_EQ(std::tuple(told.sourceDoc, told.fromPage, told.toPage, told.flags, told.error),
            std::tuple(doc, 1, 1, 0, kNoError));
}

// Copied streams keep their bytes apart from the source's file, in memory or on the disk by size.
TEST_F(PageEditTest, CopiedStreamsOutliveTheirSource) {
  // The three sizes differ widely, so streams that are kept in different ways are read back in one
  // test.
  const Strings data = {"0 0 m", std::string(5000, 'L'), std::string(3000, 'S')};
  const PDDoc source = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/Contents[4 0 R 5 0 R 6 0 R]>>", StreamObject("", data[0]),
               StreamObject("", data[1]), StreamObject("", data[2])}));
  const PDDoc merged = PDDocCreate();
  InsertPages(merged, kPDLastPage, source);
  // From here on nothing in `merged` may depend on the source.
  PDDocClose(source);
  const auto expect_data = [&](PDDoc doc) {
    const PDPage page = PDDocAcquirePage(doc, 0);
    const CosArray contents = CosDict(PDPageGetCosObj(page)).FindArray(atoms::Contents);
    PDPageRelease(page);
    ASSERT_EQ(contents.size(), data.size());
    for (size_t i = 0; i < data.size(); ++i) {
      // Starts as true, so the read itself has to report that the data is whole.
      bool damaged = true;
      const Bytes bytes =
          CosStream(contents[static_cast<int32_t>(i)]).ReadAll(kCosOpenFiltered, &damaged);
      EXPECT_FALSE(damaged);
      EXPECT_EQ(AsChars(bytes), data[i]) << "stream " << i;
    }
  };
  expect_data(merged);
  // Saving and opening again shows that the streams can also be written out after their source is
  // closed.
  expect_data(OpenPath(SaveCopy(merged)));
}

// Provokes a failure in two places and expects the pages and label ranges of before each time. The
// source lists an object 9 that does not exist, and the second attempt fails in a hook that merges
// layers.
TEST_F(PageEditTest, AFailedInsertionLeavesThePagesAsTheyWere) {
  const PDDoc doc = Open(FlatPdf(2, "p", "/PageLabels<</Nums[0<</S/r>>1<</S/D>>]>>"));
  const Strings objects = {"<</Pages 2 0 R>>", "<</Count 3/Kids[3 0 R 9 0 R 4 0 R]>>",
                           "<</Type/Page/Parent 2 0 R/Tag(a)>>",
                           "<</Type/Page/Parent 2 0 R/Tag(b)>>"};
  EXPECT_RAISES(kErrBadPage, InsertPages(doc, 0, Open(MakePdf(objects))));
  {
    const ScopedValue restore(document_hooks::merge_layers, document_hooks::merge_layers);
    document_hooks::merge_layers.Connect([](MergeRecord&) { Raise(kErrTooComplex); });
    EXPECT_RAISES(kErrTooComplex, InsertPages(doc, 0, doc));
  }
  EXPECT_EQ(Tags(doc), (Strings{"p0", "p1"}));
  // Nums alternates start pages and labels, so entry 2 is the start of the second range. It would
  // be greater than 1 if the labels had made room for pages that were taken back.
  EXPECT_EQ(doc->catalog.FindDict(atoms::PageLabels).FindArray(atoms::Nums)[2].AsInt(), 1);

  // A file that had to be rebuilt is expected to lack pages.
  std::string damaged = MakePdf(objects);
  // Spoils the keyword of the cross-reference table with a word of the same length, so that the
  // file has to be rebuilt on opening. The same list with the missing object 9 is now accepted,
  // and the pages a and b arrive.
  damaged.replace(damaged.find("xref"), 4, "junk");
  InsertPages(doc, 0, Open(damaged));
  EXPECT_EQ(Tags(doc), (Strings{"p0", "a", "b", "p1"}));
}

// Listeners hear how many pages were copied before the failure, and a document that keeps its
// own pages keeps its tagged state too.
TEST_F(PageEditTest, AFailedInsertionTellsOfTheCopiedPagesAndKeepsTheDocumentTagged) {
  const PDDoc doc = Open(FlatPdf(3, "p", "/StructTreeRoot<<>>/MarkInfo<</Marked true>>"));
  std::tuple<int32_t, int32_t, KSErrorCode> told = {};
  const Listener listener(
      kPDDocDidChangePages,
      [](PDDoc, uint16_t, int32_t after, int32_t sum, KSErrorCode error, void* out) {
        *static_cast<std::tuple<int32_t, int32_t, KSErrorCode>*>(out) = {after, sum, error};
      },
      &told);
  // The second kid is an annotation and no page, so the failure comes after one page was copied.
  const PDDoc broken = Open(
      MakePdf({"<</Pages 2 0 R>>", "<</Count 2/Kids[3 0 R 4 0 R]>>",
               "<</Type/Page/Parent 2 0 R/Tag(a)>>", "<</Type/Annot/Subtype/Text/Parent 2 0 R>>"}));
  EXPECT_RAISES(kErrBadPage, InsertPages(doc, kPDLastPage, broken));
  // Three pages and the one that was copied make 4, although the copy has been taken back by the
  // time that the caller sees the error.
  EXPECT_EQ(told, std::tuple(2, 4, kErrBadPage));
  EXPECT_EQ(Tags(doc), (Strings{"p0", "p1", "p2"}));
  const CosDict mark_info = doc->catalog.FindDict(atoms::MarkInfo);
  EXPECT_EQ(mark_info.FindBool(atoms::Marked), true);

  // The page that could be copied, inserted alone, gives the same sum, and its untagged content
  // makes the document untagged.
  InsertPages(doc, kPDLastPage, broken, 0, 1);
  // The MarkInfo dictionary is changed in place, so `mark_info`, fetched before this insertion,
  // shows the new value.
  EXPECT_EQ(told, std::tuple(2, 4, kNoError));
  EXPECT_EQ(mark_info.FindBool(atoms::Marked), false);
}

// The pages of an insertion whose bookmarks could not be copied stay, and so do the labels; the
// caller and the listeners hear of the failure.
TEST_F(PageEditTest, AFailedBookmarkCopyKeepsThePagesAndLeavesTheLabels) {
  const PDDoc doc = Open(FlatPdf(2, "p", "/PageLabels<</Nums[0<</S/r>>1<</S/D>>]>>"));
  KSErrorCode told = kNoError;
  const Listener listener(
      kPDDocDidInsertPagesEx,
      [](PDDocInsertPagesExRec* insertion, void* out) {
        *static_cast<KSErrorCode*>(out) = insertion->error;
      },
      &told);
  const CosArray nums = doc->catalog.FindDict(atoms::PageLabels).FindArray(atoms::Nums);
  // One page goes in behind page 0, so the range that started at 1 starts at 2. This is the normal
  // course that the failing insertion is compared with.
  InsertPages(doc, 0, Open(FlatPdf(1, "s")), kPDAllPages, kPDAllPages, PDInsertFlagBookmarks);
  EXPECT_EQ(nums[2].AsInt(), 2);
  {
    const ScopedValue restore(document_hooks::copy_bookmarks, document_hooks::copy_bookmarks);
    document_hooks::copy_bookmarks.Connect([](MergeRecord&) { Raise(kErrTooComplex); });
    EXPECT_RAISES(kErrTooComplex, InsertPages(doc, 0, Open(FlatPdf(1, "t")), kPDAllPages,
                                              kPDAllPages, PDInsertFlagBookmarks));
  }
  EXPECT_EQ(Tags(doc), (Strings{"p0", "t0", "s0", "p1"}));
  // p1 has moved on to page 3, but its range still starts at 2: the labels were not shifted for
  // the insertion that failed.
  EXPECT_EQ(nums[2].AsInt(), 2);
  EXPECT_EQ(told, kErrTooComplex);
}

// Page 0 links to page 1 in three ways: by an explicit array, by the name Old in the dictionary,
// and by the string End in the name tree, which its third annotation reaches through a chain of
// actions. Actions 8 and 9 name each other as Next, and bead 7 names itself, so code that follows
// either chain has to notice where it has been. The font sits on the root and is shared by both
// pages.
std::string LinkedPdf() {
  return MakePdf(
      {"<</Pages 2 0 R/Dests<</Old[4 0 R/Fit]>>/Threads[<</F 6 0 R/I<</Title(t)>>>>]"
       "/Names<</Dests<</Names[(End)<</D[4 0 R/Fit]>>]>>>>>>",
       "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]/Resources<</Font<</F 5 0 R>>>>>>",
       "<</Type/Page/Parent 2 0 R/B[6 0 R]/Annots[<</Subtype/Link/Dest[4 0 "
       "R/Fit]>><</Subtype/Link/Dest/Old>>"
       "<</Subtype/Link/A 8 0 R>>]>>",
       "<</Type/Page/Parent 2 0 R/B[7 0 "
       "R]/Annots[<</Subtype/Text/Contents(same)>><</Subtype/Text/Contents(new)/P 4 0 R>>]>>",
       "<</Type/Font>>", "<</N 7 0 R/V 7 0 R/P 3 0 R/R[0 0 1 1]>>",
       "<</N 7 0 R/V 6 0 R/P 4 0 R/R[0 0 2 2]>>",  // loops on itself
       "<</S/GoToR/D(End)/Next 9 0 R>>", "<</S/GoTo/D(End)/Next 8 0 R>>"});
}

TEST_F(PageEditTest, LinksAndThreadsLeadToTheCopies) {
  const PDDoc doc = Open(LinkedPdf());
  // With PDInsertFlagAll the whole source is merged: both of its pages arrive, as 2 and 3,
  // although the range given is 0, 0.
  InsertPages(doc, kPDLastPage, Open(LinkedPdf()), 0, 0, PDInsertFlagAll | PDInsertFlagThreads);
  EXPECT_EQ(PageOf(doc, Annot(doc, 2, 0).Get(atoms::Dest)), 3);
  EXPECT_EQ(PageOf(doc, Annot(doc, 2, 1).Get(atoms::Dest)), 3);
  // Both documents had a destination Old. The copied link leads to the copied page 3 while the
  // link that was here before still leads to page 1, so the two must not share one name.
  EXPECT_EQ(PageOf(doc, Annot(doc, 0, 1).Get(atoms::Dest)), 1);
  const CosDict remote = Annot(doc, 2, 2).FindDict(atoms::A);
  // A GoToR action leads into another file, so its D is not translated and stays "End". The GoTo
  // action behind it leads into the merged document and has to reach the copy.
  EXPECT_EQ(remote.FindString(atoms::D), "End");
  EXPECT_EQ(PageOf(doc, remote.FindDict(atoms::Next).Get(atoms::D)), 3);

  const auto font = [&](int32_t page) {
    return CosDict(PDPageGetCosResources(SmartPDPage(doc, page)))
        .FindDict(atoms::Font)
        .Get("F")
        .handle();
  };
  // One inherited font must become one copied object and not one for each page.
  EXPECT_EQ(font(2), font(3));

  const CosDict bead = CosDict(doc->catalog.FindArray(atoms::Threads)[1]).FindDict(atoms::F);
  EXPECT_EQ(PDPageNumFromCosObj(bead.Get(atoms::P)), 2);
  // In the source the second bead led to itself. In the copy it leads back to the first, so the
  // thread is a closed ring of two.
  EXPECT_EQ(bead.FindDict(atoms::N).Get(atoms::N).handle(), bead.handle());
  EXPECT_EQ(SmartPDPage(doc, 2)->dict.FindArray(atoms::B).IndexOf(bead), 0);

  // Copies page 0 without the page that its link leads to.
  InsertPages(doc, kPDLastPage, doc, 0, 1);
  EXPECT_TRUE(Annot(doc, 4, 0).FindArray(atoms::Dest)[0].IsNull()) << "its target was not copied";
}

// Readers look a name up among both kinds of named destinations, so a new name is free in both.
TEST_F(PageEditTest, ANameGivenToAMergedDestinationIsNewToTheDictionaryAndTheTree) {
  // Old exists in the dictionary and in the name tree, in the target as well as in the source, so
  // each kind has a clash to solve.
  const std::string both = "/Dests<</Old[3 0 R/Fit]>>/Names<</Dests<</Names[(Old)[3 0 R/Fit]]>>>>";
  const auto one_page = [&] {
    return Open(MakePdf({"<</Pages 2 0 R" + both + ">>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                         "<</Type/Page/Parent 2 0 R>>"}));
  };
  const PDDoc doc = one_page();
  InsertPages(doc, kPDLastPage, one_page(), 0, 0, PDInsertFlagAll);
  // The name that each kind gained beside Old.
  const auto added = [](Strings names) {
    // With Old taken out, one name must remain. The empty string covers the case that none does,
    // after the failure is recorded.
    std::erase(names, "Old");
    EXPECT_EQ(names.size(), 1u);
    return names.empty() ? "" : names[0];
  };
  Strings in_dictionary, in_tree;
  for (const CosEntry& entry : doc->catalog.FindDict(atoms::Dests).Entries())
    in_dictionary.emplace_back(entry.key.Text());
  PDNTreeEnum(PDDocGetNameTree(doc, atoms::Dests), [&](CosValue key, CosValue) {
    in_tree.emplace_back(*key.AsString());
    return true;
  });
  EXPECT_TRUE(added(in_dictionary).starts_with("Old."));
  EXPECT_TRUE(added(in_tree).starts_with("Old."));
  // The two new names must also differ from each other, since either would otherwise hide the
  // other's destination.
  EXPECT_NE(added(in_dictionary), added(in_tree));
}

TEST_F(PageEditTest, CopiedBeadsTakeTheFreePlacesOfTheirPageInTheOrderOfTheirThreads) {
  // The page lists the second thread's bead first.
  const PDDoc source =
      Open(MakePdf({"<</Pages 2 0 R/Threads[4 0 R 5 0 R]>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/B[7 0 R 6 0 R]>>", "<</F 6 0 R>>", "<</F 7 0 R>>",
                    "<</T 4 0 R/N 6 0 R/V 6 0 R/P 3 0 R/R[0 0 1 1]>>",
                    "<</T 5 0 R/N 7 0 R/V 7 0 R/P 3 0 R/R[0 0 2 2]>>"}));
  const PDDoc doc = Open(InheritingPdf());
  // The target has four pages, so the copied one is page 4.
  InsertPages(doc, kPDLastPage, source, 0, 1, PDInsertFlagThreads);
  const CosArray threads = doc->catalog.FindArray(atoms::Threads);
  ASSERT_EQ(threads.size(), 2u);
  const CosArray beads = SmartPDPage(doc, 4)->dict.FindArray(atoms::B);
  ASSERT_EQ(beads.size(), 2u);
  // The source's B held the bead of thread 5 first and that of thread 4 second. The copy has them
  // the other way round, following the order of the threads, so code must not rely on the order
  // within B.
  EXPECT_EQ(beads[0].handle(), CosDict(threads[0]).Get(atoms::F).handle());
  EXPECT_EQ(beads[1].handle(), CosDict(threads[1]).Get(atoms::F).handle());
}

// A page whose B is damaged takes no bead, and the thread is copied and announced all the same.
TEST_F(PageEditTest, APageThatCannotTakeItsBeadCostsOnlyThatLink) {
  // B is a number here, so there is no list for the bead to go into.
  const PDDoc source =
      Open(MakePdf({"<</Pages 2 0 R/Threads[4 0 R]>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/B 7>>", "<</F 5 0 R>>",
                    "<</T 4 0 R/N 5 0 R/V 5 0 R/P 3 0 R/R[0 0 1 1]>>"}));
  const PDDoc doc = Open(InheritingPdf());
  int announced = 0;
  const Listener added(
      kPDDocDidAddThread, [](PDDoc, CosObj, void* count) { ++*static_cast<int*>(count); },
      &announced);
  InsertPages(doc, kPDLastPage, source, 0, 1, PDInsertFlagThreads);
  const CosArray threads = doc->catalog.FindArray(atoms::Threads);
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(announced, 1);
  const CosDict page = SmartPDPage(doc, 4)->dict;
  // The link from the bead to the page is made, while the page's own B keeps its 7. The one log
  // entry is what tells of the half that is missing.
  EXPECT_EQ(CosDict(threads[0]).FindDict(atoms::F).FindDict(atoms::P), page);
  EXPECT_EQ(page.Get(atoms::B).AsInt(), 7);
  EXPECT_EQ(PDDocErrLogCount(doc), 1);
}

TEST_F(PageEditTest, AReplacedPageKeepsItsIdentityAndGainsNewNotes) {
  const PDDoc doc =
      Open(MakePdf({"<</Pages 2 0 R>>", "<</Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/Annots[<</Subtype/Text/Contents(same)>>]>>"}));
  const CosDict page = PDDocGetPageObjByNum(doc, 0);
  ReplacePages(doc, 0, Open(LinkedPdf()), 1, 1, /*notes=*/true);
  // The page dictionary remains the same object, so references to it from elsewhere in the
  // document still hold after the replacement.
  EXPECT_EQ(PDDocGetPageObjByNum(doc, 0), page.handle());
  // The source page has the notes "same" and "new". The first has its equal on the page already
  // and is not added again, so 1 + 1 = 2 remain.
  ASSERT_EQ(page.FindArray(atoms::Annots).size(), 2);
  EXPECT_EQ(Annot(doc, 0, 1).FindString(atoms::Contents), "new");
  // The P of the copied note named the source's page and has to name the page that it is on now.
  EXPECT_EQ(Annot(doc, 0, 1).Get(atoms::P).handle(), page.handle());
}

TEST_F(PageEditTest, ACancelledReplacementBringsNoLayers) {
  // The counter is static for the hook's sake and is set to 0 by hand, as the initializer runs
  // once.
  static int layer_merges = 0;
  layer_merges = 0;
  const ScopedValue restore(document_hooks::merge_layers, document_hooks::merge_layers);
  document_hooks::merge_layers.Connect([](MergeRecord&) { ++layer_merges; });
  const PDDoc doc = Open(FlatPdf(3));
  PDDocReplacePages(
      doc, 0, Open(FlatPdf(3, "s")), 0, 3, false, nullptr, nullptr,
      [](void*) -> KSBool { return true; }, nullptr);
  EXPECT_EQ(layer_merges, 0);
  ReplacePages(doc, 0, Open(FlatPdf(3, "s")), 0, 3);
  // Layers are merged once for a whole replacement, not once for each of its three pages.
  EXPECT_EQ(layer_merges, 1);
}

TEST_F(PageEditTest, AFailedReplacementStillMergesTheSubsetsOfItsRange) {
  static std::vector<std::pair<int32_t, int32_t>> merged;
  merged.clear();
  const ScopedValue restore(document_hooks::merge_page_font_subsets,
                            document_hooks::merge_page_font_subsets);
  document_hooks::merge_page_font_subsets.Connect(
      [](PDDoc, int32_t first, int32_t count, KSProgressMonitor, void*, KSCancelProc, void*) {
        merged.emplace_back(first, count);
        return true;
      });
  const PDDoc doc = Open(FlatPdf(3));
  // The second source page is no page: the replacement fails, the first page keeps its new
  // contents, and the subsets of the range are merged all the same.
  const PDDoc broken = Open(
      MakePdf({"<</Pages 2 0 R>>", "<</Count 2/Kids[3 0 R 4 0 R]>>",
               "<</Type/Page/Parent 2 0 R/Tag(a)/Contents 5 0 R>>",
               "<</Type/Pages/Parent 2 0 R/Kids[]/Tag(b)>>", StreamObject("", "0 0 5 5 re f")}));
  // The second source page is a Pages node without kids, so the failure comes when page 1 is done
  // and page 2 is not.
  EXPECT_RAISES(kErrBadPage, ReplacePages(doc, 1, broken, 0, 2));
  // The hook is given the range that was asked for, two pages from 1, and not the single page that
  // was finished.
  EXPECT_EQ(merged, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}}));
  EXPECT_TRUE(CosDict(PDDocGetPageObjByNum(doc, 1)).Has(atoms::Contents));
  EXPECT_FALSE(CosDict(PDDocGetPageObjByNum(doc, 2)).Has(atoms::Contents));
  // Page 1 has new contents but is still p1: the Tag of the source page does not replace its own.
  EXPECT_EQ(Tags(doc), (Strings{"p0", "p1", "p2"}));
}

// A replaced page that a listener took away cannot hear of its new contents: the replacement stands
// and the page that was missed is noted in the document's log.
TEST_F(PageEditTest, AReplacedPageThatCannotBeToldIsLogged) {
  const PDDoc doc = Open(FlatPdf(3));
  // The replaced range is pages 1 and 2. This listener deletes page 2 before the pages are told of
  // their new contents, so one of them can no longer be acquired.
  const Listener deleting(
      kPDDocDidReplacePages,
      [](PDDoc target, int32_t, int32_t, PDDoc, int32_t, int32_t, KSErrorCode, void*) {
        PDDocDeletePages(target, 2, 2, nullptr, nullptr);
      },
      nullptr);
  // Clears what opening may have logged, so that the count below belongs to the replacement alone.
  PDDocErrLogClear(doc);
  ReplacePages(doc, 1, Open(FlatPdf(2, "s")), 0, 2);
  EXPECT_EQ(PDDocGetNumPages(doc), 2);
  ASSERT_EQ(PDDocErrLogCount(doc), 1);
  KSErrorCode code = kNoError;
  char text[128];
  PDDocErrLogGet(doc, 0, &code, text, sizeof text);
  // The number 2 is out of range in a document of two pages, and this error is logged instead of
  // reaching the caller.
  EXPECT_EQ(code, kErrBadParameter);
}

}  // namespace
}  // namespace zolf::test

#include "document/labels/label.h"

#include <functional>
#include <utility>

#include "cos/objects/document_access.h"
#include "document/fixtures.h"
#include "document/text_strings.h"

namespace zolf::test {
namespace {

class LabelTest : public DocumentTest {
 protected:
  // i ii iii 1 2 3 A-8 A-9
  PDDoc OpenBook() {
    return Open(FlatPdf(8, "p", "/PageLabels<</Nums[0<</S/r>>3<</S/D>>6<</S/D/P(A-)/St 8>>]>>"));
  }
};

std::string Labels(PDDoc doc) {
  std::string all;
  for (int32_t page = 0; page < PDDocGetNumPages(doc); ++page) {
    char text[32];
    PDDocGetLabelForPageNum(doc, page, text, sizeof text);
    all.append(page == 0 ? "" : " ").append(text);
  }
  return all;
}

TEST(Numerals, ReadBackAsTheyAreWritten) {
  const std::tuple<KSAtom, int, String> cases[] = {{atoms::R, 1994, "MCMXCIV"},
                                                   {atoms::r, 4, "iv"},
                                                   {atoms::A, 29, "CC"},
                                                   {atoms::a, 26, "z"},
                                                   {atoms::D, 70, "70"}};
  for (const auto& [style, value, text] : cases) {
    EXPECT_EQ(FormatNumeral(style, value), text);
    EXPECT_EQ(ParseNumeral(style, text), value);
  }
  EXPECT_EQ(ParseNumeral(atoms::R, "IC"), 99);
  EXPECT_FALSE(ParseNumeral(atoms::R, "iv"));
  EXPECT_FALSE(ParseNumeral(atoms::a, "ab"));
  EXPECT_EQ(FormatNumeral(atoms::r, INT32_MAX).size(), 99u);
}

TEST_F(LabelTest, PagesAreFoundByLabelOrNumber) {
  const PDDoc doc = OpenBook();
  const std::pair<const char*, int32_t> cases[] = {{" iii ", 2}, {"2", 4},  {"A-9", 7},
                                                   {"Ａ-８", 6}, {"7", 6},  {"( 2 )", 1},
                                                   {"iv", -1},   {"9", -1}, {"(", -1}};
  for (const auto& [text, page] : cases)
    EXPECT_EQ(PDDocFindPageNumForLabelEx(doc, TextFromUtf8(text).get()), page) << text;
}

// A label without a number reads as the value 1, which has a page only when the range starts there.
TEST_F(LabelTest, APrefixAloneFindsItsPageByTheWholePrefix) {
  const PDDoc doc = Open(FlatPdf(
      5, "p", "/PageLabels<</Nums[0<</P(Cover )>>1<</S/D>>3<</P(Back)/St 3>>4<</P(End)>>]>>"));
  const std::pair<const char*, int32_t> cases[] = {{"End", 4},   {" End ", 4},  {"Ends", -1},
                                                   {"Back", -1}, {"Cover", -1}, {"2", 2}};
  for (const auto& [text, page] : cases)
    EXPECT_EQ(PDDocFindPageNumForLabelEx(doc, TextFromUtf8(text).get()), page) << text;
}

TEST_F(LabelTest, RangesThatContinueEachOtherAreJoined) {
  const PDDoc doc = Open(FlatPdf(4));
  PDDocSetPageLabel(doc, 0, PDPageLabelNew(doc, atoms::D, nullptr, 0, 1));
  EXPECT_FALSE(doc->catalog.Has(atoms::PageLabels));
  PDDocSetPageLabel(doc, 2, PDPageLabelNewKSText(doc, atoms::A, TextFromUtf8("x").get(), 1));
  PDDocSetPageLabel(doc, 3, PDPageLabelNew(doc, atoms::A, "x", 1, 2));
  EXPECT_EQ(Labels(doc), "1 2 xA xB");
  int32_t first, last;
  PDDocGetPageLabel(doc, 3, &first, &last);
  EXPECT_EQ(std::pair(first, last), std::pair(2, 3));
  PDDocRemovePageLabel(doc, 2);
  EXPECT_FALSE(doc->catalog.Has(atoms::PageLabels));
  EXPECT_RAISES(kErrBadPagesRoot, PDPageLabelNew(doc, atoms::Page, nullptr, 0, 1));
}

// Setting at the first page the label that it shows already keeps the dictionary that says so,
// with whatever else it holds, and on a document without labels touches nothing.
TEST_F(LabelTest, TheLabelThatTheFirstPageShowsIsKept) {
  const PDDoc doc = Open(FlatPdf(4, "p", "/PageLabels<</Nums[0<</S/r/Note(kept)>>2<</S/D>>]>>"));
  PDDocSetPageLabel(doc, 0, PDPageLabelNew(doc, atoms::r, nullptr, 0, 1));
  EXPECT_EQ(CosDict(PDDocGetPageLabel(doc, 0, nullptr, nullptr)).FindString("Note"), "kept");
  EXPECT_EQ(Labels(doc), "i ii 1 2");

  const PDDoc plain = Open(FlatPdf(4));
  const PDPageLabel decimal = PDPageLabelNew(plain, atoms::D, nullptr, 0, 1);
  const int32_t objects = IndirectObjectCount(plain->cos);
  CosDocMarkDirty(plain->cos, false);
  PDDocSetPageLabel(plain, 0, decimal);
  EXPECT_EQ(IndirectObjectCount(plain->cos), objects);
  EXPECT_FALSE(CosDocIsDirty(plain->cos));
  EXPECT_FALSE(plain->catalog.Has(atoms::PageLabels));
}

// Pages before the first range have no label range, and setting a later range leaves them so. A
// range that is left alone there keeps its labels when the one behind it moves.
TEST_F(LabelTest, PagesBeforeTheFirstRangeStayWithoutARange) {
  const PDDoc doc = Open(FlatPdf(8, "p", "/PageLabels<</Nums[3<</S/r>>]>>"));
  const auto entries = [&] {
    return doc->catalog.FindDict(atoms::PageLabels).FindArray(atoms::Nums).size();
  };
  PDDocSetPageLabel(doc, 5, PDPageLabelNew(doc, atoms::D, nullptr, 0, 1));
  EXPECT_EQ(entries(), 4u);
  int32_t first, last;
  EXPECT_EQ(PDDocGetPageLabel(doc, 0, &first, &last), kCosNullObj);
  EXPECT_EQ(std::pair(first, last), std::pair(-1, -1));
  EXPECT_EQ(Labels(doc), "1 2 3 i ii 1 2 3");
  InsertPages(doc, 4, doc, 0, 2);
  EXPECT_EQ(Labels(doc), "1 2 3 i ii iii iv 1 2 3");
  PDDocRemovePageLabel(doc, 7);
  EXPECT_EQ(Labels(doc), "1 2 3 i ii iii iv v vi vii");
}

// A file may hold one range that starts after the first page. Its pages keep their labels when
// pages go or move, and the first page gets plain numbering of its own.
TEST_F(LabelTest, ALoneLaterRangeKeepsItsLabelsThroughDeletionsAndMoves) {
  const std::pair<std::function<void(PDDoc)>, const char*> cases[] = {
      {[](PDDoc doc) { PDDocDeletePages(doc, 6, 6, nullptr, nullptr); }, "1 2 3 i ii iii iv"},
      {[](PDDoc doc) { PDDocDeletePages(doc, 0, 0, nullptr, nullptr); }, "1 2 i ii iii iv v"},
      {[](PDDoc doc) { PDDocMovePage(doc, 6, 4); }, "1 2 3 i ii iii iv v"},
  };
  for (const auto& [edit, labels] : cases) {
    const PDDoc doc = Open(FlatPdf(8, "p", "/PageLabels<</Nums[3<</S/r>>]>>"));
    edit(doc);
    EXPECT_EQ(Labels(doc), labels);
    int32_t first, last;
    PDDocGetPageLabel(doc, 0, &first, &last);
    EXPECT_EQ(first, 0) << labels;
  }
}

TEST_F(LabelTest, LabelsFollowTheirPages) {
  using Edit = std::function<void(PDDoc)>;
  const auto insert = [](int after) -> Edit {
    return [=](PDDoc doc) { InsertPages(doc, after, doc, 0, 2); };
  };
  const auto erase = [](int first, int last) -> Edit {
    return [=](PDDoc doc) { PDDocDeletePages(doc, first, last, nullptr, nullptr); };
  };
  const auto move = [](int after, int page) -> Edit {
    return [=](PDDoc doc) { PDDocMovePage(doc, after, page); };
  };
  const Edit erase_around_held = [](PDDoc doc) {
    const SmartPDPage held(doc, 3);
    EXPECT_RAISES(kErrPagesInUse, PDDocDeletePages(doc, 2, 4, nullptr, nullptr));
  };
  const std::pair<Edit, const char*> cases[] = {
      {insert(-1), "i ii iii iv v 1 2 3 A-8 A-9"},
      {insert(5), "i ii iii 1 2 3 4 5 A-8 A-9"},
      {erase(0, 3), "1 2 A-8 A-9"},
      {erase(2, 6), "i ii A-9"},
      {erase(6, 7), "i ii iii 1 2 3"},
      {erase_around_held, "i ii 1 2 A-8 A-9"},
      {move(4, 3), "i ii iii 1 2 3 A-8 A-9"},
      {move(5, 7), "i ii iii 1 2 3 A-7 A-8"},
      {move(3, 0), "i ii 1 i 2 3 A-8 A-9"},
      {move(-1, 6), "A-8 i ii iii 1 2 3 A-9"},
  };
  for (const auto& [edit, labels] : cases) {
    const PDDoc doc = OpenBook();
    edit(doc);
    EXPECT_EQ(Labels(doc), labels);
  }
}

using Notices = std::vector<std::pair<int32_t, int32_t>>;

// Takes the pages of each notice that labels changed, while it lives.
struct LabelNotices {
  LabelNotices()
      : listener(
            kPDDocPageLabelDidChange,
            [](PDDoc, int32_t first, int32_t last, void* told) {
              static_cast<Notices*>(told)->emplace_back(first, last);
            },
            &told) {}
  // The notices since the last call.
  Notices Take() { return std::exchange(told, {}); }

  Notices told;
  const Listener listener;
};

// An insertion moves each range behind it as a removal and a new start, and tells of both.
TEST_F(LabelTest, AnInsertionTellsOfEachRangeThatItMoves) {
  LabelNotices notices;
  const PDDoc doc = OpenBook();
  InsertPages(doc, 4, doc, 0, 3);
  EXPECT_EQ(Labels(doc), "i ii iii 1 2 3 4 5 6 A-8 A-9");
  EXPECT_EQ(notices.Take(), (Notices{{6, 10}, {9, 10}}));
  InsertPages(doc, -1, doc, 0, 1);
  EXPECT_EQ(Labels(doc), "i ii iii iv 1 2 3 4 5 6 A-8 A-9");
  EXPECT_EQ(notices.Take(), (Notices{{9, 11}, {10, 11}, {3, 10}, {4, 10}}));
}

TEST_F(LabelTest, ADeletionOrAMoveTellsOfEachRangeThatItMovesOrEnds) {
  LabelNotices notices;
  const PDDoc doc = OpenBook();
  PDDocDeletePages(doc, 0, 3, nullptr, nullptr);
  EXPECT_EQ(Labels(doc), "1 2 A-8 A-9");
  EXPECT_EQ(notices.Take(), (Notices{{0, 3}, {0, 3}, {3, 6}, {2, 6}}));

  // A move takes the page out of its range, which starts again from 1, and gives it its label
  // where it lands.
  PDDocMovePage(doc, 3, 0);
  EXPECT_EQ(Labels(doc), "1 A-8 A-9 1");
  EXPECT_EQ(notices.Take(), (Notices{{0, 2}, {1, 2}, {2, 3}, {3, 3}}));
}

// A monitor hears of each page once it is gone, so one that raises stops the deletion at its page,
// and the labels still follow the pages that are left.
TEST_F(LabelTest, AMonitorThatRaisesEndsADeletionWithTheLabelsInPlace) {
  const PDDoc doc = OpenBook();
  KSProgressProcs procs = {sizeof procs};
  procs.setCurrValue = [](int32_t value, void*) {
    if (value == 2) Raise(kErrTooComplex);
  };
  EXPECT_RAISES(kErrTooComplex, PDDocDeletePages(doc, 1, 5, &procs, nullptr));
  EXPECT_EQ(Tags(doc), (Strings{"p0", "p3", "p4", "p5", "p6", "p7"}));
  EXPECT_EQ(Labels(doc), "i 1 2 3 A-8 A-9");
}

}  // namespace
}  // namespace zolf::test

/*
 * Checks how a page's annotations are tied together as replies, by name and in groups, and what
 * becomes of those ties when annotations change, leave or arrive. Each test loads one page from
 * strings of dictionary entries: the first string becomes object 4 and `a_[0]`, the next object 5
 * and `a_[1]`, and so on, which is how an /IRT in one string points at another. Object 3 is the
 * page itself. The tests then act through the page's calls and look at the order of replies or
 * straight at the dictionaries.
 */
#include "interactive/annotations/review.h"

#include "interactive/annotated_pdf.h"

namespace zolf::test {
namespace {

class ReviewTest : public AnnotatedPageTest {
 protected:
  // As indexes of `a_`.
  std::vector<int> Replies(PDAnnot annot) {
    std::vector<int> replies;
    // A count of -1, which a popup gets, runs the loop no times and gives an empty list. A reply
    // that is not in `a_` would show as `a_.size()`.
    for (int32_t i = 0; i < PDPageGetAnnotNumReplies(page_, annot); ++i) {
      const CosDict reply = PDPageGetAnnotReply(page_, annot, i);
      replies.push_back(std::find(a_.begin(), a_.end(), reply) - a_.begin());
    }
    return replies;
  }

  CosDict AddNamed(const char* name) {
    const KSFixedRect rect = Rect(0, 0, 1, 1);
    const CosDict annot = PDPageCreateAnnot(page_, atoms::Text, &rect);
    // The name goes in before the annotation joins the page, because on joining it takes over an
    // older namesake and the replies that wait for its name.
    annot.PutString(atoms::NM, name);
    PDPageAddAnnot(page_, kPDAnnotAtEnd, annot);
    return annot;
  }
};

TEST_F(ReviewTest, OrdersRepliesAndThreads) {
  Load({"", "/IRT 4 0 R/CreationDate(D:20200101120000Z)",
        "/IRT 4 0 R/CreationDate(D:20200101130000+02'00')", "/IRT 4 0 R/NM(b)",
        "/IRT 4 0 R/NM(a)/State(Accepted)", "/IRT 6 0 R", "/Subtype/Popup/Parent 4 0 R"});
  // Undated replies come first, a before b, then the dated ones by instant: 13:00 at +02:00 is
  // 11:00 UTC, so `a_[2]` precedes `a_[1]` at 12:00.
  EXPECT_EQ(Replies(a_[0]), (std::vector{4, 3, 2, 1}));
  EXPECT_EQ(PDPageGetAnnotNumReplies(page_, a_[6]), -1);
  EXPECT_EQ(PDPageGetAnnotThreadRoot(page_, a_[5]), a_[0].handle());
  int32_t position, count;
  PDPageGetAnnotThreadPosition(page_, a_[5], &position, &count);
  // Places count from 0 without the root, each reply followed by its own replies: 4, 3, 2, 5, 1.
  // The popup takes no place, which leaves five.
  EXPECT_EQ(position, 3);
  EXPECT_EQ(count, 5);

  // None of them has /P.
  PDPageSetAnnotName(page_, a_[4], "c", 1);
  // Renamed from a to c, `a_[4]` now sorts after b, so the order is 3, 4, 2, 1 and place 3 is
  // `a_[1]`.
  PDPageRemoveAnnotReply(page_, a_[0], 3);
  EXPECT_EQ(Replies(a_[0]), (std::vector{3, 4, 2}));
  PDPageSetAnnotInReplyTo(page_, a_[0], a_[5]);
  EXPECT_FALSE(a_[0].Has(atoms::IRT)) << "it would loop";
}

TEST_F(ReviewTest, RepairsAPageWithoutLosingAnythingOrMakingItDirty) {
  RestartLibrary(InitData(kZolfInitFixedTime));
  // The first two reply to each other, the third to itself and the fourth to the page. Cutting the
  // pair at one end leaves the single /IRT expected below.
  Load({"/NM(x)/IRT 5 0 R", "/NM(x)/IRT 4 0 R", "/NM(x)/IRT 6 0 R", "/NM(x)/IRT 3 0 R"});
  EXPECT_TRUE(PDPageIsAnnotNameUsed(page_, "x", 1));
  std::set<std::string> names;
  int replies = 0;
  for (const CosDict annot : a_) {
    names.insert(StringAt(annot, atoms::NM));
    replies += annot.Has(atoms::IRT);
  }
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(PDPageGetNumAnnots(page_), 4);
  EXPECT_FALSE(CosDocIsDirty(doc_->cos));
}

TEST_F(ReviewTest, ANewcomerTakesOverItsNameAndReplies) {
  Load({"/NM(x)/Popup 5 0 R", "/Subtype/Popup/Parent 4 0 R", "/IRT 4 0 R", ""});
  // Nothing is called y yet; the reply waits for the name and is bound when `AddNamed("y")` brings
  // it.
  PDPageSetAnnotInReplyToName(page_, a_[3], "y", 1);
  const CosDict x = AddNamed("x");
  // Four and the newcomer, less the old x and its popup.
  EXPECT_EQ(PDPageGetNumAnnots(page_), 3);
  EXPECT_EQ(Replies(x), std::vector{2});
  EXPECT_EQ(Replies(AddNamed("y")), std::vector{3});

  PDAnnotNotifyDidChange(x, atoms::NM, 0);
  EXPECT_GE(PDPageGetAnnotIndex(page_, x), 0) << "it is not its own older copy";
  PDPageRemoveAnnot(page_, PDPageGetAnnotIndex(page_, x));
  // The reply loses its /IRT with its parent, yet the parent's name is remembered, so the next x
  // gets it back.
  EXPECT_FALSE(a_[2].Has(atoms::IRT));
  EXPECT_EQ(Replies(AddNamed("x")), std::vector{2});
}

// Until the record is built again, an annotation that has left the page still takes part.
TEST_F(ReviewTest, AnAnnotationOffThePageStillRepliesWhileTracked) {
  for (const std::string page : {"", "/P 3 0 R"}) {
    Load({page, "/IRT 4 0 R/NM(b)" + page, page});
    EXPECT_EQ(Replies(a_[0]), std::vector{1});
    PDPageRemoveAnnot(page_, PDPageGetAnnotIndex(page_, a_[2]));
    PDPageSetAnnotInReplyTo(page_, a_[2], a_[0]);
    EXPECT_EQ(PDPageGetAnnotInReplyTo(page_, a_[2]), a_[0].handle()) << page;
    EXPECT_EQ(Replies(a_[0]), (std::vector{2, 1})) << page;
    EXPECT_EQ(PDPageGetAnnotReplyIndex(page_, a_[2]), 0) << page;
    EXPECT_EQ(PDPageGetNumAnnots(page_), 2) << page;
  }
}

TEST_F(ReviewTest, RecordsFollowTheirPages) {
  Load({"/NM(x)"});
  EXPECT_TRUE(PDPageIsAnnotNameUsed(page_, "x", 1));
  const SmartPDPage blank(PDDocCreatePage(doc_, -1, Rect(0, 0, 100, 100)));
  EXPECT_FALSE(PDPageIsAnnotNameUsed(blank, "x", 1));
  EXPECT_TRUE(PDPageIsAnnotNameUsed(page_, "x", 1));
}

TEST_F(ReviewTest, GroupsOutliveTheirMaster) {
  Load({"", "/NM(1)", "/NM(2)", "/IRT 6 0 R/RT/Group"});
  PDAnnotRemoveFromGroup(page_, a_[3]);
  PDAnnotAddToGroup(page_, a_[0], a_[1]);
  PDAnnotAddToGroup(page_, a_[1], a_[2]);
  // `a_[2]` was added to `a_[1]`, a member and not the master, and still joins the one group of
  // three.
  EXPECT_EQ(PDAnnotGetGroupSize(page_, a_[2]), 3);
  EXPECT_EQ(PDAnnotGetGroupSize(page_, a_[3]), 0);
  EXPECT_EQ(PDAnnotGetNextGroupMember(page_, a_[1]), a_[2].handle());
  EXPECT_EQ(PDAnnotGetNextGroupMember(page_, a_[2]), kCosNullObj);

  PDAnnotRemoveFromGroup(page_, a_[0]);
  // The former master stands last, so a count of 2 asks about the group alone and a count of 3
  // takes in the outsider.
  const PDAnnot rest[] = {a_[1], a_[2], a_[0]};
  PDAnnot master = kCosNullObj;
  EXPECT_TRUE(PDAnnotsGetCommonGroupMaster(page_, &master, rest, 2));
  EXPECT_EQ(master, a_[1].handle());
  EXPECT_FALSE(PDAnnotsGetCommonGroupMaster(page_, nullptr, rest, 3));
}

}  // namespace
}  // namespace zolf::test

// The index by which marked-content kids find their containers: made once for a walk, and made
// again after any edit of the element model or of the page's objects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "content/model/containers.h"
#include "document/fixtures.h"
#include "zolf/atom.h"
#include "zolf/content_forms.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/page_edit.h"
#include "zolf/structure.h"

namespace zolf::test {
namespace {

constexpr int32_t kMarked = 60;  // MCIDs 0-49 in the page's content, 50-59 in form Fm0
constexpr uint32_t kFirstElement = 10;

// The page (3) draws a Div container holding MCIDs 0 and 1, then MCIDs 2-49, then form 6
// (without StructParents, so its MCIDs 50-59 are the page's) and form 7 (with StructParents 1,
// keying its MCID 0 itself). Element 10 + i owns MCID i; element 9 owns the MCID 0 of form 7.
// Object 8 is a content stream no page uses yet.
std::string TaggedPdf() {
  const auto marked = [](int32_t from, int32_t to) {
    std::string data;
    for (int32_t i = from; i < to; ++i) {
      data += "/P <</MCID " + std::to_string(i) + ">> BDC 0 0 1 1 re f EMC\n";
    }
    return data;
  };
  const std::string form = "/Type/XObject/Subtype/Form/BBox[0 0 9 9]";
  std::string elements;  // the root's kids, and the page's parents
  for (int32_t i = 0; i < kMarked; ++i) elements += std::to_string(kFirstElement + i) + " 0 R ";
  Strings objects = {
      "<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/StructParents 0/Contents 4 0 R"
      "/Resources<</XObject<</Fm0 6 0 R/Fm1 7 0 R>>>>>>",
      StreamObject("", "/Div BMC " + marked(0, 2) + "EMC " + marked(2, 50) + "/Fm0 Do /Fm1 Do"),
      "<</Type/StructTreeRoot/K[9 0 R " + elements + "]/ParentTree<</Nums[0[" + elements +
          "] 1[9 0 R]]>>/ParentTreeNextKey 2>>",
      StreamObject(form, marked(50, kMarked)),
      StreamObject(form + "/StructParents 1", marked(0, 1)),
      StreamObject("", "/P <</MCID 2>> BDC EMC"),
      "<</Type/StructElem/S/Figure/P 5 0 R/Pg 3 0 R/K<</Type/MCR/Stm 7 0 R/MCID 0>>>>"};
  for (int32_t i = 0; i < kMarked; ++i) {
    objects.push_back("<</Type/StructElem/S/P/P 5 0 R/Pg 3 0 R/K " + std::to_string(i) + ">>");
  }
  return MakePdf(objects);
}

class MarkedIndexTest : public DocumentTest {
 public:  // the cases below reach in
  void SetUp() override {
    doc_ = Open(TaggedPdf());
    page_ = PDDocAcquirePage(doc_, 0);
    content_ = PDPageAcquirePDEContent(page_, nullptr);  // keeps the containers while we look
  }
  void TearDown() override {
    for (const PDEContainer made : made_) PDERelease(reinterpret_cast<PDEObject>(made));
    PDPageReleasePDEContent(page_, nullptr);
    PDPageRelease(page_);
  }

  CosObj Object(uint32_t number) const { return CosDocGetObjByID(doc_->cos, number); }
  _t_PDEContent& Page() const { return *reinterpret_cast<_t_PDEContent*>(content_); }
  // The container that element `number`'s kid leads to, or null when the kid finds none.
  void* KidOf(uint32_t number) {
    void* container = nullptr;
    if (Try([&] { PDSElementGetKid(Object(number), 0, nullptr, &container, nullptr); })) {
      return nullptr;
    }
    return container;
  }
  void* Find(int32_t mcid) { return KidOf(kFirstElement + mcid); }
  // A container of marked content `mcid`, not placed yet. The cases make theirs before any
  // look-up, so that making its dictionary is no change to the document that the index notices
  // and only the edit of the elements can tell it that it is stale.
  PDEContainer Made(int32_t mcid) {
    const CosObj dict = CosNewDict(doc_->cos, false, 1);
    CosDictPut(dict, KSAtomFromString("MCID"), CosNewInteger(doc_->cos, false, mcid));
    made_.push_back(PDEContainerCreate(KSAtomFromString("P"), &dict, true));
    return made_.back();
  }
  // The page's element at `index`, and the index of the container of `mcid` among them.
  PDEElement At(int32_t index) const { return PDEContentGetElem(content_, index); }
  int32_t IndexOf(int32_t mcid) const {
    for (int32_t i = 0; i < PDEContentGetNumElems(content_); ++i) {
      const PDEType type = PDEObjectGetType(reinterpret_cast<PDEObject>(At(i)));
      if (type == kPDEContainer && PDSMCGetMCID(At(i)) == mcid) return i;
    }
    ADD_FAILURE() << "no container of MCID " << mcid;
    return -1;
  }
  PDEContent DivContent() const {
    return PDEContainerGetContent(reinterpret_cast<PDEContainer>(At(0)));
  }

  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
  PDEContent content_ = nullptr;
  std::vector<PDEContainer> made_;
};

TEST_F(MarkedIndexTest, AWalkFindsEveryMCIDFromOneIndex) {
  const uint64_t edits = ContentEditCount();
  const ContentIndex* index = nullptr;
  for (int32_t mcid = 0; mcid < kMarked; ++mcid) {
    SCOPED_TRACE(mcid);
    void* container = Find(mcid);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(PDSMCGetMCID(container), mcid);
    if (mcid == 0) index = Page().marked_index.get();
    EXPECT_EQ(Page().marked_index.get(), index);  // not made again for each kid
  }
  EXPECT_NE(index, nullptr);
  EXPECT_EQ(ContentEditCount(), edits);  // reading forms on the way is no edit
  // A second walk uses the same index; the form's own MCID 0 is found in its content, not as
  // the page's MCID 0.
  EXPECT_EQ(Find(7), Find(7));
  void* in_form = KidOf(9);
  ASSERT_NE(in_form, nullptr);
  EXPECT_NE(in_form, Find(0));
  EXPECT_EQ(PDSMCGetMCID(in_form), 0);
  EXPECT_EQ(Page().marked_index.get(), index);
}

TEST_F(MarkedIndexTest, EditsAreSeenByTheNextLookUp) {
  // Each case makes its containers of the MCIDs `made`, walks the page once, edits it, and says
  // what some MCIDs, in turn, lead to afterwards: a container, or null for none.
  using Expected = std::vector<std::pair<int32_t, void*>>;
  struct Case {
    const char* name;
    std::vector<int32_t> made;
    std::function<Expected(MarkedIndexTest&)> edit;
  };
  constexpr int32_t kFirst = -1;  // an insertion before the first element
  const auto element = [](PDEContainer c) { return reinterpret_cast<PDEElement>(c); };
  const auto holding = [&](PDEContainer c) {
    const PDEContent content = PDEContentCreate();
    PDEContentAddElem(content, kFirst, element(c));
    return content;
  };
  const Case cases[] = {
      {"an earlier container of the same MCID inserted",
       {3},
       [&](MarkedIndexTest& t) {
         PDEContentAddElem(t.content_, kFirst, element(t.made_[0]));
         return Expected{{3, t.made_[0]}, {4, t.At(t.IndexOf(4))}};
       }},
      {"a container removed",
       {},
       [](MarkedIndexTest& t) {
         PDEContentRemoveElem(t.content_, t.IndexOf(4));
         return Expected{{4, nullptr}, {5, t.At(t.IndexOf(5))}};
       }},
      {"a container replaced",
       {6},
       [&](MarkedIndexTest& t) {
         const int32_t at = t.IndexOf(6);
         PDEContentRemoveElem(t.content_, at);
         PDEContentAddElem(t.content_, at - 1, element(t.made_[0]));
         return Expected{{6, t.made_[0]}};
       }},
      {"a container inserted inside another",
       {20},
       [&](MarkedIndexTest& t) {
         PDEContentAddElem(t.DivContent(), kFirst, element(t.made_[0]));
         return Expected{{20, t.made_[0]}, {0, PDEContentGetElem(t.DivContent(), 1)}};
       }},
      {"a container given another content",
       {1},
       [&](MarkedIndexTest& t) {
         const PDEContent inner = holding(t.made_[0]);
         PDEContainerSetContent(reinterpret_cast<PDEContainer>(t.At(0)), inner);
         PDERelease(reinterpret_cast<PDEObject>(inner));
         return Expected{{0, nullptr}, {1, t.made_[0]}};
       }},
      {"a form given another content",
       {55},
       [&](MarkedIndexTest& t) {
         const PDEContent inner = holding(t.made_[0]);
         PDEFormSetContent(reinterpret_cast<PDEForm>(t.At(t.IndexOf(49) + 1)), inner);
         PDERelease(reinterpret_cast<PDEObject>(inner));
         return Expected{{50, nullptr}, {55, t.made_[0]}};
       }},
      {"a container given another property list",
       {9},
       [](MarkedIndexTest& t) {
         CosObj dict = kCosNullObj;
         PDEContainerGetDict(t.made_[0], &dict, nullptr);
         const PDEContainer eight = reinterpret_cast<PDEContainer>(t.At(t.IndexOf(8)));
         PDEContainerSetDict(eight, &dict, true);
         return Expected{{8, nullptr}, {9, eight}};
       }},
      {"a property list changed as an object",
       {},
       [](MarkedIndexTest& t) {
         const PDEContainer ten = reinterpret_cast<PDEContainer>(t.At(t.IndexOf(10)));
         CosObj dict = kCosNullObj;
         PDEContainerGetDict(ten, &dict, nullptr);
         CosDictPut(dict, KSAtomFromString("MCID"), CosNewInteger(t.doc_->cos, false, 11));
         // Found through the index before MCID 10 is asked for: the first container of MCID 11
         // is now the earlier one.
         return Expected{{11, ten}, {10, nullptr}};
       }},
      {"the page's content written after a removal",
       {},
       [](MarkedIndexTest& t) {
         PDEContentRemoveElem(t.content_, t.IndexOf(12));
         EXPECT_TRUE(PDPageSetPDEContent(t.page_, nullptr));
         return Expected{{12, nullptr}, {13, t.At(t.IndexOf(13))}};
       }},
      {"the page given other contents",
       {},
       [](MarkedIndexTest& t) {
         void* old = t.Find(2);
         PDPageRemoveCosContents(t.page_);
         PDPageAddCosContents(t.page_, t.Object(8));
         void* now = t.Find(2);
         EXPECT_NE(now, nullptr);
         EXPECT_NE(now, old);
         return Expected{{2, now}, {3, nullptr}, {50, nullptr}};
       }},
      {"the form of a stream's marked content removed",
       {},
       [](MarkedIndexTest& t) {
         EXPECT_NE(t.KidOf(9), nullptr);
         PDEContentRemoveElem(t.content_, t.IndexOf(49) + 2);
         EXPECT_EQ(t.KidOf(9), nullptr);
         return Expected{{49, t.At(t.IndexOf(49))}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    made_.clear();
    SetUp();
    for (const int32_t mcid : c.made) Made(mcid);
    for (int32_t mcid = 0; mcid < kMarked; ++mcid) ASSERT_NE(Find(mcid), nullptr);
    for (const auto& [mcid, wanted] : c.edit(*this)) {
      EXPECT_EQ(Find(mcid), wanted) << "MCID " << mcid;
    }
  }
}

}  // namespace
}  // namespace zolf::test

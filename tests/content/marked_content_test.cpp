// Marked-content kids of structure elements and the page-content containers that carry them.
#include <gtest/gtest.h>

#include "content/marked/mc_ref_record.h"
#include "content/marked/strip_marked.h"
#include "content/model/containers.h"
#include "document/fixtures.h"
#include "structure/parent_tree.h"
#include "structure/point_set.h"
#include "zolf/atom.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/structure.h"

namespace zolf::test {
namespace {

class MarkedContentTest : public DocumentTest {
 protected:
  // Element 6 owns MCID 0 of the page and element 7 its MCID 1, which comes after a form (9)
  // that keys its own MCID 1 by its StructParents; element 10 owns that one. The form 8 without
  // StructParents holds the page's MCID 2, of no element. Element 11 has no kids.
  void SetUp() override {
    const std::string form = "/Type/XObject/Subtype/Form/BBox[0 0 9 9]";
    doc_ = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R>>",
         "<</Type/Pages/Count 1/Kids[3 0 R]>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/StructParents 0/Contents 4 0 R"
         "/Resources<</XObject<</Fm0 8 0 R/Fm1 9 0 R>>>>>>",
         StreamObject("",
                      "/P <</MCID 0>> BDC 0 0 1 1 re f EMC /Fm0 Do /Fm1 Do "
                      "/Span <</MCID 1>> BDC 0 0 1 1 re f EMC /Note BMC EMC"),
         "<</Type/StructTreeRoot/K[6 0 R 7 0 R 10 0 R]/ParentTree<</Nums[0[6 0 R 7 0 R] 1[null "
         "10 0 R]]>>/ParentTreeNextKey 2>>",
         "<</Type/StructElem/S/P/P 5 0 R/Pg 3 0 R/K 0>>",
         "<</Type/StructElem/S/Span/P 5 0 R/Pg 3 0 R/K[1]>>",
         StreamObject(form, "/X <</MCID 2>> BDC 0 0 1 1 re f EMC"),
         StreamObject(form + "/StructParents 1", "/P <</MCID 1>> BDC 0 0 1 1 re f EMC"),
         "<</Type/StructElem/S/Figure/P 5 0 R/Pg 3 0 R/K<</Type/MCR/Stm 9 0 R/MCID 1>>>>",
         "<</Type/StructElem/S/Div/P 5 0 R>>"}));
    page_ = PDDocAcquirePage(doc_, 0);
    content_ = PDPageAcquirePDEContent(page_, nullptr);  // keeps the containers while we look
  }
  void TearDown() override {
    PDPageReleasePDEContent(page_, nullptr);
    PDPageRelease(page_);
  }

  CosObj Object(uint32_t number) const { return CosDocGetObjByID(doc_->cos, number); }
  CosDict Dict(uint32_t number) const { return CosDict(Object(number)); }
  // The unmarked container at the end of the page.
  _t_PDEElement* Note() const {
    _t_PDEContent& page = *reinterpret_cast<_t_PDEContent*>(content_);
    return page.Get(page.size() - 1);
  }
  CosArray Parents(uint32_t owner) const {
    return PDSGetParentTreeEntry(Object(owner), KSAtomFromString("StructParents"));
  }

  // The container of an element's kid, the first by default, and its tag.
  void* Container(uint32_t element, std::string* tag = nullptr, int32_t kid = 0) {
    void* container = nullptr;
    EXPECT_EQ(PDSElementGetKid(Object(element), kid, nullptr, &container, nullptr),
              KSAtomFromString("MC"));
    if (tag && container) {
      *tag = KSAtomGetString(PDEContainerGetMCTag(static_cast<PDEContainer>(container)));
    }
    return container;
  }

  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
  PDEContent content_ = nullptr;
};

TEST_F(MarkedContentTest, KidsLeadToTheirContainers) {
  struct Case {
    uint32_t element;
    const char* tag;
    int32_t mcid;
    uint32_t owner;
  };
  for (const Case& c : {Case{6, "P", 0, 3}, Case{7, "Span", 1, 3}, Case{10, "P", 1, 9}}) {
    SCOPED_TRACE(c.element);
    std::string tag;
    void* container = Container(c.element, &tag);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(PDSMCGetMCID(container), c.mcid);
    EXPECT_EQ(PDSMCGetPDEContainer(container), container);  // the handle is the container
    void* again = nullptr;
    int32_t mcid = -1;
    PDSElementGetKidEx(Object(c.element), 0, nullptr, &mcid, &again, nullptr);
    EXPECT_EQ(again, container);
    EXPECT_EQ(mcid, c.mcid);

    PDSElement parent = kCosNullObj;
    PDSMCGetParent(Object(c.owner), container, &parent);
    EXPECT_EQ(parent, Object(c.element));
    PDSMCInfo info{};
    info.size = sizeof info;
    PDSMCGetInfo(Object(c.owner), container, &info);
    EXPECT_EQ(info.mcid, c.mcid);
    EXPECT_EQ(info.inPageContent, c.owner == 3);
    EXPECT_EQ(info.page, Object(3));
    EXPECT_EQ(info.stm, c.owner == 3 ? kCosNullObj : Object(9));
  }
  // The first page of an element with marked content, and its container.
  void* first = nullptr;
  KSAtom kind = 0;
  EXPECT_EQ(PDSElementGetFirstPage(Object(7), &kind, nullptr, &first), Object(3));
  EXPECT_EQ(first, Container(7));
}

TEST_F(MarkedContentTest, ContainersWithoutParents) {
  // MCID 2 of the page lies in a form without StructParents, and no element owns it.
  _t_PDEContent& page = *reinterpret_cast<_t_PDEContent*>(content_);
  _t_PDEElement* note = page.Get(page.size() - 1);
  ASSERT_EQ(note->GetType(), kPDEContainer);
  EXPECT_EQ(PDSMCGetMCID(note), -1);
  PDSElement parent = Object(6);
  EXPECT_EQ(Try([&] { PDSMCGetParent(Object(3), note, &parent); }), kErrBadStructure);
  EXPECT_EQ(parent, kCosNullObj);
  EXPECT_EQ(Try([&] { PDSMCGetParent(CosNewInteger(doc_->cos, false, 1), note, &parent); }),
            kErrStructWrongParameter);
  EXPECT_EQ(Try([&] { PDSMCGetMCID(page.Get(0)->GetContent()->Get(0)); }), kErrPDEWrongType);
  PDSMCGetInfo(Object(3), note, nullptr);  // nothing to fill
  // Without a place for the parent only the owner is checked: form 8 has no parent array.
  EXPECT_EQ(Try([&] { PDSMCGetParent(Object(8), Container(6), nullptr); }), kNoError);
  EXPECT_EQ(Try([&] { PDSMCGetParent(Object(8), Container(6), &parent); }), kErrBadStructure);

  // A kid whose content holds no such container.
  CosDictPut(Object(6), KSAtomFromString("K"), CosNewInteger(doc_->cos, false, 7));
  void* container = nullptr;
  EXPECT_EQ(Try([&] { PDSElementGetKid(Object(6), 0, nullptr, &container, nullptr); }),
            kErrBadStructure);
}

TEST_F(MarkedContentTest, InsertingMarkedContentAsKids) {
  // On the page: Pg becomes the page, and the kid the page's next MCID.
  PDSElementInsertMCAsKid(Object(11), Object(3), Note(), -1);
  EXPECT_EQ(Dict(11).Get(atoms::Pg), Object(3));
  EXPECT_EQ(Dict(11).Get(atoms::K).AsInt(), 2);
  EXPECT_EQ(PDSMCGetMCID(Note()), 2);
  EXPECT_EQ(Parents(3)[2], Object(11));
  EXPECT_EQ(Try([&] { PDSElementInsertMCAsKid(Object(6), Object(3), Note(), -1); }),
            kErrStructDuplicateName);
  EXPECT_EQ(Try([&] { PDSElementInsertMCAsKid(Object(6), Object(8), Note(), -1); }),
            kErrStructWrongParameter);

  // In a form: a reference, and an MCID of the form's own, whose parents are made.
  _t_PDEContent& page = *reinterpret_cast<_t_PDEContent*>(content_);
  _t_PDEElement* in_form = page.Get(1)->GetContent()->Get(0);
  CosDict(in_form->GetCosObjValue()).Remove(atoms::MCID);
  EXPECT_EQ(Try([&] {
              PDSElementInsertMCAsKidEx(Object(11), Object(3), in_form, 0, Object(6), kCosNullObj);
            }),
            kErrStructWrongParameter);
  PDSElementInsertStmMCAsKid(Object(11), Object(3), Object(8), Object(3), in_form, 0);
  const CosArray kids = Dict(11).FindArray(atoms::K);
  ASSERT_EQ(kids.size(), 2);
  const CosDict reference = kids[1];
  EXPECT_EQ(reference.Get(atoms::Stm), Object(8));
  EXPECT_EQ(reference.Get(atoms::StmOwn), Object(3));
  EXPECT_EQ(reference.Get(atoms::MCID).AsInt(), 0);
  EXPECT_EQ(Parents(8)[0], Object(11));
  void* container = nullptr;
  PDSElementGetKid(Object(11), 1, nullptr, &container, nullptr);
  EXPECT_EQ(container, in_form);
}

TEST_F(MarkedContentTest, RemovingAndReplacingMarkedContentKids) {
  void* span = Container(7);
  EXPECT_EQ(Try([&] { PDSElementReplaceKidMC(Object(7), Object(3), span, Object(3), span); }),
            kErrStructMissingField);
  EXPECT_EQ(Try([&] { PDSElementRemoveKidMC(Object(6), Object(3), span); }),
            kErrStructMissingField);

  // The one kid of element 6 gives way to the note, under a new MCID.
  void* paragraph = Container(6);
  PDSElementReplaceKidMC(Object(6), Object(3), paragraph, Object(3), Note());
  EXPECT_EQ(Dict(6).Get(atoms::K).AsInt(), 2);
  EXPECT_EQ(PDSMCGetMCID(paragraph), -1);
  EXPECT_EQ(Parents(3)[0], kCosNullObj);
  EXPECT_EQ(Parents(3)[2], Object(6));

  // Taking element 7's only kid leaves it without K and Pg.
  PDSElementRemoveKidMC(Object(7), Object(3), span);
  EXPECT_FALSE(Dict(7).Has(atoms::K));
  EXPECT_FALSE(Dict(7).Has(atoms::Pg));
  EXPECT_EQ(PDSMCGetMCID(span), -1);
  EXPECT_EQ(Parents(3)[1], kCosNullObj);

  // With the last entry cleared, the page's parents go.
  PDSElementRemoveKidMC(Object(6), Object(3), Note());
  EXPECT_FALSE(Dict(3).Has(atoms::StructParents));
}

TEST_F(MarkedContentTest, StrippingAPagesIdentifiers) {
  PDSPageStripMarkedContentIDs(page_);
  EXPECT_FALSE(Dict(3).Has(atoms::StructParents));
  const PDDoc copy = OpenPath(SaveCopy(doc_));
  const PDPage page = PDDocAcquirePage(copy, 0);
  auto& content = *reinterpret_cast<_t_PDEContent*>(PDPageAcquirePDEContent(page, nullptr));
  EXPECT_EQ(PDSMCGetMCID(content.Get(0)), -1);
  EXPECT_EQ(PDSMCGetMCID(content.Get(3)), -1);
  // A form's marked content is the form's.
  EXPECT_EQ(PDSMCGetMCID(content.Get(2)->GetContent()->Get(0)), 1);
  PDPageReleasePDEContent(page, nullptr);
  PDPageRelease(page);
}

TEST_F(MarkedContentTest, RemovingAFormsMarkedContentKid) {
  void* figure = Container(10);
  void* paragraph = Container(6);
  PDSElementRemoveKidStmMC(Object(6), Object(9), paragraph);  // a single integer stays
  EXPECT_EQ(Dict(6).Get(atoms::K).AsInt(), 0);
  EXPECT_EQ(PDSMCGetMCID(paragraph), 0);
  PDSElementRemoveKidStmMC(Object(10), Object(9), figure);
  EXPECT_FALSE(Dict(10).Has(atoms::K));
  EXPECT_EQ(Parents(9)[1], kCosNullObj);
  EXPECT_EQ(PDSMCGetMCID(figure), -1);
}

// The first logged note's code and whether it is a handler line.
std::pair<KSErrorCode, bool> FirstNote(PDDoc doc) {
  KSErrorCode code = kNoError;
  char text[256] = "";
  PDDocErrLogGet(doc, 0, &code, text, sizeof text);
  return {code, std::string_view(text).starts_with("HANDLER ")};
}

TEST_F(MarkedContentTest, FailuresOnTheWayToTheContentAreLogged) {
  // A page whose content cannot be read holds no container, and says why.
  const PDDoc broken = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 4 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/StructParents 0/Contents 7>>",
       "<</Type/StructTreeRoot/K[5 0 R 6 0 R]/ParentTree<</Nums[0[5 0 R]]>>>>",
       "<</Type/StructElem/S/P/P 4 0 R/Pg 3 0 R/K[<</Type/MCR/MCID 0/Pg 3 0 R>>]>>",
       "<</Type/StructElem/S/P/P 4 0 R/Pg 3 0 R/K[<</Type/MCR/MCID 0/Pg 7 0 R>>]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0"}));
  void* container = nullptr;
  EXPECT_RAISES(kErrBadStructure, PDSElementGetKid(CosDocGetObjByID(broken->cos, 5), 0, nullptr,
                                                   &container, nullptr));
  ASSERT_EQ(PDDocErrLogCount(broken), 1);
  EXPECT_TRUE(FirstNote(broken).second);
  // Nor does a reference whose page cannot be read.
  PDDocErrLogClear(broken);
  PDSMCInfo about{};
  about.size = sizeof about;
  EXPECT_RAISES(kErrBadStructure, PDSElementGetKidWithMCInfo(CosDocGetObjByID(broken->cos, 6), 0,
                                                             nullptr, &about, nullptr, nullptr));
  ASSERT_GE(PDDocErrLogCount(broken), 1);
  EXPECT_TRUE(FirstNote(broken).second);

  // A kid that leads nowhere is passed over on the way to the one that leads to the container.
  const CosArray kids = CosArray::New(doc_->cos);
  kids.Append(CosDict::New(doc_->cos, {{atoms::Type, CosValue::Name(atoms::MCR)},
                                       {atoms::MCID, CosValue::Int(1)},
                                       {atoms::Stm, CosValue(Object(8))}}));
  kids.Append(CosValue::Int(1));
  Dict(7).Put(atoms::K, kids);
  PDSMCInfo info{};
  info.size = sizeof info;
  PDSMCGetInfo(Object(3), Container(7, nullptr, 1), &info);
  EXPECT_EQ(info.mcid, 1);
  EXPECT_EQ(info.inPageContent, 1);
  ASSERT_EQ(PDDocErrLogCount(doc_), 1);
  EXPECT_TRUE(FirstNote(doc_).second);
  PDDocErrLogClear(doc_);

  // A form that has lost its parents still gives up the kid.
  void* figure = Container(10);
  Dict(9).Remove(KSAtomFromString("StructParents"));
  PDSElementRemoveKidStmMC(Object(10), Object(9), figure);
  EXPECT_FALSE(Dict(10).Has(atoms::K));
  EXPECT_EQ(PDSMCGetMCID(figure), -1);
  ASSERT_EQ(PDDocErrLogCount(doc_), 1);
  EXPECT_TRUE(FirstNote(doc_).second);
}

TEST_F(MarkedContentTest, RecordsOfContainersNotYetPlaced) {
  const Ref<_t_PDEContainer> made =
      MakeRef<_t_PDEContainer>(KSAtomFromString("Span"), nullptr, true);
  EXPECT_EQ(Try([&] { PDSMCRefCreate(made.get(), doc_->cos, -1); }), kErrBadParameter);
  _t_PDEContent& page = *reinterpret_cast<_t_PDEContent*>(content_);
  EXPECT_EQ(Try([&] { PDSMCRefCreate(page.Get(0)->GetContent()->Get(0), doc_->cos, 3); }),
            kErrBadParameter);
  EXPECT_EQ(Try([&] { PDSMCRefCreate(page.Get(0), doc_->cos, 3); }), kErrBadStructure);

  const PDSMCRef ref = PDSMCRefCreate(made.get(), doc_->cos, 3);
  EXPECT_EQ(PDSMCGetMCID(made.get()), 3);
  // Neither page nor stream is known yet.
  EXPECT_EQ(Try([&] { PDSElementInsertMCRefAsKid(Object(11), ref, -1); }),
            kErrStructWrongParameter);
  ref->SetPage(Object(3));
  EXPECT_TRUE(PDSElementInsertMCRefAsKid(Object(11), ref, -1));
  EXPECT_EQ(Dict(11).Get(atoms::Pg), Object(3));
  EXPECT_EQ(Parents(3)[3], Object(11));

  // In a stream the kid is a reference with Stm.
  ref->SetStream(Object(8));
  PDSElementInsertMCRefAsKid(Object(11), ref, 0);
  const CosDict reference = Dict(11).FindArray(atoms::K)[1];
  EXPECT_EQ(reference.Get(atoms::Stm), Object(8));
  EXPECT_EQ(reference.Get(atoms::MCID).AsInt(), 3);
  EXPECT_EQ(Parents(8)[3], Object(11));
  PDSMCRefDestroy(ref);  // the container keeps its own reference
}

TEST_F(MarkedContentTest, PointsOfTaggedContent) {
  // MCID 2 of the page, in the form without StructParents, has no element yet.
  EXPECT_EQ(Try([&] { collect_page_points_hook(page_); }), kErrBadStructure);
  Parents(3).Put(2, Object(11));
  Vector<uint32_t> owners;
  for (const StructElementPoint& point : collect_page_points_hook(page_)) {
    EXPECT_EQ(point.point.h, kKSFixedOne / 2);
    EXPECT_EQ(point.point.v, kKSFixedOne / 2);
    owners.push_back(CosObjGetID(point.element.handle()));
  }
  // The form with StructParents of its own keys its MCID 1 by itself.
  EXPECT_EQ(owners, (Vector<uint32_t>{6, 11, 10, 7}));
}

}  // namespace
}  // namespace zolf::test

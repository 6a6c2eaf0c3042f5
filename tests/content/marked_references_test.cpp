// Marked-content references as kids of structure elements: inserted, removed and replaced like
// any kid, each keeping the parent array of its own owner in step.
#include <gtest/gtest.h>

#include "content/model/containers.h"
#include "document/fixtures.h"
#include "structure/kid.h"
#include "structure/parent_tree.h"
#include "zolf/atom.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/structure.h"

namespace zolf::test {
namespace {

// Element 6 owns the page's MCID 0, element 7 the MCID 0 of form 9 (StructParents 1); the
// page's MCID 1 and element 8 have no owner and no kids yet.
class MarkedReferenceTest : public DocumentTest {
 public:
  void SetUp() override {
    const std::string form = "/Type/XObject/Subtype/Form/BBox[0 0 9 9]";
    doc_ = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R>>",
         "<</Type/Pages/Count 1/Kids[3 0 R]>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/StructParents 0/Contents 4 0 R"
         "/Resources<</XObject<</Fm1 9 0 R>>>>>>",
         StreamObject("", "/P <</MCID 0>> BDC 0 0 1 1 re f EMC /Fm1 Do /P <</MCID 1>> BDC EMC"),
         "<</Type/StructTreeRoot/K[6 0 R 7 0 R]/ParentTree<</Nums[0[6 0 R null] 1[7 0 "
         "R]]>>/ParentTreeNextKey 2>>",
         "<</Type/StructElem/S/P/P 5 0 R/Pg 3 0 R/K 0>>",
         "<</Type/StructElem/S/Div/P 5 0 R/Pg 3 0 R/K[<</Type/MCR/Stm 9 0 R/MCID 0>>]>>",
         "<</Type/StructElem/S/Span/P 5 0 R>>",
         StreamObject(form + "/StructParents 1", "/P <</MCID 0>> BDC 0 0 1 1 re f EMC")}));
    page_ = PDDocAcquirePage(doc_, 0);
    content_ = PDPageAcquirePDEContent(page_, nullptr);
  }
  void TearDown() override {
    PDPageReleasePDEContent(page_, nullptr);
    PDPageRelease(page_);
  }
  CosObj Object(uint32_t n) const { return CosDocGetObjByID(doc_->cos, n); }
  CosDict Dict(uint32_t n) const { return CosDict(Object(n)); }
  CosArray Parents(uint32_t owner) const {
    return PDSGetParentTreeEntry(Object(owner), KSAtomFromString("StructParents"));
  }
  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
  PDEContent content_ = nullptr;
};

TEST_F(MarkedReferenceTest, ReferencesKeepTheirOwnersArrays) {
  // A reference into a form tells of its stream.
  void* container = nullptr;
  PDSElementGetKid(Object(7), 0, nullptr, &container, nullptr);
  ASSERT_NE(container, nullptr);
  PDSMCInfo info{};
  info.size = sizeof info;
  PDSMCGetInfo(Object(9), container, &info);
  EXPECT_EQ(info.stm, Object(9));
  EXPECT_EQ(info.inPageContent, 0);
  // A reference to the page's MCID 1 comes and goes with its entry.
  const CosObj mcr = CosNewDict(doc_->cos, false, 3);
  CosDictPut(mcr, KSAtomFromString("Type"), CosNewName(doc_->cos, false, KSAtomFromString("MCR")));
  CosDictPut(mcr, KSAtomFromString("MCID"), CosNewInteger(doc_->cos, false, 1));
  CosDictPut(mcr, KSAtomFromString("Pg"), Object(3));
  PDSElementInsertKid(Object(8), mcr, -1);
  EXPECT_EQ(Parents(3)[1], Object(8));
  PDSElementRemoveKid(Object(8), mcr);
  EXPECT_EQ(Parents(3)[1], kCosNullObj);
  // A reference with Stm sets the stream's entry, not the page's.
  const CosObj smcr = CosNewDict(doc_->cos, false, 3);
  CosDictPut(smcr, KSAtomFromString("Type"), CosNewName(doc_->cos, false, KSAtomFromString("MCR")));
  CosDictPut(smcr, KSAtomFromString("MCID"), CosNewInteger(doc_->cos, false, 0));
  CosDictPut(smcr, KSAtomFromString("Pg"), Object(3));
  CosDictPut(smcr, KSAtomFromString("Stm"), Object(9));
  PDSElementInsertKid(Object(8), smcr, -1);
  EXPECT_EQ(Parents(9)[0], Object(8));
  EXPECT_EQ(Parents(3)[0], Object(6));
  // Replacing what is no kid changes nothing.
  PDSElementReplaceKid(Object(8), Object(6), Object(7));
  EXPECT_EQ(Dict(6).Get(KSAtomFromString("P")), Object(5));
  // The old reference is detached, the new one attached.
  PDSElementReplaceKid(Object(8), smcr, mcr);
  EXPECT_EQ(Parents(3)[1], Object(8));
  EXPECT_FALSE(Dict(9).Has(KSAtomFromString("StructParents")));  // its last entry went
}

}  // namespace
}  // namespace zolf::test

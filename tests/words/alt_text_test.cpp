#include <cstring>
#include <vector>

#include "content/model/containers.h"
#include "content/model/text.h"
#include "runtime/atoms.h"
#include "values/text/text_ptr.h"
#include "words/alt_text/alt_text_map.h"
#include "words/fixtures.h"
#include "words/runs/element_runs.h"
#include "zolf/content_elements.h"
#include "zolf/cos.h"
#include "zolf/cos_doc.h"

namespace zolf::test {
namespace {

constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }

// An image as far as the structure walk cares: its type and its box.
struct Figure : _t_PDEElement {
  Figure(double left, double bottom, double right, double top) {
    SetCachedBBox({F(left), F(top), F(right), F(bottom)});
  }
  PDEType GetType() const override { return kPDEImage; }
  const char* GetTypeName() const override { return "PDEImage"; }
};

class AltText : public WordsTest {
 protected:
  // Elements 8 and 9 are figures under section 10, with MCIDs 0 and 1 of the page; object 12 is a
  // division whose parent is figure 8.
  PDDoc Tagged(const std::string& figure_8, const std::string& content = "") {
    Extras extras = {
        .catalog = "/MarkInfo<</Marked true>>/StructTreeRoot 11 0 R",
        .page = "/StructParents 0",
        .objects = {"<</S/Figure/Pg 3 0 R/K 0" + figure_8 + ">>",
                    "<</S/Figure/P 10 0 R/Pg 3 0 R/K 1>>", "<</S/Sect/P 11 0 R/K[9 0 R 8 0 R]>>",
                    "<</Type/StructTreeRoot/K 10 0 R"
                    "/ParentTree<</Nums[0[8 0 R 9 0 R]]>>>>",
                    "<</S/Div/P 8 0 R/K 8 0 R>>"}};
    return Show(content, extras);
  }

  // A container of MCID `mcid` holding one figure.
  void AddFigure(_t_PDEContent& content, int mcid, double left, double bottom) {
    const CosObj dict = CosDict::New(doc_->cos, {{atoms::MCID, CosValue::Int(mcid)}}).handle();
    auto* container =
        reinterpret_cast<_t_PDEContainer*>(PDEContainerCreate(Intern("Figure"), &dict, true));
    Ref<_t_PDEContent> inner = MakeRef<_t_PDEContent>();
    inner->Insert(0, MakeRef<Figure>(left, bottom, left + 30, bottom + 30).get());
    container->SetContent(inner.get());
    content.Insert(content.size(), container);
    container->ReleaseRef();
  }

  Ref<_t_PDEContent> Content() {
    Ref<_t_PDEContent> content = MakeRef<_t_PDEContent>();
    AddFigure(*content, 0, 10, 10);
    AddFigure(*content, 1, 60, 10);
    return content;
  }

  static std::string Lookup(const words::WXEPointToTextTable& table, double x, double y) {
    const TextPtr text(table.Lookup({F(x), F(y)}));
    return text ? std::string(Utf8Of(text.get())) : "-";
  }
};

TEST_F(AltText, FiguresAnswerTheirElementsText) {
  PDDoc doc = Tagged("/P 10 0 R/Alt(A cat)");
  const SmartPDPage page(doc, 0);
  words::WXEStructBuilder builder(doc);
  words::WXEStructNode* root = builder.Build(page, Content());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(builder.flags(), 0u);
  EXPECT_EQ(builder.Build(page), root);  // not built again

  // The section holds the figures in the order of its K: 9 first.
  ASSERT_EQ(root->kids.size(), 1u);
  words::WXEStructNode* section = root->kids[0];
  ASSERT_EQ(section->kids.size(), 2u);
  EXPECT_EQ(section->kids[0]->kids[0]->mcid, 1);
  EXPECT_EQ(section->kids[1]->kids[0]->mcid, 0);
  const KSFixedRect box = section->GetBBox();
  EXPECT_EQ(box.left, F(10));
  EXPECT_EQ(box.right, F(90));

  const auto table = words::WXEPointToTextTable::Build(root);
  EXPECT_EQ(table->entries().size(), 1u);  // the other figure has no Alt of its own or above
  EXPECT_EQ(Lookup(*table, 20, 20), "A cat");
  EXPECT_EQ(Lookup(*table, 40, 40), "A cat");  // edges count
  EXPECT_EQ(Lookup(*table, 70, 20), "-");
  EXPECT_EQ(Lookup(*table, 5, 5), "-");
}

TEST_F(AltText, ParentsThatLoopEndAtTheRoot) {
  // Figure 8 names as its parent an element whose parent is figure 8 again.
  PDDoc doc = Tagged("/P 12 0 R/Alt(loop)");
  const SmartPDPage page(doc, 0);
  words::WXEStructBuilder builder(doc);
  words::WXEStructNode* root = builder.Build(page, Content());
  ASSERT_NE(root, nullptr);
  const auto table = words::WXEPointToTextTable::Build(root);
  EXPECT_EQ(Lookup(*table, 20, 20), "loop");
}

TEST_F(AltText, PagesAreReadForTheirFigures) {
  // A 20 by 20 image in figure 8 (MCID 0), and one of figure 9, which has no Alt, beside it.
  const std::string image = "BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI";
  PDDoc doc =
      Tagged("/P 10 0 R/Alt(A cat)", "ET /Figure<</MCID 0>>BDC q 20 0 0 20 10 10 cm " + image +
                                         " Q EMC /Figure<</MCID 1>>BDC q 20 0 0 20 50 10 cm " +
                                         image + " Q EMC BT");
  const SmartPDPage page(doc, 0);
  const auto alt = [&](double x, double y) {
    const TextPtr text(words::WXEGetAltTextAtPoint(page, {F(x), F(y)}));
    return text ? std::string(Utf8Of(text.get())) : "-";
  };
  EXPECT_EQ(alt(20, 20), "A cat");
  EXPECT_EQ(alt(30, 30), "A cat");  // the edge
  EXPECT_EQ(alt(60, 20), "-");
  EXPECT_EQ(alt(5, 5), "-");
}

TEST_F(AltText, FormsAreEnteredOnceOnTheirPath) {
  // The figure's image is drawn in a form (object 10) at twice the size, and the form draws
  // itself again. The form's marked content belongs to the figure through its own StructParents.
  const std::string image = "q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q";
  PDDoc doc =
      Show("ET q 2 0 0 2 100 100 cm /X Do Q BT",
           {.catalog = "/MarkInfo<</Marked true>>/StructTreeRoot 9 0 R",
            .page = "/StructParents 0",
            .resources = "/XObject<</X 10 0 R>>",
            .objects = {"<</S/Figure/P 9 0 R/Pg 3 0 R/Alt(In a form)"
                        "/K<</Type/MCR/Stm 10 0 R/MCID 0>>>>",
                        "<</Type/StructTreeRoot/K 8 0 R/ParentTree<</Nums[0[] 1[8 0 R]]>>>>",
                        StreamObject("/Subtype/Form/BBox[0 0 100 100]/StructParents 1"
                                     "/Resources<</XObject<</X 10 0 R>>>>",
                                     "/Figure<</MCID 0>>BDC " + image + " EMC /X Do")}});
  const SmartPDPage page(doc, 0);
  const TextPtr inside(words::WXEGetAltTextAtPoint(page, {F(115), F(115)}));
  ASSERT_TRUE(inside);
  EXPECT_EQ(std::string(Utf8Of(inside.get())), "In a form");
  EXPECT_EQ(words::WXEGetAltTextAtPoint(page, {F(105), F(130)}), nullptr);
}

TEST_F(AltText, TextInFormsIsPlacedThroughThem) {
  // After the walk each element of a form knows the form, so that its runs and boxes reach the
  // page through the form's matrix.
  PDDoc doc = Show("ET q 2 0 0 2 100 100 cm /X Do Q BT",
                   {.catalog = "/MarkInfo<</Marked true>>/StructTreeRoot<<>>",
                    .resources = "/XObject<</X 8 0 R>>",
                    .objects = {StreamObject("/Subtype/Form/BBox[0 0 100 100]"
                                             "/Resources<</Font<</F 5 0 R>>>>",
                                             "BT /F 10 Tf 5 6 Td (AB) Tj ET")}});
  words::WXEStructBuilder builder(doc);
  ASSERT_NE(builder.Build(SmartPDPage(doc, 0)), nullptr);
  ASSERT_EQ(builder.content()->size(), 1);
  _t_PDEElement* form = builder.content()->Get(0);
  ASSERT_EQ(form->GetType(), kPDEForm);
  const auto* inner = static_cast<_t_PDEContent*>(form->FindTag(nullptr, atoms::Contents));
  ASSERT_NE(inner, nullptr);
  auto& text = static_cast<_t_PDEText&>(*inner->Get(0));
  const vexel::Matrix placed = WXEPDETextRunMatrix(text, 0, nullptr);
  EXPECT_EQ(placed, (vexel::Matrix{20, 0, 0, 20, 110, 112}));
  KSFixedRect box = kEmptyBox;
  words::WXEPDEObjectAddBBox(text, box);
  EXPECT_EQ(box.left, F(110));
  EXPECT_EQ(box.right, F(130));  // two glyphs half as wide as the size
}

// A form's own Matrix maps its content before the matrix that draws the form.
TEST_F(AltText, AFormsMatrixPlacesItsContent) {
  const std::string image = "q 40 0 0 40 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q";
  PDDoc doc = Show("ET /Figure<</MCID 0>>BDC q 1 0 0 1 100 100 cm /X Do Q EMC BT",
                   {.catalog = "/MarkInfo<</Marked true>>/StructTreeRoot 9 0 R",
                    .page = "/StructParents 0",
                    .resources = "/XObject<</X 10 0 R>>",
                    .objects = {"<</S/Figure/P 9 0 R/Pg 3 0 R/Alt(Moved)/K 0>>",
                                "<</Type/StructTreeRoot/K 8 0 R/ParentTree<</Nums[0[8 0 R]]>>>>",
                                StreamObject("/Subtype/Form/BBox[0 0 100 100]"
                                             "/Matrix[1 0 0 1 -60 -60]/Resources<<>>",
                                             image)}});
  const SmartPDPage page(doc, 0);
  const auto alt = [&](double x, double y) {
    const TextPtr text(words::WXEGetAltTextAtPoint(page, {F(x), F(y)}));
    return text ? std::string(Utf8Of(text.get())) : "-";
  };
  // The image lies at 40 to 80 on the page.
  EXPECT_EQ(alt(45, 45), "Moved");
  EXPECT_EQ(alt(75, 75), "Moved");
  EXPECT_EQ(alt(110, 110), "-");

  PDDoc text_doc = Show("ET q 2 0 0 2 100 100 cm /X Do Q BT",
                        {.catalog = "/MarkInfo<</Marked true>>/StructTreeRoot<<>>",
                         .resources = "/XObject<</X 8 0 R>>",
                         .objects = {StreamObject("/Subtype/Form/BBox[0 0 100 100]"
                                                  "/Matrix[1 0 0 1 -5 -6]"
                                                  "/Resources<</Font<</F 5 0 R>>>>",
                                                  "BT /F 10 Tf 5 6 Td (AB) Tj ET")}});
  words::WXEStructBuilder builder(text_doc);
  ASSERT_NE(builder.Build(SmartPDPage(text_doc, 0)), nullptr);
  _t_PDEElement* form = builder.content()->Get(0);
  const auto* inner = static_cast<_t_PDEContent*>(form->FindTag(nullptr, atoms::Contents));
  ASSERT_NE(inner, nullptr);
  auto& text = static_cast<_t_PDEText&>(*inner->Get(0));
  EXPECT_EQ(WXEPDETextRunMatrix(text, 0, nullptr), (vexel::Matrix{20, 0, 0, 20, 100, 100}));
  KSFixedRect box = kEmptyBox;
  words::WXEPDEObjectAddBBox(text, box);
  EXPECT_EQ(box.left, F(100));
  EXPECT_EQ(box.right, F(120));
}

TEST_F(AltText, OptionsPlaceArtifactsAndAnnotations) {
  PDDoc doc =
      Show("(untagged) Tj ET /P<</MCID 0>>BDC BT /F 10 Tf (x) Tj ET EMC BT /F 10 Tf (loose) Tj",
           {.catalog = "/MarkInfo<</Marked true>>/StructTreeRoot 9 0 R",
            .page = "/StructParents 0/Annots[10 0 R]",
            .objects = {"<</S/P/P 9 0 R/Pg 3 0 R/K 0>>",
                        "<</Type/StructTreeRoot/K[8 0 R 11 0 R]"
                        "/ParentTree<</Nums[0[8 0 R] 1 11 0 R]>>>>",
                        "<</Type/Annot/Subtype/Link/Rect[0 0 10 10]/StructParent 1>>",
                        "<</S/Link/P 9 0 R/K<</Type/OBJR/Obj 10 0 R>>>>"}});
  using Builder = words::WXEStructBuilder;
  Builder builder(doc);
  words::WXEStructNode* root = builder.Build(SmartPDPage(doc, 0), nullptr,
                                             Builder::kWrapArtifacts | Builder::kAnnotationRefs);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(builder.flags(), 0u);
  // The untagged text before the paragraph goes first, the text after it last; the link's
  // element holds the annotation.
  ASSERT_EQ(root->kids.size(), 4u);
  EXPECT_EQ(root->kids[0]->type, atoms::Artifact);
  EXPECT_FALSE(IsEmptyBox(root->kids[0]->GetBBox()));
  EXPECT_EQ(root->kids[1]->kind, words::StructKind::kElement);
  EXPECT_EQ(root->kids[2]->kind, words::StructKind::kElement);
  ASSERT_EQ(root->kids[2]->kids.size(), 1u);
  EXPECT_EQ(root->kids[2]->kids[0]->kind, words::StructKind::kObjectRef);
  EXPECT_EQ(root->kids[2]->kids[0]->index, 0);
  EXPECT_EQ(root->kids[3]->type, atoms::Artifact);

  // An annotation whose element does not refer to it is an incorrect structure.
  PDDoc broken =
      Show("", {.catalog = "/MarkInfo<</Marked true>>/StructTreeRoot 9 0 R",
                .page = "/StructParents 0/Annots[10 0 R]",
                .objects = {"<</S/P/P 9 0 R/Pg 3 0 R/K 0>>",
                            "<</Type/StructTreeRoot/K[8 0 R 11 0 R]"
                            "/ParentTree<</Nums[0[8 0 R] 1 11 0 R]>>>>",
                            "<</Type/Annot/Subtype/Link/Rect[0 0 10 10]/StructParent 1>>",
                            "<</S/Link/P 9 0 R/K[]>>"}});
  Builder other(broken);
  EXPECT_RAISES(kErrBadStructure,
                other.Build(SmartPDPage(broken, 0), nullptr, Builder::kAnnotationRefs));
}

TEST_F(AltText, TheThreadKeepsTheTenPagesAskedLast) {
  // Every document's figure 8 (MCID 0) shows a 20 by 20 image at 10, 10.
  const std::string content =
      "ET /Figure<</MCID 0>>BDC q 20 0 0 20 10 10 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q EMC "
      "BT";
  const auto alt = [](PDDoc doc) {
    const TextPtr text(words::WXEGetAltTextAtPoint(SmartPDPage(doc, 0), {F(20), F(20)}));
    return text ? std::string(Utf8Of(text.get())) : "-";
  };
  const auto rename = [](PDDoc doc, const char* text) {
    CosDictPutKeyString(CosDocGetObjByID(doc->cos, 8), "Alt",
                        CosNewString(doc->cos, false, text, static_cast<uint32_t>(strlen(text))));
  };
  const PDDoc first = Tagged("/P 10 0 R/Alt(A cat)", content);
  EXPECT_EQ(alt(first), "A cat");
  rename(first, "A dog");
  EXPECT_EQ(alt(first), "A cat");  // the table is kept while the page is among the last ten

  // Ten pages of other documents push it out.
  std::vector<PDDoc> others;
  for (int i = 0; i < 10; ++i) {
    others.push_back(Tagged("/P 10 0 R/Alt(other)", content));
    EXPECT_EQ(alt(others.back()), "other");
  }
  EXPECT_EQ(alt(first), "A dog");

  // A document that closes takes its tables along; the others keep theirs.
  rename(others[9], "renamed");
  rename(others[8], "renamed");
  PDDocClose(others[9]);
  EXPECT_EQ(alt(others[8]), "other");
  const PDDoc reopened = Tagged("/P 10 0 R/Alt(again)", content);
  EXPECT_EQ(alt(reopened), "again");
}

TEST_F(AltText, UntaggedPagesHaveNone) {
  Show("");
  EXPECT_EQ(words::WXEGetAltTextAtPoint(SmartPDPage(doc_, 0), {F(1), F(1)}), nullptr);
  words::WXEStructBuilder builder(doc_);
  EXPECT_EQ(builder.Build(SmartPDPage(doc_, 0)), nullptr);
}

}  // namespace
}  // namespace zolf::test

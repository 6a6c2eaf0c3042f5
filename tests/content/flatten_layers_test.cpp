// Making optional content permanent in page content and annotations.
#include <gtest/gtest.h>

#include <string>

#include "content/model/containers.h"
#include "content/model/form.h"
#include "layers/fixtures.h"
#include "zolf/annot.h"
#include "zolf/atom.h"
#include "zolf/content_layers.h"
#include "zolf/page.h"
#include "zolf/page_content.h"

namespace zolf::test {
namespace {

// Page content: "p" a path, "Tag(...)" a container ("*" when it is marked as optional content),
// "F(...)" a form ("*" when its XObject has an OC entry), "G(...)" a group.
std::string Describe(_t_PDEContent* content) {
  std::string text;
  for (int32_t index = 0; content && index < content->size(); ++index) {
    _t_PDEElement& element = *content->Get(index);
    switch (element.GetType()) {
      case kPDEPath:
        text += "p";
        break;
      case kPDEContainer: {
        auto& container = static_cast<_t_PDEContainer&>(element);
        const bool marked = !container.is_inline && container.GetCosObjValue() != kCosNullObj &&
                            CosValue(container.GetCosObjValue()).IsDict();
        text += std::string(KSAtomGetString(container.tag)) + (marked ? "*" : "") + "(" +
                Describe(container.group().content()) + ")";
        break;
      }
      case kPDEForm: {
        const bool marked = CosDict(element.GetCosObjValue()).Has(atoms::OC);
        text += std::string("F") + (marked ? "*" : "") + "(" +
                Describe(element.GetContent().get()) + ")";
        break;
      }
      case kPDEGroup:
        text += "G(" + Describe(element.GetContent().get()) + ")";
        break;
      default:
        text += "?";
    }
  }
  return text;
}

class FlattenLayersTest : public LayersTest {
 protected:
  // B is off in the default configuration. The page draws `content`; its resources name the
  // groups a, b, c, and the forms F1 and F2 (objects 8 and 9) that draw `form1` and `form2`
  // with the OC entries `oc1` and `oc2`.
  PDDoc OpenPage(const std::string& content, const std::string& form1 = "",
                 const std::string& oc1 = "", const std::string& form2 = "",
                 const std::string& oc2 = "", const std::string& annots = "") {
    Layers layers;
    layers.properties = "/D<</OFF[$B]>>";
    const std::string resources =
        "/Resources<</Properties<</a $A/b $B/c $C>>/XObject<</F1 8 0 R/F2 9 0 R>>>>";
    layers.page = resources + "/Contents 7 0 R" + annots;
    const std::string form = "/Type/XObject/Subtype/Form/BBox[0 0 9 9]" + resources;
    layers.more = {StreamObject("", content), StreamObject(form + oc1, form1),
                   StreamObject(form + oc2, form2)};
    for (int i = 0; i < 3; ++i)
      layers.more.push_back("<</Type/Annot/Subtype/Square/Rect[0 0 1 1]" +
                            std::string(i == 0   ? "/OC $A"
                                        : i == 1 ? "/OC $B"
                                                 : "") +
                            ">>");
    return OpenLayers(layers);
  }

  // What page 1 draws once the document has been saved and opened again.
  std::string Reopened() {
    const PDDoc copy = OpenPath(SaveCopy(doc_));
    const PDPage page = PDDocAcquirePage(copy, 0);
    const std::string text =
        Describe(reinterpret_cast<_t_PDEContent*>(PDPageAcquirePDEContent(page, nullptr)));
    PDPageReleasePDEContent(page, nullptr);
    EXPECT_FALSE(CosDict(copy->catalog).Has(atoms::OCProperties));
    PDPageRelease(page);
    return text;
  }
};

TEST_F(FlattenLayersTest, DeletesWhatIsHiddenAndUnmarksWhatShows) {
  struct Case {
    std::string content, form1, oc1, form2, oc2, flat;
  };
  const Case cases[] = {
      {"/OC /a BDC 0 0 1 1 re f EMC /OC /b BDC 0 0 1 1 re f EMC 0 0 2 2 re f", "", "", "", "",
       "OC(p)p"},
      // Hidden content nested in unmarked containers inside visible content, and in groups.
      {"/OC /a BDC /Span<<>> BDC /OC /b BDC 0 0 1 1 re f EMC EMC 0 0 1 1 re f EMC", "", "", "", "",
       "OC(Span()p)"},
      {"/OC /a BDC q /OC /b BDC 0 0 1 1 re f EMC Q EMC", "", "", "", "", "OC()"},
      // A hidden form goes; a visible one, or an unmarked one, loses what it hides.
      {"/F1 Do /F2 Do", "0 0 1 1 re f", "/OC 4 0 R", "/OC /b BDC 0 0 1 1 re f EMC", "/OC 5 0 R",
       "F(p)"},
      {"/OC /a BDC /F1 Do EMC /F2 Do", "/OC /b BDC 0 0 1 1 re f EMC 0 0 1 1 re f", "", "",
       "/OC 4 0 R", "OC(F(p))F()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    OpenPage(c.content, c.form1, c.oc1, c.form2, c.oc2, "/Annots[10 0 R 11 0 R 12 0 R]");
    EXPECT_TRUE(PDDocFlattenOC(doc_, nullptr));
    EXPECT_FALSE(PDDocHasOC(doc_));
    EXPECT_EQ(Reopened(), c.flat);
  }
}

TEST_F(FlattenLayersTest, AnnotationsFollowTheGroupStates) {
  OpenPage("0 0 1 1 re f", "", "", "", "", "/Annots[10 0 R 11 0 R 12 0 R]");
  const PDOCContext everything = PDOCContextNew(kOCInitFromConfig, nullptr, config_, doc_);
  PDOCContextSetOCDrawEnumType(everything, kOCDrawAll);
  EXPECT_TRUE(PDDocFlattenOC(doc_, everything));
  const PDPage page = PDDocAcquirePage(doc_, 0);
  ASSERT_EQ(PDPageGetNumAnnots(page), 2);  // the one of hidden B is gone
  EXPECT_FALSE(CosDict(PDPageGetAnnot(page, 0)).Has(atoms::OC));
  EXPECT_TRUE(CosDict(PDPageGetAnnot(page, 1)) == Object(12));
  PDPageRelease(page);
  PDOCContextFree(everything);
}

TEST_F(FlattenLayersTest, DrawingTypesAndContentOutsideLayers) {
  const std::string content =
      "/OC /a BDC 0 0 1 1 re f /OC /b BDC 0 0 1 1 re f EMC EMC /OC /b BDC 0 0 1 1 re f EMC "
      "0 0 1 1 re f";
  struct Case {
    PDOCDrawEnumType type;
    bool other_content;
    std::string flat;
  };
  const Case cases[] = {
      {kOCDrawVisible, true, "OC(p)p"},
      {kOCDrawVisible, false, "OC(p)"},         // unmarked content inside visible content stays
      {kOCDrawAll, true, "OC(pOC*(p))OC(p)p"},  // marked content inside keeps its marking
      {kOCDrawNone, true, "p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flat);
    OpenPage(content);
    const PDOCContext context = PDOCContextNew(kOCInitFromConfig, nullptr, config_, doc_);
    PDOCContextSetOCDrawEnumType(context, c.type);
    PDOCContextSetNonOCDrawing(context, c.other_content);
    const PDPage page = PDDocAcquirePage(doc_, 0);
    const PDEContent elements = PDPageAcquirePDEContent(page, nullptr);
    EXPECT_TRUE(PDEContentFlattenOC(elements, context));
    EXPECT_EQ(Describe(reinterpret_cast<_t_PDEContent*>(elements)), c.flat);
    PDPageReleasePDEContent(page, nullptr);
    PDPageRelease(page);
    PDOCContextFree(context);
  }
}

TEST_F(FlattenLayersTest, ChangedFormsAreMarkedAndUnchangedOnesLeftAlone) {
  OpenPage("/F1 Do /F2 Do", "/OC /b BDC 0 0 1 1 re f EMC", "", "0 0 1 1 re f", "");
  const PDPage page = PDDocAcquirePage(doc_, 0);
  const PDEContent elements = PDPageAcquirePDEContent(page, nullptr);
  EXPECT_TRUE(PDEContentFlattenOC(elements, context_));
  auto& list = *reinterpret_cast<_t_PDEContent*>(elements);
  EXPECT_EQ(static_cast<_t_PDEForm*>(list.Get(0))->flags() & 0x1000, 0x1000u);
  EXPECT_EQ(static_cast<_t_PDEForm*>(list.Get(1))->flags() & 0x1000, 0u);
  EXPECT_FALSE(PDEContentFlattenOC(elements, context_));
  PDPageReleasePDEContent(page, nullptr);
  PDPageRelease(page);
}

TEST_F(FlattenLayersTest, WithoutGroupsOnlyThePropertiesGo) {
  doc_ = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[]/D<<>>>>>>",
                       "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>"}));
  EXPECT_FALSE(PDDocFlattenOC(doc_, nullptr));
  EXPECT_FALSE(CosDict(doc_->catalog).Has(atoms::OCProperties));
  EXPECT_FALSE(PDDocFlattenOC(nullptr, nullptr));
}

TEST_F(FlattenLayersTest, AFormThatDrawsItselfEnds) {
  OpenPage("/F1 Do", "/OC /b BDC 0 0 1 1 re f EMC /F1 Do", "");
  EXPECT_EQ(Try([&] { PDDocFlattenOC(doc_, nullptr); }), kErrBadNestedContent);
  EXPECT_TRUE(PDDocHasOC(doc_));  // nothing of the page was written
}

}  // namespace
}  // namespace zolf::test

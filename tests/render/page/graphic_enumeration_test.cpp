// Walking what a content draws, as its display tree holds it.

#include "render/page/graphic_enumeration.h"

#include "render/interpreter/content_fixture.h"
#include "zolf/layers.h"

namespace zolf::test {
namespace {

class GraphicEnumeration : public ContentTest {
 protected:
  // A letter for each graphic: "l" a leaf, "[" a group; a group is entered only when `enter`.
  std::string Walk(CosObj object, CosDict resources, PDOCContext layers, bool enter = true) {
    std::string seen;
    succeeded = PDCosObjEnumGraphics(object, resources, layers, [&](const GraphicCall& call) {
      seen += call.type == GraphicCall::kLeaf ? 'l' : call.type == GraphicCall::kGroup ? '[' : 'm';
      return call.type != GraphicCall::kGroup || enter;
    });
    return seen;
  }
  CosObj Object(uint32_t number) { return CosDocGetObjByIDInTable(doc->cos, number); }

  bool succeeded = false;
};

TEST_F(GraphicEnumeration, HiddenGraphicsAreLeftOutAndGroupsCanBeSkipped) {
  MakePage("/OC /L BDC 0 0 5 5 re f EMC q 0 0 50 50 re W n 0 5 5 9 re f 1 1 1 1 re f Q",
           "/Properties<</L 1 0 R>>", {"<</Type/OCG/Name(L)>>"},
           "/OCProperties<</OCGs[1 0 R]/D<</OFF[1 0 R]>>>>");
  const CosObj page = SmartPDPage(doc, 0)->dict;
  EXPECT_EQ(Walk(page, {}, nullptr), "l[ll");
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(Walk(page, {}, PDDocGetOCContext(doc)), "[ll");
  EXPECT_EQ(Walk(page, {}, PDDocGetOCContext(doc), /*enter=*/false), "[");
}

TEST_F(GraphicEnumeration, AStreamTakesTheResourcesGivenAndAFailureStillWalksWhatWasDrawn) {
  MakePage("", "/XObject<</X 1 0 R>>",
           {Form("", "0 0 5 5 re f /X Do"), Form("", "0 0 5 5 re f 1 0 0 rg 9 l")});
  const CosDict resources = SmartPDPage(doc, 0)->dict.Get(atoms::Resources);
  // The form draws itself inside itself until the nesting gives out.
  EXPECT_NE(Walk(Object(1), resources, nullptr).find('l'), std::string::npos);
  EXPECT_EQ(Walk(Object(2), {}, nullptr), "l");
  EXPECT_FALSE(succeeded);
  EXPECT_RAISES(kErrBadParameter, Walk(CosNewInteger(doc->cos, false, 1), {}, nullptr));
}

// Records the leaves that reach it by the horizontal offset of their matrix.
class Offsets final : public GraphicFilter {
 public:
  bool Filter(const GraphicCall& call) override {
    if (call.type == GraphicCall::kLeaf) seen.push_back(call.leaf->matrix.e);
    return true;
  }
  std::vector<double> seen;
};

TEST_F(GraphicEnumeration, TextLeavesPassAloneAndMoved) {
  MakePage(
      "0 0 5 5 re f BT /F 10 Tf 1 0 0 1 20 0 Tm (A) Tj ET q 0 0 50 50 re W n BT /F 10 Tf "
      "1 0 0 1 30 0 Tm (B) Tj ET Q");
  Offsets offsets;
  PDGraphicFilterTextLeaves text(&offsets, vexel::Matrix::Translation(100, 0));
  EXPECT_TRUE(
      PDContentEnumGraphics(params, [&](const GraphicCall& call) { return text.Filter(call); }));
  // The rectangle is left out; the glyphs' places are in their runs, under the leaves' matrices.
  EXPECT_EQ(offsets.seen, (std::vector<double>{100, 100}));
}

}  // namespace
}  // namespace zolf::test

// Walking what a content draws, as its display tree holds it.

#include "render/page/graphic_enumeration.h"

#include "layers/visibility.h"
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
  MakePage("/OC /L BDC 0 0 5 5 re f EMC q 0 0 50 50 re W n 0 5 5 9 re f 1 0 0 rg 1 1 1 1 re f Q",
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

// Records what reaches it of the graphics' run data, and whether the context shows content there.
class RunDataRecorder final : public GraphicFilter {
 public:
  explicit RunDataRecorder(PDOCContext context) : context_(context) {}
  bool Filter(const GraphicCall& call) override {
    const Ref<const RefCounted>& user_data =
        call.type == GraphicCall::kLeaf ? call.leaf->user_data : call.group->user_data;
    const auto* data = dynamic_cast<const GraphicRunData*>(user_data.get());
    nodes.push_back(data ? int64_t{data->visibility_node} : -1);
    shown += PDOCContextContentIsVisible(context_) ? 'y' : 'n';
    if (data) last = *data;
    return true;
  }
  std::vector<int64_t> nodes;
  std::string shown;
  GraphicRunData last;

 private:
  PDOCContext context_;
};

// Layer 1 is on and layer 2 off; the graphics name them by ids 0 and 1.
TEST_F(GraphicEnumeration, OptionalContentFollowsEachGraphicsIds) {
  MakePage("", "", {"<</Type/OCG/Name(On)>>", "<</Type/OCG/Name(Off)>>"},
           "/OCProperties<</OCGs[1 0 R 2 0 R]/D<</OFF[2 0 R]>>>>");
  const auto leaf = [](Vector<uint16_t> ids, int run) {
    vexel::Leaf made{.shape = vexel::Shape::Rectangle({0, 0, 1, 1}),
                     .paint = vexel::Paint::Gray(0)};
    if (!ids.empty()) made.layers = MakeRef<vexel::LayerList>(std::move(ids));
    auto data = MakeRef<GraphicRunData>();
    data->run_index = run;
    data->matrix = vexel::Matrix::Translation(1, 0);
    made.user_data = data;
    return made;
  };
  const auto root = MakeRef<vexel::Group>();
  root->Append(leaf({}, 0));
  root->Append(leaf({0}, 1));
  root->Append(leaf({0, 1}, 2));
  root->Append(leaf({0}, 3));
  vexel::Leaf bare = leaf({1}, 4);
  bare.user_data = nullptr;
  root->Append(bare);
  root->Finalize();

  const PDOCContext context = PDOCContextMakeCopy(PDDocGetOCContext(doc));
  ScopeExit free([&] { PDOCContextFree(context); });
  PDOCContextResetOCMDStack(context);
  PDOCContextEnsureVisCache(context);
  const CosObj memberships[] = {Object(1), Object(2)};
  RunDataRecorder recorder(context);
  {
    PDGraphicFilterOptionalContent filter(&recorder, {.memberships = memberships,
                                                      .context = context,
                                                      .tracking = true,
                                                      .value = Object(1),
                                                      .matrix = vexel::Matrix::Translation(0, 5),
                                                      .run_offset = 10});
    IterateGraphics(Ref<const vexel::Group>(root), filter);
  }
  EXPECT_EQ(recorder.shown, "yynyn");
  const std::vector<int64_t>& nodes = recorder.nodes;
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_NE(nodes[0], nodes[1]);
  EXPECT_NE(nodes[1], nodes[2]);
  EXPECT_EQ(nodes[1], nodes[3]);  // the same memberships again
  EXPECT_EQ(nodes[4], -1);        // no run data to fill in
  EXPECT_EQ(recorder.last.run_index, 13);
  EXPECT_EQ(recorder.last.matrix, vexel::Matrix::Translation(1, 5));
  EXPECT_EQ(recorder.last.value, Object(1));
  // What the filter pushed is gone with it.
  EXPECT_TRUE(PDOCContextContentIsVisible(context));
}

}  // namespace
}  // namespace zolf::test

// Replaying display trees through chains of filters.

#include "render/page/graphic_filters.h"

#include <gtest/gtest.h>

#include <string>

namespace zolf {
namespace {

using vexel::LayerList;

// Records the leaves that reach it by their gray, as a digit, and the groups as "[".
class Collector final : public GraphicFilter {
 public:
  // LeafWith puts the leaf's name in matrix.e, so leaf 3 is written as '3'. One digit is enough
  // only for names 0 to 9.
  bool Filter(const GraphicCall& call) override {
    if (call.type == GraphicCall::kGroup) seen += '[';
    if (call.type == GraphicCall::kLeaf) seen += char('0' + call.leaf->matrix.e);
    return true;
  }
  std::string seen;
};

vexel::Leaf LeafWith(int name, Vector<uint16_t> ids) {
  vexel::Leaf leaf{.shape = vexel::Shape::Rectangle({0, 0, 1, 1}), .paint = vexel::Paint::Gray(0)};
  leaf.matrix.e = static_cast<float>(name);
  if (!ids.empty()) leaf.layers = MakeRef<LayerList>(std::move(ids));
  return leaf;
}

// Leaves 1 (no ids), 2 [3, none], 3 [3, 9], and leaf 4 inside a group [5].
Ref<const vexel::Group> Tree() {
  const auto root = MakeRef<vexel::Group>();
  root->Append(LeafWith(1, {}));
  root->Append(LeafWith(2, {3, LayerList::kInvisible}));
  root->Append(LeafWith(3, {3, 9}));
  vexel::GroupAttributes attributes;
  attributes.layers = MakeRef<LayerList>(Vector<uint16_t>{5});
  const auto group = MakeRef<vexel::Group>(attributes);
  group->Append(LeafWith(4, {}));
  // The inner group is finalized once its leaf is in and before the root takes it.
  group->Finalize();
  root->Append(Ref<const vexel::Group>(group));
  root->Finalize();
  return root;
}

TEST(GraphicFiltersTest, VisibilityIdsComeFromLeavesAndGroups) {
  const Ref<const vexel::Group> tree = Tree();
  vexel::GraphicIterator graphics(tree);
  std::vector<size_t> counts;
  for (auto step = graphics.Next(); step != vexel::GraphicIterator::Step::kDone;
       step = graphics.Next()) {
    if (step == vexel::GraphicIterator::Step::kLeaf)
      counts.push_back(PDGraphicGetVisibilityIds(graphics.leaf()).size());
    if (step == vexel::GraphicIterator::Step::kBeginGroup)
      counts.push_back(PDGraphicGroupGetVisibilityIds(graphics.group().attributes()).size());
  }
  // The iterator reports the root as a group first, which makes six counts for five graphics: root
  // 0, leaf 1 has 0, leaf 2 has 2, leaf 3 has 2, the group 1, leaf 4 has 0. kInvisible is counted
  // like an id.
  EXPECT_EQ(counts, (std::vector<size_t>{0, 0, 2, 2, 1, 0}));
}

TEST(GraphicFiltersTest, MarkedIdsPassOnlyGraphicsWhoseIdsAreAllKnown) {
  // Only id 3 is allowed. Leaf 1 has no ids and passes, and kInvisible does not hold leaf 2 back.
  // Leaf 4 has no ids of its own but is dropped with its group.
  const uint8_t allows_three[8] = {0, 0, 0, 1, 0, 0, 0, 0};
  Collector collector;
  PDGraphicFilterMarkedIds marked(&collector, allows_three);
  IterateGraphics(Tree(), marked);
  EXPECT_EQ(collector.seen, "12");  // 3 names id 9, beyond the table; the group's 5 is not allowed

  Collector everything;
  // With an empty table nothing is held back, not even id 9. The root does not reach the filter,
  // so there is a single "[".
  PDGraphicFilterMarkedIds without_table(&everything, {});
  IterateGraphics(Tree(), without_table);
  EXPECT_EQ(everything.seen, "123[4");
}

}  // namespace
}  // namespace zolf

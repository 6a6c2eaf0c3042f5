#include "render/page/graphic_filters.h"

#include <algorithm>

namespace zolf {
namespace {

std::span<const uint16_t> IdsOf(const Ref<const vexel::LayerList>& layers) {
  if (!layers) return {};
  return {layers->items.data(), layers->items.size()};
}

}  // namespace

std::span<const uint16_t> PDGraphicGetVisibilityIds(const vexel::Leaf& leaf) {
  return IdsOf(leaf.layers);
}

std::span<const uint16_t> PDGraphicGroupGetVisibilityIds(const vexel::GroupAttributes& group) {
  return IdsOf(group.layers);
}

bool PDGraphicFilterMarkedIds::Filter(const GraphicCall& call) {
  std::span<const uint16_t> ids;
  if (call.type == GraphicCall::kLeaf) ids = PDGraphicGetVisibilityIds(*call.leaf);
  if (call.type == GraphicCall::kGroup) ids = PDGraphicGroupGetVisibilityIds(*call.group);
  if (ids.empty() || known_.empty()) return PassOn(call);
  const bool known = std::all_of(ids.begin(), ids.end(), [this](uint16_t id) {
    return id == vexel::LayerList::kInvisible || (id < known_.size() && known_[id] != 0);
  });
  return known && PassOn(call);
}

bool PDGraphicFilterTextLeaves::Filter(const GraphicCall& call) {
  if (call.type != GraphicCall::kLeaf) return PassOn(call);
  if (!call.leaf->shape || call.leaf->shape->kind() != vexel::ShapeKind::kText) return false;
  vexel::Leaf moved = *call.leaf;
  moved.matrix = moved.matrix * matrix_;
  return PassOn({.type = GraphicCall::kLeaf, .leaf = &moved});
}

void IterateGraphics(const Ref<const vexel::Group>& root, GraphicFilter& filters) {
  vexel::GraphicIterator graphics(root);
  bool at_root = true;
  for (;;) {
    switch (graphics.Next()) {
      case vexel::GraphicIterator::Step::kBeginGroup:
        if (std::exchange(at_root, false)) break;
        if (!filters.Filter({.type = GraphicCall::kGroup, .group = &graphics.group().attributes()}))
          graphics.SkipGroup();
        break;
      case vexel::GraphicIterator::Step::kLeaf:
        filters.Filter({.type = GraphicCall::kLeaf, .leaf = &graphics.leaf()});
        break;
      case vexel::GraphicIterator::Step::kMarker:
        filters.Filter({.type = GraphicCall::kOther, .marker = &graphics.marker()});
        break;
      case vexel::GraphicIterator::Step::kEndGroup:
        break;
      case vexel::GraphicIterator::Step::kWaiting:
      case vexel::GraphicIterator::Step::kDone:
        return;
    }
  }
}

}  // namespace zolf

/*
 * Walks a display tree and sends its graphics through filters that drop them, change them or hand
 * them on with PassOn. A refused group is skipped with all it holds, so a filter that looks for
 * leaves has to let groups through. Filters never write to the tree: they change a copy on the
 * stack, which is good only until PassOn returns. The optional-content filter also keeps the stack
 * of its context in step with the graphic at hand.
 */
#include "render/page/graphic_filters.h"

#include <algorithm>

#include "layers/visibility.h"
#include "zolf/layers.h"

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
  // Markers and unmarked graphics have no ids and pass; an empty table turns the filter off.
  if (ids.empty() || known_.empty()) return PassOn(call);
  // One unknown id is enough to drop the graphic. With a table of {1, 0}, ids {0} pass, while {0,
  // 1} fail on a zero entry and {5} on an index past the end; kInvisible counts as known.
  const bool known = std::all_of(ids.begin(), ids.end(), [this](uint16_t id) {
    return id == vexel::LayerList::kInvisible || (id < known_.size() && known_[id] != 0);
  });
  return known && PassOn(call);
}

bool PDGraphicFilterTextLeaves::Filter(const GraphicCall& call) {
  if (call.type != GraphicCall::kLeaf) return PassOn(call);
  // A leaf without a shape is dropped like one that is not text.
  if (!call.leaf->shape || call.leaf->shape->kind() != vexel::ShapeKind::kText) return false;
  vexel::Leaf moved = *call.leaf;
  moved.matrix = moved.matrix * matrix_;
  return PassOn({.type = GraphicCall::kLeaf, .leaf = &moved});
}

PDGraphicFilterOptionalContent::~PDGraphicFilterOptionalContent() {
  // The same condition as for tracking in Filter: what the last graphic left pushed is popped
  // here, so the context gets back the depth it had before.
  if (!params_.tracking || !params_.context) return;
  for (size_t i = 0; i < current_.size(); ++i) PDOCContextPopOCMD(params_.context);
}

void PDGraphicFilterOptionalContent::Track(std::span<const uint16_t> ids) {
  // Only the part after the common beginning is replaced. Going from {1, 2, 3} to {1, 4} keeps 1,
  // pops twice and pushes 4.
  const size_t shared =
      std::mismatch(current_.begin(), current_.end(), ids.begin(), ids.end()).first -
      current_.begin();
  for (size_t i = shared; i < current_.size(); ++i) PDOCContextPopOCMD(params_.context);
  for (const uint16_t id : ids.subspan(shared)) {
    const bool known = id != vexel::LayerList::kInvisible && id < params_.memberships.size();
    // An id without a membership is pushed as null rather than left out, because the pops count on
    // one entry for each id.
    PDOCContextPushOCMD(params_.context,
                        known ? PDOCMDGetFromCosObj(params_.memberships[id]) : nullptr);
  }
  current_.assign(ids.begin(), ids.end());
}

Ref<const RefCounted> PDGraphicFilterOptionalContent::Filled(
    const Ref<const RefCounted>& user_data) const {
  const auto* data = dynamic_cast<const GraphicRunData*>(user_data.get());
  // Null tells Filter that the graphic carries no run data, and it then passes on as it is.
  if (!data) return nullptr;
  auto filled = MakeRef<GraphicRunData>(*data);
  // Read from the context as it stands now, so Filter must call Track first for the node to belong
  // to this graphic.
  filled->visibility_node = params_.context ? PDOCContextGetVisCacheNode(params_.context) : 0;
  filled->run_index += params_.run_offset;
  filled->matrix = filled->matrix * params_.matrix;
  filled->value = params_.value;
  return filled;
}

bool PDGraphicFilterOptionalContent::Filter(const GraphicCall& call) {
  // Markers leave the tracked ids alone.
  if (call.type == GraphicCall::kOther) return PassOn(call);
  const bool is_leaf = call.type == GraphicCall::kLeaf;
  if (params_.tracking && params_.context) {
    Track(is_leaf ? PDGraphicGetVisibilityIds(*call.leaf)
                  : PDGraphicGroupGetVisibilityIds(*call.group));
  }
  if (is_leaf) {
    Ref<const RefCounted> data = Filled(call.leaf->user_data);
    if (!data) return PassOn(call);
    vexel::Leaf filled = *call.leaf;
    filled.user_data = std::move(data);
    return PassOn({.type = GraphicCall::kLeaf, .leaf = &filled});
  }
  Ref<const RefCounted> data = Filled(call.group->user_data);
  if (!data) return PassOn(call);
  vexel::GroupAttributes filled = *call.group;
  filled.user_data = std::move(data);
  return PassOn({.type = GraphicCall::kGroup, .group = &filled});
}

void IterateGraphics(const Ref<const vexel::Group>& root, GraphicFilter& filters) {
  vexel::GraphicIterator graphics(root);
  bool at_root = true;
  for (;;) {
    switch (graphics.Next()) {
      case vexel::GraphicIterator::Step::kBeginGroup:
        // The first group is the root itself, which the filters are not shown; this break leaves
        // the switch, and the walk goes on inside it.
        if (std::exchange(at_root, false)) break;
        if (!filters.Filter({.type = GraphicCall::kGroup, .group = &graphics.group().attributes()}))
          graphics.SkipGroup();
        break;
      case vexel::GraphicIterator::Step::kLeaf:
        // The answer is ignored, since a leaf holds nothing to skip.
        filters.Filter({.type = GraphicCall::kLeaf, .leaf = &graphics.leaf()});
        break;
      case vexel::GraphicIterator::Step::kMarker:
        filters.Filter({.type = GraphicCall::kOther, .marker = &graphics.marker()});
        break;
      case vexel::GraphicIterator::Step::kEndGroup:
        break;
      // Waiting ends the walk just as the end of the tree does, so the caller should pass a tree
      // that is finished.
      case vexel::GraphicIterator::Step::kWaiting:
      case vexel::GraphicIterator::Step::kDone:
        return;
    }
  }
}

}  // namespace zolf

/*
 * Filters graphics by layer and counts the open groups, while the virtual On methods do the real
 * work. Draw on an iterator turns the steps of a tree into these calls and can pause at a leaf or
 * an unfinished group; Draw on a group resumes it until the tree is used up.
 */
#include "graphics/ports/port.h"

#include <algorithm>

#include "runtime/error.h"

namespace zolf::vexel {

void Port::SetVisibleLayers(std::span<const uint16_t> items) {
  // Sorted for the binary search in IsVisible; a new list, so ports that share the old one keep
  // it.
  Vector<uint16_t> sorted(items.begin(), items.end());
  std::sort(sorted.begin(), sorted.end());
  visible_layers_ = MakeRef<LayerList>(std::move(sorted));
}

bool Port::IsVisible(const LayerList* layers) const {
  if (!layers) return true;
  return std::all_of(layers->items.begin(), layers->items.end(), [this](uint16_t item) {
    if (!visible_layers_) return item != LayerList::kInvisible || type() != PortType::kRaster;
    const auto& visible = visible_layers_->items;
    return item != LayerList::kInvisible &&
           std::binary_search(visible.begin(), visible.end(), item);
  });
}

bool Port::BeginGroup(const GroupAttributes& attributes) {
  if (!IsVisible(attributes.layers.get()) || !OnBeginGroup(attributes)) return false;
  ++open_groups_;
  return true;
}

void Port::EndGroup() {
  Require(open_groups_ > 0, kErrBadParameter);
  // Counted down first, so that a raise in OnEndGroup cannot leave the group counted as open,
  // which would keep the closing loop in Draw from ending.
  --open_groups_;
  OnEndGroup();
}

void Port::EndGroupsDownTo(int depth) {
  while (open_groups_ > std::max(depth, 0)) EndGroup();
}

void Port::Draw(const Leaf& leaf) {
  if (leaf.shape && IsVisible(leaf.layers.get())) OnDraw(leaf);
}

void Port::Draw(const Ref<const Group>& group) {
  const int depth = open_groups_;
  const ScopeExit close_after_raise([&] {
    while (open_groups_ > depth) Try([this] { EndGroup(); });
  });
  GraphicIterator iterator(group);
  while (Draw(iterator) == DrawStatus::kWaiting) {
    // The tree's unfinished group is left behind and its counterpart here closed, so that what
    // follows it is still drawn.
    iterator.SkipGroup();
    EndGroup();
  }
}

DrawStatus Port::Draw(GraphicIterator& iterator, const std::function<bool()>& should_stop) {
  for (;;) {
    switch (iterator.Next()) {
      case GraphicIterator::Step::kBeginGroup: {
        // Armed beforehand, so that a raise in BeginGroup passes over the group's content just as
        // a refusal does.
        ScopeExit skip([&] { iterator.SkipGroup(); });
        if (BeginGroup(iterator.group().attributes())) skip.Dismiss();
        break;
      }
      case GraphicIterator::Step::kLeaf:
        Draw(iterator.leaf());
        if (should_stop && should_stop()) return DrawStatus::kStopped;
        break;
      case GraphicIterator::Step::kMarker:
        Mark(iterator.marker());
        break;
      case GraphicIterator::Step::kEndGroup:
        EndGroup();
        break;
      case GraphicIterator::Step::kWaiting:
        return DrawStatus::kWaiting;
      case GraphicIterator::Step::kDone:
        return DrawStatus::kComplete;
    }
  }
}

}  // namespace zolf::vexel

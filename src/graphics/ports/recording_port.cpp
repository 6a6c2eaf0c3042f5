/*
 * Builds a tree of groups: groups_ is the stack of those still open, with the root at the bottom,
 * and what is recorded goes into the top one. Groups are finalised as they close; Finish closes
 * them all and then finalises the root.
 */
#include "graphics/ports/recording_port.h"

namespace zolf::vexel {

RecordingPort::RecordingPort(GroupAttributes root_attributes)
    : groups_{MakeRef<Group>(std::move(root_attributes))} {}

template <typename Graphic>
void RecordingPort::Append(const Graphic& graphic) {
  // Inside an open group the outermost one already carries the matrix, so only graphics at the top
  // level are wrapped in a group of their own for it.
  if (groups_.size() > 1 || matrix().IsIdentity()) return groups_.back()->Append(graphic);
  GroupAttributes attributes;
  attributes.matrix = matrix();
  const auto placed = MakeRef<Group>(std::move(attributes));
  placed->Append(graphic);
  placed->Finalize();
  groups_.back()->Append(placed);
}

Ref<const Group> RecordingPort::Finish() {
  EndGroupsDownTo(0);
  groups_.front()->Finalize();
  return root();
}

void RecordingPort::Draw(const Ref<const Group>& group) {
  if (group && IsVisible(group->attributes().layers.get())) Append(group);
}

bool RecordingPort::OnBeginGroup(const GroupAttributes& attributes) {
  auto group = MakeRef<Group>(attributes);
  // Room first, so that no group enters the tree that could never be finalised.
  if (groups_.size() == groups_.capacity()) groups_.reserve(2 * groups_.size());
  // Must come before the push: Append goes by the stack's depth and top, and would otherwise put
  // the group into itself.
  Append(Ref<const Group>(group));
  groups_.push_back(std::move(group));
  return true;
}

void RecordingPort::OnEndGroup() {
  groups_.back()->Finalize();
  groups_.pop_back();
}

void RecordingPort::OnDraw(const Leaf& leaf) { Append(leaf); }

void RecordingPort::OnMark(const Marker& marker) { groups_.back()->Append(marker); }

}  // namespace zolf::vexel

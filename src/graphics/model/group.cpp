/*
 * Keeps the display tree as one linked list for each group and walks it with explicit stacks
 * instead of recursion. Append wraps its argument in a node, and Link publishes that node to
 * iterators on other threads. Next turns the links into steps, which Bounds consumes while it
 * tracks a matrix and a clip for each open group. A null link ends a group only once it is
 * finalised; until then more children may follow.
 */
#include "graphics/model/group.h"

#include <variant>

#include "graphics/model/graphic.h"
#include "runtime/error.h"

namespace zolf::vexel {

// GroupAttributes is incomplete in group.h, so the group can hold it only through a pointer.
struct Group::Head : KSAlloc {
  GroupAttributes attributes;
};

// Children are a list whose links are published atomically, so that readers need no lock.
struct Group::Node : KSAlloc {
  using Graphic = std::variant<Leaf, Marker, Ref<const Group>>;

  explicit Node(Graphic value) : graphic(std::move(value)) {}

  Graphic graphic;
  std::atomic<Node*> next = nullptr;
};

Group::Group() : Group(GroupAttributes{}) {}

Group::Group(GroupAttributes attributes) : head_(new Head{{}, std::move(attributes)}) {}

Group::~Group() {
  // A page can nest as many clips as it likes, so the tree is not destroyed by recursion: a child
  // group that dies with this one first hands over its own children.
  for (Node* next = first_; next;) {
    const std::unique_ptr<Node> node(next);
    next = node->next;
    const auto* child = std::get_if<Ref<const Group>>(&node->graphic);
    // A count of 1 means that this node has the last reference, so the child's list can be taken
    // apart despite the const. A shared child just loses one reference.
    if (!child || (*child)->ref_count() != 1 || (*child)->empty()) continue;
    auto& dying = const_cast<Group&>(**child);
    // Puts the child's list before the remaining siblings: children X and Y with sibling S are
    // visited as X, Y, S.
    dying.last_->next = next;
    // Once emptied, the child has nothing to walk in its own destructor, which runs when `node`
    // goes at the end of this pass.
    next = dying.first_.exchange(nullptr);
  }
}

const GroupAttributes& Group::attributes() const { return head_->attributes; }

void Group::Append(Leaf leaf) { Link(std::make_unique<Node>(std::move(leaf))); }

void Group::Append(Marker marker) { Link(std::make_unique<Node>(std::move(marker))); }

void Group::Append(Ref<const Group> child) {
  Require(child && child.get() != this, kErrBadParameter);
  Link(std::make_unique<Node>(std::move(child)));
}

void Group::Link(std::unique_ptr<Node> node) {
  Require(!finalized(), kErrBadParameter);
  std::atomic<Node*>& link = last_ ? last_->next : first_;
  last_ = node.release();
  // The release store comes last and pairs with the acquire load in Next, so a reader that sees
  // the node also sees its contents.
  link.store(last_, std::memory_order_release);
}

Rect Group::Bounds(InsideGlyph inside_glyph) const {
  return Bounds(inside_glyph, [](const Rect&) { return true; });
}

Rect Group::Bounds(InsideGlyph inside_glyph, FunctionRef<bool(const Rect&)> go_on) const {
  struct Space {
    Matrix matrix;
    Rect clip;
  };
  Vector<Space> spaces = {{Matrix{}, Rect::Everything()}};
  Rect bounds = Rect::Nothing();
  GraphicIterator iterator{Ref(this)};
  for (;;) {
    const auto [matrix, clip] = spaces.back();
    switch (iterator.Next()) {
      case GraphicIterator::Step::kBeginGroup: {
        const GroupAttributes& group = iterator.group().attributes();
        // The clip lies in the enclosing space, so the group's own matrix does not apply to it.
        const Rect inner =
            group.clip ? (group.clip_matrix * matrix).MapRect(group.clip->Bounds(inside_glyph))
                       : clip;
        // Inner matrix first: Scale(2, 2) inside Translation(10, 0) takes (1, 1) to (2, 2) and
        // then to (12, 2).
        spaces.push_back({group.matrix * matrix, clip.Intersect(inner)});
        break;
      }
      case GraphicIterator::Step::kLeaf:
        if (const Leaf& leaf = iterator.leaf(); leaf.shape) {
          bounds = bounds.Union(
              (leaf.matrix * matrix).MapRect(leaf.shape->Bounds(inside_glyph)).Intersect(clip));
          if (!go_on(bounds)) return bounds;
        }
        break;
      case GraphicIterator::Step::kMarker:
        break;
      case GraphicIterator::Step::kWaiting:
        // No kEndGroup follows a skipped group, so its space is popped by falling through. The
        // walk goes on with the parent.
        iterator.SkipGroup();
        [[fallthrough]];
      case GraphicIterator::Step::kEndGroup:
        spaces.pop_back();
        break;
      case GraphicIterator::Step::kDone:
        return bounds;
    }
  }
}

GraphicIterator::Step GraphicIterator::Next() {
  if (!std::exchange(started_, true) && root_) {
    levels_.push_back({root_.get(), nullptr});
    return Step::kBeginGroup;
  }
  if (levels_.empty()) return Step::kDone;
  Level& level = levels_.back();
  // Asked first: a group that was finalised by now cannot grow behind the link read next.
  const bool finalized = level.group->finalized();
  const Group::Node* node =
      (level.node ? level.node->next : level.group->first_).load(std::memory_order_acquire);
  if (!node) {
    // The level stays as it is, so the next call tries the same link again.
    if (!finalized) return Step::kWaiting;
    levels_.pop_back();
    return Step::kEndGroup;
  }
  level.node = node;
  if (const auto* child = std::get_if<Ref<const Group>>(&node->graphic)) {
    levels_.push_back({child->get(), nullptr});
    return Step::kBeginGroup;
  }
  return std::holds_alternative<Leaf>(node->graphic) ? Step::kLeaf : Step::kMarker;
}

const Leaf& GraphicIterator::leaf() const { return std::get<Leaf>(levels_.back().node->graphic); }

const Marker& GraphicIterator::marker() const {
  return std::get<Marker>(levels_.back().node->graphic);
}

}  // namespace zolf::vexel

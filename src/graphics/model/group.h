// The display tree: groups of leaves, markers and further groups, and an iterator over them.
#pragma once

#include <atomic>
#include <memory>

#include "graphics/model/geometry.h"
#include "runtime/containers.h"
#include "runtime/function_ref.h"

namespace zolf::vexel {

// These are in graphic.h, which needs this header: paints and glyphs hold groups in their turn.
struct GroupAttributes;
struct Leaf;
struct Marker;

// A Type 3 glyph may show Type 3 text, even its own: such text is taken to be unbounded.
enum class InsideGlyph : bool { kNo, kYes };

// A group grows until it is finalised and is immutable afterwards. One thread may append to it
// while others iterate over it. A finalised group may stand in any number of trees, at any depth,
// but never inside itself.
class Group final : public RefCounted {
 public:
  Group();
  explicit Group(GroupAttributes attributes);
  ~Group() override;

  // These raise kErrBadParameter when the group is finalised.
  void Append(Leaf leaf);
  void Append(Marker marker);
  void Append(Ref<const Group> child);
  void Finalize() { finalized_.store(true, std::memory_order_release); }

  const GroupAttributes& attributes() const;
  bool finalized() const { return finalized_.load(std::memory_order_acquire); }
  bool empty() const { return first_.load(std::memory_order_acquire) == nullptr; }
  // Bounds, in the enclosing space, of all that is drawn so far. It walks the whole tree.
  Rect Bounds(InsideGlyph inside_glyph = InsideGlyph::kNo) const;
  // The same, but the walk ends as soon as go_on(bounds so far) is false, and answers those.
  Rect Bounds(InsideGlyph inside_glyph, FunctionRef<bool(const Rect&)> go_on) const;

 private:
  friend class GraphicIterator;
  struct Head;
  struct Node;

  void Link(std::unique_ptr<Node> node);

  const std::unique_ptr<const Head> head_;
  std::atomic<Node*> first_ = nullptr;
  Node* last_ = nullptr;
  std::atomic<bool> finalized_ = false;
};

// Walks a tree in drawing order. It can be left and taken up again, also while the tree grows.
class GraphicIterator {
 public:
  enum class Step : uint8_t {
    kBeginGroup,  // group() is entered; the root comes first
    kLeaf,
    kMarker,
    kEndGroup,
    kWaiting,  // all that exists has been seen, but a group is not finalised: ask again later
    kDone,
  };

  explicit GraphicIterator(Ref<const Group> root) : root_(std::move(root)) {}

  Step Next();
  // After kBeginGroup or kWaiting: leaves the group at once, without a kEndGroup.
  void SkipGroup() { levels_.pop_back(); }

  // What the last step came to.
  const Group& group() const { return *levels_.back().group; }
  const Leaf& leaf() const;
  const Marker& marker() const;

 private:
  struct Level {
    const Group* group;
    const Group::Node* node;  // the last child seen
  };

  Ref<const Group> root_;
  Vector<Level> levels_;
  bool started_ = false;
};

}  // namespace zolf::vexel

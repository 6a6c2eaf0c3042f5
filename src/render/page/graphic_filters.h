// Filters through which page drawing replays the display trees that the interpreter built: each
// drops a graphic or passes it on to the next filter of its chain.
#pragma once

#include <span>

#include "graphics/model/graphic.h"
#include "graphics/model/group.h"

namespace zolf {

// The optional-content ids attached to a leaf or a group; empty when it has none. An id of
// vexel::LayerList::kInvisible stands for no item.
std::span<const uint16_t> PDGraphicGetVisibilityIds(const vexel::Leaf& leaf);
std::span<const uint16_t> PDGraphicGroupGetVisibilityIds(const vexel::GroupAttributes& group);

// One graphic of a tree as a filter sees it.
struct GraphicCall {
  enum Type : uint8_t { kLeaf = 0, kGroup = 1, kOther = 2 };

  Type type = kOther;
  const vexel::Leaf* leaf = nullptr;              // kLeaf
  const vexel::GroupAttributes* group = nullptr;  // kGroup
  const vexel::Marker* marker = nullptr;          // kOther
};

class GraphicFilter {
 public:
  // The last filter of a chain has no next one.
  explicit GraphicFilter(GraphicFilter* next = nullptr) : next_(next) {}
  virtual ~GraphicFilter() = default;

  // False drops the graphic; a dropped group is left with all that it holds.
  virtual bool Filter(const GraphicCall& call) { return PassOn(call); }

 protected:
  bool PassOn(const GraphicCall& call) { return next_ ? next_->Filter(call) : true; }

 private:
  GraphicFilter* const next_;
};

// Passes what is not a leaf or a group, and the graphics without ids; a graphic with ids only when
// every one of them that is not kInvisible is below the table's size and has a non-zero byte there.
// Without a table, everything passes.
class PDGraphicFilterMarkedIds final : public GraphicFilter {
 public:
  PDGraphicFilterMarkedIds(GraphicFilter* next, std::span<const uint8_t> known)
      : GraphicFilter(next), known_(known) {}

  bool Filter(const GraphicCall& call) override;

 private:
  const std::span<const uint8_t> known_;
};

// Passes groups and what is not a leaf, and of the leaves only text, each with its matrix followed
// by the filter's: the leaf that the next filter sees is a copy, valid during its call.
class PDGraphicFilterTextLeaves final : public GraphicFilter {
 public:
  PDGraphicFilterTextLeaves(GraphicFilter* next, const vexel::Matrix& matrix)
      : GraphicFilter(next), matrix_(matrix) {}

  bool Filter(const GraphicCall& call) override;

 private:
  const vexel::Matrix matrix_;
};

// Hands every graphic of the tree, the root's content first, to the filter chain in drawing order.
void IterateGraphics(const Ref<const vexel::Group>& root, GraphicFilter& filters);

}  // namespace zolf

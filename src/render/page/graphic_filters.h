// Filters through which page drawing replays the display trees that the interpreter built: each
// drops a graphic or passes it on to the next filter of its chain.
#pragma once

#include <span>

#include "cos/objects/views.h"
#include "graphics/model/graphic.h"
#include "graphics/model/group.h"
#include "runtime/containers.h"
#include "zolf/layer_context.h"

namespace zolf {

// The optional-content ids attached to a leaf or a group; empty when it has none. An id of
// vexel::LayerList::kInvisible stands for no item.
std::span<const uint16_t> PDGraphicGetVisibilityIds(const vexel::Leaf& leaf);
std::span<const uint16_t> PDGraphicGroupGetVisibilityIds(const vexel::GroupAttributes& group);

// What the run that drew a graphic knew of it, as its user data; the filters of page drawing fill
// it in as they replay the graphic.
struct GraphicRunData final : public RefCounted {
  vexel::Matrix matrix;
  int32_t run_index = 0;
  uint32_t visibility_node = 0;  // of the layers' visibility cache: what governs the graphic
  CosObj value = kCosNullObj;
};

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

// Follows the optional content of an appearance's graphics as they pass, and passes them all. With
// tracking, the context's membership stack follows each graphic's id list: the memberships of the
// ids that the last list does not share from its start are popped, and those of the new ids pushed.
// A graphic with run data passes as a copy whose data has the context's visibility node, its run
// index moved by the offset, its matrix followed by the filter's, and the filter's value; the copy
// is valid during the next filter's call. What the filter pushed it pops when it goes.
class PDGraphicFilterOptionalContent final : public GraphicFilter {
 public:
  struct Params {
    // The membership dictionary (or group) of each id of the walked content; null for none.
    std::span<const CosObj> memberships;
    PDOCContext context = nullptr;
    bool tracking = false;
    CosObj value = kCosNullObj;
    vexel::Matrix matrix;
    int32_t run_offset = 0;
  };

  PDGraphicFilterOptionalContent(GraphicFilter* next, const Params& params)
      : GraphicFilter(next), params_(params) {}
  ~PDGraphicFilterOptionalContent() override;
  PDGraphicFilterOptionalContent(const PDGraphicFilterOptionalContent&) = delete;
  PDGraphicFilterOptionalContent& operator=(const PDGraphicFilterOptionalContent&) = delete;

  bool Filter(const GraphicCall& call) override;

 private:
  void Track(std::span<const uint16_t> ids);
  Ref<const RefCounted> Filled(const Ref<const RefCounted>& user_data) const;

  const Params params_;
  Vector<uint16_t> current_;  // the id list of the graphic before
};

// Hands every graphic of the tree, the root's content first, to the filter chain in drawing order.
void IterateGraphics(const Ref<const vexel::Group>& root, GraphicFilter& filters);

}  // namespace zolf

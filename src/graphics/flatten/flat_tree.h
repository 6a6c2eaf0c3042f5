// The flattening port's view of a display tree: each graphic with its bounds on the page and
// whether transparency acts in it, so that the port can tell what to leave alone.
#pragma once

#include <functional>
#include <variant>

#include "graphics/model/graphic.h"
#include "graphics/model/group.h"
#include "graphics/ports/port.h"

namespace zolf::vexel {

struct FlatNode {
  std::variant<Leaf, GroupAttributes, Marker> graphic;
  Vector<FlatNode> children;  // of a group
  Ref<const Group> source;    // the group itself, which goes out whole when nothing in it changes
  // Where it can paint, in the port's space, within the clips around it; empty when it paints
  // nothing there.
  Rect bounds = Rect::Nothing();
  Matrix enclosing_to_port;          // the space around it to the port's space
  bool needs_flattening = false;     // the graphic itself, content aside
  bool holds_flattening = false;     // it or anything inside it, where it paints
  bool mentions_flattening = false;  // the same, also where nothing shows
  bool smooth = false;               // it paints an image or a shading somewhere

  const Leaf* leaf() const { return std::get_if<Leaf>(&graphic); }
  const GroupAttributes* group() const { return std::get_if<GroupAttributes>(&graphic); }
  const Marker* marker() const { return std::get_if<Marker>(&graphic); }
};

// The tree of `root` (a group node), whose content is in the port's space; nothing outside
// `area` counts. Raises kErrLimitExceeded for a tree deeper than graphics allow.
// A leaf that `accepts` refuses counts as needing flattening.
FlatNode BuildFlatTree(const Ref<const Group>& root, const Rect& area, bool preserve_overprint,
                       const std::function<bool(const Leaf&)>& accepts = {});

// Draws the tree into `port` in order, up to and including `last` (all of it when null), leaving
// out what lies outside `area`. True when `last` was reached.
bool DrawFlatTree(const FlatNode& node, Port& port, const Rect& area,
                  const FlatNode* last = nullptr);

}  // namespace zolf::vexel

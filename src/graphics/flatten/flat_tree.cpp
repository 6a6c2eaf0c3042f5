/*
 * Turns a recorded group into a tree of nodes that know their painted box and whether transparency
 * acts in them, and replays such a tree into a port. Building goes down with a matrix and a clip
 * box that narrows at each clipped group, then sums up boxes and flags on the way back. Drawing
 * relies on those boxes to skip what lies outside an area, and can stop after a given node.
 */
#include "graphics/flatten/flat_tree.h"

#include <cmath>

#include "graphics/flatten/flattening_port.h"
#include "graphics/ports/port.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

bool ImageIsTransparent(const Image* image) {
  if (!image) return false;
  const ImageInfo& info = image->info();
  return info.has_alpha || (info.mask && info.mask->info().kind == ImageKind::kAlpha);
}

bool CellNeedsFlattening(const Group& cell, bool preserve_overprint);

// Works in mutual recursion with CellNeedsFlattening, since a tiling's cell may hold leaves
// painted with further tilings. Paints other than images and tilings never ask for flattening
// here.
bool PaintNeedsFlattening(const Paint* paint, bool preserve_overprint) {
  if (!paint) return false;
  if (const auto* image = paint->As<ImagePaint>()) return ImageIsTransparent(image->image.get());
  if (const auto* tiling = paint->As<TilingPaint>()) {
    return tiling->cell && CellNeedsFlattening(*tiling->cell, preserve_overprint);
  }
  return false;
}

// A pattern cell is drawn whole wherever it is used, so whatever transparency is inside it
// counts for the leaf. Cells inside cells are bounded by the drawing's own nesting.
bool CellNeedsFlattening(const Group& cell, bool preserve_overprint) {
  GraphicIterator iterator{Ref<const Group>(&cell)};
  // The bound counts iterator steps, not depth, so it limits the work spent on each cell; group
  // ends and markers use up steps too.
  for (int steps = 0; steps < limits::kNestedDrawings; ++steps) {
    switch (iterator.Next()) {
      case GraphicIterator::Step::kBeginGroup:
        if (NeedsFlattening(iterator.group().attributes())) return true;
        break;
      case GraphicIterator::Step::kLeaf:
        if (NeedsFlattening(iterator.leaf(), preserve_overprint)) return true;
        break;
      case GraphicIterator::Step::kWaiting:
      case GraphicIterator::Step::kDone:
        return false;
      default:
        break;
    }
  }
  return true;  // too much to look through: treat it as transparent, which is always right
}

bool IsSmooth(const Leaf& leaf) {
  return leaf.paint && (leaf.paint->As<ImagePaint>() || leaf.paint->As<ShadingPaint>());
}

// Cuts a box to the clip and turns an empty or non-finite result into Nothing, so later unions and
// overlap tests meet only finite boxes.
Rect Finite(const Rect& rect, const Rect& within) {
  const Rect cut = rect.Intersect(within);
  if (!std::isfinite(cut.x0) || !std::isfinite(cut.y0) || !std::isfinite(cut.x1) ||
      !std::isfinite(cut.y1) || cut.IsNothing()) {
    return Rect::Nothing();
  }
  return cut;
}

// Holds `accepts` by reference, so a builder must not outlive the call that made it.
class TreeBuilder {
 public:
  TreeBuilder(bool preserve_overprint, const std::function<bool(const Leaf&)>& accepts)
      : preserve_overprint_(preserve_overprint), accepts_(accepts) {}

  // `clip` is the area that the node may paint, in the port's space.
  void Group(const vexel::Group& group, FlatNode& node, const Matrix& content_to_port,
             const Rect& clip, int depth) {
    Require(depth < limits::kFlattenedGroupDepth, kErrLimitExceeded);
    GraphicIterator iterator{Ref<const vexel::Group>(&group)};
    iterator.Next();  // the group itself
    for (;;) {
      switch (iterator.Next()) {
        case GraphicIterator::Step::kBeginGroup: {
          const vexel::Group& child = iterator.group();
          // Child walks this group with an iterator of its own. Without the skip, its content
          // would be listed a second time as direct children of this node.
          iterator.SkipGroup();
          node.children.push_back(Child(child, content_to_port, clip, depth));
          break;
        }
        case GraphicIterator::Step::kLeaf:
          node.children.push_back(LeafNode(iterator.leaf(), content_to_port, clip));
          break;
        case GraphicIterator::Step::kMarker:
          node.children.push_back(
              {.graphic = iterator.marker(), .enclosing_to_port = content_to_port});
          break;
        // Nested groups are skipped whole, so an end seen here is this group's own, and its
        // children are complete when Summarise runs.
        case GraphicIterator::Step::kEndGroup:
        case GraphicIterator::Step::kWaiting:
        case GraphicIterator::Step::kDone:
          Summarise(node);
          return;
      }
    }
  }

 private:
  FlatNode Child(const vexel::Group& group, const Matrix& enclosing_to_port, const Rect& clip,
                 int depth) {
    const GroupAttributes& attributes = group.attributes();
    FlatNode node{.graphic = attributes,
                  .source = Ref<const vexel::Group>(&group),
                  .enclosing_to_port = enclosing_to_port};
    Rect inner = clip;
    if (attributes.clip) {
      // The clip sits in the space around the group, so the group's own matrix plays no part here;
      // that matrix applies only to the content below.
      const Matrix clip_to_port = attributes.clip_matrix * enclosing_to_port;
      inner = Finite(clip_to_port.MapRect(attributes.clip->Bounds()), clip);
    }
    node.needs_flattening = NeedsFlattening(attributes);
    // A group clipped away entirely gets no children and keeps empty bounds, which saves walking
    // content that cannot show.
    if (!inner.IsNothing())
      Group(group, node, attributes.matrix * enclosing_to_port, inner, depth + 1);
    return node;
  }

  FlatNode LeafNode(const Leaf& leaf, const Matrix& enclosing_to_port, const Rect& clip) {
    FlatNode node{.graphic = leaf, .enclosing_to_port = enclosing_to_port};
    if (leaf.shape) {
      // A shape that covers everything has no useful box of its own, so it takes the whole clip.
      const Rect bounds = leaf.shape->kind() == ShapeKind::kEverything
                              ? clip
                              : (leaf.matrix * enclosing_to_port).MapRect(leaf.shape->Bounds());
      node.bounds = Finite(bounds, clip);
    }
    // A leaf without a shape is never offered to `accepts_`.
    node.needs_flattening =
        NeedsFlattening(leaf, preserve_overprint_) || (accepts_ && leaf.shape && !accepts_(leaf));
    // A transparent leaf outside the clip still mentions flattening but does not hold it, as there
    // are no pixels to make for it.
    node.holds_flattening = node.needs_flattening && !node.bounds.IsNothing();
    node.mentions_flattening = node.needs_flattening;
    node.smooth = IsSmooth(leaf);
    return node;
  }

  // A group paints within what its content paints, and holds what its content holds.
  static void Summarise(FlatNode& node) {
    node.mentions_flattening = node.needs_flattening;
    for (const FlatNode& child : node.children) {
      // This comes before the bounds test so that a child that shows nothing still counts as a
      // mention. Boxes, holds and smooth come from visible children only.
      node.mentions_flattening |= child.mentions_flattening;
      if (child.bounds.IsNothing()) continue;
      // The first visible child replaces the empty box. Children spanning 0 to 10 and 50 to 60
      // give 0 to 60, gap included, so the box may be larger than what is painted.
      node.bounds = node.bounds.IsNothing() ? child.bounds : node.bounds.Union(child.bounds);
      node.holds_flattening |= child.holds_flattening;
      node.smooth |= child.smooth;
    }
    // A group that composites as a whole holds flattening even when all its members are opaque,
    // provided that something in it paints.
    if (node.needs_flattening && !node.bounds.IsNothing()) node.holds_flattening = true;
  }

  bool preserve_overprint_;
  const std::function<bool(const Leaf&)>& accepts_;
};

}  // namespace

bool NeedsFlattening(const Leaf& leaf, bool preserve_overprint) {
  if (!leaf.compositing.IsOpaque()) return true;
  // Overprint must be simulated in pixels or colours unless it is passed on to the target, so it
  // counts only when it is not preserved.
  if (!preserve_overprint && leaf.rendering.overprint) return true;
  if (leaf.shape && ImageIsTransparent(leaf.shape->mask().get())) return true;
  return PaintNeedsFlattening(leaf.paint.get(), preserve_overprint);
}

bool NeedsFlattening(const GroupAttributes& attributes) {
  if (!attributes.transparency) return false;
  const Transparency& group = *attributes.transparency;
  // A knockout group changes what its overlapping members show even when all are opaque.
  return group.knockout || !group.compositing.IsOpaque();
}

FlatNode BuildFlatTree(const Ref<const Group>& root, const Rect& area, bool preserve_overprint,
                       const std::function<bool(const Leaf&)>& accepts) {
  FlatNode node{.graphic = root->attributes()};
  node.needs_flattening = NeedsFlattening(root->attributes());
  // The root's matrix takes its content to the port's space, and the whole area serves as the
  // first clip.
  TreeBuilder(preserve_overprint, accepts).Group(*root, node, root->attributes().matrix, area, 0);
  return node;
}

// Nodes are compared by address, so `last` must point into this same tree, not to a copy. A true
// result stops the callers up the recursion from drawing later siblings.
bool DrawFlatTree(const FlatNode& node, Port& port, const Rect& area, const FlatNode* last) {
  const bool outside = node.bounds.Intersect(area).IsNothing();
  if (const Leaf* leaf = node.leaf()) {
    if (!outside) port.Draw(*leaf);
    // The answer does not depend on whether the leaf was drawn, so a skipped leaf can still end
    // the walk.
    return &node == last;
  }
  const GroupAttributes* attributes = node.group();
  // Markers paint nothing; what lies outside holds nothing to reach, as `last` lies inside.
  if (!attributes || outside) return false;
  if (!port.BeginGroup(*attributes)) return &node == last;
  bool reached = false;
  {
    // Every group that was begun is ended, also when the loop breaks at `last` or a draw raises.
    const ScopeExit end([&] { port.EndGroup(); });
    for (const FlatNode& child : node.children) {
      if (DrawFlatTree(child, port, area, last)) {
        reached = true;
        break;
      }
    }
  }
  // When `last` is a group, it counts as reached only after its children have been drawn.
  return reached || &node == last;
}

}  // namespace zolf::vexel

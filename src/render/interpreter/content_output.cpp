/*
 * Passes leaves on to a port and notes in the run's summary what they used. Fills that can be
 * joined wait in path_run_ and text waits in queued_text_; drawing anything else, or beginning or
 * ending a group, flushes both first, so that the painting order holds. Leaves that must be
 * composited together go through DrawAsGroup. A run finishes with Close, or with Abandon after a
 * failure, and both end only the groups opened since construction.
 */
#include "render/interpreter/content_output.h"

#include <climits>

#include "runtime/error.h"

namespace zolf {
namespace {

// In overprint mode 0 process colours paint every ink, whether they overprint or not.
bool OverprintMatters(const vexel::Leaf& leaf) {
  if (!leaf.rendering.overprint) return false;
  if (leaf.rendering.nonzero_overprint) return true;
  // What is left is mode 0, where only a space with named colorants can leave other inks alone. An
  // Indexed space is judged by its base.
  if (!leaf.paint || leaf.paint->As<vexel::TilingPaint>()) return false;
  const vexel::ColorSpace* space = leaf.paint->color_space();
  if (space && space->family() == vexel::ColorFamily::kIndexed) space = space->base().get();
  return space && !space->colorants().empty();
}

// With room for thin lines and smoothing, which reach beyond the geometry.
vexel::Rect PaintedBounds(std::span<const vexel::Leaf> leaves, const vexel::Port& port) {
  constexpr double kMarginPixels = 2;
  vexel::Rect bounds = vexel::Rect::Nothing();
  for (const vexel::Leaf& leaf : leaves) {
    const vexel::Rect own = leaf.shape->Bounds();
    if (!own.IsNothing()) bounds = bounds.Union(leaf.matrix.MapRect(own));
  }
  // Turns the margin from device pixels into the port's units: at a scale of 4 the inverse scales
  // by 0.25, and 2 pixels become 0.5. A matrix without an inverse gets no margin.
  const std::optional<vexel::Matrix> from_device = port.matrix().Inverse();
  return bounds.Inflate(from_device ? kMarginPixels * from_device->MaxScale() : 0);
}

// Constant paints are compared by value, others only by identity. Two equal patterns made apart
// count as different, which costs no more than a missed join.
bool SamePaint(const vexel::Paint* a, const vexel::Paint* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  const auto* first = a->As<vexel::ConstantPaint>();
  const auto* second = b->As<vexel::ConstantPaint>();
  return first && second && first->color_space == second->color_space &&
         first->color == second->color;
}

bool SameCompositing(const vexel::Compositing& a, const vexel::Compositing& b) {
  return a.alpha == b.alpha && a.blend_mode == b.blend_mode &&
         a.alpha_is_shape == b.alpha_is_shape && a.soft_mask == b.soft_mask &&
         (!a.soft_mask || a.soft_mask_matrix == b.soft_mask_matrix);
}

// Apart but for a shared edge, where nothing is painted twice.
bool Apart(const vexel::Rect& a, const vexel::Rect& b) {
  // Boxes spanning 0 to 10 and 10 to 20 are apart, since 10 <= 10.
  return a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
}

}  // namespace

ContentOutput::ContentOutput(vexel::Port* port, RunSummary& summary)
    : port_(port), summary_(summary), first_depth_(open_groups()) {}

void ContentOutput::Close() {
  Flush();
  EndGroupsDownTo(first_depth_);
  // No depth exceeds INT_MAX, so a later Close or Abandon ends no group that belongs to someone
  // else.
  first_depth_ = INT_MAX;
}

// Each step runs in its own Try, so that one failure does not keep the remaining groups from being
// ended. The loop counts on EndGroup lowering the depth even when it raises.
void ContentOutput::Abandon() {
  if (path_run_ || !queued_text_.empty()) Try([this] { Flush(); });
  while (open_groups() > first_depth_) Try([this] { port_->EndGroup(); });
  first_depth_ = INT_MAX;
}

void ContentOutput::Draw(const vexel::Leaf& leaf) {
  Flush();
  DrawNow(leaf);
}

// Does not flush, unlike Draw, so callers must have dealt with pending leaves first. A leaf that
// paints nothing leaves no trace in the summary either.
void ContentOutput::DrawNow(const vexel::Leaf& leaf) {
  if (leaf.flags & vexel::Leaf::kPaintsNothing) return;
  summary_.painted = true;
  summary_.uses_transparency |= !leaf.compositing.IsOpaque();
  summary_.uses_overprint |= OverprintMatters(leaf);
  port_->Draw(leaf);
}

void ContentOutput::DrawFillAndStroke(vexel::Leaf fill, vexel::Leaf stroke,
                                      ColorSetupObject* colors) {
  if (fill.compositing.IsOpaque() && stroke.compositing.IsOpaque()) {
    // A group that only holds the two together, so that ports see one shape.
    if (!BeginGroup({})) return;
    const int outside = open_groups() - 1;
    // Ends the group if a Draw raises. It is dismissed before the ordinary EndGroup, or the group
    // would be ended twice.
    ScopeExit end_after_raise([&] { port_->EndGroupsDownTo(outside); });
    Draw(fill);
    Draw(stroke);
    end_after_raise.Dismiss();
    return port_->EndGroup();
  }
  vexel::Transparency group;
  group.intent = fill.rendering.intent;
  if (colors) group.color_space = colors->GetBlendingSpace();
  // With both at alpha 0.5, the two are painted at 1 inside the group and the group is composited
  // once at 0.5, so the fill does not show through the stroke. In the other case a knockout group
  // lets the stroke replace the fill where they overlap.
  if (fill.compositing.alpha == stroke.compositing.alpha && fill.rendering.overprint &&
      stroke.rendering.overprint) {
    // The group takes the alpha and the blend mode; each of the two keeps its soft mask.
    group.compositing = {.alpha = fill.compositing.alpha,
                         .blend_mode = fill.compositing.blend_mode,
                         .alpha_is_shape = fill.compositing.alpha_is_shape};
    for (vexel::Leaf* leaf : {&fill, &stroke}) {
      leaf->compositing.alpha = 1;
      leaf->compositing.blend_mode = vexel::BlendMode::kNormal;
    }
  } else {
    group.knockout = true;
  }
  const vexel::Leaf leaves[] = {std::move(fill), std::move(stroke)};
  DrawAsGroup(leaves, std::move(group));
}

// On a recording port, consecutive fills that differ only in shape are gathered into one leaf. A
// leaf that cannot join ends the run, and may begin the next one.
void ContentOutput::DrawPath(vexel::Leaf leaf, bool may_begin_run) {
  // A port draws at once what it is given: nothing could join it later.
  if (port_->type() != vexel::PortType::kRecording) return Draw(leaf);
  const vexel::Rect bounds = leaf.shape->Bounds();
  if (path_run_ && JoinsPathRun(leaf, bounds)) {
    path_run_->fills.push_back(std::move(leaf.shape));
    path_run_->bounds = path_run_->bounds.Union(bounds);
    return;
  }
  Flush();
  const bool begins_run = may_begin_run && !leaf.shape->stroke() &&
                          !(leaf.flags & vexel::Leaf::kPaintsNothing) && !leaf.user_data &&
                          !bounds.IsNothing();
  if (!begins_run) return DrawNow(leaf);
  // The shape is copied into `fills` before the leaf is moved, because the run's leaf needs it
  // too, for its fill rule and for a run of one.
  path_run_.emplace(PathRun{.fills = {leaf.shape}, .bounds = bounds});
  path_run_->leaf = std::move(leaf);
}

// Joined fills are painted as one shape, so an overlap would be painted once, or left out under
// the even-odd rule, where separate fills paint twice. The test is against the union of the run's
// bounds and so is cautious: after 0 to 10 and 20 to 30, a shape at 12 to 18 in the same band is
// refused.
bool ContentOutput::JoinsPathRun(const vexel::Leaf& leaf, const vexel::Rect& bounds) const {
  const vexel::Leaf& run = path_run_->leaf;
  return leaf.shape->kind() == vexel::ShapeKind::kPath && !leaf.shape->stroke() &&
         leaf.shape->fill_rule() == run.shape->fill_rule() && leaf.matrix == run.matrix &&
         SamePaint(leaf.paint.get(), run.paint.get()) && leaf.paint_matrix == run.paint_matrix &&
         SameCompositing(leaf.compositing, run.compositing) && leaf.rendering == run.rendering &&
         leaf.flags == run.flags && leaf.layers == run.layers && !leaf.user_data &&
         !bounds.IsNothing() && Apart(bounds, path_run_->bounds);
}

void ContentOutput::EndPathRun() {
  if (!path_run_) return;
  // The run is taken out before it is drawn, so that a raise in DrawNow cannot leave it to be
  // drawn again.
  PathRun run = std::move(*path_run_);
  path_run_.reset();
  if (run.fills.size() > 1) run.leaf.shape = vexel::Shape::JoinedFills(std::move(run.fills));
  DrawNow(run.leaf);
}

void ContentOutput::Flush() {
  EndPathRun();
  if (queued_text_.empty()) return;
  // The queue is emptied first, because Draw and BeginGroup call Flush again and would otherwise
  // find the same leaves. Several leaves share a knockout group, so that overlapping glyphs do not
  // darken each other.
  const Vector<vexel::Leaf> leaves = std::exchange(queued_text_, {});
  if (leaves.size() == 1) return Draw(leaves[0]);
  vexel::Transparency group;
  group.knockout = true;
  DrawAsGroup(leaves, std::move(group));
}

// Pending leaves are flushed before the group begins, or they would land inside it. When the port
// answers false, the callers here draw nothing and end no group.
bool ContentOutput::BeginGroup(const vexel::GroupAttributes& attributes) {
  Flush();
  summary_.uses_transparency |=
      attributes.transparency && !attributes.transparency->compositing.IsOpaque();
  return port_->BeginGroup(attributes);
}

void ContentOutput::EndGroupsDownTo(int depth) {
  if (open_groups() <= depth && !path_run_ && queued_text_.empty()) return;
  // Pending leaves belong to the groups still open, so they are drawn before those end.
  Flush();
  port_->EndGroupsDownTo(depth);
}

void ContentOutput::DrawAsGroup(std::span<const vexel::Leaf> leaves,
                                vexel::Transparency transparency) {
  const vexel::Rect bounds = PaintedBounds(leaves, *port_);
  // The bounds also clip the group, which is why they carry a margin; leaves without any extent
  // need no group.
  if (bounds.IsNothing()) return;
  auto attributes = vexel::GroupAttributes::ForClip(vexel::Shape::Rectangle(bounds));
  attributes.transparency = std::move(transparency);
  if (!BeginGroup(attributes)) return;
  const int outside = open_groups() - 1;
  ScopeExit end_after_raise([&] { port_->EndGroupsDownTo(outside); });
  for (const vexel::Leaf& leaf : leaves) Draw(leaf);
  end_after_raise.Dismiss();
  port_->EndGroup();
}

}  // namespace zolf

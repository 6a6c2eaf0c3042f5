#include "render/interpreter/content_output.h"

#include <climits>

#include "runtime/error.h"

namespace zolf {
namespace {

// In overprint mode 0 process colours paint every ink, whether they overprint or not.
bool OverprintMatters(const vexel::Leaf& leaf) {
  if (!leaf.rendering.overprint) return false;
  if (leaf.rendering.nonzero_overprint) return true;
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
  const std::optional<vexel::Matrix> from_device = port.matrix().Inverse();
  return bounds.Inflate(from_device ? kMarginPixels * from_device->MaxScale() : 0);
}

}  // namespace

ContentOutput::ContentOutput(vexel::Port* port, RunSummary& summary)
    : port_(port), summary_(summary), first_depth_(open_groups()) {}

void ContentOutput::Close() {
  EndGroupsDownTo(first_depth_);
  first_depth_ = INT_MAX;
}

void ContentOutput::Abandon() {
  if (!queued_text_.empty()) Try([this] { Flush(); });
  while (open_groups() > first_depth_) Try([this] { port_->EndGroup(); });
  first_depth_ = INT_MAX;
}

void ContentOutput::Draw(const vexel::Leaf& leaf) {
  Flush();
  if (leaf.flags & vexel::Leaf::kPaintsNothing) return;
  summary_.painted = true;
  summary_.uses_transparency |= !leaf.compositing.IsOpaque();
  summary_.uses_overprint |= OverprintMatters(leaf);
  port_->Draw(leaf);
}

void ContentOutput::DrawFillAndStroke(vexel::Leaf fill, vexel::Leaf stroke) {
  if (fill.compositing.IsOpaque() && stroke.compositing.IsOpaque()) {
    Draw(fill);
    return Draw(stroke);
  }
  vexel::Transparency group;
  group.intent = fill.rendering.intent;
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

void ContentOutput::Flush() {
  if (queued_text_.empty()) return;
  const Vector<vexel::Leaf> leaves = std::exchange(queued_text_, {});
  if (leaves.size() == 1) return Draw(leaves[0]);
  vexel::Transparency group;
  group.knockout = true;
  DrawAsGroup(leaves, std::move(group));
}

bool ContentOutput::BeginGroup(const vexel::GroupAttributes& attributes) {
  Flush();
  summary_.uses_transparency |=
      attributes.transparency && !attributes.transparency->compositing.IsOpaque();
  return port_->BeginGroup(attributes);
}

void ContentOutput::EndGroupsDownTo(int depth) {
  if (open_groups() <= depth && queued_text_.empty()) return;
  Flush();
  port_->EndGroupsDownTo(depth);
}

void ContentOutput::DrawAsGroup(std::span<const vexel::Leaf> leaves,
                                vexel::Transparency transparency) {
  const vexel::Rect bounds = PaintedBounds(leaves, *port_);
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

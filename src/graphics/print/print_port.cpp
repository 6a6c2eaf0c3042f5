/*
 * Gives a port the drawing calls of a page description language: saves and restores, a current
 * path, clips, matrices and fills. Clips and matrix changes become groups that stay open until the
 * matching GRestore closes them. Paints can pass through a colour pipeline on their way out, and
 * Wrap puts all this in front of an existing port.
 */
#include "graphics/print/print_port.h"

#include <algorithm>

#include "runtime/error.h"

namespace zolf::vexel {
namespace {

// Hands everything to a port of another kind, such as a device's raster port.
class ForwardingPrintPort final : public PrintPort {
 public:
  explicit ForwardingPrintPort(Ref<Port> inner) : inner_(std::move(inner)) {}

  PortType type() const override { return inner_->type(); }
  bool WantsMarkers() const override { return inner_->WantsMarkers(); }
  bool WantsText() const override { return inner_->WantsText(); }

 private:
  bool OnBeginGroup(const GroupAttributes& attributes) override {
    if (suppressed()) return false;
    // The inner port follows no matrix calls of its own, so it receives the current one before
    // each group and leaf.
    inner_->SetMatrix(matrix());
    return inner_->BeginGroup(attributes);
  }
  void OnEndGroup() override { inner_->EndGroup(); }
  void OnDraw(const Leaf& leaf) override {
    if (suppressed()) return;
    inner_->SetMatrix(matrix());
    inner_->Draw(MapPaints(leaf));
  }
  void OnMark(const Marker& marker) override { inner_->Mark(marker); }

  Ref<Port> inner_;
};

}  // namespace

Ref<const Paint> ColorPipeline::Apply(const Ref<const Paint>& paint) const {
  Ref<const Paint> result = paint;
  for (const Ref<const ColorSegment>& segment : segments_) {
    if (!result) break;
    // Each segment sees the paint as the segments before it left it; a null answer means no
    // change.
    if (Ref<const Paint> mapped = segment->Map(*result)) result = std::move(mapped);
  }
  return result;
}

bool ColorPipeline::Unroll(const Leaf& leaf, Port& into, int depth) const {
  // Stops at the first segment that takes the leaf, so later ones are not asked.
  return std::any_of(segments_.begin(), segments_.end(), [&](const auto& segment) {
    return segment->Unroll(leaf, *this, into, depth);
  });
}

Ref<PrintPort> PrintPort::Wrap(Ref<Port> inner) {
  Require(inner, kErrBadParameter);
  return MakeRef<ForwardingPrintPort>(std::move(inner));
}

void PrintPort::GSave() { saves_.push_back({matrix(), open_groups()}); }

void PrintPort::GRestore() {
  Require(!saves_.empty(), kErrBadParameter);
  const Saved saved = saves_.back();
  saves_.pop_back();
  // Suppression ends with the save level it began in: if a group was refused at depth 2, restoring
  // to depth 1 clears it, while a restore from 3 to 2 does not.
  if (suppressed_from_ > save_depth()) suppressed_from_ = -1;
  SetMatrix(saved.matrix);
  EndGroupsDownTo(saved.groups);
}

void PrintPort::Rect(double x, double y, double width, double height) {
  path_.AddRectangle(x, y, width, height);
}

void PrintPort::NewPath() { path_.Clear(); }

void PrintPort::Clip() {
  // An empty path adds no clip at all, rather than one that hides everything.
  if (path_.empty()) return;
  BeginCallGroup(GroupAttributes::ForClip(Shape::Fill(path_)));
}

void PrintPort::ConcatCTM(const Matrix& matrix) {
  GroupAttributes attributes;
  attributes.matrix = matrix;
  BeginCallGroup(attributes);
}

void PrintPort::Fill(Ref<const Paint> paint) {
  if (path_.empty() || suppressed()) return;
  Leaf leaf;
  // The path is kept after filling, so it can be filled or clipped again until NewPath clears it.
  leaf.shape = Shape::Fill(path_);
  leaf.paint = std::move(paint);
  Draw(leaf);
}

void PrintPort::BeginCallGroup(const GroupAttributes& attributes) {
  if (suppressed()) return;
  // A refused group is never opened, so the depth is noted and what follows is skipped until the
  // matching restore.
  if (!BeginGroup(attributes)) suppressed_from_ = save_depth();
}

// Ports that cannot take EPS keep this and raise; those that can override it.
void PrintPort::PaintEps(const EpsClient&) { Raise(kErrUnfilledSelector); }

Leaf PrintPort::MapPaints(const Leaf& leaf) const {
  // With nothing to map, the leaf goes back unchanged.
  if (!pipeline_ || pipeline_->SegmentCount() == 0 || !leaf.paint) return leaf;
  Leaf mapped = leaf;
  mapped.paint = pipeline_->Apply(leaf.paint);
  return mapped;
}

}  // namespace zolf::vexel

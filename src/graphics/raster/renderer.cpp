/*
 * Draws groups and leaves into layers. frames_ is a stack of matrix, clip and target layer:
 * OnBeginGroup pushes a frame, with a new layer if the group's transparency needs one, and
 * OnEndGroup pops it and composites that layer into the one below. OnDraw scans a shape, loads a
 * brush for the area that it covers and sweeps the scanner into a Painter. Nested content is drawn
 * by further renderers that share the context, and with it the memory budget and the count of
 * nested drawings.
 */
#include "graphics/raster/renderer.h"

#include <algorithm>

#include "graphics/raster/group_shader.h"
#include "graphics/raster/mask_writer.h"
#include "graphics/raster/shape_scanner.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

constexpr int kDrawingsBetweenPolls = 256;

bool CanBlendIn(const ColorSpace* space) {
  return space && space->IsProcess() &&
         (!space->profile() || space->profile()->can_be_destination());
}

// An isolated group keeps its parent's spots, and may add its own.
PixelFormat FormatOf(const Transparency& group, const PixelFormat& parent) {
  // A group that is not isolated keeps the parent's format, as it blends with the parent's pixels.
  PixelFormat format = parent;
  if (!group.isolated) return format;
  if (CanBlendIn(group.color_space.get())) format.space = group.color_space;
  for (const auto& spot : group.spots) {
    // Spots that are null, have several colorants or exceed the layer's limit are passed over, and
    // a colorant that the format already has is not added twice.
    if (!spot || spot->colorants().size() != 1 || format.spots.size() == kMaxSpots) continue;
    if (!FindChannels(spot->colorants()[0], format)) format.spots.push_back(spot);
  }
  return format;
}

}  // namespace

Renderer::Renderer(RenderContext& context, Layer& layer, Clip clip) : context_(context) {
  // The bottom frame has no group and draws into the caller's layer.
  frames_.push_back({{}, std::move(clip), &layer, nullptr});
}

bool Renderer::SmoothsEdges(const Shape& shape) const {
  return shape.kind() == ShapeKind::kText ? context_.options.smooth_text
                                          : context_.options.smooth_line_art;
}

// Type 3 glyphs have no outlines: they clip to what their procedures paint (ISO 32000-1, 9.3.6).
Clip Renderer::NarrowToPaintedText(const Shape& text, const Matrix& to_device) {
  const Clip& outer = clip();
  const IntRect bounds = outer.bounds.Intersect(to_device.MapRect(text.Bounds()).RoundOut());
  if (bounds.IsEmpty()) return {};
  Layer stencil(StencilFormat(), bounds, context_.budget);
  Renderer nested(context_, stencil, {bounds, nullptr});
  nested.inherited_ = {Paint::Gray(0), {}};
  nested.ignores_paints_ = true;
  // A nesting above 0 also stops the nested renderer from resetting the shared count of nested
  // drawings.
  nested.nesting_ = nesting_ + 1;
  ShareVisibleLayers(nested);
  nested.Draw(
      Leaf{.shape = Shape::Text(text.runs()), .matrix = to_device, .paint = Paint::Gray(0)});
  Plane mask = stencil.TakePixels().alpha;
  if (const Plane* outer_mask = outer.mask()) {
    for (int y = bounds.y0; y < bounds.y1; ++y) {
      MultiplyRow(mask.At(bounds.x0, y), outer_mask->At(bounds.x0, y), bounds.width());
    }
  }
  return {bounds, MakeRef<SharedPixmap>(Pixmap{{}, std::move(mask)})};
}

Clip Renderer::Narrow(const Shape& shape, const Matrix& to_device) {
  const Clip& outer = clip();
  const auto painted = [](const TextRun& run) { return run.source && run.source->HasProcedures(); };
  if (shape.kind() == ShapeKind::kText && !shape.stroke() &&
      std::ranges::any_of(shape.runs(), painted)) {
    return NarrowToPaintedText(shape, to_device);
  }
  if (const auto rect = shape.path().AsRectangle();
      rect && !shape.stroke() && to_device.IsRectilinear()) {
    // Whole pixels need no mask, and leave no seam between clips that touch.
    if (rect->width() == 0 || rect->height() == 0 || to_device.Determinant() == 0) return {};
    // Rounded outwards, an edge from 10.2 to 19.5 becomes 10 to 20. The outer mask is shared as it
    // is and may reach beyond the new bounds.
    return {outer.bounds.Intersect(to_device.MapRect(*rect).RoundOut()), outer.pixmap};
  }
  ScanShape(shape, to_device, outer.bounds, SmoothsEdges(shape), scanner_);
  const IntRect bounds = scanner_.bounds();
  if (bounds.IsEmpty()) return {};
  Plane mask(bounds, 1, context_.budget);
  MaskWriter writer(mask, outer.mask());
  scanner_.Sweep(writer);
  return {bounds, MakeRef<SharedPixmap>(Pixmap{{}, std::move(mask)})};
}

// Null when the group's elements can as well go straight into the parent.
std::unique_ptr<Renderer::OpenGroup> Renderer::OpenLayer(const Transparency& transparency,
                                                         const Clip& clip) {
  Layer& parent = layer();
  // A layer is needed if the group is isolated or knocks out, if it is composited with more than
  // plain opaque painting, or if the parent knocks out, where the group must count as one element.
  if (!transparency.isolated && !transparency.knockout && transparency.compositing.IsOpaque() &&
      !parent.knockout()) {
    return nullptr;
  }
  // Elements of a knockout group blend with the group's initial backdrop, not with the elements
  // drawn before them.
  Layer* backdrop = parent.knockout() ? parent.backdrop() : &parent;
  const Layer::Kind kind = {transparency.isolated ? nullptr : backdrop, transparency.knockout,
                            parent.needs_shape()};
  std::unique_ptr<OpenGroup> group(new OpenGroup{
      {},
      Layer(FormatOf(transparency, parent.format()), clip.bounds, context_.budget, kind),
      transparency.compositing,
      transparency.intent,
      clip});
  // The frame of the group is not pushed yet, so ToDevice() is still the parent's matrix.
  group->compositing.soft_mask_matrix = group->compositing.soft_mask_matrix * ToDevice();
  return group;
}

bool Renderer::OnBeginGroup(const GroupAttributes& attributes) {
  Frame frame = {
      attributes.matrix * ToDevice(),
      attributes.clip ? Narrow(*attributes.clip, attributes.clip_matrix * ToDevice()) : clip(),
      &layer(), nullptr};
  // No frame has been pushed at this point, so a group that is refused must not be ended with
  // OnEndGroup.
  if (frame.clip.bounds.IsEmpty()) return false;
  if (attributes.transparency) frame.group = OpenLayer(*attributes.transparency, frame.clip);
  if (frame.group) {
    frame.layer = &frame.group->layer;
    // The group keeps its own copy of the clip, whose mask is applied once, when the group is
    // composited. Applied to the elements as well, a half covered edge would come out at a
    // quarter.
    frame.clip.pixmap = nullptr;
    known_color_.paint = nullptr;
  }
  frames_.push_back(std::move(frame));
  return true;
}

void Renderer::OnEndGroup() {
  // Taken out of the frame before the pop, so that the layer lives on while it is composited, and
  // layer() below already means the parent.
  const std::unique_ptr<OpenGroup> group = std::move(frames_.back().group);
  frames_.pop_back();
  if (!group) return;
  // The layer on top has changed, perhaps to one of another format, so the remembered colour is
  // dropped, as in OnBeginGroup.
  known_color_.paint = nullptr;
  if (nesting_ == 0) context_.nested_drawings = 0;
  const IntRect area = group->layer.drawn();
  if (area.IsEmpty()) return;

  Brush brush;
  const Compositing& compositing = group->compositing;
  LoadSoftMask(compositing.soft_mask, compositing.soft_mask_matrix, area, brush);
  brush.shader = MakeGroupShader(group->layer, layer().format(), group->intent,
                                 context_.options.black_point_compensation);
  layer().Touch(area);
  Painter painter(layer(), group->clip.mask(), brush, compositing);
  for (int y = area.y0; y < area.y1; ++y) painter.Run(area.x0, y, area.width(), kOpaque);
}

void Renderer::OnDraw(const Leaf& leaf) {
  // An invisible leaf still matters to a layer that records shape, because shape is kept apart
  // from opacity.
  if (clip().bounds.IsEmpty() || (ToByte(leaf.compositing.alpha) == 0 && !layer().needs_shape()))
    return;
  // The limit on nested drawings applies to one element of the outermost content at a time.
  if (nesting_ == 0) context_.nested_drawings = 0;
  if (!leaf.shape->joined().empty()) {
    Leaf part = leaf;
    for (const Ref<const Shape>& fill : leaf.shape->joined()) {
      // The part keeps the leaf's matrix, paint and compositing, and just the shape is exchanged.
      part.shape = fill;
      OnDraw(part);
    }
    return;
  }
  const Matrix to_device = leaf.matrix * ToDevice();
  if (leaf.shape->kind() == ShapeKind::kText && !leaf.shape->stroke())
    return DrawText(leaf, to_device);
  DrawShape(leaf, to_device);
}

void Renderer::DrawShape(const Leaf& leaf, const Matrix& to_device) {
  // Scanning comes first, so that the brush is made for the pixels the shape reaches and no
  // others. Nothing may scan another shape with scanner_ before PaintScanned sweeps it.
  ScanShape(*leaf.shape, to_device, clip().bounds, SmoothsEdges(*leaf.shape), scanner_);
  const IntRect area = scanner_.bounds();
  Brush brush;
  if (area.IsEmpty() || !LoadBrush(leaf, area, brush)) return;
  Painter painter(layer(), clip().mask(), brush, leaf.compositing);
  PaintScanned(painter);
}

void Renderer::PaintScanned(Painter& painter) {
  if (scanner_.bounds().IsEmpty()) return;
  layer().Touch(scanner_.bounds());
  scanner_.Sweep(painter);
}

void Renderer::DrawNested(const NestedDrawing& drawing, Layer& target) {
  Renderer nested(context_, target, {target.limits(), nullptr});
  nested.inherited_ = {Paint::Gray(0), {}};
  RunNested(nested, drawing);
}

// Nested content can refer to itself, or multiply at each level.
void Renderer::RunNested(Renderer& nested, const NestedDrawing& drawing) {
  // The depth limit ends content that draws itself, and the count ends content that fans out: ten
  // drawings at each of five levels would already make 100000.
  Require(nesting_ < limits::kNestedDrawingDepth &&
              ++context_.nested_drawings <= limits::kNestedDrawings,
          kErrDrawing);
  if (context_.nested_drawings % kDrawingsBetweenPolls == 0 && context_.options.poll)
    context_.options.poll();
  nested.nesting_ = nesting_ + 1;
  nested.ignores_paints_ = drawing.is_stencil;
  nested.SetMatrix(drawing.to_layer);
  ShareVisibleLayers(nested);
  if (drawing.clip != Rect::Everything()) {
    // The nested renderer has a single frame here, whose clip is the target's limits, so the new
    // clip stays within them. Under a rotation it becomes a mask.
    nested.frames_[0].clip = nested.Narrow(*Shape::Rectangle(drawing.clip), drawing.to_layer);
  }
  nested.Draw(drawing.content);
}

}  // namespace zolf::vexel

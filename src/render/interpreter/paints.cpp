// From the graphics state to leaves: paints, and the recorded contents of patterns and soft masks.

#include "graphics/ports/recording_port.h"
#include "render/interpreter/parser.h"

namespace zolf {

using vexel::Paint;

vexel::Leaf IPParser::NewLeaf(Ref<const vexel::Shape> shape, const PaintState& side) const {
  vexel::Leaf leaf{.shape = std::move(shape),
                   .matrix = state_.ctm,
                   .compositing = state_.CompositingOf(side),
                   .rendering = state_.rendering};
  leaf.rendering.overprint = side.overprint;
  return leaf;
}

vexel::Leaf IPParser::PaintedLeaf(Ref<const vexel::Shape> shape, PaintState& side) {
  TellObserver([&](ContentObserver& observer) { return observer.OnShape(*shape, state_); });
  vexel::Leaf leaf = NewLeaf(std::move(shape), side);
  if (side.is_inherited) return leaf;
  if (side.pattern) {
    const bool is_colorless =
        side.pattern->tiling && !side.pattern->tiling->is_colored && !side.color.space;
    if (is_colorless) {
      leaf.flags |= vexel::Leaf::kPaintsNothing;
      return leaf;
    }
    if (!side.paint) side.paint = MakePatternPaint(side);
    leaf.paint_matrix = side.pattern_matrix;
    if (side.pattern->ext_gstate) ApplyPatternState(leaf, side);
  } else if (side.is_pattern_space) {
    if (!side.paint) side.paint = Paint::Gray(1);
  } else {
    if (params_.color_replacer) leaf.paint = ReplacedPaint(*leaf.shape, side);
    if (leaf.paint) return leaf;
    if (!side.paint) side.paint = Paint::Constant(side.color.space, side.color.values());
  }
  leaf.paint = side.paint;
  return leaf;
}

Ref<const Paint> IPParser::ReplacedPaint(const vexel::Shape& shape, const PaintState& side) const {
  ColorReplacer& replacer = *params_.color_replacer;
  if (shape.kind() == vexel::ShapeKind::kText) return replacer.TextPaint(side.color);
  if (shape.kind() != vexel::ShapeKind::kPath) {
    return replacer.GraphicPaint(side.color, nullptr, state_.ctm);
  }
  if (shape.stroke()) return replacer.StrokePaint(side.color);
  return replacer.GraphicPaint(side.color, &shape.path(), state_.ctm);
}

Ref<const Paint> IPParser::MakePatternPaint(const PaintState& side) {
  if (!side.pattern->tiling) return Paint::Make(vexel::ShadingPaint{side.pattern->shading});
  const TilingPattern& tiling = *side.pattern->tiling;
  return Paint::Make(vexel::TilingPaint{
      .cell = PatternCell(side.pattern),
      .bbox = tiling.bbox,
      .x_step = tiling.x_step,
      .y_step = tiling.y_step,
      .tiling_type = tiling.tiling_type,
      .color = tiling.is_colored ? nullptr : Paint::Constant(side.color.space, side.color.values()),
      .id = CosObjGetID(tiling.content)});
}

// A shading pattern's ExtGState holds only while the pattern paints (ISO 32000-1, 8.7.3.3).
void IPParser::ApplyPatternState(vexel::Leaf& leaf, const PaintState& side) {
  const EGState& entries = *side.pattern->ext_gstate;
  IEGStateRec state = state_;
  state.Apply(entries);
  if (entries.soft_mask) {
    const bool is_needed = *entries.soft_mask && !state_.clipped_out;
    state.compositing.soft_mask = is_needed ? SoftMask(*entries.soft_mask) : nullptr;
    state.compositing.soft_mask_matrix = pattern_base_;
  }
  const PaintState& own = &side == &state_.stroke ? state.stroke : state.fill;
  leaf.compositing = state.CompositingOf(own);
  leaf.rendering = state.rendering;
  leaf.rendering.overprint = own.overprint;
}

// A cell starts from the graphics parameters in force where the page or form that names the
// pattern began (ISO 32000-1, 8.7.3.1), with the text state, the matrix and the clip of its own.
// Transparency is left out: the object that the pattern paints composites the cell as a whole.
IEGStateRec IPParser::CellState(const TilingPattern& tiling) const {
  IEGStateRec state = IEGStateRec::Initial({});
  state.fill = base_state_.fill;
  state.stroke = base_state_.stroke;
  state.line = base_state_.line;
  state.rendering = base_state_.rendering;
  state.flatness = base_state_.flatness;
  state.smoothness = base_state_.smoothness;
  state.text.font = base_state_.text.font;
  state.text.font_size = base_state_.text.font_size;
  state.text.render_mode = base_state_.text.render_mode;
  state.text.knockout = base_state_.text.knockout;
  state.ResetTransparency();
  const IEGStateRec initial = IEGStateRec::Initial({});
  for (PaintState* side : {&state.fill, &state.stroke}) {
    // A coloured cell that inherits its own pattern paints with it as it was made where the content
    // began; one not made there would have to be made inside itself, and starts from black.
    const bool is_own = tiling.is_colored && side->pattern && side->pattern->tiling &&
                        side->pattern->tiling->content.handle() == tiling.content.handle();
    if (is_own && !side->paint) *side = side == &state.fill ? initial.fill : initial.stroke;
    if (!is_own) side->paint.reset();
    side->is_inherited = !tiling.is_colored;
  }
  return state;
}

Ref<const vexel::Group> IPParser::PatternCell(const Ref<const PatternResource>& pattern) {
  const TilingPattern& tiling = *pattern->tiling;
  IEGStateRec state = CellState(tiling);
  Vector<RunContext::KeptPatternCell>& kept = context_.pattern_cells[pattern.get()];
  for (const RunContext::KeptPatternCell& each : kept) {
    if (each.state.Matches(state)) return each.cell;
  }

  CheckNesting(tiling.content);
  vexel::RecordingPort port;
  IPParser cell(*this, tiling.content, &port, state);
  cell.ignores_colors_ = !tiling.is_colored;
  // What was drawn before a fault is the cell.
  if (const KSErrorCode error = Try([&] { cell.Run(); })) {
    Require(!context_.IsFatal(error), error);
    Report(error, {});
  }
  kept.push_back({pattern, GStateSnapshot(std::move(state)), port.Finish()});
  return kept.back().cell;
}

// The group starts from the graphics state in force where the mask is set, with nothing of
// transparency (ISO 32000-1, 11.6.5.2), so a mask is drawn again where that state differs.
Ref<const vexel::SoftMask> IPParser::SoftMask(const Ref<const SoftMaskResource>& mask) {
  // Recoloured text is painted in its colorer's colours alone, so no mask is run: its text would
  // be numbered as characters that the page does not show.
  if (params_.mode == DrawMode::kRecoloredText) return nullptr;
  const Ref<const FormResource> form = AcquireForm(params_.doc, mask->group);
  IEGStateRec state = state_;
  state.ctm = form->matrix;
  state.ResetTransparency();
  state.text.in_text_object = false;
  Vector<RunContext::KeptSoftMask>& kept = context_.soft_masks[mask.get()];
  for (const RunContext::KeptSoftMask& each : kept) {
    if (each.state.Matches(state)) return each.made;
  }

  CheckNesting(mask->group);
  vexel::RecordingPort port;
  auto attributes =
      vexel::GroupAttributes::ForClip(vexel::Shape::Rectangle(form->bbox), form->matrix);
  attributes.transparency = {.isolated = form->isolated, .knockout = form->knockout};
  if (port.BeginGroup(attributes)) IPParser(*this, mask->group, &port, state).Run();
  vexel::SoftMaskInfo info = mask->info;
  info.content = port.Finish();
  info.bounds = form->matrix.MapRect(form->bbox);
  kept.push_back({mask, GStateSnapshot(std::move(state)), vexel::SoftMask::Make(std::move(info))});
  return kept.back().made;
}

}  // namespace zolf

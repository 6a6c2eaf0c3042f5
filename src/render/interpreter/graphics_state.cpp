/*
 * Builds the starting graphics states, merges the entries of an EGState into one, and derives from
 * a state what drawing needs: the text matrix and one side's compositing. An absent entry leaves
 * its field as it was, so successive Apply calls add up.
 */
#include "render/interpreter/graphics_state.h"

#include "render/resources/color_settings.h"

namespace zolf {
namespace {

template <class Target, class Value>
void Take(Target& target, const std::optional<Value>& entry) {
  if (entry) target = *entry;
}

}  // namespace

vexel::Matrix TextState::RenderMatrix() const {
  const vexel::Matrix& m = line_matrix;
  // The origin is the pen shifted by the rise, not line_matrix's own e and f. With an identity
  // linear part, size 10, scale 0.5, rise 3 and the pen at (100, 200), the result is {5, 0, 0, 10,
  // 100, 203}.
  const double x_scale = double{font_size} * horizontal_scale;
  return {m.a * x_scale,   m.b * x_scale,      m.c * font_size,
          m.d * font_size, pen.x + m.c * rise, pen.y + m.d * rise};
}

IEGStateRec IEGStateRec::Initial(const vexel::Matrix& ctm) {
  IEGStateRec state;
  state.ctm = ctm;
  state.fill.color.space = state.stroke.color.space = PlainDeviceSpace(vexel::ColorFamily::kGray);
  state.line.adjust = true;
  return state;
}

IEGStateRec IEGStateRec::WithInheritedColor() {
  IEGStateRec state = Initial({});
  state.fill.is_inherited = state.stroke.is_inherited = true;
  return state;
}

void IEGStateRec::Apply(const EGState& entries, Entries which) {
  Take(line.width, entries.line_width);
  Take(line.cap, entries.line_cap);
  Take(line.join, entries.line_join);
  Take(line.miter_limit, entries.miter_limit);
  Take(line.adjust, entries.stroke_adjust);
  // Lengths and phase change together, so a new pattern does not keep an old phase.
  if (entries.dash) {
    line.dashes = entries.dash->lengths;
    line.dash_phase = entries.dash->phase;
  }
  Take(flatness, entries.flatness);
  Take(smoothness, entries.smoothness);

  Take(fill.alpha, entries.fill_alpha);
  Take(stroke.alpha, entries.stroke_alpha);
  Take(compositing.blend_mode, entries.blend_mode);
  Take(compositing.alpha_is_shape, entries.alpha_is_shape);

  // OP stands for op too, where that is absent (ISO 32000-1, Table 58).
  Take(stroke.overprint, entries.stroke_overprint);
  Take(fill.overprint, entries.fill_overprint ? entries.fill_overprint : entries.stroke_overprint);
  // A mode of 1 sets the flag, another value clears it, and an absent one keeps it.
  if (entries.overprint_mode) rendering.nonzero_overprint = *entries.overprint_mode == 1;
  Take(rendering.intent, entries.intent);
  Take(rendering.black_generation, entries.black_generation);
  Take(rendering.halftone, entries.halftone);
  // The order matters here: moving a line across this return changes what kUpToKnockout applies.
  if (which == Entries::kUpToKnockout) return;
  Take(text.knockout, entries.text_knockout);
  Take(rendering.undercolor_removal, entries.undercolor_removal);
  Take(rendering.transfer, entries.transfer);
}

void IEGStateRec::ResetTransparency() {
  fill.alpha = stroke.alpha = 1;
  compositing.blend_mode = vexel::BlendMode::kNormal;
  compositing.soft_mask.reset();
}

vexel::Compositing IEGStateRec::CompositingOf(const PaintState& side) const {
  // The copy brings the shared blend mode and soft mask; the alpha is then the side's own.
  vexel::Compositing result = compositing;
  result.alpha = side.alpha;
  return result;
}

}  // namespace zolf

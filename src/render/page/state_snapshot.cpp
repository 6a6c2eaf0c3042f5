/*
 * Tells whether a graphics state would make a form draw as the state kept in the snapshot does.
 * The Fields overloads tie the members that count into tuples of references, one overload for each
 * kind of substate, and Matches compares the tuples of both states along with a few plain members.
 * A member added to one of those structs has no influence on reuse until it is tied here too.
 */
#include "render/page/state_snapshot.h"

#include <tuple>

namespace zolf {
namespace {

auto Fields(const PaintState& side) {
  return std::tie(side.color, side.is_pattern_space, side.pattern, side.is_inherited, side.alpha,
                  side.overprint);
}

auto Fields(const vexel::StrokeStyle& line) {
  return std::tie(line.width, line.cap, line.join, line.miter_limit, line.dashes, line.dash_phase,
                  line.adjust);
}

auto Fields(const TextState& text) {
  return std::tie(text.font, text.font_size, text.char_spacing, text.word_spacing,
                  text.horizontal_scale, text.leading, text.rise, text.render_mode, text.knockout);
}

auto Fields(const vexel::Compositing& compositing) {
  return std::tie(compositing.blend_mode, compositing.alpha_is_shape, compositing.soft_mask);
}

}  // namespace

bool GStateSnapshot::Matches(const IEGStateRec& state) const {
  const auto same = [&](auto member) { return Fields(state.*member) == Fields(state_.*member); };
  return same(&IEGStateRec::fill) && same(&IEGStateRec::stroke) && same(&IEGStateRec::line) &&
         same(&IEGStateRec::text) && same(&IEGStateRec::compositing) &&
         state.ctm.Linear() == state_.ctm.Linear() && state.rendering == state_.rendering &&
         state.flatness == state_.flatness && state.smoothness == state_.smoothness;
}

}  // namespace zolf

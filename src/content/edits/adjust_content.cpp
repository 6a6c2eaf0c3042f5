// Widening the thin lines of one content's elements.
#include <array>
#include <span>

#include "content/edits/line_widths.h"
#include "content/layers/element_membership.h"
#include "content/model/content.h"
#include "content/model/ext_gstate.h"
#include "content/model/graphic_element.h"
#include "content/model/path.h"
#include "content/model/text.h"
#include "runtime/atoms.h"
#include "zolf/content_path.h"

namespace zolf {
namespace {

// What the walk needs of the caller.
struct Widening {
  float threshold;
  float width;
  KSFixed fixed_width;
  PDOCContext context;
};

// The path data that the adjustment reads, as the first words of a path's segments.
constexpr size_t kMostItems = 20;

struct Point {
  float x, y;
};

float Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
Point Middle(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The width that strokes the element: an extended state's LW wins over its own field, as the
// model has it.
float EffectiveWidth(const PDEGraphicState& state) {
  auto* ext = reinterpret_cast<_t_PDEExtGState*>(state.ext_gstate);
  if (ext && ext->dict()) {
    if (const auto width = ext->dict().Get(atoms::LW).AsNumber()) return static_cast<float>(*width);
  }
  return KSFixedToFloat(state.line_width);
}

bool SetsWidth(const PDEGraphicState& state) {
  auto* ext = reinterpret_cast<_t_PDEExtGState*>(state.ext_gstate);
  return ext && ext->dict() && ext->dict().Has(atoms::LW);
}

// Stores a state in which an earlier "gs" no longer sets the line width, so that the width
// set here stands.
PDEGraphicState StateWithOwnWidth(_t_PDEGraphicElement& element) {
  PDEGraphicState state = element.gstate();
  if (SetsWidth(state)) {
    element.SetGState(state);
    state = element.gstate();
  }
  return state;
}

void SetWidth(_t_PDEGraphicElement& element, PDEGraphicState state, KSFixed width) {
  state.line_width = width;
  state.was_set |= kPDELineWidthWasSet;
  element.SetGState(state);
}

// The path is stroked in its fill colour at the new width.
void ConvertToStroke(const Widening& walk, _t_PDEPath& path) {
  PDEGraphicState state = StateWithOwnWidth(path);
  state.stroke = state.fill;
  state.was_set = (state.was_set & ~0xCu) | ((state.was_set & 0x3u) << 2);
  path.SetPaintOp(kPDEStroke);
  SetWidth(path, state, walk.fixed_width);
}

void ReplaceWithLine(const Widening& walk, _t_PDEPath& path, Point from, Point to) {
  const float line[6] = {kPDEMoveTo, from.x, from.y, kPDELineTo, to.x, to.y};
  path.SetDataFloat(line, sizeof line);
  ConvertToStroke(walk, path);
}

bool IsOp(float item, uint32_t op) { return item == static_cast<float>(op); }

// A curve whose control points lie on its chord (or whose points all share one x).
bool IsStraight(Point start, std::span<const Point> controls, Point end) {
  bool vertical = FloatsNearlyEqual(end.x, start.x);
  for (const Point p : controls) vertical &= FloatsNearlyEqual(p.x, start.x);
  if (vertical) return true;
  if (end.x == start.x) return false;
  const float slope = (end.y - start.y) / (end.x - start.x);
  for (const Point p : controls) {
    if (!FloatsNearlyEqual(p.y, start.y + slope * (p.x - start.x))) return false;
  }
  return true;
}

bool AdjustFilledPath(const Widening& walk, _t_PDEPath& path) {
  const std::span<const float> data = path.GetSegmentData();
  if (data.size() > kMostItems) return false;
  std::array<float, kMostItems> d{};
  std::copy(data.begin(), data.end(), d.begin());
  const auto at = [&](size_t i) { return Point{d[i], d[i + 1]}; };
  switch (data.size()) {
    case 5: {  // one rectangle
      if (!IsOp(d[0], kPDERect)) return false;
      float items[5] = {d[0], d[1], d[2], d[3], d[4]};
      if (walk.threshold >= std::fabs(d[3])) {
        items[3] = std::copysign(walk.width, d[3]);
      } else if (walk.threshold >= std::fabs(d[4])) {
        items[4] = std::copysign(walk.width, d[4]);
      } else {
        return false;
      }
      path.SetDataFloat(items, sizeof items);
      return true;
    }
    case 12:
    case 15: {  // four corners, perhaps closed by a fourth lineto
      if (!IsOp(d[0], kPDEMoveTo) || !IsOp(d[3], kPDELineTo) || !IsOp(d[6], kPDELineTo) ||
          !IsOp(d[9], kPDELineTo)) {
        return false;
      }
      const Point p0 = at(1), p1 = at(4), p2 = at(7), p3 = at(10);
      if (data.size() == 15 && (!IsOp(d[12], kPDELineTo) || !FloatsNearlyEqual(d[13], p0.x) ||
                                !FloatsNearlyEqual(d[14], p0.y))) {
        return false;
      }
      const float across = Distance(p1, p3);
      const float ratio =
          across == 0 ? -1 : (Distance(p0, p2) * Distance(p0, p2)) / (across * across);
      if (!(ratio > 0.99f && ratio < 1.01f)) return false;
      if (walk.threshold >= Distance(p0, p1)) {
        ReplaceWithLine(walk, path, Middle(p0, p1), Middle(p2, p3));
      } else if (walk.threshold >= Distance(p1, p2)) {
        ReplaceWithLine(walk, path, Middle(p1, p2), Middle(p3, p0));
      } else {
        return false;
      }
      return true;
    }
    case 6:  // one line
      if (!IsOp(d[0], kPDEMoveTo) || !IsOp(d[3], kPDELineTo)) return false;
      ConvertToStroke(walk, path);
      return true;
    case 10: {  // one curve
      if (!IsOp(d[0], kPDEMoveTo) || !IsOp(d[3], kPDECurveTo)) return false;
      const Point controls[2] = {at(4), at(6)};
      if (!IsStraight(at(1), controls, at(8))) return false;
      ConvertToStroke(walk, path);
      return true;
    }
    case 8: {  // one curve with a control point at an end
      if (!IsOp(d[0], kPDEMoveTo) || !(IsOp(d[3], kPDECurveToV) || IsOp(d[3], kPDECurveToY))) {
        return false;
      }
      const Point controls[1] = {at(4)};
      if (!IsStraight(at(1), controls, at(6))) return false;
      ConvertToStroke(walk, path);
      return true;
    }
    default:
      return false;
  }
}

bool AdjustPath(const Widening& walk, _t_PDEPath& path) {
  const uint32_t paint = path.paint_op();
  if (paint & kPDEStroke) {
    if (walk.threshold < EffectiveWidth(path.gstate())) return false;
    SetWidth(path, StateWithOwnWidth(path), walk.fixed_width);
    return true;
  }
  if (!(paint & (kPDEFill | kPDEEoFill))) return false;
  return AdjustFilledPath(walk, path);
}

bool AdjustText(const Widening& walk, _t_PDEText& text) {
  bool changed = false;
  for (int32_t index = 0; index < text.num_runs(); ++index) {
    _t_PDETextItem& run = text.Run(index);
    PDEGraphicState state;
    run.GetGState(&state, sizeof state);
    if (walk.threshold < EffectiveWidth(state)) continue;
    // A path given the state takes the extended state's width into its own field, as a run does
    // not; it holds the extended state without the width until the run has it.
    Ref<_t_PDEPath> split;
    if (SetsWidth(state)) {
      split = MakeRef<_t_PDEPath>();
      split->SetGState(state);
      state = split->gstate();
    }
    state.line_width = walk.fixed_width;
    state.was_set |= kPDELineWidthWasSet;
    run.SetGState(PDEInternGState(&state));
    changed = true;
  }
  return changed;
}

bool AdjustList(const Widening& walk, _t_PDEContent& content) {
  const ContentDepth depth;
  bool changed = false;
  for (int32_t index = 0; index < content.size(); ++index) {
    _t_PDEElement* element = content.Get(index);
    if (!element) continue;
    switch (element->GetType()) {
      case kPDEPath:
        changed |= AdjustPath(walk, static_cast<_t_PDEPath&>(*element));
        break;
      case kPDEText:
        changed |= AdjustText(walk, static_cast<_t_PDEText&>(*element));
        break;
      case kPDEContainer: {
        const Ref<_t_PDEContent> inner = element->GetContent();
        if (!inner) break;
        const PDOCMD membership = ElementMembership(*element);
        if (membership && walk.context && !PDOCMDIsCurrentlyVisible(membership, walk.context)) {
          break;
        }
        if (AdjustList(walk, *inner)) {
          element->SetContent(inner.get());
          changed = true;
        }
        break;
      }
      default:
        break;
    }
  }
  return changed;
}

}  // namespace

bool PDEContentAdjustLineWidths(_t_PDEContent& content, float threshold, float width,
                                PDOCContext context) {
  const Widening walk{threshold, width, FloatToKSFixed(width), context};
  return AdjustList(walk, content);
}

}  // namespace zolf

// Constructing, painting and clipping to paths (ISO 32000-1, 8.5).

#include "render/interpreter/parser.h"

namespace zolf {

using vexel::FillRule;
using vexel::Shape;

void IPParser::RunPathOperator(const OperatorInfo& info) {
  switch (info.op) {
    case Op::kMoveTo:
      return path_.MoveTo(operands_.PopPoint());
    case Op::kClosePath:
      return path_.Close();
    case Op::kRectangle: {
      const vexel::Point size = operands_.PopPoint(), corner = operands_.PopPoint();
      return path_.AddRectangle(corner.x, corner.y, size.x, size.y);
    }
    case Op::kStroke:
      return PaintPath({.stroke = true});
    case Op::kCloseStroke:
      return PaintPath({.stroke = true, .close = true});
    case Op::kFill:
      return PaintPath({.fill = FillRule::kNonZero});
    case Op::kFillEvenOdd:
      return PaintPath({.fill = FillRule::kEvenOdd});
    case Op::kFillStroke:
      return PaintPath({.fill = FillRule::kNonZero, .stroke = true});
    case Op::kFillStrokeEvenOdd:
      return PaintPath({.fill = FillRule::kEvenOdd, .stroke = true});
    case Op::kCloseFillStroke:
      return PaintPath({.fill = FillRule::kNonZero, .stroke = true, .close = true});
    case Op::kCloseFillStrokeEvenOdd:
      return PaintPath({.fill = FillRule::kEvenOdd, .stroke = true, .close = true});
    case Op::kEndPath:
      return PaintPath({});
    case Op::kClip:
    case Op::kClipEvenOdd:
      Require(!pending_clip_, kErrUnexpectedOperator);
      pending_clip_ = info.op == Op::kClip ? FillRule::kNonZero : FillRule::kEvenOdd;
      return;
    default:
      return AddSegment(info);
  }
}

void IPParser::AddSegment(const OperatorInfo& info) {
  // The last point comes first.
  vexel::Point points[3];
  for (int i = 0; i < info.operands / 2; ++i) points[i] = operands_.PopPoint();
  if (path_.empty()) return Report(kErrTooFewPathOperands, info.name);
  switch (info.op) {
    case Op::kLineTo:
      return path_.LineTo(points[0]);
    case Op::kCurveFromCurrent:
      return path_.CurveTo(path_.current_point(), points[1], points[0]);
    case Op::kCurveToEnd:
      return path_.CurveTo(points[1], points[0], points[0]);
    default:
      return path_.CurveTo(points[2], points[1], points[0]);
  }
}

void IPParser::PaintPath(const PathPainting& painting) {
  if (!path_.empty() && DrawsGraphics() && !state_.clipped_out) {
    if (painting.close) path_.Close();
    if (Shows()) DrawPath(painting);
    // The new clip does not hold for the operator that sets it (ISO 32000-1, 8.5.4).
    if (pending_clip_ && !RepeatsPageClip()) Clip(Shape::Fill(path_, *pending_clip_));
  }
  path_.Clear();
  pending_clip_.reset();
}

void IPParser::DrawPath(const PathPainting& painting) {
  const auto fill = [&] { return PaintedLeaf(Shape::Fill(path_, *painting.fill), state_.fill); };
  const auto stroke = [&] { return PaintedLeaf(Shape::Stroke(path_, state_.line), state_.stroke); };
  if (painting.fill && painting.stroke) {
    vexel::Leaf filled = fill();
    output_.DrawFillAndStroke(std::move(filled), stroke(), colors_.get());
  } else if (painting.fill) {
    // A run begins only at a fill whose stroke would composite as the fill does.
    const bool may_begin_run = state_.fill.alpha == state_.stroke.alpha &&
                               state_.fill.overprint == state_.stroke.overprint;
    output_.DrawPath(fill(), may_begin_run);
  } else if (painting.stroke) {
    output_.DrawPath(stroke(), false);
  }
}

bool IPParser::RepeatsPageClip() const {
  // Half an inch and a point: producers clip to a printer's margins.
  constexpr double kMargin = 37;
  if (!params_.ignored_page_clip || state_.ctm != params_.matrix) return false;
  const vexel::Rect& page = *params_.ignored_page_clip;
  // Only a rectangle and nothing else: a move after it would make a second subpath.
  if (path_.nodes().back().kind == vexel::PointKind::kMove) return false;
  const std::optional<vexel::Rect> clip = path_.AsRectangle();
  return clip && clip->x0 - page.x0 <= kMargin && page.x1 - clip->x1 <= kMargin &&
         clip->y0 - page.y0 <= kMargin && page.y1 - clip->y1 <= kMargin;
}

// The group stays open until the state is restored.
void IPParser::Clip(Ref<const Shape> shape) {
  state_.clipped_out =
      !output_.BeginGroup(vexel::GroupAttributes::ForClip(std::move(shape), state_.ctm));
}

}  // namespace zolf

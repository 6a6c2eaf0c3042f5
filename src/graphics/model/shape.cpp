/*
 * Builds shapes and answers where they lie. Contours gathers the path and the glyph outlines,
 * Outline turns any stroke into a fillable path, and the hit tests flatten that outline into
 * polygons and work on their edges. Bounds goes its own way: it widens the contours by the reach
 * of the stroke instead of stroking them, and adds the glyphs that are drawn by procedures, which
 * have no contours.
 */
#include "graphics/model/shape.h"

#include "graphics/outline/stroker.h"
#include "runtime/error.h"

namespace zolf::vexel {
namespace {

// In units of the shape's space. In hit tests it bounds the flattening of curves and is also the
// least width of a stroke.
constexpr double kHitTolerance = 0.01;

void AppendGlyphs(const TextRun& run, Path& path) {
  if (!run.source || run.source->HasProcedures()) return;
  Path outline;
  for (const Glyph& glyph : run.glyphs) {
    // One scratch path serves all glyphs: it is emptied for each, filled in glyph space, then
    // copied through that glyph's own matrix.
    outline.Clear();
    run.source->AppendOutline(glyph.id, outline);
    path.Append(outline, run.GlyphMatrix(glyph));
  }
}

Rect ProcedureBounds(const TextRun& run, InsideGlyph inside_glyph) {
  Rect bounds = Rect::Nothing();
  if (!run.source || !run.source->HasProcedures()) return bounds;
  // The content of a glyph may show text of such a font again, even its own. Answering with
  // everything at the second level ends what could be an endless recursion, at the price of loose
  // bounds.
  if (inside_glyph == InsideGlyph::kYes) return Rect::Everything();
  for (const Glyph& glyph : run.glyphs) {
    if (const auto content = run.source->Procedure(glyph.id).content) {
      bounds = bounds.Union(run.GlyphMatrix(glyph).MapRect(content->Bounds(InsideGlyph::kYes)));
    }
  }
  return bounds;
}

// Positive when `p` is to the left of the line from `a` to `b`.
double Side(Point a, Point b, Point p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

void ForEachEdge(const Path& path, FunctionRef<void(Point, Point)> visit) {
  Flattener().Flatten(path, {}, kHitTolerance, [&](Polyline polygon, bool) {
    for (size_t i = 0; i < polygon.size(); ++i) {
      // The index wraps round, so the last point is joined to the first and open subpaths count as
      // closed, as they do when filled.
      visit(polygon[i].point, polygon[(i + 1) % polygon.size()].point);
    }
  });
}

bool Encloses(const Path& path, FillRule rule, Point p) {
  int winding = 0;
  ForEachEdge(path, [&](Point a, Point b) {
    // Counts the edges to the right of `p`, upward ones as +1 and downward ones as -1. An edge
    // owns its lower end but not its upper one, so a ray through a shared vertex is not counted
    // twice, and level edges drop out. For the unit square drawn anticlockwise and (0.5, 0.5),
    // only the right side counts, giving 1.
    if (a.y <= p.y && b.y > p.y && Side(a, b, p) > 0) ++winding;
    if (b.y <= p.y && a.y > p.y && Side(a, b, p) < 0) --winding;
  });
  return rule == FillRule::kNonZero ? winding != 0 : winding % 2 != 0;
}

bool PassesThrough(Point a, Point b, const Rect& r) {
  const Rect box = Rect::Between(a, b);
  // Edges that merely touch the rectangle or run along its side do not count as crossing it.
  if (box.x1 <= r.x0 || box.x0 >= r.x1 || box.y1 <= r.y0 || box.y0 >= r.y1) return false;
  const auto [least, most] = std::minmax({Side(a, b, {r.x0, r.y0}), Side(a, b, {r.x1, r.y0}),
                                          Side(a, b, {r.x0, r.y1}), Side(a, b, {r.x1, r.y1})});
  // The boxes may overlap although the line misses the rectangle, so corners must lie on both
  // sides of it. The edge from (0, 0) to (10, 10) has all corners of the rectangle (6, 0) to (8,
  // 2) on its right, from -80 to -40, and so misses it.
  return least < 0 && most > 0;
}

}  // namespace

Ref<const Shape> Shape::Fill(Path path, FillRule rule) {
  auto shape = Ref(new Shape(ShapeKind::kPath));
  shape->path_ = std::move(path);
  shape->fill_rule_ = rule;
  return shape;
}

Ref<const Shape> Shape::JoinedFills(Vector<Ref<const Shape>> fills) {
  Require(!fills.empty(), kErrBadParameter);
  auto shape = Ref(new Shape(ShapeKind::kPath));
  shape->fill_rule_ = fills.front()->fill_rule();
  for (const Ref<const Shape>& fill : fills) {
    // The joined path has a single rule and no stroke, so each part must be a plain fill with that
    // rule. That the parts lie clear of each other is left to the caller.
    Require(fill->kind() == ShapeKind::kPath && !fill->stroke() && fill->joined().empty() &&
                fill->fill_rule() == shape->fill_rule_,
            kErrBadParameter);
    shape->path_.Append(fill->path());
  }
  shape->joined_ = std::move(fills);
  return shape;
}

Ref<const Shape> Shape::Stroke(Path path, StrokeStyle style) {
  auto shape = Ref(new Shape(ShapeKind::kPath));
  shape->path_ = std::move(path);
  shape->stroke_ = std::move(style);
  return shape;
}

Ref<const Shape> Shape::Rectangle(const Rect& rect) {
  Path path;
  if (!rect.IsNothing()) path.AddRectangle(rect);
  return Fill(std::move(path));
}

Ref<const Shape> Shape::Text(TextRun run) {
  auto shape = Ref(new Shape(ShapeKind::kText));
  shape->runs_.push_back(std::move(run));
  return shape;
}

Ref<const Shape> Shape::Text(Vector<TextRun> runs) {
  auto shape = Ref(new Shape(ShapeKind::kText));
  shape->runs_ = std::move(runs);
  return shape;
}

Ref<const Shape> Shape::StrokedText(TextRun run, StrokeStyle style) {
  auto shape = Ref(new Shape(ShapeKind::kText));
  shape->runs_.push_back(std::move(run));
  shape->stroke_ = std::move(style);
  return shape;
}

Ref<const Shape> Shape::ImageArea(Ref<const Image> mask) {
  auto shape = Ref(new Shape(ShapeKind::kImageArea));
  shape->path_.AddRectangle(Rect::Unit());
  shape->mask_ = std::move(mask);
  return shape;
}

Ref<const Shape> Shape::Everything() {
  auto shape = Ref(new Shape(ShapeKind::kEverything));
  shape->path_.AddRectangle(Rect::Everything());
  return shape;
}

Path Shape::Contours() const {
  Path contours = path_;
  // Only text shapes have runs, and their own path is empty, so this serves every kind.
  for (const TextRun& run : runs_) AppendGlyphs(run, contours);
  return contours;
}

Rect Shape::Bounds(InsideGlyph inside_glyph) const {
  const Path contours = kind_ == ShapeKind::kText ? Contours() : Path();
  const Path& outline = kind_ == ShapeKind::kText ? contours : path_;
  Rect bounds = outline.Bounds();
  // The stroke widens the outlines only; bounds of glyph procedures are added afterwards and stay
  // as they are.
  if (stroke_ && !bounds.IsNothing())
    bounds = bounds.Inflate(StrokeReach(*stroke_, stroke_->width, outline));
  for (const TextRun& run : runs_) bounds = bounds.Union(ProcedureBounds(run, inside_glyph));
  return bounds;
}

Path Shape::Outline(double tolerance) const {
  if (!stroke_) return Contours();
  Path outline;
  // A stroke of width 0 would have no area, so it is drawn at least as wide as the tolerance: 0.01
  // in a hit test.
  const Pen pen = {.width = std::max(stroke_->width, tolerance), .tolerance = tolerance};
  StrokePath(Contours(), *stroke_, pen, [&](Polyline polygon, bool) {
    outline.MoveTo(polygon[0].point);
    for (const PolylineVertex& vertex : polygon.subspan(1)) outline.LineTo(vertex.point);
    outline.Close();
  });
  return outline;
}

bool Shape::Contains(Point point) const {
  return Encloses(Outline(kHitTolerance), fill_rule_, point);
}

Overlap Shape::Classify(const Rect& rect) const {
  const Path outline = Outline(kHitTolerance);
  bool crossed = false;
  ForEachEdge(outline, [&](Point a, Point b) { crossed = crossed || PassesThrough(a, b, rect); });
  if (crossed) return Overlap::kPartial;
  // When no edge passes through the rectangle, its inside lies wholly in or wholly out of the
  // shape, so one point settles it.
  const Point center = {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
  return Encloses(outline, fill_rule_, center) ? Overlap::kInside : Overlap::kNone;
}

}  // namespace zolf::vexel

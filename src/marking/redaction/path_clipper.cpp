#include "marking/redaction/path_clipper.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "content/model/element.h"
#include "marking/redaction/coverage.h"
#include "marking/redaction/curve_piece.h"
#include "marking/redaction/dash_pieces.h"
#include "marking/redaction/path_area.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"

namespace zolf::redaction {
namespace {

using vexel::IntRect;
using vexel::Point;

bool Near(Point a, Point b) { return std::fabs(a.x - b.x) < 0.001 && std::fabs(a.y - b.y) < 0.001; }

using Cubic = std::array<Point, 4>;

Point Lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// The two halves of a curve split at t.
std::pair<Cubic, Cubic> SplitAt(const Cubic& c, double t) {
  const Point a = Lerp(c[0], c[1], t), b = Lerp(c[1], c[2], t), d = Lerp(c[2], c[3], t);
  const Point e = Lerp(a, b, t), f = Lerp(b, d, t), g = Lerp(e, f, t);
  return {Cubic{c[0], a, e, g}, Cubic{g, f, d, c[3]}};
}

// The part of a curve from parameter t0 to t1 (t0 < t1).
Cubic Between(const Cubic& c, double t0, double t1) {
  const Cubic head = SplitAt(c, t1).first;
  return t0 <= 0 ? head : SplitAt(head, t0 / t1).second;
}

Point At(const Cubic& c, double t) { return SplitAt(c, t).first[3]; }

// The parameter of the point of a curve nearest to `p`.
double ParameterOf(const Cubic& c, Point p) {
  constexpr int kSamples = 64, kRefinements = 60;
  if (Near(p, c[0])) return 0;
  if (Near(p, c[3])) return 1;
  const auto distance = [&](double t) {
    const Point q = At(c, t);
    return std::hypot(q.x - p.x, q.y - p.y);
  };
  int best = 0;
  for (int i = 1; i <= kSamples; ++i) {
    if (distance(double(i) / kSamples) < distance(double(best) / kSamples)) best = i;
  }
  double lo = std::max(0, best - 1) / double(kSamples),
         hi = std::min(kSamples, best + 1) / double(kSamples);
  for (int i = 0; i < kRefinements; ++i) {
    const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
    if (distance(a) < distance(b)) {
      hi = b;
    } else {
      lo = a;
    }
  }
  return (lo + hi) / 2;
}

// The stretch from t0 to t1 of a curve, as curves over the halves, quarters, eighths ... of it
// that the stretch holds whole. Drawing flattens a curve by halving it until each part is flat
// enough; a part that is one of those halvings is flattened at the points where the whole
// curve was, so what is kept draws as it drew before.
Vector<Cubic> AlignedParts(const Cubic& c, double t0, double t1) {
  constexpr int kDepth = 10;
  constexpr double kSteps = 1 << kDepth;
  Vector<Cubic> parts;
  const int64_t first = static_cast<int64_t>(std::ceil(t0 * kSteps));
  const int64_t last = static_cast<int64_t>(std::floor(t1 * kSteps));
  if (first >= last) {
    parts.push_back(Between(c, t0, t1));
    return parts;
  }
  if (t0 < first / kSteps) parts.push_back(Between(c, t0, first / kSteps));
  for (int64_t k = first; k < last;) {
    int64_t size = 1;
    while (size < (int64_t{1} << kDepth) && k % (size * 2) == 0 && k + size * 2 <= last) size *= 2;
    parts.push_back(Between(c, k / kSteps, (k + size) / kSteps));
    k += size;
  }
  if (last / kSteps < t1) parts.push_back(Between(c, last / kSteps, t1));
  return parts;
}

KSFixed ToFixed(double value) {
  Require(std::isfinite(value), kErrNumberOutOfRange);
  return KSDoubleToFixed(std::clamp(value, -32767.99, 32767.99));
}

class PathClipper {
 public:
  PathClipper(PDEPath element, const Vector<int32_t>& data) : data_(data) {
    // The matrix as it was read: in 16.16 one that flattens the path to a hairline (a scale of a
    // millionth) has no inverse, and the pieces kept would be written back to another place.
    double m[6];
    PDEElementGetMatrixDouble(reinterpret_cast<PDEElement>(element), m);
    matrix_ = {m[0], m[1], m[2], m[3], m[4], m[5]};
    inverse_ = matrix_.Inverse().value_or(vexel::Matrix{});
    paint_ = PDEPathGetPaintOp(element);
    fill_only_ = (paint_ & (kPDEFill | kPDEEoFill)) && !(paint_ & kPDEStroke);
    dashed_ = !fill_only_ && DrawsDashes(element);
  }

  // One region over the current data; true when it touched the path.
  bool Clip(const vexel::AreaPath& region) {
    out_.clear();
    region_ = &region;
    bounds_ = region.GetBoundingBox();
    const bool touched = fill_only_ ? ClipFill() : ClipStroke();
    if (touched) {
      if (out_.empty()) out_ = {kPDEMoveTo, 0, 0};
      data_ = out_;
    }
    return touched;
  }

  const Vector<int32_t>& data() const { return data_; }

 private:
  Point Read(size_t i) const {
    return matrix_.Apply({KSFixedToDouble(data_[i]), KSFixedToDouble(data_[i + 1])});
  }

  void Write(int32_t op, std::initializer_list<Point> points) {
    out_.push_back(op);
    for (Point p : points) {
      const Point q = inverse_.Apply(p);
      out_.push_back(ToFixed(q.x));
      out_.push_back(ToFixed(q.y));
    }
  }

  // A filled path becomes its area less the region, its subpaths cut as one area: under either
  // rule the remnant's outlines and holes turn opposite ways, so it fills as the rest did. A
  // move whose unit square the region meets touches the path too, even where nothing it starts
  // paints (so a path that paints nothing there goes).
  bool ClipFill() {
    const vexel::FillRule rule =
        paint_ & kPDEEoFill ? vexel::FillRule::kEvenOdd : vexel::FillRule::kNonZero;
    const vexel::Path own = SegmentPath(data_);
    if (own.empty()) return false;
    bool move_touched = false;
    for (size_t i = 0; i < data_.size() && !move_touched; i += 1 + OperandWords(data_[i])) {
      move_touched = data_[i] == kPDEMoveTo && i + 2 < data_.size() && MoveTouches(Read(i + 1));
    }
    const vexel::AreaPath area = vexel::AreaPath::FromPath(own, rule).Transform(matrix_);
    const vexel::Rect box = area.GetBoundingBox();
    if (!move_touched && (box.x1 < bounds_.x0 || box.x0 > bounds_.x1 || box.y1 < bounds_.y0 ||
                          box.y0 > bounds_.y1 || area.Intersect(*region_).empty())) {
      return false;
    }
    NoteCurves(own);
    // The remnant turns the way the path mostly did, so that its edges draw as they did.
    WriteArea(area.Subtract(*region_).path(), SignedArea(area.path()) < 0);
    return true;
  }

  // The curves of a subpath in page space, which the pieces of its remnant are cut from.
  void NoteCurves(const vexel::Path& path) {
    const auto real = [&](Point p) {
      const Point q = matrix_.Apply(p);
      return RealPoint{q.x, q.y};
    };
    curves_.clear();
    const auto nodes = path.nodes();
    for (size_t i = 1; i + 2 < nodes.size(); ++i) {
      if (nodes[i].kind != vexel::PointKind::kCurve) continue;
      curves_.emplace_back(real(nodes[i - 1].point), real(nodes[i].point), real(nodes[i + 1].point),
                           real(nodes[i + 2].point));
      i += 2;
    }
  }

  // Writes a curve of a remnant from the pen at `from`, as parts of the curve it was cut from
  // when one is known.
  void WriteCurve(Point from, Point c1, Point c2, Point to) {
    for (const CurvePiece& curve : curves_) {
      if (OnCurve(curve, from, c1, c2, to)) return WritePiece(curve, from, c1, c2, to);
    }
    Write(kPDECurveTo, {c1, c2, to});
  }

  static double SignedArea(const vexel::Path& path) {
    double sum = 0;
    Point start{}, last{};
    for (const auto& node : path.nodes()) {
      if (node.kind == vexel::PointKind::kMove) {
        sum += last.x * start.y - start.x * last.y;
        start = last = node.point;
        continue;
      }
      sum += last.x * node.point.y - node.point.x * last.y;
      last = node.point;
    }
    return sum + last.x * start.y - start.x * last.y;
  }

  // Writes closed polygons (with curves), each turned round when `reverse`.
  void WriteArea(const vexel::Path& path, bool reverse) {
    struct Segment {
      Point c1, c2, end;
      bool curve;
    };
    const auto nodes = path.nodes();
    for (size_t i = 0; i < nodes.size();) {
      const Point start = nodes[i].point;
      Vector<Segment> segments;
      size_t j = i + 1;
      for (; j < nodes.size() && nodes[j].kind != vexel::PointKind::kMove; ++j) {
        if (nodes[j].kind == vexel::PointKind::kCurve) {
          segments.push_back({nodes[j].point, nodes[j + 1].point, nodes[j + 2].point, true});
          j += 2;
        } else if (nodes[j].kind == vexel::PointKind::kLine) {
          segments.push_back({{}, {}, nodes[j].point, false});
        }
      }
      i = j;
      if (!reverse) {
        Write(kPDEMoveTo, {start});
        Point from = start;
        for (const Segment& s : segments) {
          if (s.curve) {
            WriteCurve(from, s.c1, s.c2, s.end);
          } else {
            Write(kPDELineTo, {s.end});
          }
          from = s.end;
        }
        out_.push_back(kPDEClosePath);
        continue;
      }
      // The polygon closes back to its start, so walking it backwards starts there too, with the
      // closing edge first.
      Write(kPDEMoveTo, {start});
      if (!segments.empty() && !Near(segments.back().end, start)) {
        Write(kPDELineTo, {segments.back().end});
      }
      for (size_t k = segments.size(); k-- > 0;) {
        const Point to = k == 0 ? start : segments[k - 1].end;
        if (segments[k].curve) {
          WriteCurve(segments[k].end, segments[k].c2, segments[k].c1, to);
        } else {
          Write(kPDELineTo, {to});
        }
      }
      out_.push_back(kPDEClosePath);
    }
  }

  // Whether the region meets the unit square at a move's point, its corner truncated to whole
  // units.
  bool MoveTouches(Point p) const {
    const int x = static_cast<int>(std::trunc(p.x)), y = static_cast<int>(std::trunc(p.y));
    return region_->InPath(IntRect{x, y, x + 1, y + 1}) != vexel::AreaOverlap::kApart;
  }

  // Whether a segment's hull misses the region's bounds, so that it cannot be touched.
  bool Misses(std::initializer_list<Point> points) const {
    vexel::Rect box = vexel::Rect::Nothing();
    for (Point p : points) box.Include(p);
    return box.x1 < bounds_.x0 || box.x0 > bounds_.x1 || box.y1 < bounds_.y0 || box.y0 > bounds_.y1;
  }

  // Copies the operation as read, after a move to where it starts when the pen is elsewhere.
  void PassThrough(size_t at, size_t words, Point from, Point to) {
    MoveIfAway(from);
    out_.insert(out_.end(), data_.begin() + static_cast<ptrdiff_t>(at),
                data_.begin() + static_cast<ptrdiff_t>(at + words));
    pen_ = to;
  }

  void MoveIfAway(Point p) {
    if (!has_pen_ || !Near(pen_, p)) {
      Write(kPDEMoveTo, {p});
      written_start_ = p;
      has_pen_ = true;
    }
    pen_ = p;
  }

  // Writes the pieces of a cut segment that lie outside the region; false when it is whole.
  // With `uncut`, a curve piece that cannot be located on that curve is not written.
  bool CutSegment(const vexel::Path& segment, Point from, Point to,
                  const CurvePiece* uncut = nullptr) {
    const auto data = SegmentData(segment);
    const vexel::AreaPath pieces =
        vexel::AreaPath::NewOpen(data.first, data.second).Subtract(*region_);
    const auto nodes = pieces.path().nodes();
    if (nodes.size() >= 2 && nodes[0].kind == vexel::PointKind::kMove &&
        Near(nodes[0].point, from) && Near(nodes.back().point, to) &&
        CountMoves(pieces.path()) == 1) {
      return false;
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
      switch (nodes[i].kind) {
        case vexel::PointKind::kMove:
          pending_ = nodes[i].point;
          break;
        case vexel::PointKind::kLine:
          if (uncut || !StubAtEdge(pending_, nodes[i].point)) {
            MoveIfAway(pending_);
            Write(kPDELineTo, {nodes[i].point});
            pen_ = nodes[i].point;
          }
          pending_ = nodes[i].point;
          break;
        case vexel::PointKind::kCurve:
          if (!uncut) {
            MoveIfAway(pending_);
            Write(kPDECurveTo, {nodes[i].point, nodes[i + 1].point, nodes[i + 2].point});
            pen_ = nodes[i + 2].point;
          } else if (OnCurve(*uncut, pending_, nodes[i].point, nodes[i + 1].point,
                             nodes[i + 2].point)) {
            MoveIfAway(pending_);
            WritePiece(*uncut, pending_, nodes[i].point, nodes[i + 1].point, nodes[i + 2].point);
            pen_ = nodes[i + 2].point;
          }
          pending_ = nodes[i + 2].point;
          i += 2;
          break;
        default:
          break;
      }
    }
    return true;
  }

  // Whether a kept stretch of a cut line is a stub the region's edge leaves in a unit square
  // that the region meets: the square at its mid-point rounded to whole units. Such a stub
  // goes with the region. One that reaches out of that square stays, so that nothing beyond
  // the unit squares along the region's edge loses ink.
  bool StubAtEdge(Point a, Point b) const {
    const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    if (!(std::fabs(mx) < 2e9 && std::fabs(my) < 2e9)) return false;
    const int x = static_cast<int>(std::lround(mx)), y = static_cast<int>(std::lround(my));
    constexpr double kSlack = 1.0 / 65536;
    const auto within = [&](double v0, double v1, int lo) {
      return std::min(v0, v1) >= lo - kSlack && std::max(v0, v1) <= lo + 1 + kSlack;
    };
    return within(a.x, b.x, x) && within(a.y, b.y, y) &&
           region_->InPath(IntRect{x, y, x + 1, y + 1}) != vexel::AreaOverlap::kApart;
  }

  // Writes the piece of `uncut` from `from` through `c1` and `c2` to `to` as parts of that curve.
  void WritePiece(const CurvePiece& uncut, Point from, Point c1, Point c2, Point to) {
    const auto point = [](RealPoint p) { return Point{p.x, p.y}; };
    const Cubic curve{point(uncut.p0()), point(uncut.p1()), point(uncut.p2()), point(uncut.p3())};
    double t0 = ParameterOf(curve, from), t1 = ParameterOf(curve, to);
    if (Near(curve[0], curve[3])) {
      // On a curve whose ends meet, an end of the piece at that point is the curve's start or
      // its end: the one on the piece's own side.
      const Cubic piece{from, c1, c2, to};
      const bool from_shared = Near(from, curve[0]), to_shared = Near(to, curve[0]);
      if (from_shared && to_shared) {
        const bool forwards =
            ParameterOf(curve, At(piece, 0.25)) <= ParameterOf(curve, At(piece, 0.75));
        t0 = forwards ? 0 : 1;
        t1 = forwards ? 1 : 0;
      } else if (from_shared || to_shared) {
        // Of the two stretches between the shared point and the other end, the remnant of an
        // area holds the one that stays out of the region. The piece's own control points cannot
        // tell: the area's boolean may give those of the other stretch, which runs through it.
        const double other = from_shared ? t1 : t0;
        double shared = ParameterOf(curve, At(piece, 0.5)) > other ? 1 : 0;
        if (region_ && fill_only_) {
          const bool outside_before = OutsideRegion(curve, 0, other);
          if (outside_before != OutsideRegion(curve, other, 1)) shared = outside_before ? 0 : 1;
        }
        (from_shared ? t0 : t1) = shared;
      }
    }
    const bool backwards = t1 < t0;
    Vector<Cubic> parts = AlignedParts(curve, std::min(t0, t1), std::max(t0, t1));
    if (backwards) {
      std::ranges::reverse(parts);
      for (Cubic& part : parts) std::ranges::reverse(part);
    }
    parts.back()[3] = to;
    for (const Cubic& part : parts) Write(kPDECurveTo, {part[1], part[2], part[3]});
  }

  // Whether a piece's start, end and middle all lie on the curve it was cut from.
  // Whether the stretch of a curve from t0 to t1 stays out of the region but for its border.
  bool OutsideRegion(const Cubic& curve, double t0, double t1) const {
    const Cubic part = Between(curve, t0, t1);
    vexel::Path segment;
    segment.MoveTo(part[0]);
    segment.CurveTo(part[1], part[2], part[3]);
    const auto data = SegmentData(segment);
    const vexel::AreaPath inside =
        vexel::AreaPath::NewOpen(data.first, data.second).Intersect(*region_);
    const vexel::Rect box = inside.GetBoundingBox();
    return inside.empty() || box.IsNothing() || (box.width() < 0.01 && box.height() < 0.01);
  }

  static bool OnCurve(const CurvePiece& uncut, Point p0, Point c1, Point c2, Point p3) {
    const auto real = [](Point p) { return RealPoint{p.x, p.y}; };
    CurvePiece curve = uncut;
    CurvePiece piece(real(p0), real(c1), real(c2), real(p3));
    return curve.AddPoint(real(p0)) && curve.AddPoint(real(p3)) &&
           curve.AddPoint(piece.PointAt(0.5));
  }

  static size_t CountMoves(const vexel::Path& path) {
    size_t moves = 0;
    for (const auto& node : path.nodes()) moves += node.kind == vexel::PointKind::kMove;
    return moves;
  }

  static std::pair<Vector<float>, Vector<vexel::PointKind>> SegmentData(const vexel::Path& path) {
    std::pair<Vector<float>, Vector<vexel::PointKind>> data;
    for (const auto& node : path.nodes()) {
      data.first.push_back(static_cast<float>(node.point.x));
      data.first.push_back(static_cast<float>(node.point.y));
      data.second.push_back(node.kind);
    }
    return data;
  }

  // Cuts a line; `at` and `words` locate the operation that drew it. Left whole, it is copied as
  // read, or written as a line or a close when `whole_op` says so.
  bool Line(Point a, Point b, size_t at, size_t words, int32_t whole_op = -1) {
    if (Misses({a, b})) {
      EmitWhole(a, b, at, words, whole_op);
      return false;
    }
    const Point end = b;
    if (a == b) b.x += 0.002;
    vexel::Path segment;
    segment.MoveTo(a);
    segment.LineTo(b);
    if (!CutSegment(segment, a, b)) {
      EmitWhole(a, end, at, words, whole_op);
      return false;
    }
    return true;
  }

  void EmitWhole(Point a, Point b, size_t at, size_t words, int32_t whole_op) {
    if (whole_op < 0) return PassThrough(at, words, a, b);
    if (whole_op == kPDELineTo) {
      MoveIfAway(a);
      Write(kPDELineTo, {b});
      pen_ = b;
      return;
    }
    // A close goes back to the start of the subpath as written; after a cut that is elsewhere.
    MoveIfAway(a);
    if (Near(written_start_, subpath_start_)) {
      out_.push_back(kPDEClosePath);
    } else {
      Write(kPDELineTo, {b});
    }
    pen_ = b;
  }

  // Where a closed subpath was cut, its first piece starts at the corner where it closes and its
  // last piece ends there: the first goes after the last, so that the stroke keeps its join at
  // that corner instead of two ends.
  // A dashed stroke has no join there: its pattern ends where the outline closes and begins afresh
  // at its start, which each piece keeps only as a subpath of its own.
  void Rejoin() {
    const size_t begin = subpath_out_;
    if (dashed_ || !has_pen_ || !Near(pen_, subpath_start_) || out_.size() < begin + 3 ||
        out_[begin] != kPDEMoveTo) {
      return;
    }
    const Point start = inverse_.Apply(subpath_start_);
    constexpr double kFixedSlack = 2.0 / 65536;
    if (std::fabs(KSFixedToDouble(out_[begin + 1]) - start.x) > kFixedSlack ||
        std::fabs(KSFixedToDouble(out_[begin + 2]) - start.y) > kFixedSlack) {
      return;
    }
    size_t next = begin + 3;
    while (next < out_.size() && out_[next] != kPDEMoveTo && out_[next] != kPDERect) {
      next += 1 + OperandWords(out_[next]);
    }
    if (next >= out_.size()) return;
    const Vector<int32_t> first(out_.begin() + static_cast<ptrdiff_t>(begin + 3),
                                out_.begin() + static_cast<ptrdiff_t>(next));
    out_.erase(out_.begin() + static_cast<ptrdiff_t>(begin),
               out_.begin() + static_cast<ptrdiff_t>(next));
    out_.insert(out_.end(), first.begin(), first.end());
    // The pen is now where the first piece ended: what follows starts with a move.
    has_pen_ = false;
  }

  bool ClipStroke() {
    bool touched = false;
    has_pen_ = false;
    Point current = matrix_.Apply({0, 0});
    subpath_start_ = current;
    subpath_out_ = 0;
    for (size_t i = 0; i < data_.size();) {
      const size_t at = i;
      const int32_t op = data_[i++];
      const size_t words = OperandWords(op);
      if (i + words > data_.size()) break;
      switch (op) {
        case kPDEMoveTo: {
          current = subpath_start_ = Read(i);
          touched |= MoveTouches(current);
          // Written when something is drawn from it.
          has_pen_ = false;
          written_start_ = current;
          subpath_out_ = out_.size();
          break;
        }
        case kPDELineTo: {
          const Point next = Read(i);
          touched |= Line(current, next, at, 1 + words);
          current = next;
          break;
        }
        case kPDECurveTo:
        case kPDECurveToV:
        case kPDECurveToY: {
          const Point p0 = current;
          const Point c1 = op == kPDECurveToV ? current : Read(i);
          const Point c2 = op == kPDECurveTo    ? Read(i + 2)
                           : op == kPDECurveToV ? Read(i)
                                                : Read(i + 2);
          const Point p3 = op == kPDECurveTo ? Read(i + 4) : Read(i + 2);
          touched |= Curve(p0, c1, c2, p3, at, 1 + words);
          current = p3;
          break;
        }
        case kPDERect: {
          touched |= Rectangle(i, at);
          current = subpath_start_;
          break;
        }
        case kPDEClosePath:
          touched |= Line(current, subpath_start_, at, 1, kPDEClosePath);
          Rejoin();
          current = subpath_start_;
          subpath_out_ = out_.size();
          break;
        default:
          KSAssertFailed(__FILE__, __LINE__, "false");
          break;
      }
      i += words;
    }
    return touched;
  }

  bool Curve(Point p0, Point c1, Point c2, Point p3, size_t at, size_t words) {
    // A curve whose control points lie on its ends is the straight line between them.
    if (Near(p0, c1) && Near(c2, p3)) return Line(p0, p3, at, words, kPDELineTo);
    if (Misses({p0, c1, c2, p3})) {
      PassThrough(at, words, p0, p3);
      return false;
    }
    vexel::Path segment;
    segment.MoveTo(p0);
    segment.CurveTo(c1, c2, p3);
    const auto real = [](Point p) { return RealPoint{p.x, p.y}; };
    const CurvePiece uncut(real(p0), real(c1), real(c2), real(p3));
    if (!CutSegment(segment, p0, p3, &uncut)) {
      PassThrough(at, words, p0, p3);
      return false;
    }
    return true;
  }

  // A rectangle starts a subpath of its own, so it needs no move before it.
  void CopyRectangle(size_t at, Point corner) {
    out_.insert(out_.end(), data_.begin() + static_cast<ptrdiff_t>(at),
                data_.begin() + static_cast<ptrdiff_t>(at + 5));
    pen_ = written_start_ = corner;
    has_pen_ = true;
  }

  bool Rectangle(size_t i, size_t at) {
    const double x = KSFixedToDouble(data_[i]), y = KSFixedToDouble(data_[i + 1]);
    const double w = KSFixedToDouble(data_[i + 2]), h = KSFixedToDouble(data_[i + 3]);
    const Point corners[4] = {matrix_.Apply({x, y}), matrix_.Apply({x + w, y}),
                              matrix_.Apply({x + w, y + h}), matrix_.Apply({x, y + h})};
    subpath_start_ = corners[0];
    if (Misses({corners[0], corners[1], corners[2], corners[3]})) {
      CopyRectangle(at, corners[0]);
      return false;
    }
    vexel::Rect box = vexel::Rect::Nothing();
    for (Point p : corners) box.Include(p);
    const IntRect integer{
        static_cast<int>(std::trunc(box.x0)), static_cast<int>(std::trunc(box.y0)),
        static_cast<int>(std::trunc(box.x1)), static_cast<int>(std::trunc(box.y1))};
    if (region_->InPath(integer) == vexel::AreaOverlap::kInside) {
      // Nothing of it is written, so what follows begins with a move to its corner.
      pen_ = corners[0];
      has_pen_ = false;
      return true;
    }
    // Cut as four edges; unless one of them is touched the rectangle stays as it was.
    const size_t mark = out_.size();
    const Point pen = pen_;
    const bool had_pen = has_pen_;
    bool touched = false;
    has_pen_ = false;
    for (int e = 0; e < 4; ++e) {
      vexel::Path segment;
      segment.MoveTo(corners[e]);
      segment.LineTo(corners[(e + 1) % 4]);
      if (!CutSegment(segment, corners[e], corners[(e + 1) % 4])) {
        MoveIfAway(corners[e]);
        Write(kPDELineTo, {corners[(e + 1) % 4]});
        pen_ = corners[(e + 1) % 4];
      } else {
        touched = true;
      }
    }
    if (!touched) {
      out_.resize(mark);
      pen_ = pen;
      has_pen_ = had_pen;
      CopyRectangle(at, corners[0]);
    } else {
      subpath_out_ = mark;
      Rejoin();
    }
    written_start_ = corners[0];
    subpath_out_ = out_.size();
    return touched;
  }

  Vector<int32_t> data_, out_;
  Vector<CurvePiece> curves_;  // of the subpath being cut, for a fill
  vexel::Matrix matrix_, inverse_;
  uint32_t paint_ = 0;
  bool fill_only_ = false;
  bool dashed_ = false;
  const vexel::AreaPath* region_ = nullptr;
  vexel::Rect bounds_;
  Point pen_, pending_, subpath_start_, written_start_;
  bool has_pen_ = false;
  size_t subpath_out_ = 0;  // where the words of the subpath being cut begin in out_
};

}  // namespace

bool ClipPathToRegions(PDEPath element, std::span<const Region> regions, bool install) {
  if (regions.empty()) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return false;
  }
  const Vector<int32_t> data = PathData(element);
  if (data.empty()) return false;
  PathClipper clipper(element, data);
  bool changed = false;
  for (const Region& region : regions) {
    if (!region.outline) continue;
    if (clipper.Clip(*region.outline)) {
      changed = true;
      if (clipper.data().size() <= 3) break;
    }
  }
  if (changed && install) {
    PDEPathSetData(element, clipper.data().data(), static_cast<int32_t>(clipper.data().size() * 4));
  }
  return changed;
}

}  // namespace zolf::redaction

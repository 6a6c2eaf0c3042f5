#include "marking/redaction/path_clipper.h"

#include <cmath>

#include "marking/redaction/coverage.h"
#include "marking/redaction/curve_piece.h"
#include "marking/redaction/path_area.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"

namespace zolf::redaction {
namespace {

using vexel::IntRect;
using vexel::Point;

bool Near(Point a, Point b) { return std::fabs(a.x - b.x) < 0.001 && std::fabs(a.y - b.y) < 0.001; }

KSFixed ToFixed(double value) {
  Require(std::isfinite(value), kErrNumberOutOfRange);
  return KSDoubleToFixed(std::clamp(value, -32767.99, 32767.99));
}

class PathClipper {
 public:
  PathClipper(PDEPath element, const Vector<int32_t>& data) : data_(data) {
    KSFixedMatrix m;
    PDEElementGetMatrix(reinterpret_cast<PDEElement>(element), &m);
    const auto f = [](KSFixed v) { return KSFixedToDouble(v); };
    matrix_ = {f(m.a), f(m.b), f(m.c), f(m.d), f(m.h), f(m.v)};
    inverse_ = matrix_.Inverse().value_or(vexel::Matrix{});
    paint_ = PDEPathGetPaintOp(element);
    fill_only_ = (paint_ & (kPDEFill | kPDEEoFill)) && !(paint_ & kPDEStroke);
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

  // The words of each subpath: one begins at every move and every rectangle.
  Vector<std::pair<size_t, size_t>> Subpaths() const {
    Vector<std::pair<size_t, size_t>> ranges;
    size_t begin = 0;
    for (size_t i = 0; i < data_.size();) {
      const int32_t op = data_[i];
      const size_t words = op == kPDEMoveTo || op == kPDELineTo                         ? 2
                           : op == kPDECurveTo                                          ? 6
                           : op == kPDECurveToV || op == kPDECurveToY || op == kPDERect ? 4
                                                                                        : 0;
      if ((op == kPDEMoveTo || op == kPDERect) && i > begin) {
        ranges.push_back({begin, i});
        begin = i;
      }
      i += 1 + words;
    }
    if (begin < data_.size()) ranges.push_back({begin, data_.size()});
    return ranges;
  }

  // A filled path keeps every subpath that the region misses as it was written (so a rectangle
  // stays a rectangle and draws the same), and each other subpath becomes its area less the
  // region. That is the same area under either rule: the remnant of a subpath turns the way
  // the subpath did, so windings add up as before.
  bool ClipFill() {
    const vexel::FillRule rule =
        paint_ & kPDEEoFill ? vexel::FillRule::kEvenOdd : vexel::FillRule::kNonZero;
    bool touched = false;
    for (const auto& [begin, end] : Subpaths()) {
      const std::span<const int32_t> words(data_.data() + begin, end - begin);
      const vexel::Path own = SegmentPath(words);
      if (own.empty()) continue;
      const vexel::AreaPath area = vexel::AreaPath::FromPath(own, rule).Transform(matrix_);
      const vexel::Rect box = area.GetBoundingBox();
      const bool misses =
          box.x1 < bounds_.x0 || box.x0 > bounds_.x1 || box.y1 < bounds_.y0 || box.y0 > bounds_.y1;
      if (misses || area.Intersect(*region_).empty()) {
        out_.insert(out_.end(), words.begin(), words.end());
        continue;
      }
      touched = true;
      WriteArea(area.Subtract(*region_).path(), SignedArea(area.path()) < 0);
    }
    return touched;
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
        for (const Segment& s : segments) {
          if (s.curve) {
            Write(kPDECurveTo, {s.c1, s.c2, s.end});
          } else {
            Write(kPDELineTo, {s.end});
          }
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
          Write(kPDECurveTo, {segments[k].c2, segments[k].c1, to});
        } else {
          Write(kPDELineTo, {to});
        }
      }
      out_.push_back(kPDEClosePath);
    }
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
          MoveIfAway(pending_);
          Write(kPDELineTo, {nodes[i].point});
          pen_ = pending_ = nodes[i].point;
          break;
        case vexel::PointKind::kCurve:
          if (!uncut ||
              OnCurve(*uncut, pending_, nodes[i].point, nodes[i + 1].point, nodes[i + 2].point)) {
            MoveIfAway(pending_);
            Write(kPDECurveTo, {nodes[i].point, nodes[i + 1].point, nodes[i + 2].point});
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

  // Whether a piece's start, end and middle all lie on the curve it was cut from.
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

  // Cuts a line; `at` and `words` locate the operation that drew it.
  bool Line(Point a, Point b, size_t at, size_t words, int32_t close_op = -1) {
    if (Misses({a, b})) {
      EmitWhole(a, b, at, words, close_op);
      return false;
    }
    if (a == b) b.x += 0.002;
    vexel::Path segment;
    segment.MoveTo(a);
    segment.LineTo(b);
    if (!CutSegment(segment, a, b)) {
      EmitWhole(a, b, at, words, close_op);
      return false;
    }
    return true;
  }

  void EmitWhole(Point a, Point b, size_t at, size_t words, int32_t close_op) {
    if (close_op < 0) return PassThrough(at, words, a, b);
    // A close goes back to the start of the subpath as written; after a cut that is elsewhere.
    MoveIfAway(a);
    if (Near(written_start_, subpath_start_)) {
      out_.push_back(kPDEClosePath);
    } else {
      Write(kPDELineTo, {b});
    }
    pen_ = b;
  }

  bool ClipStroke() {
    bool touched = false;
    has_pen_ = false;
    Point current = matrix_.Apply({0, 0});
    subpath_start_ = current;
    for (size_t i = 0; i < data_.size();) {
      const size_t at = i;
      const int32_t op = data_[i++];
      const size_t words = op == kPDEMoveTo || op == kPDELineTo                         ? 2
                           : op == kPDECurveTo                                          ? 6
                           : op == kPDECurveToV || op == kPDECurveToY || op == kPDERect ? 4
                                                                                        : 0;
      if (i + words > data_.size()) break;
      switch (op) {
        case kPDEMoveTo: {
          current = subpath_start_ = Read(i);
          IntRect box{static_cast<int>(std::trunc(current.x)),
                      static_cast<int>(std::trunc(current.y)),
                      static_cast<int>(std::trunc(current.x)) + 1,
                      static_cast<int>(std::trunc(current.y)) + 1};
          if (region_->InPath(box) != vexel::AreaOverlap::kApart) touched = true;
          // Written when something is drawn from it.
          has_pen_ = false;
          written_start_ = current;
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
          current = subpath_start_;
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
      pen_ = corners[0];
      has_pen_ = true;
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
    }
    written_start_ = corners[0];
    return touched;
  }

  Vector<int32_t> data_, out_;
  vexel::Matrix matrix_, inverse_;
  uint32_t paint_ = 0;
  bool fill_only_ = false;
  const vexel::AreaPath* region_ = nullptr;
  vexel::Rect bounds_;
  Point pen_, pending_, subpath_start_, written_start_;
  bool has_pen_ = false;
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

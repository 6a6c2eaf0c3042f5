/*
 * Does the geometry behind areas: conversion to the grid, bounds, point tests, the engine's
 * booleans, the cutting of open paths and the way back from polygons to curves. Cutting splits
 * each segment where it crosses an area's edges and keeps or drops every part by testing its
 * middle. Rebuilding looks up a result's vertices in the traces that flattening stored with the
 * operands, so it depends on exact grid positions. Bounds must be current before a point is tested
 * or a path is cut, because both read them.
 */
#include "graphics/area/area_polygons.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "runtime/error.h"

namespace zolf::vexel {

int64_t ToGrid(double value) {
  // Checked before rounding, because llround has no defined result for a value that does not fit.
  // In range, 0.5 becomes 32768, and halves of a cell round away from zero.
  Require(std::isfinite(value) && std::fabs(value) <= kAreaCoordinateLimit, kErrNumberOutOfRange);
  return std::llround(value * kAreaGrid);
}

// Must run again whenever the paths change. Without points the starting values remain, and x0 > x1
// is what IsEmpty tests.
void AreaPolygons::ComputeBounds() {
  x0 = y0 = INT64_MAX;
  x1 = y1 = INT64_MIN;
  for (const auto& polygon : paths) {
    for (const auto& p : polygon) {
      x0 = std::min<int64_t>(x0, p.X);
      y0 = std::min<int64_t>(y0, p.Y);
      x1 = std::max<int64_t>(x1, p.X);
      y1 = std::max<int64_t>(y1, p.Y);
    }
  }
}

namespace {

double Cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
Point At(const ClipperLib::IntPoint& p) { return {FromGrid(p.X), FromGrid(p.Y)}; }

// Half a grid cell: the engine's own resolution.
constexpr double kOnEdge = 0.5 / kAreaGrid;

// The cross product over the length is p's distance from the line, and `along` is how far p's
// projection lies from a. Both allow half a cell, so points just past an end still count. A
// segment without length is treated as a point, which also avoids dividing by zero.
bool OnSegment(Point p, Point a, Point b) {
  const Point d = b - a;
  const double length = d.Length();
  if (length == 0) return (p - a).Length() <= kOnEdge;
  if (std::fabs(Cross(d, p - a)) / length > kOnEdge) return false;
  const double along = Dot(p - a, d) / length;
  return along >= -kOnEdge && along <= length + kOnEdge;
}

}  // namespace

bool AreaPolygons::Contains(Point p) const {
  if (IsEmpty()) return false;
  const double gx = p.x * kAreaGrid, gy = p.y * kAreaGrid;
  // The margin of one cell keeps this shortcut from rejecting points that OnSegment would accept
  // just outside the bounds.
  if (gx < x0 - 1 || gx > x1 + 1 || gy < y0 - 1 || gy > y1 + 1) return false;
  int winding = 0;
  for (const auto& polygon : paths) {
    for (size_t i = 0, n = polygon.size(); i < n; ++i) {
      const Point a = At(polygon[i]), b = At(polygon[(i + 1) % n]);
      if (OnSegment(p, a, b)) return true;
      // The winding number counts upward crossings left of p less downward ones (8.5.3.3.2).
      if (a.y <= p.y) {
        // One end of the edge is included and the other is not, so a vertex level with p is not
        // counted twice. For the square (0,0), (4,0), (4,4), (0,4) and p = (1,1), the edge from
        // (4,0) to (4,4) has cross product 12 and adds 1; the edge from (0,4) down to (0,0) gives
        // 4, which is not negative, so the winding stays 1.
        if (b.y > p.y && Cross(b - a, p - a) > 0) ++winding;
      } else if (b.y <= p.y && Cross(b - a, p - a) < 0) {
        --winding;
      }
    }
  }
  return rule == ClipperLib::pftEvenOdd ? (winding & 1) != 0 : winding != 0;
}

ClipperLib::Paths RunBoolean(ClipperLib::ClipType type, const AreaPolygons& subject,
                             const AreaPolygons& clip) {
  ClipperLib::Paths result;
  try {
    ClipperLib::Clipper engine;
    // The flag marks the paths as closed: both operands are filled polygons here, and open paths
    // go through CutOpenPath.
    engine.AddPaths(subject.paths, ClipperLib::ptSubject, true);
    engine.AddPaths(clip.paths, ClipperLib::ptClip, true);
    engine.Execute(type, result, subject.rule, clip.rule);
  } catch (const std::bad_alloc&) {
    // Caught separately so that lack of memory keeps its own error code; whatever else is thrown
    // becomes a range error.
    Raise(kErrNoMemory);
  } catch (...) {
    Raise(kErrNumberOutOfRange);
  }
  return result;
}

namespace {

struct Cubic {
  Point p0, p1, p2, p3;

  Point At(double t) const {
    const double u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * t * u * u) + p2 * (3 * t * t * u) + p3 * (t * t * t);
  }
  // The part between two parameters (de Casteljau, twice).
  Cubic Between(double t0, double t1) const {
    // After the first split the remaining curve runs from 0 to t1, so t0 has to be rescaled.
    // Between(0.25, 0.5) takes the left half and then splits that at 0.5. With t1 = 0 the left
    // part is already a single point, and the division is skipped.
    const Cubic left = SplitLeft(t1);
    return t1 > 0 ? left.SplitRight(t0 / t1) : left;
  }
  Cubic SplitLeft(double t) const {
    const Point a = Mix(p0, p1, t), b = Mix(p1, p2, t), c = Mix(p2, p3, t);
    const Point d = Mix(a, b, t), e = Mix(b, c, t);
    return {p0, a, d, Mix(d, e, t)};
  }
  Cubic SplitRight(double t) const {
    const Point a = Mix(p0, p1, t), b = Mix(p1, p2, t), c = Mix(p2, p3, t);
    const Point d = Mix(a, b, t), e = Mix(b, c, t);
    return {Mix(d, e, t), e, c, p3};
  }
  static Point Mix(Point a, Point b, double t) { return a + (b - a) * t; }
};

// The roots in (0, 1) of a x^3 + b x^2 + c x + d, by bisection between the turning points.
void CubicRoots(double a, double b, double c, double d, Vector<double>& roots) {
  // Between turning points the polynomial only rises or only falls, so each interval holds at most
  // one crossing. For t^2 - t + 0.21 the turning point 0.5 gives the values 0.21, -0.04 and 0.21,
  // and the two halves yield 0.3 and 0.7.
  const auto f = [&](double t) { return ((a * t + b) * t + c) * t + d; };
  // Room for 0, at most two turning points and 1.
  double cuts[4] = {0, 0, 0, 1};
  int count = 1;
  // Turning points: roots of 3a t^2 + 2b t + c.
  const double qa = 3 * a, qb = 2 * b, qc = c;
  if (std::fabs(qa) > 1e-300) {
    const double disc = qb * qb - 4 * qa * qc;
    if (disc >= 0) {
      const double s = std::sqrt(disc);
      for (double t : {(-qb - s) / (2 * qa), (-qb + s) / (2 * qa)}) {
        if (t > 0 && t < 1) cuts[count++] = t;
      }
    }
  } else if (std::fabs(qb) > 1e-300) {
    const double t = -qc / qb;
    if (t > 0 && t < 1) cuts[count++] = t;
  }
  // The sign of a decides which of the two turning points comes first, so they are sorted before 1
  // is put behind them.
  std::sort(cuts + 1, cuts + count);
  cuts[count] = 1;
  for (int i = 0; i < count; ++i) {
    double lo = cuts[i], hi = cuts[i + 1];
    double flo = f(lo), fhi = f(hi);
    // A zero exactly at an interval's start is taken here, which also finds a curve that touches
    // the line at a turning point without crossing it. The parameter 0 itself is left out, because
    // callers want roots strictly inside.
    if (flo == 0) {
      if (lo > 0) roots.push_back(lo);
      continue;
    }
    if ((flo < 0) == (fhi < 0)) continue;
    // Halving [0, 1] reaches 1e-13 within 44 steps, so the count of 80 is just a backstop. The
    // width is finer than the 1e-12 below which Segment ignores a slice.
    for (int step = 0; step < 80 && hi - lo > 1e-13; ++step) {
      const double mid = (lo + hi) / 2, fmid = f(mid);
      if ((fmid < 0) == (flo < 0)) {
        lo = mid;
        flo = fmid;
      } else {
        hi = mid;
      }
    }
    const double t = (lo + hi) / 2;
    if (t > 0 && t < 1) roots.push_back(t);
  }
}

// Writes the kept pieces into one path and is used for a single cut, since Cut moves that path
// out. It refers to the area without owning it, so the area must outlive it.
class OpenPathCutter {
 public:
  OpenPathCutter(const AreaPolygons& area, bool keep_inside)
      : area_(area), keep_inside_(keep_inside) {
    bounds_ = Rect{FromGrid(area.x0), FromGrid(area.y0), FromGrid(area.x1), FromGrid(area.y1)};
  }

  Path Cut(const Path& path) {
    const auto nodes = path.nodes();
    Point current{}, start{};
    for (size_t i = 0; i < nodes.size(); ++i) {
      const Point p = nodes[i].point;
      switch (nodes[i].kind) {
        case PointKind::kMove:
          current = start = p;
          // The move is not written yet: Emit writes one when a piece is kept, so subpaths that
          // are dropped leave no stray moves.
          joined_ = false;
          break;
        case PointKind::kLine:
          Segment({current, current, p, p}, true);
          current = p;
          break;
        case PointKind::kCurve:
          Segment({current, p, nodes[i + 1].point, nodes[i + 2].point}, false);
          current = nodes[i + 2].point;
          i += 2;
          break;
        case PointKind::kClose:
          // A close is cut as a plain line back to the start, and the output never gets a close of
          // its own. Pieces of a closed subpath therefore come out open.
          Segment({current, current, start, start}, true);
          current = start;
          joined_ = false;
          break;
      }
    }
    return std::move(out_);
  }

 private:
  // No edge is crossed between neighbouring parameters, so the middle of a slice decides for all
  // of it. A line from (-5,5) to (15,5) over a square from 0 to 10 gives 0, 0.25, 0.75, 1; the
  // middle slice is inside, the outer two are not. Contains counts edges as inside, so a piece
  // along an edge is kept by an intersection and dropped by a subtraction.
  void Segment(const Cubic& curve, bool line) {
    params_.clear();
    params_.push_back(0);
    Crossings(curve, line);
    params_.push_back(1);
    std::sort(params_.begin(), params_.end());
    // Neighbouring runs that are both kept become one piece.
    double run_start = -1;
    for (size_t i = 0; i + 1 < params_.size(); ++i) {
      const double t0 = params_[i], t1 = params_[i + 1];
      // Crossing at a shared vertex is found once for each edge, and such near-duplicates leave
      // slices too thin to test.
      if (t1 - t0 < 1e-12) continue;
      const Point mid =
          line ? Cubic::Mix(curve.p0, curve.p3, (t0 + t1) / 2) : curve.At((t0 + t1) / 2);
      const bool keep = area_.Contains(mid) == keep_inside_;
      if (keep && run_start < 0) run_start = t0;
      if (!keep && run_start >= 0) {
        Emit(curve, line, run_start, t0);
        run_start = -1;
      }
      // A gap breaks the chain, so the next kept piece has to begin with a move.
      if (!keep) joined_ = false;
    }
    if (run_start >= 0) Emit(curve, line, run_start, 1);
  }

  void Emit(const Cubic& curve, bool line, double t0, double t1) {
    // At the parameters 0 and 1 the original points are used, not computed ones, so that pieces of
    // successive segments meet exactly.
    const Point from = t0 == 0 ? curve.p0
                       : line  ? Cubic::Mix(curve.p0, curve.p3, t0)
                               : curve.At(t0);
    if (!joined_) out_.MoveTo(from);
    if (line) {
      out_.LineTo(t1 == 1 ? curve.p3 : Cubic::Mix(curve.p0, curve.p3, t1));
    } else {
      Cubic piece = curve.Between(t0, t1);
      piece.p0 = from;
      if (t1 == 1) piece.p3 = curve.p3;
      out_.CurveTo(piece.p1, piece.p2, piece.p3);
    }
    joined_ = t1 == 1;
  }

  void Crossings(const Cubic& curve, bool line) {
    // A curve stays within the hull of its control points, so an edge whose box misses this one
    // cannot cross it.
    Rect box = Rect::Between(curve.p0, curve.p3);
    box.Include(curve.p1);
    box.Include(curve.p2);
    if (box.Intersect(bounds_).IsNothing()) return;
    for (const auto& polygon : area_.paths) {
      for (size_t i = 0, n = polygon.size(); i < n; ++i) {
        const Point e0 = At(polygon[i]), e1 = At(polygon[(i + 1) % n]);
        if (box.Intersect(Rect::Between(e0, e1)).IsNothing()) continue;
        if (line) {
          LineCrossing(curve.p0, curve.p3, e0, e1);
        } else {
          CurveCrossings(curve, e0, e1);
        }
      }
    }
  }

  void LineCrossing(Point a, Point b, Point e0, Point e1) {
    const Point d = b - a, e = e1 - e0;
    const double denominator = Cross(d, e);
    if (denominator == 0) return;  // parallel: the mid-points decide
    // Solves a + t d = e0 + s e. From (-5,5) to (15,5) against the edge (10,0) to (10,10), the
    // denominator is 200, t is 150 / 200 = 0.75 and s is 0.5. The ends of the edge are included,
    // so a crossing through a vertex is not lost between two edges.
    const double t = Cross(e0 - a, e) / denominator;
    const double s = Cross(e0 - a, d) / denominator;
    if (t > 0 && t < 1 && s >= 0 && s <= 1) params_.push_back(t);
  }

  void CurveCrossings(const Cubic& c, Point e0, Point e1) {
    const Point e = e1 - e0;
    const double length2 = Dot(e, e);
    if (length2 == 0) return;
    // Projecting the curve on the edge's normal leaves a cubic in t that is zero where the curve
    // meets the edge's line. The normal need not have unit length, since scaling a polynomial does
    // not move its roots.
    const Point normal{-e.y, e.x};
    const Point k3 = c.p3 - c.p0 + (c.p1 - c.p2) * 3;
    const Point k2 = (c.p0 - c.p1 * 2 + c.p2) * 3;
    const Point k1 = (c.p1 - c.p0) * 3;
    roots_.clear();
    CubicRoots(Dot(normal, k3), Dot(normal, k2), Dot(normal, k1), Dot(normal, c.p0 - e0), roots_);
    for (double t : roots_) {
      // The roots belong to the endless line; s tells whether the point lies on the edge itself,
      // with a little slack for rounding.
      const double s = Dot(c.At(t) - e0, e) / length2;
      if (s >= -1e-9 && s <= 1 + 1e-9) params_.push_back(t);
    }
  }

  const AreaPolygons& area_;
  const bool keep_inside_;
  Rect bounds_;
  Path out_;
  bool joined_ = false;  // the last piece written ends where the next one starts
  Vector<double> params_, roots_;
};

}  // namespace

Path CutOpenPath(const Path& path, const AreaPolygons& area, bool keep_inside) {
  return OpenPathCutter(area, keep_inside).Cut(path);
}

}  // namespace zolf::vexel

namespace zolf::vexel {
namespace {

// The pointer leads into a source's curves, so the sources must stay unchanged while it is in use.
// It is null for a vertex that no curve traced.
struct Traced {
  const CurveTrace* curve = nullptr;
  double t = 0;
  uint64_t id = 0;  // tells curves of different sources apart
};

class CurveRebuilder {
 public:
  explicit CurveRebuilder(std::span<const AreaPolygons* const> sources) : sources_(sources) {}

  void Add(const ClipperLib::Path& polygon) {
    const size_t n = polygon.size();
    if (n < 3) return;
    Vector<Traced> traced(n);
    size_t start = n;
    for (size_t i = 0; i < n; ++i) {
      traced[i] = Find(polygon[i]);
      // Starting at an untraced vertex ensures that no run of curve points wraps round the end of
      // the list.
      if (!traced[i].curve && start == n) start = i;
    }
    const auto at = [&](size_t i) { return At(polygon[i % n]); };
    if (start == n) {
      // Every vertex lies inside one curve: too little to place the pieces, so lines it is.
      path_.MoveTo(at(0));
      for (size_t i = 1; i < n; ++i) path_.LineTo(at(i));
      path_.Close();
      return;
    }
    path_.MoveTo(at(start));
    // k counts vertices from the start, and k = n is the start again. For S, a, b, c, E, with a, b
    // and c traced to one curve of four steps, the run covers k = 1 to 3 and one piece is drawn
    // from S to E. Next, k = 5 finds S, and the close draws the last side.
    for (size_t k = 1; k <= n;) {
      const size_t i = (start + k) % n;
      if (!traced[i].curve) {
        if (k < n) path_.LineTo(at(i));
        ++k;
        continue;
      }
      // A run of vertices on one curve, from the vertex before it to the vertex after it.
      const Traced& first = traced[i];
      size_t last = k;
      while (last + 1 < n + 1 && traced[(start + last + 1) % n].curve == first.curve &&
             traced[(start + last + 1) % n].id == first.id) {
        ++last;
      }
      const size_t end_k = std::min(last + 1, n);
      const Traced& final_point = traced[(start + last) % n];
      // A boolean may return an outline that runs against its curve. The parameters then fall
      // along the run, and the neighbours are sought in that direction.
      const double direction = final_point.t >= first.t ? 1 : -1;
      const double step = 1.0 / first.curve->steps;
      const Point from = at(start + k - 1), to = at(start + end_k);
      const double t0 = Parameter(*first.curve, from, first, -direction * step);
      const double t1 = Parameter(*first.curve, to, final_point, direction * step);
      EmitPiece(*first.curve, t0, t1, from, to);
      // This piece already ended at the start vertex, so just the close is left.
      if (end_k == n) break;
      k = end_k + 1;
    }
    path_.Close();
  }

  Path Take() { return std::move(path_); }

 private:
  Traced Find(const ClipperLib::IntPoint& p) const {
    for (size_t s = 0; s < sources_.size(); ++s) {
      const AreaPolygons* source = sources_[s];
      if (!source || source->traced.empty()) continue;
      const auto found = source->traced.find({p.X, p.Y});
      if (found == source->traced.end()) continue;
      const CurveTrace& curve = source->curves[found->second.curve];
      return {&curve, static_cast<double>(found->second.step) / curve.steps,
              (uint64_t{s} << 32) | found->second.curve};
    }
    return {};
  }

  // The parameter of a vertex next to a run: a curve's end, or a point on the chord from the
  // run's end vertex to the curve's next flattened point.
  static double Parameter(const CurveTrace& curve, Point p, const Traced& neighbour, double step) {
    const auto same = [](Point a, Point b) {
      return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) < 2.0 / kAreaGrid;
    };
    // Ends are matched with a tolerance of two cells, since the vertex was rounded to the grid and
    // the stored end was not.
    if (same(p, curve.p0)) return 0;
    if (same(p, curve.p3)) return 1;
    // If a run ends at t = 0.5 on a curve of four steps and p lies halfway along the next chord,
    // the result is 0.5 + 0.25 * 0.5 = 0.625. A chord without length gives a share of 0 and so the
    // neighbour's own parameter.
    const double tn = std::clamp(neighbour.t + step, 0.0, 1.0);
    const Point a = PointAt(curve, neighbour.t), b = PointAt(curve, tn);
    const double chord = (b - a).Length();
    const double share = chord > 0 ? std::clamp((p - a).Length() / chord, 0.0, 1.0) : 0;
    return neighbour.t + (tn - neighbour.t) * share;
  }

  static Point PointAt(const CurveTrace& c, double t) {
    const double u = 1 - t;
    return c.p0 * (u * u * u) + c.c1 * (3 * t * u * u) + c.c2 * (3 * t * t * u) +
           c.p3 * (t * t * t);
  }

  void EmitPiece(const CurveTrace& c, double t0, double t1, Point from, Point to) {
    const Cubic whole{c.p0, c.c1, c.c2, c.p3};
    // Between expects rising parameters, so a backward piece is cut forward and its four points
    // are then reversed.
    Cubic piece = whole.Between(std::min(t0, t1), std::max(t0, t1));
    if (t0 > t1) piece = {piece.p3, piece.p2, piece.p1, piece.p0};
    // The ends are the polygon's own vertices, so that the outline stays closed; the control
    // points move with them.
    piece.p1 = piece.p1 + (from - piece.p0);
    piece.p2 = piece.p2 + (to - piece.p3);
    path_.CurveTo(piece.p1, piece.p2, to);
  }

  std::span<const AreaPolygons* const> sources_;
  Path path_;
};

}  // namespace

Path RebuildCurves(const ClipperLib::Paths& paths, std::span<const AreaPolygons* const> sources) {
  CurveRebuilder rebuilder(sources);
  // The polygons become subpaths of one path, in their given order. Without sources no vertex is
  // traced, and all sides come out as lines.
  for (const auto& polygon : paths) rebuilder.Add(polygon);
  return rebuilder.Take();
}

}  // namespace zolf::vexel

#include "marking/redaction/dash_pieces.h"

#include <cmath>
#include <optional>

#include "graphics/area/area_path.h"
#include "graphics/outline/flatten.h"
#include "marking/redaction/path_area.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"
#include "zolf/content_objects.h"

namespace zolf::redaction {
namespace {

using vexel::Point;

PDEElement Element(PDEPath path) { return reinterpret_cast<PDEElement>(path); }

struct Dash {
  double phase = 0;
  double period = 0;
};

std::optional<Dash> DashOf(PDEPath path) {
  PDEGraphicState state;
  if (!PDEElementHasGState(Element(path), &state, sizeof state)) return std::nullopt;
  const int32_t count = std::clamp(state.dash.count, 0, 11);
  Dash dash{KSFixedToDouble(state.dash.phase), 0};
  for (int32_t i = 0; i < count; ++i) {
    const double length = KSFixedToDouble(state.dash.lengths[i]);
    if (length < 0) return std::nullopt;
    dash.period += length;
  }
  // An odd number of lengths serves as dashes and as gaps in turn.
  if (count % 2) dash.period *= 2;
  if (!(dash.period > 0)) return std::nullopt;
  return dash;
}

// One subpath as the stroke follows it: its points in the space of the regions, curves flattened
// as the cutting flattens them, and the length from its start to each point in the element's
// own space, where the dash lengths are.
struct Trace {
  Vector<Point> points;
  Vector<double> lengths;
};

Vector<Trace> Traces(std::span<const int32_t> words, const vexel::Matrix& matrix,
                     const vexel::Matrix& inverse) {
  Vector<Trace> traces;
  vexel::Flattener().Flatten(
      SegmentPath(words), matrix, vexel::kAreaFlatness, [&](vexel::Polyline line, bool closed) {
        Trace trace;
        double run = 0;
        Point last;
        for (size_t i = 0; i < line.size() + closed; ++i) {
          const Point p = line[i % line.size()].point, own = inverse.Apply(p);
          if (i > 0) run += (own - last).Length();
          trace.points.push_back(p);
          trace.lengths.push_back(run);
          last = own;
        }
        traces.push_back(std::move(trace));
      });
  return traces;
}

// A place along the uncut stroke: its subpath and the length of that subpath up to it.
struct Place {
  size_t trace = 0;
  double length = 0;
};

// How far the start of a piece may lie from the flattened uncut stroke, in the regions' space:
// the flattening's own error and the rounding of written points.
constexpr double kOnStroke = 5 * vexel::kAreaFlatness;

// The first place at or after `from` where the uncut stroke passes through `p`.
std::optional<Place> Locate(Point p, const Vector<Trace>& uncut, Place from) {
  constexpr double kBack = 1e-3;
  for (size_t t = from.trace; t < uncut.size(); ++t) {
    const Trace& trace = uncut[t];
    for (size_t k = 0; k + 1 < trace.points.size(); ++k) {
      if (t == from.trace && trace.lengths[k + 1] < from.length - kBack) continue;
      const Point a = trace.points[k], d = trace.points[k + 1] - a;
      const double squared = d.x * d.x + d.y * d.y;
      const double along =
          squared > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / squared, 0.0, 1.0)
                      : 0.0;
      if ((a + d * along - p).Length() >= kOnStroke) continue;
      const double length = trace.lengths[k] + along * (trace.lengths[k + 1] - trace.lengths[k]);
      if (t == from.trace && length < from.length - kBack) continue;
      return Place{t, length};
    }
  }
  return std::nullopt;
}

struct Piece {
  std::span<const int32_t> words;
  KSFixed phase = 0;
};

}  // namespace

bool DrawsDashes(PDEPath path) { return DashOf(path).has_value(); }

Vector<PDEPath> SeparateDashedPieces(PDEPath path, std::span<const int32_t> before) {
  const std::optional<Dash> dash = DashOf(path);
  if (!dash) return {};
  KSFixedMatrix m;
  PDEElementGetMatrix(Element(path), &m);
  const auto f = [](KSFixed v) { return KSFixedToDouble(v); };
  const vexel::Matrix matrix{f(m.a), f(m.b), f(m.c), f(m.d), f(m.h), f(m.v)};
  const std::optional<vexel::Matrix> inverse = matrix.Inverse();
  if (!inverse) return {};
  const Vector<Trace> uncut = Traces(before, matrix, *inverse);
  const Vector<int32_t> after = PathData(path);
  PDEGraphicState state;
  PDEElementGetGState(Element(path), &state, sizeof state);

  Vector<int32_t> kept;
  Vector<Piece> moved;
  Place from;
  for (const std::span<const int32_t> words : Subpaths(after)) {
    const Vector<Trace> drawn = Traces(words, matrix, *inverse);
    std::optional<Place> place;
    // A piece the stroke follows as more than one subpath (it closes and goes on) keeps the
    // pattern's phase; one that cannot be found on the uncut stroke stays as it is.
    if (drawn.size() == 1) place = Locate(drawn[0].points[0], uncut, from);
    if (place) {
      // The next piece starts no earlier than where this one ends.
      from = {place->trace, place->length + std::max(0.0, drawn[0].lengths.back() - kOnStroke)};
      double phase = std::fmod(dash->phase + place->length, dash->period);
      if (phase < 0) phase += dash->period;
      const KSFixed fixed = KSDoubleToFixed(phase);
      if (std::abs(fixed - state.dash.phase) > 1) {
        moved.push_back({words, fixed});
        continue;
      }
    }
    kept.insert(kept.end(), words.begin(), words.end());
  }
  if (moved.empty()) return {};
  // Every piece starts elsewhere in the pattern: the element takes the first of them.
  if (kept.empty()) {
    kept.assign(moved.front().words.begin(), moved.front().words.end());
    state.dash.phase = moved.front().phase;
    PDEElementSetGState(Element(path), &state, sizeof state);
    moved.erase(moved.begin());
  }
  PDEPathSetData(path, kept.data(), static_cast<int32_t>(kept.size() * 4));
  Vector<PDEPath> copies;
  ScopeExit release([&] {
    for (const PDEPath copy : copies) PDERelease(reinterpret_cast<PDEObject>(copy));
  });
  for (const Piece& piece : moved) {
    const auto copy =
        reinterpret_cast<PDEPath>(PDEElementCopy(Element(path), kPDEElementCopyClipping));
    copies.push_back(copy);
    PDEPathSetData(copy, piece.words.data(), static_cast<int32_t>(piece.words.size() * 4));
    state.dash.phase = piece.phase;
    PDEElementSetGState(Element(copy), &state, sizeof state);
  }
  release.Dismiss();
  return copies;
}

}  // namespace zolf::redaction

#include "marking/redaction/dash_pieces.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "cos/objects/views.h"
#include "graphics/area/area_path.h"
#include "graphics/outline/flatten.h"
#include "marking/redaction/path_area.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"
#include "zolf/content_ext_gstate.h"
#include "zolf/content_objects.h"

namespace zolf::redaction {
namespace {

using vexel::Point;

// The lengths that the dash pattern of an element's own state holds at the most.
constexpr int32_t kMostDashes = 11;
// Phases closer than this draw alike: a unit of 16.16 numbers.
constexpr double kSamePhase = 1.0 / 65536;

PDEElement Element(PDEPath path) { return reinterpret_cast<PDEElement>(path); }

struct Dash {
  Vector<double> lengths;
  double phase = 0;
  double period = 0;
  CosDict state;  // the ExtGState that sets the pattern, if one does
};

// The pattern a stroke is drawn with. An ExtGState's D wins over the element's own pattern: the
// state is written after it.
std::optional<Dash> DashOf(PDEPath path) {
  PDEGraphicState state;
  if (!PDEElementHasGState(Element(path), &state, sizeof state)) return std::nullopt;
  Dash dash;
  CosDict ext;
  if (state.ext_gstate) {
    CosObj dict;
    PDEExtGStateGetCosObj(state.ext_gstate, &dict);
    ext = CosDict(dict);
  }
  const CosArray d = ext ? ext.FindArray(atoms::D) : CosArray();
  if (d.size() == 2 && d[0].IsArray() && d[1].IsNumber()) {
    const CosArray lengths = d[0].AsArray();
    dash.lengths.resize(static_cast<size_t>(lengths.size()));
    if (!lengths.ReadNumbers(dash.lengths)) return std::nullopt;
    dash.phase = *d[1].AsNumber();
    dash.state = ext;
  } else {
    for (int32_t i = 0; i < std::clamp(state.dash.count, 0, kMostDashes); ++i) {
      dash.lengths.push_back(KSFixedToDouble(state.dash.lengths[i]));
    }
    dash.phase = KSFixedToDouble(state.dash.phase);
  }
  for (const double length : dash.lengths) {
    if (length < 0) return std::nullopt;
    dash.period += length;
  }
  // An odd number of lengths serves as dashes and as gaps in turn.
  if (dash.lengths.size() % 2) dash.period *= 2;
  if (!(dash.period > 0) || !std::isfinite(dash.period)) return std::nullopt;
  return dash;
}

// Gives an element the pattern at another phase: in its own state, or in a copy of the ExtGState
// that sets it.
void SetPhase(PDEPath path, const Dash& dash, double phase) {
  PDEGraphicState state;
  PDEElementGetGState(Element(path), &state, sizeof state);
  PDEExtGState made = nullptr;
  const ScopeExit release([&] {
    if (made) PDERelease(reinterpret_cast<PDEObject>(made));
  });
  if (dash.state) {
    const CosDoc doc = dash.state.Doc();
    made = PDEExtGStateCreateNew(doc);
    CosObj dict;
    PDEExtGStateGetCosObj(made, &dict);
    const CosDict copy(dict);
    for (const CosEntry entry : dash.state) {
      if (!(entry.key == CosName(atoms::D)))
        copy.Put(entry.key, CosObjCopy(entry.value, doc, false));
    }
    copy.Put(atoms::D,
             CosArray::New(doc, {CosArray::NewNumbers(doc, dash.lengths), CosValue::Real(phase)}));
    state.ext_gstate = made;
  } else {
    state.dash.phase = KSDoubleToFixed(phase);
  }
  PDEElementSetGState(Element(path), &state, sizeof state);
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
    // The lengths grow along the trace: the search starts at the segment where `from` lies.
    size_t first = 0;
    if (t == from.trace) {
      const auto at = std::ranges::lower_bound(trace.lengths, from.length - kBack);
      first = static_cast<size_t>(std::max<ptrdiff_t>(at - trace.lengths.begin() - 1, 0));
    }
    for (size_t k = first; k + 1 < trace.points.size(); ++k) {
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
  double phase = 0;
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
      // The next piece starts where this one ends or later: past its middle, which a stroke that
      // crosses itself cannot confuse with an earlier stretch.
      from = {place->trace, place->length + drawn[0].lengths.back() / 2};
      double phase = std::fmod(dash->phase + place->length, dash->period);
      if (phase < 0) phase += dash->period;
      if (std::fabs(phase - dash->phase) > kSamePhase) {
        moved.push_back({words, phase});
        continue;
      }
    }
    kept.insert(kept.end(), words.begin(), words.end());
  }
  if (moved.empty()) return {};
  // Every piece starts elsewhere in the pattern: the element takes the first of them.
  if (kept.empty()) {
    kept.assign(moved.front().words.begin(), moved.front().words.end());
    SetPhase(path, *dash, moved.front().phase);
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
    SetPhase(copy, *dash, piece.phase);
  }
  release.Dismiss();
  return copies;
}

}  // namespace zolf::redaction

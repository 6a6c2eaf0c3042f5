#include "marking/redaction/pass_patterns.h"

#include <algorithm>
#include <cmath>

#include "cos/objects/views.h"
#include "marking/redaction/path_area.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed_geometry.h"
#include "zolf/content_shadings.h"
#include "zolf/content_writer.h"

namespace zolf::redaction {
namespace {

// Less than this share of a cell, left between what the cells show, is the rounding of the grid.
constexpr double kCellRounding = 1e-9;

// The tiling pattern `pattern` with what its cells draw under the regions, within the box that
// a painting covers, taken out; none when nothing there goes. `shape` is what the painting
// paints, when it is known more closely than by its box.
std::optional<CosObj> RedactedCells(CosObj pattern, const KSFixedRect& box,
                                    const std::optional<vexel::AreaPath>& shape,
                                    const RegionList& meeting, PassSettings& settings, int depth) {
  const CosStream stream(pattern);
  if (!stream.IsStream() || stream.FindInt(atoms::PatternType).value_or(0) != 1) {
    return std::nullopt;
  }
  double cell[4];
  const CosArray bbox = stream.FindArray(atoms::BBox);
  if (bbox.size() != 4 || !bbox.ReadNumbers(std::span(cell, 4))) return std::nullopt;
  double m[6] = {1, 0, 0, 1, 0, 0};
  const CosArray matrix = stream.FindArray(atoms::Matrix);
  if (matrix.size() == 6 && !matrix.ReadNumbers(std::span(m, 6))) return std::nullopt;
  const auto to_pattern = vexel::Matrix{m[0], m[1], m[2], m[3], m[4], m[5]}.Inverse();
  if (!to_pattern) return std::nullopt;
  const double step_x = std::fabs(stream.FindNumber(atoms::XStep).value_or(0));
  const double step_y = std::fabs(stream.FindNumber(atoms::YStep).value_or(0));
  const vexel::Rect own{std::min(cell[0], cell[2]), std::min(cell[1], cell[3]),
                        std::max(cell[0], cell[2]), std::max(cell[1], cell[3])};
  const vexel::AreaPath cell_area = vexel::AreaPath::FromRect(own);
  const vexel::AreaPath painted =
      vexel::AreaPath::FromRect({KSFixedToDouble(box.left), KSFixedToDouble(box.bottom),
                                 KSFixedToDouble(box.right), KSFixedToDouble(box.top)});
  // The cells, by their steps, that a stretch lo..hi of pattern space meets by more than a unit:
  // the box of a painting reaches half a line width beyond what it fills.
  const auto steps = [](double lo, double hi, double c0, double c1, double step) {
    constexpr double kRounding = 1;
    if (!(step > 0)) return std::pair<double, double>{0, 0};
    return std::pair<double, double>{std::floor((lo + kRounding - c1) / step) + 1,
                                     std::ceil((hi - kRounding - c0) / step) - 1};
  };
  const vexel::Rect whole = painted.Transform(*to_pattern).GetBoundingBox();
  const auto [first_i, last_i] = steps(whole.x0, whole.x1, own.x0, own.x1, step_x);
  const auto [first_j, last_j] = steps(whole.y0, whole.y1, own.y0, own.y1, step_y);
  const auto into_cell = [&](double i, double j) {
    return *to_pattern * vexel::Matrix{1, 0, 0, 1, -i * step_x, -j * step_y};
  };
  RegionList in_cell;
  if (first_i == last_i && first_j == last_j) {
    for (const Region& region : meeting) {
      if (!region.outline) continue;
      Region copy = region;
      copy.outline = region.outline->Intersect(painted).Transform(into_cell(first_i, first_j));
      if (copy.outline->Intersect(cell_area).empty()) continue;
      in_cell.push_back(std::move(copy));
    }
  } else {
    // A painting of several cells: what lies under a region in one cell may show in another.
    // What goes is what some cell draws under a region and no cell shows outside them. A
    // painting of more cells than this is left as it is.
    constexpr double kMostCells = 1024;
    if (!((last_i - first_i + 1) * (last_j - first_j + 1) <= kMostCells)) return std::nullopt;
    vexel::AreaPath outside = shape ? shape->Intersect(painted) : painted;
    for (const Region& region : meeting) {
      if (region.outline) outside = outside.Subtract(*region.outline);
    }
    Vector<vexel::AreaPath> under(meeting.size());
    vexel::AreaPath shown;
    for (double j = first_j; j <= last_j; ++j) {
      for (double i = first_i; i <= last_i; ++i) {
        const vexel::Matrix m = into_cell(i, j);
        shown = shown.Union(outside.Transform(m).Intersect(cell_area));
        // A cell shown whole outside the regions shows all that any cell could hide.
        if (Area(cell_area.Subtract(shown)) <= kCellRounding * Area(cell_area)) return std::nullopt;
        for (size_t k = 0; k < meeting.size(); ++k) {
          if (!meeting[k].outline) continue;
          under[k] = under[k].Union(
              meeting[k].outline->Intersect(painted).Transform(m).Intersect(cell_area));
        }
      }
    }
    for (size_t k = 0; k < meeting.size(); ++k) {
      const vexel::AreaPath hidden = under[k].Subtract(shown);
      if (Area(hidden) <= kCellRounding * Area(cell_area)) continue;
      Region copy = meeting[k];
      copy.outline = hidden;
      in_cell.push_back(std::move(copy));
    }
  }
  if (in_cell.empty()) return std::nullopt;
  const CosObj resources = stream.Get(atoms::Resources);
  const PDEContent content = PDEContentCreateFromCosObj(&pattern, &resources);
  // The painting takes a new pattern, and the old one may paint elsewhere (another painting, or
  // another page, may use it): what its cell draws is redacted in copies, as in a form's copy.
  const bool was_in_copy = settings.in_copy;
  settings.in_copy = true;
  const ScopeExit release([&] {
    PDERelease(reinterpret_cast<PDEObject>(content));
    settings.in_copy = was_in_copy;
  });
  if (!RedactContentPass(content, nullptr, false, in_cell, kCosNullObj, settings, depth + 1)) {
    return std::nullopt;
  }
  const CosDoc doc = CosObjGetDoc(pattern);
  CosObj contents, written_resources;
  PDEContentToCosObj(content, kPDEContentWriteFivePlaces, nullptr, 0, doc, nullptr, &contents,
                     &written_resources);
  const CosStream copy(contents);
  for (const KSAtom key : {atoms::Type, atoms::PatternType, atoms::PaintType, atoms::TilingType,
                           atoms::BBox, atoms::XStep, atoms::YStep, atoms::Matrix}) {
    const CosValue value = stream.Get(key);
    if (!value.IsNull()) copy.Put(key, CosObjCopy(value, doc, false));
  }
  copy.Put(atoms::Resources, written_resources);
  return contents;
}

bool IsPattern(const PDEColorSpec& spec) {
  const PDEObject pattern = spec.value.color_obj;
  return pattern && PDEObjectGetType(pattern) == kPDEPattern;
}

bool Patterns(PDEGraphicState& state, KSFixedRect box, const std::optional<vexel::AreaPath>& shape,
              const RegionList& meeting, PassSettings& settings, int depth,
              Vector<PDEObject>& made) {
  KSFixedRectNormalize(box);
  bool changed = false;
  for (PDEColorSpec* spec : {&state.fill, &state.stroke}) {
    if (!IsPattern(*spec)) continue;
    CosObj stream;
    PDEPatternGetCosObj(reinterpret_cast<PDEPattern>(spec->value.color_obj), &stream);
    const std::optional<CosObj> copy = RedactedCells(stream, box, shape, meeting, settings, depth);
    if (!copy) continue;
    const PDEPattern redacted = PDEPatternCreate(&*copy);
    made.push_back(reinterpret_cast<PDEObject>(redacted));
    spec->value.color_obj = reinterpret_cast<PDEObject>(redacted);
    changed = true;
  }
  return changed;
}

}  // namespace

bool RedactPathPatterns(PDEElement element, const RegionList& meeting, PassSettings& settings,
                        int depth) {
  PDEGraphicState state;
  PDEElementGetGState(element, &state, sizeof state);
  Vector<PDEObject> made;
  const ScopeExit release([&] {
    for (const PDEObject object : made) PDERelease(object);
  });
  KSFixedRect box;
  PDEElementGetBBox(element, &box);
  if (!IsPattern(state.fill) && !IsPattern(state.stroke)) return false;
  // What a path paints is known more closely than by its box; a run is taken by its box.
  const std::optional<vexel::AreaPath> shape = PathElementArea(reinterpret_cast<PDEPath>(element));
  if (!Patterns(state, box, shape, meeting, settings, depth, made)) return false;
  PDEElementSetGState(element, &state, sizeof state);
  return true;
}

bool RedactRunPatterns(PDEText text, const RegionList& meeting, PassSettings& settings, int depth) {
  bool changed = false;
  for (int32_t r = 0; r < PDETextGetNumRuns(text); ++r) {
    PDEGraphicState state;
    PDETextGetGState(text, kPDETextByRun, r, &state, sizeof state);
    // Only a run painted with a pattern has cells to redact: the others are not measured.
    if (!IsPattern(state.fill) && !IsPattern(state.stroke)) continue;
    KSFixedRect box;
    PDETextGetBBox(text, kPDETextByRun, r, &box);
    Vector<PDEObject> made;
    const ScopeExit release([&] {
      for (const PDEObject object : made) PDERelease(object);
    });
    if (!Patterns(state, box, std::nullopt, meeting, settings, depth, made)) continue;
    PDETextRunSetGState(text, r, &state, sizeof state);
    changed = true;
  }
  return changed;
}

}  // namespace zolf::redaction

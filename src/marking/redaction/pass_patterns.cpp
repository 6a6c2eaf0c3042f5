#include "marking/redaction/pass_patterns.h"

#include <algorithm>
#include <cmath>

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed_geometry.h"
#include "zolf/content_shadings.h"
#include "zolf/content_writer.h"

namespace zolf::redaction {
namespace {

// The tiling pattern `pattern` with what its cells draw under the regions, within the box that
// a painting covers, taken out; none when nothing there goes.
std::optional<CosObj> RedactedCells(CosObj pattern, const KSFixedRect& box,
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
  // A painting of many cells draws what lies under the regions in its other cells too, where it
  // shows: the cells stay as they are. Only a painting of one cell is redacted in the cell.
  const vexel::Rect whole = painted.Transform(*to_pattern).GetBoundingBox();
  const auto [i, last_i] = steps(whole.x0, whole.x1, own.x0, own.x1, step_x);
  const auto [j, last_j] = steps(whole.y0, whole.y1, own.y0, own.y1, step_y);
  if (i != last_i || j != last_j) return std::nullopt;
  const vexel::Matrix into_cell = *to_pattern * vexel::Matrix{1, 0, 0, 1, -i * step_x, -j * step_y};
  RegionList in_cell;
  for (const Region& region : meeting) {
    if (!region.outline) continue;
    Region copy = region;
    copy.outline = region.outline->Intersect(painted).Transform(into_cell);
    if (copy.outline->Intersect(cell_area).empty()) continue;
    in_cell.push_back(std::move(copy));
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

bool Patterns(PDEGraphicState& state, KSFixedRect box, const RegionList& meeting,
              PassSettings& settings, int depth, Vector<PDEObject>& made) {
  KSFixedRectNormalize(box);
  bool changed = false;
  for (PDEColorSpec* spec : {&state.fill, &state.stroke}) {
    if (!IsPattern(*spec)) continue;
    CosObj stream;
    PDEPatternGetCosObj(reinterpret_cast<PDEPattern>(spec->value.color_obj), &stream);
    const std::optional<CosObj> copy = RedactedCells(stream, box, meeting, settings, depth);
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
  if (!Patterns(state, box, meeting, settings, depth, made)) return false;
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
    if (!Patterns(state, box, meeting, settings, depth, made)) continue;
    PDETextRunSetGState(text, r, &state, sizeof state);
    changed = true;
  }
  return changed;
}

}  // namespace zolf::redaction

#include "marking/redaction/pass_strokes.h"

#include "marking/redaction/path_area.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"

namespace zolf::redaction {
namespace {

PDEObject Object(PDEElement element) { return reinterpret_cast<PDEObject>(element); }
PDEObject ClipObject(PDEClip clip) { return reinterpret_cast<PDEObject>(clip); }

// How far the clip that keeps a stroke out of the regions reaches past the stroke's painted area,
// in units of the list's space.
constexpr double kStrokeClipMargin = 1;

// The regions, united, that a painted area still reaches into; nothing when it reaches into none.
std::optional<vexel::AreaPath> RegionsPaintedIn(const vexel::AreaPath& painted,
                                                const RegionList& regions) {
  std::optional<vexel::AreaPath> inside;
  for (const Region& region : regions) {
    if (!region.outline || !BoundsMeet(*region.outline, painted)) continue;
    if (!(Area(region.outline->Intersect(painted)) > 0)) continue;
    inside = inside ? inside->Union(*region.outline) : *region.outline;
  }
  return inside;
}

// A clip path of the area as segment data: a move, lines and a close for each of its polygons.
Vector<int32_t> PolygonData(const vexel::AreaPath& area) {
  const vexel::AreaPathData points = area.GetPathData();
  Vector<int32_t> data;
  for (size_t i = 0; i < points.size(); ++i) {
    const vexel::PointKind kind = points.kinds[i];
    if (kind == vexel::PointKind::kClose) {
      data.push_back(kPDEClosePath);
      continue;
    }
    data.push_back(kind == vexel::PointKind::kMove ? kPDEMoveTo : kPDELineTo);
    data.push_back(KSDoubleToFixed(points.coordinates[2 * i]));
    data.push_back(KSDoubleToFixed(points.coordinates[2 * i + 1]));
  }
  return data;
}

}  // namespace

StrokeClip ClipStrokeOut(PDEPath path, const RegionList& meeting) {
  const std::optional<vexel::AreaPath> painted = PathElementArea(path);
  if (!painted || painted->empty()) return StrokeClip::kAsItWas;
  const std::optional<vexel::AreaPath> inside = RegionsPaintedIn(*painted, meeting);
  if (!inside) return StrokeClip::kAsItWas;
  const vexel::Rect box = painted->GetBoundingBox();
  const vexel::AreaPath keep =
      vexel::AreaPath::FromRect({box.x0 - kStrokeClipMargin, box.y0 - kStrokeClipMargin,
                                 box.x1 + kStrokeClipMargin, box.y1 + kStrokeClipMargin})
          .Subtract(*inside);
  const Vector<int32_t> data = PolygonData(keep);
  if (data.empty()) return StrokeClip::kPaintsNothing;
  const PDEPath member = PDEPathCreate();
  const ScopeExit release_member([&] { PDERelease(Object(reinterpret_cast<PDEElement>(member))); });
  PDEPathSetData(member, data.data(), static_cast<int32_t>(data.size() * 4));
  PDEPathSetPaintOp(member, kPDEEoFill);
  const PDEClip clip = PDEClipCreate();
  const ScopeExit release_clip([&] { PDERelease(ClipObject(clip)); });
  // The members of the clip it had are shared, so that only the new one is written round it.
  const auto element = reinterpret_cast<PDEElement>(path);
  if (const PDEClip old = PDEElementGetClip(element)) {
    for (int32_t k = 0, n = PDEClipGetNumElems(old); k < n; ++k) {
      PDEClipAddElem(clip, k - 1, PDEClipGetElem(old, k));
    }
  }
  PDEClipAddElem(clip, PDEClipGetNumElems(clip) - 1, reinterpret_cast<PDEElement>(member));
  PDEElementSetClip(element, clip);
  return StrokeClip::kClipped;
}

}  // namespace zolf::redaction

/*
 * Collects the georeferenced zones of a page from its viewports and its content, and answers
 * questions about points, paths and coordinate systems from them. The control lives in a slot of
 * the page: PDPageGetGeoControl scans into it on first need, later calls reuse it, and
 * PDGeoReleasePageControl empties it. Most questions find a zone by its source object or by a
 * point and then use the matrices or the measure stored with that zone. The order of the zones
 * matters, because the first one that contains a point wins.
 */
#include "geospatial/page_control.h"

#include <set>

#include "cos/objects/document_access.h"
#include "cos/objects/object_services.h"
#include "cos/objects/views.h"
#include "document/document.h"
#include "document/pages/page.h"
#include "geospatial/engine.h"
#include "geospatial/lgi_dict.h"
#include "geospatial/measure.h"
#include "geospatial/registry.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/content_images.h"
#include "zolf/content_objects.h"
#include "zolf/cos_doc.h"
#include "zolf/page.h"
#include "zolf/page_content.h"

namespace zolf::geo {

// Appending can move the whole vector, so references and pointers into zones() do not outlast this
// call. An index stays valid, as zones are only added at the end.
int32_t PDPageGeoControl::AddZone(PDPage page, CosObj source, GeoZoneKind kind,
                                  const GeoMatrix& zone) {
  zones_.emplace_back(page, source, kind, zone);
  return static_cast<int32_t>(zones_.size() - 1);
}

CosObj GeoMakeViewport(PDPageGeoControl& control, PDPage page, const std::array<double, 4>& rect,
                       std::string_view name, CosObj measure) {
  const CosDoc cos = Checked(PDPageGetDoc(page)).cos;
  const CosDict viewport = CosDict::New(cos);
  viewport.PutName("Type", CosName::FromText(cos, "Viewport"));
  viewport.Put("BBox", CosArray::NewNumbers(cos, rect));
  viewport.PutString("Name", name);
  if (measure != kCosNullObj) viewport.Put("Measure", CosValue(measure));
  // The result is not needed: the BBox was written just above with exactly four numbers.
  control.AddViewportZone(page, viewport);
  return viewport;
}

bool PDPageGeoControl::AddViewportZone(PDPage page, CosObj viewport) {
  const CosArray box = CosValue(viewport).AsDict().FindArray("BBox");
  double v[4];
  if (!box || box.size() != 4 || !box.ReadNumbers(v)) return false;
  // Scales the unit square to the box and moves it to the lower corner. BBox [100 200 300 500]
  // gives [200 0 0 300 100 200], which takes (0, 0) to (100, 200) and (1, 1) to (300, 500).
  AddZone(page, viewport, GeoZoneKind::kViewport, {v[2] - v[0], 0, 0, v[3] - v[1], v[0], v[1]});
  return true;
}

// A linear search by object; the lowest index wins when several zones share a source, and -1 means
// none.
int32_t PDPageGeoControl::IndexOf(CosObj source) const {
  for (size_t i = 0; i < zones_.size(); ++i) {
    if (zones_[i].source == source) return static_cast<int32_t>(i);
  }
  return -1;
}

CosObj PDPageGeoControl::Zone(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < zones_.size() ? zones_[index].source
                                                                  : kCosNullObj;
}

// The null object has two meanings here: no zone for source, or a zone that has no measure.
CosObj PDPageGeoControl::MeasureOf(CosObj source) const {
  const int32_t i = IndexOf(source);
  return i < 0 ? kCosNullObj : zones_[i].measure;
}

std::optional<std::array<GeoPoint, 4>> PDPageGeoControl::CornersOf(CosObj source) const {
  const int32_t i = IndexOf(source);
  if (i < 0) return std::nullopt;
  return zones_[i].corners;
}

// Zones may overlap, and the lowest index is taken, so the order in which PDGeoScanPage adds them
// decides which one answers.
CosObj PDPageGeoControl::ZoneAtPoint(GeoPoint point) const {
  for (size_t i = 0; i < zones_.size(); ++i) {
    if (GeoZoneContainsPoint(zones_, static_cast<int32_t>(i), point)) return zones_[i].source;
  }
  return kCosNullObj;
}

// Goes from the page to the coordinates of the zone's system and from there to geographic ones. A
// zone whose system cannot be had gives (0, 0), just like a point outside, so the result alone
// does not tell these cases from a real (0, 0).
GeoPoint PDPageGeoControl::PagePointToGeo(PDDoc doc, const PDGSCoordSys* target,
                                          GeoPoint point) const {
  const int32_t i = IndexOf(ZoneAtPoint(point));
  if (i < 0) return {0, 0};
  const PDGSCoordSys* system = GeoCSOfObject(doc, zones_[i].source);
  if (!system) return {0, 0};
  GeoPoint out = system->ToGeographic(GeoTransformPoint(zones_[i].page_to_cs, point));
  // The target is compared by pointer, so only the document's own default system triggers the
  // shift. With another target or null the point stays on the datum of the zone.
  if (target && target == GeoDefaultGeographicCS(doc)) {
    GeoPoint shifted;
    system->ToWGS84(std::span(&out, 1), std::span(&shifted, 1));
    out = shifted;
  }
  return out;
}

void PDPageGeoControl::GeodesicPagePath(PDDoc doc, KSFixedPoint a, KSFixedPoint b,
                                        std::span<KSFixedPoint> out) const {
  if (out.empty()) return;
  const GeoPoint pa{KSFixedToDouble(a.h), KSFixedToDouble(a.v)};
  const GeoPoint pb{KSFixedToDouble(b.h), KSFixedToDouble(b.v)};
  const CosObj zone = ZoneAtPoint(pa);
  const int32_t i = IndexOf(zone);
  // The index is tested as well because two points outside every zone both yield the null object
  // and would compare equal.
  const PDGSCoordSys* system = i >= 0 && zone == ZoneAtPoint(pb)
                                   ? GeoCSFromMeasureKey(doc, zones_[i].measure, "GCS")
                                   : nullptr;
  if (!system) {
    // Fallback without a common zone or a GCS: an out of four points becomes a, b, b, b, and an
    // out of one point holds only a.
    out[0] = a;
    for (size_t k = 1; k < out.size(); ++k) out[k] = b;
    return;
  }
  const GeoMatrix& to_cs = zones_[i].page_to_cs;
  // The inner points are computed in the coordinates of the system, so they need the way back to
  // the page.
  const GeoMatrix from_cs = GeoInvertMatrix(to_cs);
  const GeoPoint start = GeoTransformPoint(to_cs, pa);
  const GeoPoint end = GeoTransformPoint(to_cs, pb);
  // A line too short to have inner points is left as it is by the system: its ends stand.
  std::vector<GeoPoint> line(out.size(), end);
  line[0] = start;
  system->GeodesicLine(start, end, line);
  for (size_t k = 0; k < out.size(); ++k) {
    const GeoPoint p = GeoTransformPoint(from_cs, line[k]);
    out[k] = {KSDoubleToFixed(p.x), KSDoubleToFixed(p.y)};
  }
}

namespace {

CosDict SystemEntry(CosObj measure, bool use_gcs) {
  return CosValue(measure).AsDict().FindDict(use_gcs ? "GCS" : "DCS");
}

}  // namespace

// Type may be an object of any kind here, while GeoZoneCSTypeOf insists on a name. An entry with
// only EPSG 4326 gives epsg 4326 and no wkt; one with only WKT leaves epsg at -1. The wkt is a
// view, so it must not be used after the string object it looks into is gone.
std::optional<GeoZoneCSInfo> GeoZoneCSInfoOf(CosObj measure, bool use_gcs) {
  const CosDict entry = SystemEntry(measure, use_gcs);
  if (!entry || !entry.Has("Type")) return std::nullopt;
  GeoZoneCSInfo info{.type = entry.Get("Type").handle()};
  const CosValue epsg = entry.Get("EPSG");
  if (!epsg.IsNull()) {
    // AsInt is tested for having a value, not for being nonzero, so an EPSG of 0 passes.
    if (epsg.Type() != kCosInteger || !epsg.AsInt()) return std::nullopt;
    info.epsg = *epsg.AsInt();
  }
  const CosValue wkt = entry.Get("WKT");
  if (!wkt.IsNull()) {
    if (wkt.Type() != kCosString) return std::nullopt;
    info.wkt = wkt.AsString();
    return info;
  }
  if (epsg.IsNull()) return std::nullopt;
  return info;
}

std::optional<CosObj> GeoZoneCSTypeOf(CosObj measure, bool use_gcs) {
  const CosDict entry = SystemEntry(measure, use_gcs);
  if (!entry) return std::nullopt;
  const CosValue type = entry.Get("Type");
  if (!type.AsCosName()) return std::nullopt;
  return type.handle();
}

namespace {

// Only its address is used: it names the client that acquires the page content, and the release
// must pass the same one.
int g_content_client;

constexpr KSFixedMatrix kIdentity{kKSFixedOne, 0, 0, kKSFixedOne, 0, 0};

// One level of the content walk: next is the element to visit when the walk comes back to this
// level, and matrix carries the level's coordinates to the page.
struct GeoStackElem {
  PDEContent content = nullptr;
  bool owned = false;  // a form's content, released with PDERelease
  int32_t count = 0;
  int32_t next = 0;
  KSFixedMatrix matrix = kIdentity;
};

struct GeoFound {
  CosObj xobject;
  GeoZoneKind kind;
  KSFixedMatrix matrix;
};

// first, then second.
KSFixedMatrix Then(const KSFixedMatrix& first, const KSFixedMatrix& second) {
  KSFixedMatrix result;
  // The matrix to be applied first is passed last.
  KSFixedMatrixConcat(&result, &second, &first);
  return result;
}

// The placement of an image or form: its element matrix within the top's, after the XObject's own
// Matrix.
KSFixedMatrix Placement(PDEElement element, CosObj xobject, const KSFixedMatrix& top) {
  KSFixedMatrix placed;
  PDEElementGetMatrix(element, &placed);
  KSFixedMatrix result = Then(placed, top);
  const CosArray own = CosValue(xobject).AsDict().FindArray("Matrix");
  double m[6];
  // A Matrix that is not six numbers is passed over, which amounts to the identity.
  if (own && own.size() == 6 && own.ReadNumbers(m)) {
    const KSFixedMatrix matrix{KSDoubleToFixed(m[0]), KSDoubleToFixed(m[1]), KSDoubleToFixed(m[2]),
                               KSDoubleToFixed(m[3]), KSDoubleToFixed(m[4]), KSDoubleToFixed(m[5])};
    result = Then(matrix, result);
  }
  return result;
}

// Walks the content depth first with its own stack, so deep nesting does not deepen the call
// stack. The result is in content order, a form ahead of the zones found inside it.
std::vector<GeoFound> WalkContent(PDPage page) {
  std::vector<GeoFound> found;
  PDEContent page_content = PDPageAcquirePDEContent(page, &g_content_client);
  if (!page_content) return found;
  std::vector<GeoStackElem> stack;
  stack.reserve(100);
  // Forms already entered. This ends the walk for a form that contains itself, and it also means
  // that a form drawn several times is recorded only at its first placement.
  std::set<CosObj, CosObjLess> walked;
  // Forms' contents still on the stack and the page's content go back however the walk ends.
  struct Release {
    PDPage page;
    std::vector<GeoStackElem>& stack;
    ~Release() {
      for (GeoStackElem& e : stack) {
        if (e.owned) PDERelease(reinterpret_cast<PDEObject>(e.content));
      }
      PDPageReleasePDEContent(page, &g_content_client);
    }
  } release{page, stack};
  // The page's content is marked as not owned because Release hands it back through the page, not
  // with PDERelease.
  stack.push_back({page_content, false, PDEContentGetNumElems(page_content), 0, kIdentity});
  while (!stack.empty()) {
    GeoStackElem& top = stack.back();
    if (top.next >= top.count) {
      if (top.owned) PDERelease(reinterpret_cast<PDEObject>(top.content));
      stack.pop_back();
      continue;
    }
    // next moves on before anything is pushed, so the walk resumes at the following element once a
    // nested level is done.
    const PDEElement element = PDEContentGetElem(top.content, top.next++);
    // Copied because a push_back below may reallocate the stack and leave top dangling.
    const KSFixedMatrix top_matrix = top.matrix;
    const PDEType type = PDEObjectGetType(reinterpret_cast<PDEObject>(element));
    if (type == kPDEImage) {
      CosObj xobject = kCosNullObj;
      PDEImageGetCosObj(reinterpret_cast<PDEImage>(element), &xobject);
      if (GeoHasGeoMeasure(xobject)) {
        found.push_back({xobject, GeoZoneKind::kImage, Placement(element, xobject, top_matrix)});
      }
    } else if (type == kPDEForm) {
      CosObj xobject = kCosNullObj;
      PDEFormGetCosObj(reinterpret_cast<PDEForm>(element), &xobject);
      if (!walked.insert(xobject).second) continue;
      const KSFixedMatrix matrix = Placement(element, xobject, top_matrix);
      if (GeoHasGeoMeasure(xobject)) found.push_back({xobject, GeoZoneKind::kForm, matrix});
      PDEContent content = PDEFormGetContent(reinterpret_cast<PDEForm>(element));
      if (content) {
        // The level is owned, so its content is released when the level is popped, or by Release
        // if the walk ends early.
        stack.push_back({content, true, PDEContentGetNumElems(content), 0, matrix});
      }
    } else if (type == kPDEContainer || type == kPDEGroup) {
      // Containers and groups only bracket elements: they keep the matrix of the enclosing level,
      // and their content is borrowed, hence not released.
      PDEContent content = type == kPDEContainer
                               ? PDEContainerGetContent(reinterpret_cast<PDEContainer>(element))
                               : PDEGroupGetContent(reinterpret_cast<PDEGroup>(element));
      if (content) stack.push_back({content, false, PDEContentGetNumElems(content), 0, top_matrix});
    }
  }
  return found;
}

}  // namespace

// Adds viewports first, then content, then LGIDict, and does not clear control, so a second scan
// into the same control would add the zones again. PDPageGetGeoControl therefore passes a fresh
// one.
void PDGeoScanPage(PDPageGeoControl& control, PDPage page) {
  GeoEnsureInitialized();
  if (!GeoEngineIsAvailable()) return;
  const CosDoc cos = Checked(PDPageGetDoc(page)).cos;
  // Read before the scan makes any object, so that the destructor below can put the same state
  // back.
  const bool dirty = CosDocIsDirty(cos);
  // What the scan makes does not count as a change of the document, even when it fails.
  struct RestoreDirty {
    CosDoc cos;
    bool dirty;
    ~RestoreDirty() { CosDocSetDirty(cos, dirty); }
  } restore{cos, dirty};
  const CosDict dict = CosValue(PDPageGetCosObj(page)).AsDict();
  const CosArray viewports = dict.FindArray("VP");
  // Runs backwards so that a later viewport is found first where viewports overlap: three entries
  // become zones in the order 2, 1, 0.
  for (int32_t i = viewports.size() - 1; i >= 0; --i) {
    const CosValue vp = viewports.Get(i);
    if (vp.AsDict()) control.AddViewportZone(page, vp);
  }
  const std::vector<GeoFound> found = WalkContent(page);
  // Also backwards: what is drawn later lies on top and should answer first. An image inside a
  // form thereby comes before the form itself.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    const KSFixedMatrix& m = it->matrix;
    control.AddZone(page, it->xobject, it->kind,
                    {KSFixedToDouble(m.a), KSFixedToDouble(m.b), KSFixedToDouble(m.c),
                     KSFixedToDouble(m.d), KSFixedToDouble(m.h), KSFixedToDouble(m.v)});
  }
  const CosValue lgi = dict.Get("LGIDict");
  if (!lgi.IsNull()) GeoConvertLGIDict(control, page, lgi);
}

namespace {

// The page's zones, and whether they are those of a scan.
struct GeoPageSlot {
  static constexpr Layer kLayer = Layer::kGeospatial;
  PDPageGeoControl control;
  bool scanned = false;
};

}  // namespace

// The reference stays good until the page's slot goes away, but PDGeoReleasePageControl empties
// the control behind it, so zones obtained from it must not be kept across that call.
PDPageGeoControl& PDPageGetGeoControl(PDPage page) {
  GeoPageSlot& slot = Checked(page).slots.Get<GeoPageSlot>();
  if (!slot.scanned) {
    // Scanned into a local and moved in afterwards, so an exception during the scan leaves the
    // slot as it was.
    PDPageGeoControl scanned;
    PDGeoScanPage(scanned, page);
    slot.control = std::move(scanned);
    // Without the engine the scan adds nothing and the slot stays unscanned, so a later call tries
    // again once the engine is there.
    slot.scanned = GeoEngineIsAvailable();
  }
  return slot.control;
}

// Looks the slot up with Find and never starts a scan, unlike the questions that go through
// PDPageGetGeoControl.
bool PDGeoPageIsScanned(PDPage page) {
  const GeoPageSlot* slot = Checked(page).slots.Find<GeoPageSlot>();
  return slot && slot->scanned;
}

void PDGeoReleasePageControl(PDPage page) {
  if (GeoPageSlot* slot = Checked(page).slots.Find<GeoPageSlot>()) {
    slot->control = PDPageGeoControl();
    // Must be cleared together with the zones; otherwise the empty control would pass for the
    // result of a scan.
    slot->scanned = false;
  }
}

int32_t PDGeoZoneCount(PDPage page) {
  GeoEnsureInitialized();
  if (!GeoEngineIsAvailable()) return 0;
  return static_cast<int32_t>(PDPageGetGeoControl(page).zones().size());
}

// Needs no engine test of its own: a control left empty has no zone at the point, which gives (0,
// 0).
GeoPoint PDGeoPagePointToGeo(PDPage page, const PDGSCoordSys* target, GeoPoint point) {
  return PDPageGetGeoControl(page).PagePointToGeo(PDPageGetDoc(page), target, point);
}

CosObj PDGeoGetZoneMeasure(PDPage page, CosObj source) {
  GeoEnsureInitialized();
  if (!GeoEngineIsAvailable()) return kCosNullObj;
  return PDPageGetGeoControl(page).MeasureOf(source);
}

// Null also covers a source without a zone or a measure without a usable GCS.
const PDGeographicCS* PDGeoZoneGeographicCS(PDPage page, CosObj source) {
  const PDGSCoordSys* system =
      GeoCSFromMeasureKey(PDPageGetDoc(page), PDPageGetGeoControl(page).MeasureOf(source), "GCS");
  return system ? system->GetGeographicCS() : nullptr;
}

// A null measure ends here, so nothing comes back for a source without a zone, a zone without a
// measure, or no engine.
std::optional<GeoZoneCSInfo> PDGeoGetZoneCSInfo(PDPage page, CosObj source, bool use_gcs) {
  const CosObj measure = PDGeoGetZoneMeasure(page, source);
  if (measure == kCosNullObj) return std::nullopt;
  return GeoZoneCSInfoOf(measure, use_gcs);
}

std::optional<CosObj> PDGeoGetZoneCSType(PDPage page, CosObj source, bool use_gcs) {
  const CosObj measure = PDGeoGetZoneMeasure(page, source);
  if (measure == kCosNullObj) return std::nullopt;
  return GeoZoneCSTypeOf(measure, use_gcs);
}

void PDGeoGeodesicPagePath(PDPage page, KSFixedPoint a, KSFixedPoint b, int32_t count,
                           KSFixedPoint* out) {
  Require(page != nullptr);
  // Comes before the check of out, so a null out is accepted when no points are asked for.
  if (count <= 0) return;
  Require(out != nullptr);
  PDPageGetGeoControl(page).GeodesicPagePath(PDPageGetDoc(page), a, b,
                                             std::span(out, static_cast<size_t>(count)));
}

// An index outside 0 to PDGeoZoneCount - 1 gives the null object.
CosObj PDGeoGetZone(PDPage page, int32_t index) { return PDPageGetGeoControl(page).Zone(index); }

CosObj PDGeoZoneAtPoint(PDPage page, GeoPoint point) {
  GeoEnsureInitialized();
  if (!GeoEngineIsAvailable()) return kCosNullObj;
  return PDPageGetGeoControl(page).ZoneAtPoint(point);
}

}  // namespace zolf::geo

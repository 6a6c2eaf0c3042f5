/*
 * Writes GEO measure dictionaries and recognises them. The builder checks its parameters, then
 * fills an indirect dictionary with the coordinate systems, the unit names and the point arrays,
 * which share one helper that fixes digits and pair order. Recognition rests on one test, a
 * Measure dictionary whose Subtype is the name GEO; PDGeoIsGeoMeasure adds the engine's
 * availability to it.
 */
#include "geospatial/measure.h"

#include <array>
#include <string_view>

#include "document/document.h"
#include "geospatial/registry.h"

namespace zolf::geo {
namespace {

// Position carries the meaning: the parameters hold indexes into these tables, so linear_unit 2
// writes FT. Reordering a table changes the unit a given index writes.
constexpr std::array<std::string_view, 6> kLinearUnits = {"M", "KM", "FT", "USFT", "MI", "NM"};
constexpr std::array<std::string_view, 6> kAreaUnits = {"SQM", "HA", "SQKM", "SQFT", "A", "SQMI"};
constexpr std::array<std::string_view, 1> kAngularUnits = {"DEG"};
constexpr uint8_t kDigits = 12;

}  // namespace

void GeoPutPointArray(CosDoc cos, CosDict dict, std::string_view key, uint32_t count,
                      const double* points, bool swap) {
  if (count == 0 || !points) return;
  const CosArray array = CosArray::New(cos);
  for (uint32_t i = 0; i < count; ++i) {
    const double first = points[2 * std::size_t{i}];
    const double second = points[2 * std::size_t{i} + 1];
    // With swap, the pair (-122.5, 37.8) is written as 37.8, -122.5.
    for (double value : {swap ? second : first, swap ? first : second}) {
      array.Put(static_cast<int32_t>(array.size()),
                CosValue(CosNewDoubleDigits(cos, false, value, kDigits)));
    }
  }
  dict.Put(key, array);
}

CosObj PDGeoCreateMeasureDict(PDDoc doc, const GeoMeasureParams& params) {
  // The refusals come before the dictionary is made, so a rejected call adds no measure to the
  // document. A null local_points is accepted and leaves LPTS out.
  if (params.size < sizeof(GeoMeasureParams) || !params.gcs || params.point_count < 1 ||
      !params.geographic_points || params.linear_unit >= kLinearUnits.size() ||
      params.area_unit >= kAreaUnits.size() || params.angular_unit >= kAngularUnits.size()) {
    return kCosNullObj;
  }
  const CosDoc cos = Checked(doc).cos;
  const CosDict measure = CosDict::New(cos, CosKind::kIndirect);
  measure.PutName("Type", CosName::FromText(cos, "Measure"));
  measure.PutName("Subtype", CosName::FromText(cos, "GEO"));
  measure.Put("GCS", CosValue(params.gcs->GetCosObj(doc)));
  if (params.dcs) measure.Put("DCS", CosValue(params.dcs->GetCosObj(doc)));
  measure.Put("PDU",
              CosArray::New(cos, {CosValue::NewString(cos, kLinearUnits[params.linear_unit]),
                                  CosValue::NewString(cos, kAreaUnits[params.area_unit]),
                                  CosValue::NewString(cos, kAngularUnits[params.angular_unit])}));
  GeoPutPointArray(cos, measure, "LPTS", params.point_count, params.local_points, false);
  // GPTS is written latitude first, the reverse of the parameter's order; GeoComputeRegistration
  // swaps it back on reading.
  GeoPutPointArray(cos, measure, "GPTS", params.point_count, params.geographic_points, true);
  GeoPutPointArray(cos, measure, "Bounds", params.bounds_count, params.bounds, false);
  return measure;
}

CosObj GeoMeasureOfXObject(CosObj object) {
  // A stream's dictionary counts as well: images and forms carry the measure.
  const CosDict measure = CosValue(object).AsDict().FindDict("Measure");
  if (!measure) return kCosNullObj;
  const auto subtype = measure.Get("Subtype").AsCosName();
  if (!subtype || subtype->Text() != "GEO") return kCosNullObj;
  return measure;
}

bool GeoHasGeoMeasure(CosObj object) { return GeoMeasureOfXObject(object) != kCosNullObj; }

bool PDGeoIsGeoMeasure(CosObj object) {
  GeoEnsureInitialized();
  return GeoEngineIsAvailable() && GeoHasGeoMeasure(object);
}

}  // namespace zolf::geo

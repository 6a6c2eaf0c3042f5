/*
 * Converts points between geographic and projected systems with the projection engine. Callers'
 * coordinates are in degrees or metres and the engine's are in the system's own unit, so a
 * conversion divides by the source's unit_size_, calls the engine and multiplies by the target's.
 * A projected system reaches others through the geographic system under it. The constructors try
 * the WKT text first and the EPSG code second; if neither gives an engine object, the unit size
 * stays 0 and ConvertPoints fails.
 */
#include "geospatial/coord_systems.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "geospatial/registry.h"
#include "values/numbers/number_text.h"

namespace zolf::geo {
namespace {

constexpr double kDegreesPerRadian = 57.2957795130823;
constexpr double kWgs84Flattening = 0.0033528106647474805;
constexpr double kWgs84Axis = 6378137.0;

void Clear(std::span<GeoPoint> points) { std::fill(points.begin(), points.end(), GeoPoint{}); }

std::vector<GeoPoint> Scaled(std::span<const GeoPoint> points, double divisor) {
  std::vector<GeoPoint> out(points.begin(), points.end());
  for (GeoPoint& point : out) {
    point.x /= divisor;
    point.y /= divisor;
  }
  return out;
}

// `out` must have room for as many points as come in.
void ScaleInto(std::span<const GeoPoint> points, double factor, std::span<GeoPoint> out) {
  for (std::size_t i = 0; i < points.size(); ++i)
    out[i] = {points[i].x * factor, points[i].y * factor};
}

int Count(std::span<const GeoPoint> points) { return static_cast<int>(points.size()); }

// Up to 10 numbers of a TOWGS84 element: the first after the bracket, each other after the next
// comma. (Starting every number after a comma would lose the first translation.)
DatumShift ReadTowgs84(const std::string& element) {
  DatumShift shift{};
  const std::size_t start = element.find("TOWGS84[");
  if (start == std::string::npos) return shift;
  const char* cursor = element.c_str() + start + std::strlen("TOWGS84[");
  for (std::size_t i = 0; i < shift.size(); ++i) {
    size_t used = 0;
    // `used` is the length of the number just read, so the search for the comma starts behind it.
    // When no comma follows, the remaining values stay 0: three numbers set only the first three.
    shift[i] = KSCheckedStrtod(cursor, &used);
    cursor = std::strchr(cursor + used, ',');
    if (!cursor) break;
    ++cursor;
  }
  return shift;
}

}  // namespace

PDGeographicCS::PDGeographicCS(std::string wkt, uint32_t epsg)
    : PDGSCoordSys(std::move(wkt), epsg) {
  EngineRecord& engine = *GeoEngine();
  const EngineApi& api = engine.api;
  if (!wkt_.empty()) {
    if (auto split = GeoWKTSplitElement("TOWGS84", wkt_)) {
      // The engine parses the text that the split leaves over, while the TOWGS84 element is read
      // here and kept as the datum shift.
      object_ = api.geogcs_from_string(split->rest.c_str());
      shift_ = ReadTowgs84(split->element);
      transformation_ = GeoMakeCustomGeogTran(split->rest, shift_);
    }
  }
  // The code is only a fallback. The engine's own text then replaces wkt_, so that wkt() describes
  // the object in use.
  if (!object_ && epsg_ != 0) {
    object_ = api.factory_geogcs(static_cast<int>(epsg_));
    if (object_) {
      std::array<char, kPeTextSize> text{};
      api.geogcs_to_string(object_, text.data());
      text.back() = 0;
      wkt_ = text.data();
    }
  }
  // The system still exists after a failure, with a null engine object, a unit size of 0 and
  // wgs84_ false.
  if (!object_) return;
  // The engine record gets the object together with the function that deletes it; this class never
  // frees it.
  engine.Own(object_, api.geogcs_del);
  PeObject unit = api.geogcs_unit(object_);
  PeObject spheroid = api.datum_spheroid(api.geogcs_datum(object_));
  std::array<char, kPeNameSize> name{};
  if (unit) {
    api.unit_name(unit, name.data());
    name.back() = 0;
    unit_name_ = name.data();
    // The engine gives an angular unit in radians, and this turns it into degrees. A degree gives
    // 1, and a grad, about 0.015708 radians, gives 0.9.
    unit_size_ = api.unit_factor(unit) * kDegreesPerRadian;
  }
  if (spheroid) {
    axis_ = api.spheroid_axis(spheroid);
    const double f = api.spheroid_flattening(spheroid);
    e2_ = 2 * f - f * f;
    // Only the spheroid is compared, not the datum or its shift. The tolerance is narrow enough to
    // tell GRS 80 from WGS 84: their axes are equal and their flattenings differ by about 1.6e-11.
    wgs84_ = std::fabs(f - kWgs84Flattening) < 2e-14 && std::fabs(axis_ - kWgs84Axis) < 1e-5;
  }
}

bool PDGeographicCS::ConvertPoints(const PDGSCoordSys& target, std::span<const GeoPoint> source,
                                   std::span<GeoPoint> destination) const {
  if (!GeoEngineIsAvailable() || unit_size_ == 0) {
    Clear(destination);
    return false;
  }
  std::vector<GeoPoint> points = Scaled(source, unit_size_);
  // A geographic target needs only the change of unit. No datum shift is applied on either path;
  // that is left to ToWGS84 and FromWGS84.
  if (target.GetKind() == GeoCSKind::kProjected && target.GetEngineObject()) {
    const int done =
        GeoEngine()->api.geog_to_proj(target.GetEngineObject(), Count(source), points.data());
    if (done != Count(source)) {
      Clear(destination);
      return false;
    }
  }
  ScaleInto(points, target.unit_size(), destination);
  return true;
}

// Takes the distance and the starting azimuth from a to b, then computes each point directly from
// a, so that errors do not add up from step to step. Five points over 1000 m lie 250 m apart. With
// fewer than two points there is no step to divide by, and `out` is left as it is. Angles are
// taken as degrees, whatever the system's own unit.
void PDGeographicCS::GeodesicLine(GeoPoint a, GeoPoint b, std::span<GeoPoint> out) const {
  if (!GeoEngineIsAvailable() || out.size() < 2) return;
  const EngineApi& api = GeoEngine()->api;
  double distance = 0, azimuth = 0, back = 0;
  api.geodesic_distance(axis_, e2_, a.x / kDegreesPerRadian, a.y / kDegreesPerRadian,
                        b.x / kDegreesPerRadian, b.y / kDegreesPerRadian, &distance, &azimuth,
                        &back);
  const double step = distance / static_cast<double>(out.size() - 1);
  out[0] = a;
  for (std::size_t i = 1; i < out.size(); ++i) {
    double lon = 0, lat = 0;
    api.geodesic_coordinate(axis_, e2_, a.x / kDegreesPerRadian, a.y / kDegreesPerRadian,
                            static_cast<double>(i) * step, azimuth, &lon, &lat);
    out[i] = {lon * kDegreesPerRadian, lat * kDegreesPerRadian};
  }
}

// The engine shifts the copy in place. Without a transformation the points pass through unchanged,
// and the caller is not told.
void PDGeographicCS::ToWGS84(std::span<const GeoPoint> source,
                             std::span<GeoPoint> destination) const {
  std::copy(source.begin(), source.end(), destination.begin());
  if (transformation_ && GeoEngineIsAvailable()) {
    GeoEngine()->api.geog1_to_geog2(transformation_, Count(source), destination.data(), nullptr);
  }
}

// Runs the same transformation as ToWGS84, in the opposite direction.
void PDGeographicCS::FromWGS84(std::span<const GeoPoint> source,
                               std::span<GeoPoint> destination) const {
  std::copy(source.begin(), source.end(), destination.begin());
  if (transformation_ && GeoEngineIsAvailable()) {
    GeoEngine()->api.geog2_to_geog1(transformation_, Count(source), destination.data(), nullptr);
  }
}

PDProjectedCS::PDProjectedCS(std::string wkt, uint32_t epsg) : PDGSCoordSys(std::move(wkt), epsg) {
  EngineRecord& engine = *GeoEngine();
  const EngineApi& api = engine.api;
  PeObject object = nullptr;
  if (!wkt_.empty()) {
    if (auto split = GeoWKTSplitElement("TOWGS84", wkt_)) {
      object = api.projcs_from_string(split->rest.c_str());
    }
  }
  if (!object && epsg_ != 0) {
    object = api.factory_projcs(static_cast<int>(epsg_));
    if (object) {
      std::array<char, kPeTextSize> text{};
      api.projcs_to_string(object, text.data());
      text.back() = 0;
      wkt_ = text.data();
    }
  }
  if (object) {
    engine.Own(object, api.projcs_del);
    object_ = object;
  }
  // This must follow the EPSG fallback, which may have just filled wkt_: the geographic system is
  // made from the GEOGCS element inside that text.
  std::string geogcs;
  if (auto split = GeoWKTSplitElement("GEOGCS", wkt_)) geogcs = split->element;
  geographic_ = GeoFindOrMakeGeographicCS(nullptr, 0, geogcs, {});
  if (object_) {
    if (PeObject unit = api.projcs_unit(object_)) {
      std::array<char, kPeNameSize> name{};
      api.unit_name(unit, name.data());
      name.back() = 0;
      unit_name_ = name.data();
      // A linear unit's factor is already in metres, so nothing more is applied. With a foot of
      // 0.3048, 304.8 m becomes 1000 units for the engine.
      unit_size_ = api.unit_factor(unit);
    }
  }
}

bool PDProjectedCS::ConvertPoints(const PDGSCoordSys& target, std::span<const GeoPoint> source,
                                  std::span<GeoPoint> destination) const {
  if (GeoEngineIsAvailable() && object_ && geographic_ && unit_size_ != 0) {
    std::vector<GeoPoint> points = Scaled(source, unit_size_);
    const int done = GeoEngine()->api.proj_to_geog(object_, Count(source), points.data());
    if (done == Count(source)) {
      // Compared by address: when the target is the very system under this one, unprojecting is
      // enough and only the unit is left to apply.
      if (&target == geographic_) {
        ScaleInto(points, geographic_->unit_size(), destination);
        return true;
      }
      if (geographic_->ConvertPoints(target, points, destination)) return true;
    }
  }
  // Every failure above ends here, so a partly converted list is never handed out.
  Clear(destination);
  return false;
}

GeoPoint PDProjectedCS::ToGeographic(GeoPoint point) const {
  if (!GeoEngineIsAvailable() || !object_ || !geographic_ || unit_size_ == 0) return {};
  GeoPoint unprojected{point.x / unit_size_, point.y / unit_size_};
  if (GeoEngine()->api.proj_to_geog(object_, 1, &unprojected) != 1) return {};
  return {unprojected.x * geographic_->unit_size(), unprojected.y * geographic_->unit_size()};
}

// Works on the geographic system: the ends are unprojected, the line is computed there and its
// points are projected back. They are therefore evenly spaced on the earth, not on the map. Fewer
// than three points leave `out` untouched.
void PDProjectedCS::GeodesicLine(GeoPoint a, GeoPoint b, std::span<GeoPoint> out) const {
  if (out.size() < 3 || !geographic_) return;
  const GeoPoint ends[2] = {a, b};
  GeoPoint geographic[2];
  ConvertPoints(*geographic_, ends, geographic);
  geographic_->GeodesicLine(geographic[0], geographic[1], out);
  // `out` is about to be overwritten, so the conversion reads from a copy.
  const std::vector<GeoPoint> line(out.begin(), out.end());
  geographic_->ConvertPoints(*this, line, out);
}

// The points go to the geographic system as they are, so they are taken as longitude and latitude,
// not as projected x and y. Without such a system the destination is not written.
void PDProjectedCS::ToWGS84(std::span<const GeoPoint> source,
                            std::span<GeoPoint> destination) const {
  if (geographic_) geographic_->ToWGS84(source, destination);
}

void PDProjectedCS::FromWGS84(std::span<const GeoPoint> source,
                              std::span<GeoPoint> destination) const {
  if (geographic_) geographic_->FromWGS84(source, destination);
}

}  // namespace zolf::geo

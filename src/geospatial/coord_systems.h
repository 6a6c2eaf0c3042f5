// Coordinate systems of the geospatial code: geographic (longitude and latitude in degrees on a
// datum) and projected (x and y in metres over a geographic system). Each wraps one object of the
// projection engine; only the registry makes them, and they live until its caches are freed.
#pragma once

#include <span>
#include <string>

#include "geospatial/engine.h"
#include "geospatial/wkt_text.h"
#include "zolf/cos.h"
#include "zolf/document.h"

namespace zolf::geo {

using GeoPoint = PePoint;

class PDGeographicCS;

enum class GeoCSKind : int { kGeographic = 0, kProjected = 2 };

class PDGSCoordSys {
 public:
  PDGSCoordSys(std::string wkt, uint32_t epsg) : wkt_(std::move(wkt)), epsg_(epsg) {}
  virtual ~PDGSCoordSys() = default;
  PDGSCoordSys(const PDGSCoordSys&) = delete;
  PDGSCoordSys& operator=(const PDGSCoordSys&) = delete;

  // Converts the points into the target's coordinates; false, with every destination point at
  // (0, 0), when the engine does not convert them all. destination has source's size.
  virtual bool ConvertPoints(const PDGSCoordSys& target, std::span<const GeoPoint> source,
                             std::span<GeoPoint> destination) const = 0;
  // The point in the geographic system under this one; (0, 0) when it cannot be converted.
  virtual GeoPoint ToGeographic(GeoPoint point) const = 0;
  virtual GeoCSKind GetKind() const = 0;
  virtual const PDGeographicCS* GetGeographicCS() const = 0;
  // Fills out with points evenly spaced along the geodesic from a to b; out[0] is a.
  virtual void GeodesicLine(GeoPoint a, GeoPoint b, std::span<GeoPoint> out) const = 0;
  virtual bool DiffersFromWGS84() const = 0;
  virtual void ToWGS84(std::span<const GeoPoint> source, std::span<GeoPoint> destination) const = 0;
  virtual void FromWGS84(std::span<const GeoPoint> source,
                         std::span<GeoPoint> destination) const = 0;

  // The system's GEOGCS or PROJCS dictionary in the document: made once a document, indirect,
  // and lent.
  CosObj GetCosObj(PDDoc doc) const;

  PeObject GetEngineObject() const { return object_; }
  const std::string& wkt() const { return wkt_; }
  uint32_t epsg() const { return epsg_; }
  const std::string& unit_name() const { return unit_name_; }
  double unit_size() const { return unit_size_; }

 protected:
  std::string wkt_;
  uint32_t epsg_ = 0;
  std::string unit_name_;
  double unit_size_ = 0;
  PeObject object_ = nullptr;
};

class PDGeographicCS final : public PDGSCoordSys {
 public:
  // Call with the engine loaded, under GeoLock.
  PDGeographicCS(std::string wkt, uint32_t epsg);

  bool ConvertPoints(const PDGSCoordSys& target, std::span<const GeoPoint> source,
                     std::span<GeoPoint> destination) const override;
  GeoPoint ToGeographic(GeoPoint point) const override { return point; }
  GeoCSKind GetKind() const override { return GeoCSKind::kGeographic; }
  const PDGeographicCS* GetGeographicCS() const override { return this; }
  void GeodesicLine(GeoPoint a, GeoPoint b, std::span<GeoPoint> out) const override;
  bool DiffersFromWGS84() const override { return !wgs84_; }
  void ToWGS84(std::span<const GeoPoint> source, std::span<GeoPoint> destination) const override;
  void FromWGS84(std::span<const GeoPoint> source, std::span<GeoPoint> destination) const override;

  PeObject transformation() const { return transformation_; }
  const DatumShift& datum_shift() const { return shift_; }
  double semi_major_axis() const { return axis_; }
  double eccentricity_squared() const { return e2_; }

 private:
  bool wgs84_ = false;
  PeObject transformation_ = nullptr;
  double e2_ = 0;
  double axis_ = 0;
  DatumShift shift_{};
};

class PDProjectedCS final : public PDGSCoordSys {
 public:
  // Call with the engine loaded, under GeoLock; makes or finds the system under it.
  PDProjectedCS(std::string wkt, uint32_t epsg);

  bool ConvertPoints(const PDGSCoordSys& target, std::span<const GeoPoint> source,
                     std::span<GeoPoint> destination) const override;
  GeoPoint ToGeographic(GeoPoint point) const override;
  GeoCSKind GetKind() const override { return GeoCSKind::kProjected; }
  const PDGeographicCS* GetGeographicCS() const override { return geographic_; }
  void GeodesicLine(GeoPoint a, GeoPoint b, std::span<GeoPoint> out) const override;
  bool DiffersFromWGS84() const override { return !geographic_ || geographic_->DiffersFromWGS84(); }
  void ToWGS84(std::span<const GeoPoint> source, std::span<GeoPoint> destination) const override;
  void FromWGS84(std::span<const GeoPoint> source, std::span<GeoPoint> destination) const override;

 private:
  const PDGeographicCS* geographic_ = nullptr;
};

}  // namespace zolf::geo

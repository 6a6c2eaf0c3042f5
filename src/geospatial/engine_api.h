// The entry points of the projection engine as the geospatial code calls them, and their names.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zolf::geo {

// An opaque object of the engine: a coordinate system, transformation, unit, datum and so on.
using PeObject = void*;
// A point as the engine takes it: (longitude, latitude) in its angular unit, or (x, y).
struct PePoint {
  double x = 0;
  double y = 0;
};

// Every name that must resolve before the engine counts as loaded, in the order of resolution.
inline constexpr std::array<std::string_view, 80> kEngineEntryPointNames = {
    "pe_datahome_setdir",
    "pe_datum_del",
    "pe_datum_name",
    "pe_datum_spheroid",
    "pe_factory_datum",
    "pe_factory_geogcs",
    "pe_factory_geogtran",
    "pe_factory_projcs",
    "pe_factory_spheroid",
    "pe_geodesic_coordinate",
    "pe_geodesic_distance",
    "pe_geog_to_mgrs",
    "pe_geogcs_datum",
    "pe_geogcs_del",
    "pe_geogcs_eq",
    "pe_geogcs_from_string",
    "pe_geogcs_name",
    "pe_geogcs_p",
    "pe_geogcs_primem",
    "pe_geogcs_to_string",
    "pe_geogcs_unit",
    "pe_geog_to_proj",
    "pe_geog1_to_geog2",
    "pe_geog2_to_geog1",
    "pe_geogtran_del",
    "pe_geogtran_from_string",
    "pe_geogtran_geogcs1",
    "pe_geogtran_geogcs2",
    "pe_geogtran_method",
    "pe_geogtran_p",
    "pe_geogtran_parameters",
    "pe_geogtran_to_string",
    "pe_method_del",
    "pe_method_name",
    "pe_method_to_string",
    "pe_mgrs_to_geog",
    "pe_parameter_del",
    "pe_parameter_value",
    "pe_parameter_name",
    "pe_pcsinfo_del",
    "pe_pcsinfo_generate",
    "pe_predefined_angular_unit",
    "pe_predefined_datum",
    "pe_predefined_geogcs",
    "pe_predefined_geogtran",
    "pe_predefined_htmethod",
    "pe_predefined_linear_unit",
    "pe_predefined_method",
    "pe_predefined_parameter",
    "pe_predefined_primem",
    "pe_predefined_projcs",
    "pe_predefined_projection",
    "pe_predefined_spheroid",
    "pe_predefined_vdatum",
    "pe_predefined_vertcs",
    "pe_primem_del",
    "pe_primem_longitude",
    "pe_primem_name",
    "pe_projection_del",
    "pe_projection_name",
    "pe_projcs_del",
    "pe_projcs_from_string",
    "pe_projcs_geogcs",
    "pe_projcs_name",
    "pe_projcs_p",
    "pe_projcs_parameters",
    "pe_projcs_projection",
    "pe_projcs_to_string",
    "pe_projcs_unit",
    "pe_proj_to_geog",
    "pe_spheroid_axis",
    "pe_spheroid_del",
    "pe_spheroid_flattening",
    "pe_spheroid_name",
    "pe_table_del",
    "pe_unit_del",
    "pe_unit_factor",
    "pe_unit_name",
    "pe_curv_to_cart",
    "pe_cart_to_curv"};

// The size of the buffers that receive the engine's WKT texts, and of its name buffers.
inline constexpr std::size_t kPeTextSize = 1024;
inline constexpr std::size_t kPeNameSize = 64;
// How many parameter objects a transformation hands out at most.
inline constexpr std::size_t kPeParameterSlots = 16;

// The entry points that the geospatial code calls, typed. The others are resolved only so that an
// engine that lacks one counts as unusable.
struct EngineApi {
  PeObject (*factory_geogcs)(int code);
  PeObject (*factory_projcs)(int code);
  PeObject (*factory_geogtran)(int code);
  PeObject (*factory_datum)(int code);
  PeObject (*factory_spheroid)(int code);
  PeObject (*geogcs_from_string)(const char* text);
  PeObject (*projcs_from_string)(const char* text);
  PeObject (*geogtran_from_string)(const char* text);
  int (*geogcs_to_string)(PeObject system, char* buffer);
  int (*projcs_to_string)(PeObject system, char* buffer);
  void (*geogcs_del)(PeObject object);
  void (*projcs_del)(PeObject object);
  void (*geogtran_del)(PeObject object);
  void (*datum_del)(PeObject object);
  void (*spheroid_del)(PeObject object);
  void (*method_del)(PeObject object);
  void (*parameter_del)(PeObject object);
  PeObject (*geogcs_unit)(PeObject system);
  PeObject (*projcs_unit)(PeObject system);
  double (*unit_factor)(PeObject unit);
  char* (*unit_name)(PeObject unit, char* buffer);
  PeObject (*geogcs_datum)(PeObject system);
  PeObject (*datum_spheroid)(PeObject datum);
  double (*spheroid_axis)(PeObject spheroid);
  double (*spheroid_flattening)(PeObject spheroid);
  char* (*datum_name)(PeObject datum, char* buffer);
  char* (*spheroid_name)(PeObject spheroid, char* buffer);
  char* (*method_name)(PeObject method, char* buffer);
  int (*geog_to_proj)(PeObject projected, int count, PePoint* points);
  int (*proj_to_geog)(PeObject projected, int count, PePoint* points);
  int (*geog1_to_geog2)(PeObject transformation, int count, PePoint* points, PePoint* heights);
  int (*geog2_to_geog1)(PeObject transformation, int count, PePoint* points, PePoint* heights);
  void (*geodesic_distance)(double axis, double e2, double lon1, double lat1, double lon2,
                            double lat2, double* distance, double* azimuth12, double* azimuth21);
  void (*geodesic_coordinate)(double axis, double e2, double lon, double lat, double distance,
                              double azimuth, double* out_lon, double* out_lat);
  PeObject (*geogtran_method)(PeObject transformation);
  int (*geogtran_parameters)(PeObject transformation, PeObject* slots);
  char* (*parameter_name)(PeObject parameter, char* buffer);
  double (*parameter_value)(PeObject parameter);
};

}  // namespace zolf::geo

// The pieces of well-known text (WKT) that the library itself takes apart or writes; parsing a
// whole text is the projection engine's work.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "geospatial/engine_api.h"

namespace zolf::geo {

// Every WKT piece the library builds is used only when it is shorter than this.
inline constexpr std::size_t kWktLimit = kPeTextSize;
// The width that callers give the number format.
inline constexpr std::size_t kNumberWidth = 60;

// A datum shift: X, Y, Z translation, X, Y, Z rotation, scale difference, and the X, Y, Z
// coordinates of the rotation origin.
using DatumShift = std::array<double, 10>;

// A projection parameter: its lower-case name and value.
struct PDGSParameter {
  std::string name;
  double value = 0;
};

struct SplitWkt {
  std::string rest;
  std::string element;
};

// Cuts the first element named keyword out of text, with the comma before it. Null when the text
// is too long to split; an absent keyword gives the whole text as rest and an empty element.
std::optional<SplitWkt> GeoWKTSplitElement(std::string_view keyword, std::string_view text,
                                           bool* found = nullptr);

// The position of the close that matches the first open in text, or text's size when none does.
std::size_t GeoWKTMatchBracket(std::string_view text, char open = '[', char close = ']');

// text with ",element" put last inside its DATUM; null when there is no DATUM, its brackets do
// not close, or the result would be too long.
std::optional<std::string> GeoWKTInsertIntoDatum(std::string_view text, std::string_view element);

// 15 significant digits, never an exponent, at least one digit after the point; empty when the
// decimal point would fall outside the window that width allows (or the value is no number).
std::string GeoFormatNumber(double value, std::size_t width = kNumberWidth);

// GEOGCS["name",DATUM["datum",SPHEROID["spheroid",a,1/f]],PRIMEM["meridian",lon],UNIT["unit",r]]
// with r the unit in radians; empty when the text would be too long.
std::string GeoWriteGeogCSWKT(std::string_view name, std::string_view datum,
                              std::string_view spheroid, double axis, double inverse_flattening,
                              std::string_view meridian, double meridian_longitude,
                              std::string_view unit, double unit_degrees);

// PROJCS["name",geogcs,PROJECTION["projection"],PARAMETER[...],...,UNIT["unit",factor]]; only the
// parameters whose names the parameter-name map knows appear. Empty when too long.
std::string GeoWriteProjCSWKT(std::string_view name, std::string_view geogcs,
                              std::string_view projection,
                              std::span<const PDGSParameter> parameters, std::string_view unit,
                              double unit_factor);

// The WKT parameter name of a lower-case key, or null when the key is not one of the 33.
std::optional<std::string_view> GeoWKTParameterName(std::string_view key);

// The text of the custom transformation of a source GEOGCS to WGS 84 for a datum shift, without
// the engine: what GeoMakeCustomGeogTran gives the engine to parse.
std::string GeoCustomGeogTranText(std::string_view source_geogcs, std::string_view wgs84_geogcs,
                                  const DatumShift& shift);

// With the engine: TOWGS84[...] of an EPSG transformation code; empty without one or for a method
// that has no such form.
std::string GeoTOWGS84FromGeogTran(int code);
// With the engine: the transformation of the GEOGCS text to WGS 84 by the datum shift, owned by
// the engine; null without one.
PeObject GeoMakeCustomGeogTran(std::string_view geogcs, const DatumShift& shift);
// With the engine: the WKT of an EPSG geographic or projected code; empty when it has none.
std::string GeoWKTForGeogCode(int code);
std::string GeoWKTForProjCode(int code);

}  // namespace zolf::geo

// The WKT pieces that need the projection engine: TOWGS84 elements of EPSG transformations,
// custom transformations to WGS 84, and the texts of EPSG codes.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "geospatial/engine.h"
#include "geospatial/wkt_text.h"

namespace zolf::geo {
namespace {

// The order is that of DatumShift: entry i names shift[i]. The first seven entries also give the
// positions that GeoTOWGS84FromGeogTran fills by comparing names, so reordering them changes both
// directions.
constexpr std::array<std::string_view, 10> kShiftNames = {"X_Axis_Translation",
                                                          "Y_Axis_Translation",
                                                          "Z_Axis_Translation",
                                                          "X_Axis_Rotation",
                                                          "Y_Axis_Rotation",
                                                          "Z_Axis_Rotation",
                                                          "Scale_Difference",
                                                          "X_Coordinate_of_Rotation_Origin",
                                                          "Y_Coordinate_of_Rotation_Origin",
                                                          "Z_Coordinate_of_Rotation_Origin"};

// Truncated toward zero; a value beyond int's range or no number at all saturates or gives 0
// rather than being undefined.
int TruncatedInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  // The lower limit mirrors the upper one, so -2147483648.0 gives -2147483647 and the smallest int
  // is never returned.
  if (value <= -static_cast<double>(std::numeric_limits<int>::max())) {
    return -std::numeric_limits<int>::max();
  }
  return static_cast<int>(value);
}

// Takes over the object: once its text is copied, it goes to GeoDeleteUnowned and the caller must
// not use it again. A null object gives an empty text, so callers can pass a factory's result
// straight in.
std::string EngineText(EngineRecord& engine, PeObject object, int (*to_string)(PeObject, char*),
                       void (*deleter)(PeObject)) {
  if (!object) return {};
  // Starts zeroed, so a to_string that writes nothing gives an empty text; the last byte is set to
  // zero again after the call to bound the string in any case.
  std::array<char, kPeTextSize> buffer{};
  to_string(object, buffer.data());
  buffer.back() = 0;
  GeoDeleteUnowned(engine, object, deleter);
  return buffer.data();
}

}  // namespace

std::string GeoCustomGeogTranText(std::string_view source_geogcs, std::string_view wgs84_geogcs,
                                  const DatumShift& shift) {
  // The method follows from the highest group with a non-zero value, and every value up to that
  // group is written. A shift with only shift[4] set writes seven parameters as Coordinate_Frame;
  // one with only shift[8] set writes all ten as Molodensky_Badekas, its zero rotations included.
  std::size_t count = 3;
  if (shift[3] != 0 || shift[4] != 0 || shift[5] != 0 || shift[6] != 0) count = 7;
  if (shift[7] != 0 || shift[8] != 0 || shift[9] != 0) count = 10;
  const char* method = count == 3   ? "Geocentric_Translation"
                       : count == 7 ? "Coordinate_Frame"
                                    : "Molodensky_Badekas";
  std::string text = "GEOGTRAN[\"Custom_to_WGS84\",";
  text += source_geogcs;
  text += ',';
  text += wgs84_geogcs;
  text += ",METHOD[\"";
  text += method;
  text += "\"]";
  for (std::size_t i = 0; i < count; ++i) {
    // The largest double takes 309 digits before the point; with sign, point, five decimals,
    // comma, bracket and terminator it still fits.
    char number[400];
    if (i < 3) {
      // Translations are written as whole numbers: 84.9 becomes 84 and -84.9 becomes -84.
      std::snprintf(number, sizeof number, ",%d]", TruncatedInt(shift[i]));
    } else {
      // Five decimals with a point whatever the host's locale.
      number[0] = ',';
      // The range ends two bytes early to leave room for the closing bracket and the terminator,
      // which to_chars does not write. A value of 0.554 gives ",0.55400]".
      char* end = std::to_chars(number + 1, number + sizeof number - 2, shift[i],
                                std::chars_format::fixed, 5)
                      .ptr;
      *end++ = ']';
      *end = '\0';
    }
    text += ",PARAMETER[";
    text += kShiftNames[i];
    text += number;
  }
  text += ']';
  return text;
}

PeObject GeoMakeCustomGeogTran(std::string_view geogcs, const DatumShift& shift) {
  if (!GeoEngineIsAvailable()) return nullptr;
  // Held until return, so fetching the WGS 84 text, parsing and handing over ownership happen as
  // one step under the lock.
  const std::lock_guard held(GeoLock());
  EngineRecord& engine = *GeoEngine();
  const std::string wgs84 = EngineText(engine, engine.api.factory_geogcs(4326),
                                       engine.api.geogcs_to_string, engine.api.geogcs_del);
  const std::string text = GeoCustomGeogTranText(geogcs, wgs84, shift);
  if (text.size() >= kWktLimit) return nullptr;
  PeObject transformation = engine.api.geogtran_from_string(text.c_str());
  // From here the engine's record is responsible for deletion; callers borrow the pointer and must
  // not delete it.
  engine.Own(transformation, engine.api.geogtran_del);
  return transformation;
}

// Reads the transformation's method and parameters, sorts the values by name into the order of
// kShiftNames, and prints three or seven of them depending on the method.
std::string GeoTOWGS84FromGeogTran(int code) {
  if (!GeoEngineIsAvailable()) return {};
  const std::lock_guard held(GeoLock());
  EngineRecord& engine = *GeoEngine();
  const EngineApi& api = engine.api;
  PeObject transformation = api.factory_geogtran(code);
  if (!transformation) return {};
  std::array<char, kPeNameSize> method_name{};
  if (PeObject method = api.geogtran_method(transformation)) {
    api.method_name(method, method_name.data());
    method_name.back() = 0;
  }
  // Slots may be empty and are skipped below. Parameters are placed by name and not by slot, so
  // the engine's order does not matter; one that is absent stays 0.
  std::array<PeObject, kPeParameterSlots> slots{};
  api.geogtran_parameters(transformation, slots.data());
  std::array<int, 7> values{};
  for (PeObject parameter : slots) {
    if (!parameter) continue;
    std::array<char, kPeNameSize> name{};
    api.parameter_name(parameter, name.data());
    name.back() = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (kShiftNames[i] == name.data()) values[i] = TruncatedInt(api.parameter_value(parameter));
    }
  }
  const std::string_view method = method_name.data();
  char text[kPeTextSize] = "";
  if (method == "Geocentric_Translation") {
    std::snprintf(text, sizeof text, "TOWGS84[%d,%d,%d]", values[0], values[1], values[2]);
  } else if (method == "Coordinate_Frame" || method == "Position_Vector") {
    // The two methods take rotations in opposite senses. Negating the three of Position_Vector
    // brings both to the sense of Coordinate_Frame, the method that GeoCustomGeogTranText names
    // for a seven-value shift. Translations and scale keep their sign.
    const int sign = method == "Position_Vector" ? -1 : 1;
    std::snprintf(text, sizeof text, "TOWGS84[%d,%d,%d,%d,%d,%d,%d]", values[0], values[1],
                  values[2], sign * values[3], sign * values[4], sign * values[5], values[6]);
  }
  // Deleted last, because the method and parameters read above were obtained from this
  // transformation. Every path after the null check reaches this line, also when the method has no
  // TOWGS84 form and text is still empty.
  GeoDeleteUnowned(engine, transformation, api.geogtran_del);
  return text;
}

std::string GeoWKTForGeogCode(int code) {
  if (!GeoEngineIsAvailable()) return {};
  const std::lock_guard held(GeoLock());
  EngineRecord& engine = *GeoEngine();
  // The text is copied and the object released inside EngineText, while the lock is still held.
  return EngineText(engine, engine.api.factory_geogcs(code), engine.api.geogcs_to_string,
                    engine.api.geogcs_del);
}

std::string GeoWKTForProjCode(int code) {
  if (!GeoEngineIsAvailable()) return {};
  const std::lock_guard held(GeoLock());
  EngineRecord& engine = *GeoEngine();
  return EngineText(engine, engine.api.factory_projcs(code), engine.api.projcs_to_string,
                    engine.api.projcs_del);
}

}  // namespace zolf::geo

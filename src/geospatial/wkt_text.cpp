/*
 * Cuts, extends and writes WKT as plain text, without building a tree. Splitting and inserting
 * both find a keyword by substring search and rely on GeoWKTMatchBracket for the end of its
 * element. The two writers join their pieces in a fixed order and pass every number through
 * GeoFormatNumber. Results are kept shorter than kWktLimit, and a text that would reach it is
 * refused as a whole, never cut.
 */
#include "geospatial/wkt_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace zolf::geo {

// Counts nesting depth from the first open on; a close before that is ignored. In "A[B[1],2],C"
// the depth returns to zero at index 8.
std::size_t GeoWKTMatchBracket(std::string_view text, char open, char close) {
  int depth = 0;
  bool opened = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == open) {
      ++depth;
      opened = true;
    } else if (text[i] == close && opened && --depth == 0) {
      return i;
    }
  }
  return text.size();
}

// For keyword TOWGS84, "A[1],TOWGS84[0,0,0],B[2]" gives the element "TOWGS84[0,0,0]" and the rest
// "A[1],B[2]": the comma before the element goes, the one after it stays.
std::optional<SplitWkt> GeoWKTSplitElement(std::string_view keyword, std::string_view text,
                                           bool* found) {
  if (found) *found = false;
  if (text.size() >= kWktLimit) return std::nullopt;
  SplitWkt split;
  const std::size_t start = text.find(keyword);
  if (start == std::string_view::npos) {
    split.rest = text;
    return split;
  }
  // The character just before the keyword is the comma that separates it.
  split.rest = text.substr(0, start == 0 ? 0 : start - 1);
  const std::string_view from = text.substr(start);
  const std::size_t after = keyword.size();
  const std::size_t close = after + GeoWKTMatchBracket(from.substr(after));
  // Without a matching close, the element runs to the end of the text.
  const std::size_t end = close < from.size() ? close + 1 : from.size();
  split.element = from.substr(0, end);
  split.rest += from.substr(end);
  if (found) *found = true;
  return split;
}

std::optional<std::string> GeoWKTInsertIntoDatum(std::string_view text, std::string_view element) {
  // One of the two extra characters is the comma; the other keeps the result strictly below
  // kWktLimit.
  if (text.size() + element.size() + 2 > kWktLimit) return std::nullopt;
  const std::size_t datum = text.find("DATUM");
  if (datum == std::string_view::npos) return std::nullopt;
  const std::size_t close = datum + GeoWKTMatchBracket(text.substr(datum));
  if (close >= text.size()) return std::nullopt;
  std::string out(text.substr(0, close));
  out += ',';
  out += element;
  out += text.substr(close);
  return out;
}

// Works on digits and a point position. 6378137 gives the digits 6378137 with the point at 7,
// hence "6378137.0"; 0.0174532925199433 has its point at -1, so one zero follows "0.".
std::string GeoFormatNumber(double value, std::size_t width) {
  if (!std::isfinite(value)) return {};
  // d.dddddddddddddde±E: 15 significant digits, rounded; the point then sits at p = E + 1.
  char scientific[32];
  std::snprintf(scientific, sizeof scientific, "%.14e", std::fabs(value));
  std::string digits;
  // Index 1 holds the decimal separator and is stepped over, so the host's locale does not reach
  // the result. The exponent's sign is at index 17.
  digits += scientific[0];
  digits.append(scientific + 2, 14);
  const int point = std::atoi(scientific + 17) + 1;
  const auto size = static_cast<long>(width);
  // At the default width of 60, point positions from -39 to 55 are accepted.
  if (point >= size - 4 || size <= 20 - point) return {};
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  std::string out;
  // Zero has lost all its digits by now, so negative zero is written "0.0", without a sign.
  if (std::signbit(value) && !digits.empty()) out += '-';
  if (point < 1) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits.empty() ? "0" : digits;
    return out;
  }
  const auto whole = static_cast<std::size_t>(point);
  if (digits.size() > whole) {
    out.append(digits, 0, whole);
    out += '.';
    out.append(digits, whole);
  } else {
    out += digits.empty() ? "0" : digits;
    // Puts back zeros trimmed before the point: 1200 is left with the digits 12 and gets two.
    if (!digits.empty()) out.append(whole - digits.size(), '0');
    out += ".0";
  }
  return out;
}

std::string GeoWriteGeogCSWKT(std::string_view name, std::string_view datum,
                              std::string_view spheroid, double axis, double inverse_flattening,
                              std::string_view meridian, double meridian_longitude,
                              std::string_view unit, double unit_degrees) {
  std::string out = "GEOGCS[\"";
  out += name;
  out += "\",DATUM[\"";
  out += datum;
  out += "\",SPHEROID[\"";
  out += spheroid;
  out += "\",";
  out += GeoFormatNumber(axis);
  out += ',';
  out += GeoFormatNumber(inverse_flattening);
  out += "]],PRIMEM[\"";
  out += meridian;
  out += "\",";
  out += GeoFormatNumber(meridian_longitude);
  out += "],UNIT[\"";
  out += unit;
  out += "\",";
  // The unit comes in degrees and is written in radians: 1.0 becomes 0.0174532925199433.
  out += GeoFormatNumber(unit_degrees * std::numbers::pi / 180.0);
  out += "]]";
  if (out.size() >= kWktLimit) return {};
  return out;
}

std::string GeoWriteProjCSWKT(std::string_view name, std::string_view geogcs,
                              std::string_view projection,
                              std::span<const PDGSParameter> parameters, std::string_view unit,
                              double unit_factor) {
  std::string out = "PROJCS[\"";
  out += name;
  out += "\",";
  out += geogcs;
  out += ",PROJECTION[\"";
  out += projection;
  out += "\"],";
  for (const PDGSParameter& parameter : parameters) {
    const auto mapped = GeoWKTParameterName(parameter.name);
    // Each parameter carries its own trailing comma, so dropping one leaves the list well formed.
    if (!mapped) continue;
    out += "PARAMETER[\"";
    out += *mapped;
    out += "\",";
    out += GeoFormatNumber(parameter.value);
    out += "],";
  }
  out += "UNIT[\"";
  out += unit;
  out += "\",";
  out += GeoFormatNumber(unit_factor);
  out += "]]";
  if (out.size() >= kWktLimit) return {};
  return out;
}

}  // namespace zolf::geo

/*
 * Finds the points that define a comment, places each in a geospatial zone of the page and
 * collects latitude and longitude. The subtype decides which entry of the annotation supplies the
 * points. The array is built only after the loop, so a comment with no usable point creates
 * nothing in the target document.
 */
#include "geospatial/comment_points.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cos/objects/views.h"
#include "geospatial/engine.h"
#include "geospatial/page_control.h"
#include "geospatial/registry.h"
#include "zolf/cos_doc.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

bool IsName(CosValue value, std::string_view name) {
  const auto found = value.AsCosName();
  return found && found->Text() == name;
}

// Stops at the first pair that is not two numbers and ignores an odd number at the end: five
// numbers give two points.
std::vector<GeoPoint> PairsOf(CosArray array) {
  std::vector<GeoPoint> points;
  for (int32_t i = 0; i + 1 < array.size(); i += 2) {
    const auto x = array.Get(i).AsNumber();
    const auto y = array.Get(i + 1).AsNumber();
    if (!x || !y) break;
    points.push_back({*x, *y});
  }
  return points;
}

std::vector<GeoPoint> CommentPoints(CosDict annot) {
  const CosValue subtype = annot.Get("Subtype");
  if (IsName(subtype, "Line")) return PairsOf(annot.FindArray("L"));
  if (IsName(subtype, "Polygon") || IsName(subtype, "PolyLine")) {
    return PairsOf(annot.FindArray("Vertices"));
  }
  if (IsName(subtype, "Text")) {
    const CosArray rect = annot.FindArray("Rect");
    double r[4];
    if (!rect || rect.size() != 4 || !rect.ReadNumbers(r)) return {};
    // The corners of a Rect may come in any order. The smallest x and the largest y give the upper
    // left one: [10 50 30 20] gives (10, 50).
    return {{std::min(r[0], r[2]), std::max(r[1], r[3])}};
  }
  return {};
}

// Significant digits by magnitude.
uint8_t DigitsFor(double value) {
  // This keeps about six decimals whatever the size: 5.25 gets 7 digits, 45.5 gets 8 and 122.5
  // gets 9.
  const double magnitude = std::fabs(value);
  return magnitude < 1 ? 6 : magnitude < 10 ? 7 : magnitude < 100 ? 8 : 9;
}

}  // namespace

CosObj GeoCommentPoints(PDPage page, CosObj annot_obj, CosDoc target) {
  const CosDict annot(annot_obj);
  // Tested before the engine is set up, so that other comments do not cause that work.
  if (!IsName(annot.FindDict("ExData").Get("Subtype"), "MarkupGeo")) return kCosNullObj;
  GeoEnsureInitialized();
  if (!GeoEngineIsAvailable()) return kCosNullObj;
  const PDRotate rotation = PDPageGetRotate(page);
  const bool turned = rotation == 90 || rotation == 270;
  std::vector<double> numbers;
  for (const GeoPoint& each : CommentPoints(annot)) {
    // On a page turned by a quarter, x and y change places before both the zone lookup and the
    // conversion.
    const GeoPoint point = turned ? GeoPoint{each.y, each.x} : each;
    const CosObj zone = PDGeoZoneAtPoint(page, point);
    // Points converted so far are kept, so the result may cover only the start of a line.
    if (zone == kCosNullObj) break;
    const std::optional<CosObj> type = PDGeoGetZoneCSType(page, zone, true);
    if (!type || !IsName(*type, "GEOGCS")) break;
    const GeoPoint geographic = PDGeoPagePointToGeo(page, nullptr, point);
    numbers.push_back(geographic.y);
    numbers.push_back(geographic.x);
  }
  if (numbers.empty()) return kCosNullObj;
  const CosArray array = CosArray::New(target);
  for (const double value : numbers) {
    array.Append(CosValue(CosNewDoubleDigits(target, false, value, DigitsFor(value))));
  }
  return array;
}

}  // namespace zolf::geo

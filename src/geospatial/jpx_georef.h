// Georeferenced JPEG 2000 images: a GEO measure made from the GML of the image's file, or, for a
// GeoJP2 box, from what the calling thread's GeoTIFF handler makes of its data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "geospatial/coord_systems.h"
#include "zolf/file_sys.h"

namespace zolf::geo {

// Makes the measure of a GeoTIFF file for an image of width x height; the file is the handler's
// to read and delete.
using GeoTIFFHandler = CosObj (*)(KSFileSys fs, KSPathName path, PDPage page, int32_t width,
                                  int32_t height);

struct GeoGMLState {
  uint16_t in_offset_vector = 0;
  uint16_t in_position = 0;
  int32_t epsg = 0;
  GeoPoint origin{0, 0};
  double offset = 1.0;
  // Whether a gml:pos and an offset vector were read.
  bool has_position = false;
  bool has_offset = false;
  // The text of the gml:pos or gml:offsetVector being read: the parser may hand it over in
  // pieces, cut anywhere, so its numbers are read at the element's end.
  std::string text;
};

// A new GEO measure of the page's document for an image XObject filtered by JPXDecode alone; the
// null object without the engine, without georeference, or when it cannot be made.
CosObj PDGeoCreateMeasureFromJPXImage(PDPage page, CosObj image);
// The calling thread's handler; null removes it.
void PDGeoSetGeoTIFFHandler(GeoTIFFHandler handler);

// Parses GML into state; XML errors end the parse and keep what was read.
void GeoParseGML(std::span<const uint8_t> gml, GeoGMLState& state);
// The code after "EPSG::" in text, of at most five digits; 0 without one.
int32_t GeoParseEPSGCode(std::string_view text);
// The measure of a grid of width x height cells from the state's origin, offset and EPSG system;
// the null object unless the GML gave all three.
CosObj GeoMeasureFromGridOrigin(PDPage page, const GeoGMLState& state, int32_t width,
                                int32_t height);

struct GeoTempFile {
  KSFileSys fs = nullptr;
  KSPathName path = nullptr;  // the caller's to release
};
// Writes data to a new file, owner-only, named with ".tif" in the library's temporary folder.
GeoTempFile GeoWriteTempTIFF(std::span<const uint8_t> data);

}  // namespace zolf::geo

// A projection engine of plain arithmetic for tests: systems parsed from the WKT texts the library
// writes, plate carrée in metres for every projection, a spherical geodesic, and transformations
// that add their translation.
#pragma once

#include <string>

#include "geospatial/engine.h"

namespace zolf::geo::test {

// Installs the engine for the scope and loads it; uninstalls and frees its objects after.
class TestEngine {
 public:
  TestEngine();
  ~TestEngine();
  TestEngine(const TestEngine&) = delete;

  // How many engine objects are alive now.
  static int LiveObjects();
  // Makes pe_geog_to_proj and pe_proj_to_geog convert at most this many points (-1: all).
  static void LimitConversions(int count);
};

// The engine's WKT of a few EPSG codes.
std::string TestGeogcsText(int code);

}  // namespace zolf::geo::test

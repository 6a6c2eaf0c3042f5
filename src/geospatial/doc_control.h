// What one document remembers of the geospatial systems: the shared systems its keys and
// dictionaries lead to, and the dictionary written for each system. It owns no system.
#pragma once

#include <map>
#include <string>

#include "cos/objects/object_services.h"
#include "geospatial/coord_systems.h"
#include "runtime/slots.h"

namespace zolf::geo {

struct PDDocGeoControl {
  static constexpr Layer kLayer = Layer::kGeospatial;

  std::map<std::string, PDGeographicCS*> geographic_by_text;
  std::map<std::string, PDProjectedCS*> projected_by_text;
  std::map<const PDGSCoordSys*, CosRef> dict_of_system;
  std::map<CosObj, std::pair<CosRef, PDProjectedCS*>, CosObjLess> projected_by_dict;
  std::map<CosObj, std::pair<CosRef, PDGeographicCS*>, CosObjLess> geographic_by_dict;
};

// The document's control, made on its first need. Lends.
PDDocGeoControl& PDDocGetGeoControl(PDDoc doc);

}  // namespace zolf::geo

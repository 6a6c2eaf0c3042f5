/*
 * Gives each coordinate system one indirect dictionary per document: the control in the document's
 * slots maps the system object to its dictionary, and a later call gets that one back.
 */
#include "geospatial/doc_control.h"

#include <limits>

#include "document/document.h"

namespace zolf::geo {

PDDocGeoControl& PDDocGetGeoControl(PDDoc doc) { return Checked(doc).slots.Get<PDDocGeoControl>(); }

CosObj PDGSCoordSys::GetCosObj(PDDoc doc) const {
  PDDocGeoControl& control = PDDocGetGeoControl(doc);
  if (auto found = control.dict_of_system.find(this); found != control.dict_of_system.end()) {
    return found->second.get();
  }
  const CosDoc cos = Checked(doc).cos;
  const CosDict dict = CosDict::New(cos, CosKind::kIndirect);
  dict.PutName("Type",
               CosName::FromText(cos, GetKind() == GeoCSKind::kProjected ? "PROJCS" : "GEOGCS"));
  dict.PutString("WKT", wkt_);
  // A code of 0 or one above 2147483647 gets no EPSG key, as the Cos integer is signed.
  if (epsg_ != 0 && epsg_ <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    dict.Put("EPSG", CosValue(CosNewInteger(cos, true, static_cast<int32_t>(epsg_))));
  }
  control.dict_of_system.emplace(this, CosRef(dict));
  return dict;
}

}  // namespace zolf::geo

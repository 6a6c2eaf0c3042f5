// The geo-information document of a geospatial 3D conversion: every coordinate system the zones of
// the document name, and the built-in WGS 1984 system of the mesh vertices, each with a label;
// and each zone mesh node's Geo element naming the label of the system its vertices are in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geospatial/geo_mesh.h"
#include "threed/runtime_interface.h"

namespace zolf::geo {

inline constexpr std::size_t kGeoInfoLineSize = 1024;
inline constexpr std::size_t kGeoInfoElementSize = 4096;
inline constexpr std::size_t kGeoInfoDocumentSize = 65536;
inline constexpr int32_t kGeoInfoRegistryStep = 16;

struct PD3DGeoCSKey {
  std::string text;  // at most 1024 characters
  std::string tag;   // at most 64
  std::string unit;  // at most 64
  double factor = 1.0;
  int32_t epsg = -1;
};

struct PD3DGeoCSEntry {
  PD3DGeoCSKey key;
  uint32_t label = 0;
  uint32_t offset = 0;  // the document's length when the element was made
};

struct PD3DGeoCSRegistry {
  std::vector<PD3DGeoCSEntry> entries;
  int32_t capacity = 0;
};

struct PD3DGeoInfoBuffer {
  std::string quote = "\"";
  std::string element;
  std::string document;
  bool handed_over = false;
  uint32_t label_counter = 0;
  PD3DGeoCSRegistry registry;
};

struct GeoRegistered {
  uint32_t label;
  uint32_t offset;
};
std::optional<GeoRegistered> PD3DGeoCSRegistryFind(const PD3DGeoCSRegistry& registry,
                                                   uint32_t start, const PD3DGeoCSKey& key);
bool PD3DGeoCSRegistryAdd(PD3DGeoCSRegistry& registry, uint32_t label, const PD3DGeoCSKey& key,
                          uint32_t offset);

// The built-in system's key and its fixed GEOGCS text.
PD3DGeoCSKey GeoBuiltInKey();

// Escapes the XML specials of text in place, within limit bytes.
void PD3DGeoEscapeXML(std::string& text, std::size_t limit);

bool PD3DGeoWriteZoneCS(const PD3DGeoZoneContext& context, PD3DGeoInfoBuffer& buffer,
                        const double origin[3]);
bool PD3DGeoWriteDefaultGeogCS(PD3DGeoInfoBuffer& buffer, const double origin[3], bool& present);
// Builds the document from the usable zones of every page and hands it to the root node.
bool PD3DGeoWriteGCSSection(PD3DGeoInfoBuffer& buffer, PDDoc doc, XyvoInstance* instance,
                            void* root);
bool PD3DGeoWriteNodeGeo(const PD3DGeoZoneContext& context, PD3DGeoInfoBuffer& buffer,
                         XyvoInstance* instance, void* node);

}  // namespace zolf::geo

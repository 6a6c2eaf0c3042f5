// A refined zone mesh as the 3D run time takes it: a vertex on the WGS 1984 ellipsoid for every
// point, with its normal and its texture coordinates over the page, and the triangles read off the
// points' neighbour lists.
#pragma once

#include <cstdint>
#include <string_view>

#include "geospatial/geo_mesh.h"
#include "threed/runtime_interface.h"

namespace zolf::geo {

// Texture coordinates run from 0 to 1 over the crop box.
void PD3DGeoMeshSetTextureFrame(PD3DGeoMesh& mesh, const KSFixedRect& crop_box);
// Makes the vertices of every point, pending points from their parents' vertices.
bool PD3DGeoMeshProject(PD3DGeoMesh& mesh, const PD3DGeoZoneContext& context);
bool PD3DGeoMeshComputeNormals(PD3DGeoMesh& mesh);
// The number of triangles the fill writes.
uint32_t PD3DGeoMeshCountFaces(PD3DGeoMesh& mesh);
// Fills record with memory of the library; release it with PD3DGeoMeshReleaseRuntimeMesh, also
// after a failure.
bool PD3DGeoMeshFillRuntimeMesh(PD3DGeoMesh& mesh, XyvoMeshRecord& record,
                                std::string_view material, int32_t page, int32_t index);
void PD3DGeoMeshReleaseRuntimeMesh(XyvoMeshRecord& record);

}  // namespace zolf::geo

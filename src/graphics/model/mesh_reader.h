// Decodes the streams of mesh shadings (ISO 32000-1, 8.7.4.5.5 to 8.7.4.5.8).
#pragma once

#include "graphics/model/shading.h"

namespace zolf::vexel {

// `values` are the colour components, or the one input of the shading's functions.
struct MeshVertex {
  Point point;
  Components values;
};

struct MeshPatch {
  Point points[4][4];     // [i][j] goes with u^i and v^j
  Components corners[4];  // at (u, v) = (0, 0), (0, 1), (1, 1) and (1, 0)
};

// A Coons patch comes as the tensor patch of the same surface.
class MeshVisitor {
 public:
  virtual void Triangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) = 0;
  virtual void Patch(const MeshPatch& patch) = 0;

 protected:
  ~MeshVisitor() = default;
};

// The shading must be of type 4 to 7.
int MeshValueCount(const Shading& shading);
void ReadMesh(const Shading& shading, MeshVisitor& visitor);

}  // namespace zolf::vexel

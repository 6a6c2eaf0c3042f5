// Smooth shadings of types 1 to 7 (ISO 32000-1, 8.7.4.5).
#pragma once

#include <optional>
#include <variant>

#include "graphics/model/color_space.h"
#include "graphics/model/geometry.h"

namespace zolf::vexel {

// The entries that all types share.
struct ShadingInfo {
  Ref<const ColorSpace> color_space;
  // One function for the whole colour or one for each component; a mesh may have none.
  Vector<Ref<const Function>> functions;
  Vector<float> background;  // empty: none
  std::optional<Rect> bbox;
  bool anti_alias = false;
};

struct FunctionGeometry {
  Interval domain_x, domain_y;
  Matrix matrix;
};

struct AxialGeometry {
  Point start, end;
  Interval domain;
  bool extend_start = false, extend_end = false;
};

struct RadialGeometry {
  Point start, end;
  double start_radius = 0, end_radius = 0;
  Interval domain;
  bool extend_start = false, extend_end = false;
};

// The values are ShadingType.
enum class MeshType : uint8_t {
  kTriangles = 4,
  kLattice = 5,
  kCoonsPatches = 6,
  kTensorPatches = 7
};

struct MeshGeometry {
  MeshType type = MeshType::kTriangles;
  int bits_per_coordinate = 0;
  int bits_per_component = 0;
  int bits_per_flag = 0;     // not for a lattice
  int vertices_per_row = 0;  // only for a lattice
  Vector<Interval> decode;   // x, y, then the function's input or each colour component
  Bytes data;                // the decoded stream; what is incomplete at its end is ignored
};

class Shading final : public RefCounted {
 public:
  using Geometry = std::variant<FunctionGeometry, AxialGeometry, RadialGeometry, MeshGeometry>;

  // Null when the counts of components, functions, inputs or decode pairs do not fit together.
  static Ref<const Shading> Make(ShadingInfo info, Geometry geometry);

  int type() const;  // ShadingType
  const ShadingInfo& info() const { return info_; }
  const Geometry& geometry() const { return geometry_; }

  // The colour that the functions give to `inputs`.
  void Evaluate(const float* inputs, float* color) const;

 private:
  Shading(ShadingInfo info, Geometry geometry);

  ShadingInfo info_;
  Geometry geometry_;
};

}  // namespace zolf::vexel

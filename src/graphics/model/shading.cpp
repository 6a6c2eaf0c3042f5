/*
 * Checks that the parts of a shading fit together and evaluates its colour functions. Make is the
 * only way to build one, so Evaluate and type() can rely on its checks and test nothing again.
 */
#include "graphics/model/shading.h"

#include <algorithm>

namespace zolf::vexel {
namespace {

bool FunctionsFit(const ShadingInfo& info, int inputs) {
  const int components = info.color_space->components();
  const int count = static_cast<int>(info.functions.size());
  // One function must yield all components, or each of several just one: for RGB that is 3 / 1 = 3
  // outputs or 3 / 3 = 1. An empty list fails here, so a mesh without functions must skip this
  // test.
  if (count != 1 && count != components) return false;
  return std::all_of(info.functions.begin(), info.functions.end(), [&](const auto& function) {
    return function && function->inputs() == inputs && function->outputs() == components / count;
  });
}

bool MeshFits(const ShadingInfo& info, const MeshGeometry& mesh) {
  const auto is_width = [](int bits) { return bits >= 1 && bits <= 32; };
  // With functions a vertex carries one input in place of a colour, so an RGB mesh needs 2 + 1 = 3
  // decode pairs with them and 2 + 3 = 5 without. Surplus pairs are accepted.
  const size_t values = info.functions.empty() ? info.color_space->components() : 1;
  if (mesh.type < MeshType::kTriangles || mesh.type > MeshType::kTensorPatches) return false;
  return (info.functions.empty() || FunctionsFit(info, 1)) && mesh.decode.size() >= 2 + values &&
         is_width(mesh.bits_per_coordinate) && is_width(mesh.bits_per_component) &&
         (mesh.type == MeshType::kLattice ? mesh.vertices_per_row >= 2
                                          : is_width(mesh.bits_per_flag));
}

}  // namespace

Shading::Shading(ShadingInfo info, Geometry geometry)
    : info_(std::move(info)), geometry_(std::move(geometry)) {}

Ref<const Shading> Shading::Make(ShadingInfo info, Geometry geometry) {
  // This comes first because the checks below all read the colour space.
  if (!info.color_space) return nullptr;
  const size_t components = info.color_space->components();
  if (!info.background.empty() && info.background.size() != components) return nullptr;
  const auto* mesh = std::get_if<MeshGeometry>(&geometry);
  const int inputs = std::holds_alternative<FunctionGeometry>(geometry) ? 2 : 1;
  if (mesh ? !MeshFits(info, *mesh) : !FunctionsFit(info, inputs)) return nullptr;
  return Ref(new Shading(std::move(info), std::move(geometry)));
}

int Shading::type() const {
  if (const auto* mesh = std::get_if<MeshGeometry>(&geometry_)) return static_cast<int>(mesh->type);
  // Types 1 to 3 follow from the order of the alternatives in Geometry, which must therefore stay
  // as it is.
  return static_cast<int>(geometry_.index()) + 1;
}

void Shading::Evaluate(const float* inputs, float* color) const {
  for (const auto& function : info_.functions) {
    // Each function writes its outputs behind those of the one before, so `color` needs room for
    // all components. A mesh without functions leaves it untouched.
    function->Evaluate(inputs, color);
    color += function->outputs();
  }
}

}  // namespace zolf::vexel

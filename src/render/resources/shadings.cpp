// Shading dictionaries (ISO 32000-1, 8.7.4.5).

#include <algorithm>

#include "render/resources/entries.h"
#include "render/resources/functions.h"
#include "render/resources/resource_cache.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {
namespace {

using vexel::MeshType;
using vexel::Shading;

// The last two are the patch meshes again, with colours that may be interpolated more smoothly.
enum ShadingType : int32_t {
  // Types 4 to 7 have no name here, because ReadGeometry casts their numbers straight to MeshType.
  kFunctionBased = 1,
  kAxial = 2,
  kRadial = 3,
  kBicubicCoons = 8,
  kBicubicTensor = 9,
};

vexel::ShadingInfo ReadCommonEntries(const ResourceScope& scope, CosDict dict) {
  const Ref<const ColorSpaceResource> colors =
      AcquireColorSpace(scope, dict.Get(atoms::ColorSpace));
  // A Pattern space may have no underlying space, and the component count is needed below.
  Require(!colors->is_pattern, kErrBadShading);
  vexel::ShadingInfo info{colors->space};
  if (const CosValue background = dict.Get(atoms::Background)) {
    info.background = ReadFloats(background, colors->space->components());
  }
  if (const CosValue box = dict.Get(atoms::BBox)) info.bbox = ReadRect(box);
  info.anti_alias = dict.FindBool(atoms::AntiAlias) == true;

  // One function of n outputs, or an array of n functions of one output each (ISO 32000-1,
  // 8.7.4.5.1): a short array leaves components without a value.
  const CosValue functions = dict.Get(atoms::Function);
  // With four components an array must hold exactly four functions, while a single function is
  // taken whatever its outputs. No function at all is allowed too.
  Require(!functions || functions.AsDict() ||
              (functions.IsArray() &&
               CosArray(functions).size() == static_cast<int32_t>(colors->space->components())),
          kErrBadShading);
  if (functions.AsDict()) info.functions.push_back(AcquireFunction(scope.doc, functions));
  for (const CosValue function : functions.AsArray()) {
    info.functions.push_back(AcquireFunction(scope.doc, function));
  }
  return info;
}

vexel::FunctionGeometry ReadFunctionGeometry(CosDict dict) {
  // Without a Domain the function covers the unit square.
  const auto [x0, x1, y0, y1] = ReadFloatsOr<4>(dict.Get(atoms::Domain), {0, 1, 0, 1});
  return {{x0, x1}, {y0, y1}, ReadMatrix(dict, kErrBadShading)};
}

template <class Geometry>
void ReadDomainAndExtend(CosDict dict, Geometry& geometry) {
  const auto [first, last] = ReadFloatsOr<2>(dict.Get(atoms::Domain), {0, 1});
  const CosArray extend = dict.FindArray(atoms::Extend);
  geometry.domain = {first, last};
  // Anything but the boolean true leaves that end unextended.
  geometry.extend_start = extend[0].AsBool() == true;
  geometry.extend_end = extend[1].AsBool() == true;
}

// An end on or beyond the box's edge is extended, so that rounding leaves no gap there.
void ExtendToBox(const vexel::Rect& box, vexel::AxialGeometry& axis) {
  // The direction decides which edge each end is held against. In a box from 10 to 90, an axis
  // from 0 to 90 extends at both ends (0 <= 10, 90 >= 90), one from 20 to 100 only at its end, and
  // one from 100 to 20 only at its start.
  const auto extend = [&axis](double start, double end, double low, double high) {
    axis.extend_start = start < end ? start <= low : start >= high;
    axis.extend_end = start < end ? end >= high : end <= low;
  };
  // Equal points would match both tests below, though they give no direction. A slanted axis
  // matches neither and keeps the flags it came with.
  if (axis.start == axis.end) return;
  if (axis.start.x == axis.end.x) extend(axis.start.y, axis.end.y, box.y0, box.y1);
  if (axis.start.y == axis.end.y) extend(axis.start.x, axis.end.x, box.x0, box.x1);
}

vexel::AxialGeometry ReadAxis(CosDict dict, const std::optional<vexel::Rect>& box) {
  const auto [x0, y0, x1, y1] = ReadFloats<4>(dict.Get(atoms::Coords));
  vexel::AxialGeometry axis{{x0, y0}, {x1, y1}};
  ReadDomainAndExtend(dict, axis);
  // An Extend entry wins even when it says false twice; the box decides only when the key is
  // absent.
  if (box && !dict.Has(atoms::Extend)) ExtendToBox(*box, axis);
  return axis;
}

vexel::RadialGeometry ReadCircles(CosDict dict) {
  const auto [x0, y0, r0, x1, y1, r1] = ReadFloats<6>(dict.Get(atoms::Coords));
  // A radius of 0 is allowed and makes that circle a point.
  Require(r0 >= 0 && r1 >= 0, kErrBadShading);
  vexel::RadialGeometry circles{{x0, y0}, {x1, y1}, r0, r1};
  ReadDomainAndExtend(dict, circles);
  return circles;
}

// An absent entry reads as 0, which none of the callers allows, so it raises like a wrong size.
int ReadBits(CosDict dict, KSAtom key, std::initializer_list<int> allowed) {
  const int bits = dict.FindInt(key).value_or(0);
  Require(std::ranges::count(allowed, bits) != 0, kErrValueOutOfRange);
  return bits;
}

vexel::MeshGeometry ReadMesh(CosStream stream, MeshType type, const vexel::ShadingInfo& info) {
  Require(stream, kErrBadShading);
  vexel::MeshGeometry mesh{type};
  mesh.bits_per_coordinate =
      ReadBits(stream, atoms::BitsPerCoordinate, {1, 2, 4, 8, 12, 16, 24, 32});
  mesh.bits_per_component = ReadBits(stream, atoms::BitsPerComponent, {1, 2, 4, 8, 12, 16});
  // With functions, a vertex carries one parameter in place of a full colour. Decode needs an
  // interval for x, one for y and one per value: for CMYK that is 6 without functions and 3 with
  // them.
  const size_t color_values = info.functions.empty() ? info.color_space->components() : 1;
  std::optional<Vector<vexel::Interval>> decode = FindIntervals(stream.Get(atoms::Decode));
  Require(decode && decode->size() == 2 + color_values, kErrWrongOperandType);
  mesh.decode = std::move(*decode);
  // A lattice gets its shape from the row length and has no edge flags; the other meshes have a
  // flag and no row length. A row needs two vertices to span a cell.
  if (type == MeshType::kLattice) {
    mesh.vertices_per_row = stream.FindInt(atoms::VerticesPerRow).value_or(0);
    Require(mesh.vertices_per_row >= 2, kErrValueOutOfRange);
  } else {
    mesh.bits_per_flag = ReadBits(stream, atoms::BitsPerFlag, {2, 4, 8});
  }
  mesh.data = ReadResourceData(stream);
  return mesh;
}

Shading::Geometry ReadGeometry(CosDict dict, int type, const vexel::ShadingInfo& info) {
  switch (type) {
    case kFunctionBased:
      return ReadFunctionGeometry(dict);
    case kAxial:
      return ReadAxis(dict, info.bbox);
    case kRadial:
      return ReadCircles(dict);
    case kBicubicCoons:
      return ReadMesh(dict, MeshType::kCoonsPatches, info);
    case kBicubicTensor:
      return ReadMesh(dict, MeshType::kTensorPatches, info);
    // Only 4 to 7 arrive here, since AcquireShading has checked the range from 1 to 9.
    default:
      return ReadMesh(dict, static_cast<MeshType>(type), info);
  }
}

}  // namespace

// The common entries must be read before the geometry: an axis may extend to the box, and a mesh
// sizes its Decode by the colour space and functions. A missing ShadingType reads as 0 and raises.
Ref<const Shading> AcquireShading(const ResourceScope& scope, CosValue object) {
  return ResCache::Acquire<Shading>(scope, ResourceKind::kShading, object, [&] {
    const int type = CosDict(object).FindInt(atoms::ShadingType).value_or(0);
    Require(type >= kFunctionBased && type <= kBicubicTensor, kErrWrongOperandType);
    const vexel::ShadingInfo info = ReadCommonEntries(scope, object);
    Ref<const Shading> shading = Shading::Make(info, ReadGeometry(object, type, info));
    Require(shading, kErrBadShading);
    return shading;
  });
}

}  // namespace zolf

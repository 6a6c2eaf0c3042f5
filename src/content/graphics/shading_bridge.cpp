/*
 * Turns a shading of the graphics library into a new PDF shading object. A visit over the geometry
 * picks the FromGeometry overload for its kind, which converts the colour space and functions,
 * makes the shading from them, and then adds the common entries and its own geometry. The order of
 * these calls fixes the order in which objects and entries are made in the document.
 */
#include "content/graphics/shading_bridge.h"

#include <algorithm>

#include "content/graphics/color_space_bridge.h"
#include "content/graphics/function_bridge.h"

namespace zolf::gro {
namespace {

using vexel::Shading;

// What a shading refers to, converted before the shading is made because its constructor needs a
// valid colour space.
struct Parts {
  PDFColorSpace color_space;
  PDFFunctionList functions;
};

float F(double value) { return static_cast<float>(value); }

// One interval gives a domain of two numbers. Two intervals, x then y, give four: 0 to 1 and 0 to
// 2 are written as 0 1 0 2.
PDFBoundList Pairs(std::initializer_list<vexel::Interval> intervals) {
  PDFBoundList list;
  for (const vexel::Interval& interval : intervals) list.Append({interval.min, interval.max});
  return list;
}

// Background, a box that is not all zeros, and AntiAlias when it is set.
void SetCommonEntries(const PDFShading& result, const vexel::ShadingInfo& info) {
  // Caps the background at the colour space's component count: five values with a space of three
  // components write the first three.
  const int32_t n = info.color_space ? info.color_space->components() : 0;
  if (!info.background.empty()) {
    result.SetBackground(info.background.data(),
                         std::min(n, static_cast<int32_t>(info.background.size())));
  }
  if (info.bbox) {
    const vexel::Rect& box = *info.bbox;
    const PDFBBox values = {F(box.x0), F(box.y0), F(box.x1), F(box.y1)};
    // The test looks at the narrowed floats, and one value other than zero is enough: an empty box
    // at 5 5 5 5 is still written.
    if (std::any_of(values.begin(), values.end(), [](float v) { return v != 0; })) {
      result.SetBBox(values);
    }
  }
  if (info.anti_alias) result.SetAntiAlias(true);
}

Parts Convert(PDFDoc doc, const vexel::ShadingInfo& info) {
  // A braced list is evaluated from left to right, so the colour space's objects are made before
  // those of the functions.
  return {PDFColorSpaceFromVexel(doc, info.color_space),
          PDFFunctionListFromVexel(doc, info.functions)};
}

// Each kind writes its shading's common entries right after making it, its geometry after them.
PDFShading FromGeometry(PDFDoc doc, const vexel::ShadingInfo& info,
                        const vexel::FunctionGeometry& geometry) {
  const Parts parts = Convert(doc, info);
  PDFShading result = PDFFunctionShading(doc, parts.color_space, parts.functions);
  SetCommonEntries(result, info);
  const vexel::Matrix& m = geometry.matrix;
  result.SetMatrix({F(m.a), F(m.b), F(m.c), F(m.d), F(m.e), F(m.f)});
  result.SetDomain(Pairs({geometry.domain_x, geometry.domain_y}));
  return result;
}

PDFShading FromGeometry(PDFDoc doc, const vexel::ShadingInfo& info,
                        const vexel::AxialGeometry& axis) {
  const Parts parts = Convert(doc, info);
  const float coords[4] = {F(axis.start.x), F(axis.start.y), F(axis.end.x), F(axis.end.y)};
  PDFShading result = PDFAxialShading(doc, parts.color_space, parts.functions, coords);
  SetCommonEntries(result, info);
  result.SetDomain(Pairs({axis.domain}));
  result.SetExtend(axis.extend_start, axis.extend_end);
  return result;
}

PDFShading FromGeometry(PDFDoc doc, const vexel::ShadingInfo& info,
                        const vexel::RadialGeometry& circles) {
  const Parts parts = Convert(doc, info);
  // Each radius follows its own centre, as PDFRadialShading expects; the axial coordinates have
  // the two points alone.
  const float coords[6] = {F(circles.start.x), F(circles.start.y), F(circles.start_radius),
                           F(circles.end.x),   F(circles.end.y),   F(circles.end_radius)};
  PDFShading result = PDFRadialShading(doc, parts.color_space, parts.functions, coords);
  SetCommonEntries(result, info);
  result.SetDomain(Pairs({circles.domain}));
  result.SetExtend(circles.extend_start, circles.extend_end);
  return result;
}

// The data are stored compressed, in a stream made before the colour space and functions.
PDFShading FromGeometry(PDFDoc doc, const vexel::ShadingInfo& info,
                        const vexel::MeshGeometry& mesh) {
  // The flag says that the data are not encoded yet, so the filter is applied to them here and not
  // just named in the dictionary.
  const PDFStream stream(doc, mesh.data, true, PDFFlateFilter(doc));
  const Parts parts = Convert(doc, info);
  PDFBoundList decode;
  for (const vexel::Interval& pair : mesh.decode) decode.Append({pair.min, pair.max});
  const bool is_lattice = mesh.type == vexel::MeshType::kLattice;
  // The mesh type's number is written unchanged as ShadingType. PDFMeshShading compares it with 5
  // to choose the key of the last argument, so kLattice must equal 5, or a row length would be
  // stored as BitsPerFlag.
  PDFShading result =
      PDFMeshShading(doc, static_cast<int32_t>(mesh.type), parts.color_space, stream, decode,
                     mesh.bits_per_coordinate, mesh.bits_per_component,
                     is_lattice ? mesh.vertices_per_row : mesh.bits_per_flag);
  // A lattice takes its function after the common entries; the other meshes before them.
  if (!is_lattice) result.SetFunction(parts.functions);
  SetCommonEntries(result, info);
  // In either place an empty function list writes nothing, and the mesh then has no Function
  // entry.
  if (is_lattice) result.SetFunction(parts.functions);
  return result;
}

}  // namespace

PDFShading PDFShadingFromVexel(PDFDoc doc, const Ref<const Shading>& shading) {
  // The empty handle holds the null object, which is what CosShadingFromVexel then returns.
  if (!shading) return {};
  // The overload is chosen at compile time, so a new kind of geometry does not build until it has
  // a FromGeometry of its own.
  return std::visit(
      [&](const auto& geometry) { return FromGeometry(doc, shading->info(), geometry); },
      shading->geometry());
}

CosObj CosShadingFromVexel(CosDoc doc, const Shading* shading) {
  // The whole conversion, down to taking the Cos object, runs inside the boundary, so that no
  // PDFError reaches the caller as a C++ exception of the model.
  return AtModelBoundary(
      [&] { return PDFShadingFromVexel(PDFDoc(doc), Ref<const Shading>(shading)).GetCosObj(); });
}

}  // namespace zolf::gro

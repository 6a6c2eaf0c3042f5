/*
 * Turns a document into a scene of the earth in a 3D run time. Conversion::Run makes the root
 * node, writes the coordinate systems into the geo-information buffer, builds meshes page by page,
 * and last sends the page images. The registry filled by the writing step is what each mesh node's
 * own geo text is checked against, so that step must come before the meshes. Materials and images
 * are tied together by the names kept in the converter's page list.
 */
#include "geospatial/geo_conversion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "cos/objects/views.h"
#include "geospatial/geo_info.h"
#include "geospatial/geo_mesh.h"
#include "geospatial/mesh_geometry.h"
#include "geospatial/page_control.h"
#include "geospatial/page_texture.h"
#include "geospatial/zone_geography.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

constexpr std::size_t kNameSize = 256;
// Four triples: three unit axes, then a zero offset.
constexpr double kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
constexpr int32_t kRasterListingScale = 10;

std::string Formatted(const char* format, int32_t a, int32_t b = 0) {
  char name[kNameSize];
  std::snprintf(name, sizeof name, format, a, b);
  return name;
}

// Hands the condition back, so that callers can chain checks with || and stop at the first that
// fails, before a later one follows a null pointer.
bool Check(bool holds, int line, const char* expression) {
  if (!holds) KSAssertFailed(__FILE_NAME__, line, expression);
  return holds;
}

// Zero stands for the default of 100; other values are forced into the range. With the limits 10
// and 1600, 5 becomes 10, 250 stays and 5000 becomes 1600.
int32_t Clamped(uint32_t value, int32_t low, int32_t high) {
  if (value == 0) return 100;
  return static_cast<int32_t>(std::clamp<uint32_t>(value, low, high));
}

// Orders the edges so that left is at most right and bottom at most top: left 5, top 0, right 1,
// bottom 9 becomes left 1, top 9, right 5, bottom 0.
KSFixedRect Normalised(const KSFixedRect& r) {
  return {std::min(r.left, r.right), std::max(r.top, r.bottom), std::max(r.left, r.right),
          std::min(r.top, r.bottom)};
}

// A node just made is found again by its name and visible: else the run time did not take it.
bool NodeVisible(XyvoInstance& runtime, const std::string& name) {
  void* found = runtime.FindNodeByName(XyvoString(name.c_str()));
  uint32_t visible = 0;
  return found && runtime.GetNodeAttribute(found, kXyvoNodeVisible, &visible) == 0 && visible;
}

// A mesh with what its zone's geography needs while it is refined.
struct ZoneMesh {
  std::unique_ptr<PD3DGeoMesh> mesh;
  // Null for a zone without a system and for the whole-page patch. Contexts hold its bare address,
  // which stays the same when the ZoneMesh is moved into the vector.
  std::unique_ptr<GeoPageZoneGeography> geography;
};

// The state of one conversion. The buffer carries the registry of coordinate systems from the
// writing step to the nodes, and root is the parent of every mesh node.
struct Conversion {
  PD3DGeospatialConverter& converter;
  PDDoc doc;
  bool raster;
  int32_t density;
  int32_t image_scale;
  void* root = nullptr;
  PD3DGeoInfoBuffer buffer;
  // Set once a zone of some page has given a mesh; it decides whether the first page needs the
  // fallback patch.
  bool made_zone_mesh = false;

  PD3DGeoZoneContext PageContext(PDPage page, int32_t number) const {
    PD3DGeoZoneContext context;
    context.doc = doc;
    context.page = page;
    context.page_number = number;
    return context;
  }

  // Sizes the list to one empty entry per page, which EmitPage then fills by page number.
  void ResetPages() {
    const int32_t count = PDDocGetNumPages(doc);
    if (count > 0) converter.pages.assign(static_cast<std::size_t>(count), {});
  }

  // For a raster input, the page is drawn once before its zones are asked for.
  void DrawRaster(int32_t number) {
    // The image is dropped and an error is swallowed: a page that cannot be drawn does not stop
    // the conversion here.
    if (raster) Try([&] { PD3DGeoMakePageImage(doc, number, kRasterListingScale); });
  }

  // Makes one mesh for each usable zone with a rectangle and skips the others. With fallback, a
  // first page without such a mesh gets one that covers its whole size. An empty list is still a
  // success.
  bool BuildMeshes(PDPage page, int32_t number, bool fallback, std::vector<ZoneMesh>& meshes) {
    if (!meshes.empty()) return false;
    DrawRaster(number);
    const PDPageGeoControl& control = PDPageGetGeoControl(page);
    const int32_t count = PDGeoZoneCount(page);
    bool zone_mesh = false;
    for (int32_t j = 0; j < count; ++j) {
      const CosObj zone = PDGeoGetZone(page, j);
      if (zone == kCosNullObj || !GeoZoneUsable(control, zone)) continue;
      const std::optional<KSFixedRect> rect = GeoZoneRect(control, zone);
      if (!rect) continue;
      const GeoZoneSystems systems = GeoZoneSystemsOf(doc, control, zone);
      // A zone whose system gives no geographic system has no geography: its points take the
      // synthetic patch, as those of a page without zones do.
      ZoneMesh made{std::make_unique<PD3DGeoMesh>(), nullptr};
      if (systems.zone) {
        made.geography = std::make_unique<GeoPageZoneGeography>(
            control, doc, systems.wgs84 ? systems.wgs84 : systems.zone);
      }
      PD3DGeoZoneContext context = PageContext(page, number);
      context.zone_system = made.geography.get();
      // One zone that fails to initialise drops the meshes already made for this page and fails
      // the page.
      if (!PD3DGeoMeshInit(*made.mesh, context, zone, *rect)) {
        meshes.clear();
        return false;
      }
      meshes.push_back(std::move(made));
      zone_mesh = made_zone_mesh = true;
    }
    if (!zone_mesh && number == 0 && fallback) {
      KSFixed width = 0, height = 0;
      PDPageGetSize(page, &width, &height);
      ZoneMesh made{std::make_unique<PD3DGeoMesh>(), nullptr};
      PD3DGeoZoneContext context = PageContext(page, number);
      if (PD3DGeoMeshInit(*made.mesh, context, kCosNullObj, {0, height, width, 0})) {
        meshes.push_back(std::move(made));
      }
    }
    return true;
  }

  // Refines, projects and attaches one mesh. The order matters: the systems are set before the
  // refining, and the normals are computed from the projected mesh before the run-time record is
  // filled.
  bool EmitMesh(PDPage page, int32_t number, int32_t index, ZoneMesh& zone_mesh,
                const std::string& material) {
    XyvoInstance& runtime = *converter.instance;
    PD3DGeoMesh& mesh = *zone_mesh.mesh;
    const KSFixedRect n = Normalised(mesh.rect);
    PD3DGeoZoneContext context = PageContext(page, number);
    context.zone = mesh.zone;
    context.has_zone = true;
    context.zone_system = zone_mesh.geography.get();
    // Half the extent is added to the lower edge, so the sum of two large edges is never formed:
    // 100 and 300 give 100 + 100 = 200. The normalised rectangle keeps the extent from being
    // negative.
    context.centre_x = KSFixedToDouble(n.left + (n.right - n.left) / 2);
    context.centre_y = KSFixedToDouble(n.bottom + (n.top - n.bottom) / 2);
    if (!PD3DGeoZoneSetSystems(mesh, context) || !PD3DGeoMeshRefine(mesh, context, density)) {
      return false;
    }
    mesh.next_vertex = 0;
    if (!PD3DGeoMeshProject(mesh, context)) return false;
    // A mesh that yields no normals is left out without failing the page; no node has been made
    // for it yet.
    if (!PD3DGeoMeshComputeNormals(mesh)) return true;
    // The index counts the meshes built, not the zones: if zone 0 of page 2 is skipped, zone 1
    // becomes "Node2.0".
    const std::string name = Formatted("Node%d.%d", number, index);
    const double scale = 1.0;
    runtime.SetProperty(kXyvoMeshScale, &scale);
    void* node = nullptr;
    if (runtime.CreateNode(root, XyvoString(name.c_str()), kIdentity, &node) != 0) return false;
    XyvoMeshRecord record;
    // Frees what the record holds on each way out below, also when the filling stops halfway.
    struct Release {
      XyvoMeshRecord& record;
      ~Release() { PD3DGeoMeshReleaseRuntimeMesh(record); }
    } release{record};
    if (!PD3DGeoMeshFillRuntimeMesh(mesh, record, material, number, index)) return false;
    if (runtime.AttachMesh(node, record) != 0) return false;
    if (!NodeVisible(runtime, name)) return false;
    return PD3DGeoWriteNodeGeo(context, buffer, &runtime, node);
  }

  bool EmitPage(PDPage page, int32_t number, std::vector<ZoneMesh>& meshes) {
    const std::string material = Formatted("Material%d", number);
    // The list was sized by ResetPages; a number past its end would write outside it.
    if (number >= static_cast<int32_t>(converter.pages.size())) return false;
    converter.pages[number] = {material, number};
    XyvoMaterialRecord record;
    material.copy(record.name, sizeof record.name - 1);
    // The material comes before the meshes, which refer to it by name.
    if (converter.instance->CreateMaterial(record) != 0) return false;
    for (std::size_t j = 0; j < meshes.size(); ++j) {
      if (!EmitMesh(page, number, static_cast<int32_t>(j), meshes[j], material)) return false;
    }
    return true;
  }

  bool RunPage(int32_t number, bool fallback) {
    bool ok = false;
    // An early return or a raised error leaves ok false, so both count as failure.
    const KSErrorCode raised = Try([&] {
      PDPage page = PDDocAcquirePage(doc, number);
      struct Release {
        PDPage page;
        ~Release() { PDPageRelease(page); }
      } release{page};
      // Declared after release, so the meshes are destroyed before the page is let go.
      std::vector<ZoneMesh> meshes;
      if (!BuildMeshes(page, number, fallback, meshes)) return;
      KSFixedRect crop;
      PDPageGetCropBox(page, &crop);
      // The crop box is the common texture frame of the page's meshes and must be set before
      // EmitPage fills the run-time records.
      for (ZoneMesh& each : meshes) PD3DGeoMeshSetTextureFrame(*each.mesh, crop);
      ok = EmitPage(page, number, meshes);
    });
    return raised == kNoError && ok;
  }

  bool BuildAllMeshes() {
    ResetPages();
    for (int32_t i = 0; i < PDDocGetNumPages(doc); ++i) {
      if (!RunPage(i, false)) return false;
    }
    // When no page gave a zone mesh, the first page runs again, this time with the whole-page
    // patch allowed.
    if (!made_zone_mesh && !RunPage(0, true)) return false;
    return true;
  }

  bool SendPageImages() {
    if (static_cast<int32_t>(converter.pages.size()) != PDDocGetNumPages(doc)) return false;
    for (int32_t i = 0; i < static_cast<int32_t>(converter.pages.size()); ++i) {
      // A page that cannot be drawn is skipped; an image that was drawn and not sent, whether
      // the run time refused it or sending raised, fails the conversion.
      std::unique_ptr<PD3DGeoPageImage> image;
      Try([&] { image = PD3DGeoMakePageImage(doc, i, image_scale); });
      if (!image) continue;
      bool sent = false;
      Try([&] {
        sent = PD3DGeoSendPageImage(image.get(), converter.instance, converter.pages[i].name);
      });
      if (!sent) return false;
    }
    return true;
  }

  bool Run() {
    XyvoInstance& runtime = *converter.instance;
    const std::string earth = "Earth";
    if (runtime.CreateNode(nullptr, XyvoString(earth.c_str()), kIdentity, &root) != 0) return false;
    if (!NodeVisible(runtime, earth)) return false;
    ResetPages();
    if (raster) {
      for (int32_t i = 0; i < PDDocGetNumPages(doc); ++i) DrawRaster(i);
    }
    if (!PD3DGeoWriteGCSSection(buffer, doc, &runtime, root)) return false;
    if (!BuildAllMeshes()) return false;
    // No later step reads the geo texts, so they and the registry are dropped before the images
    // are drawn.
    buffer = PD3DGeoInfoBuffer();
    return SendPageImages();
  }
};

// The comparison is exact: "TIF" matches, while "tif" and "TIFF" do not.
bool IsRasterExtension(KSText extension) {
  const char* text = KSTextGetScriptText(extension, kKSScriptRoman);
  return text && (std::strcmp(text, "JP2") == 0 || std::strcmp(text, "TIF") == 0);
}

}  // namespace

// Null arguments answer 1, but a failed allocation raises kErrNoMemory. The caller owns the result
// and gives it back to PD3DGeospatialConverterDestroy.
int32_t PD3DGeospatialConverterCreate(PD3DGeospatialConverter** converter, XyvoInstance* instance) {
  if (!Check(converter != nullptr, __LINE__, "converter != NULL") ||
      !Check(instance != nullptr, __LINE__, "runtimeInstance != NULL")) {
    return 1;
  }
  auto* made = new (std::nothrow) PD3DGeospatialConverter;
  Require(made != nullptr, kErrNoMemory);
  made->instance = instance;
  *converter = made;
  return 0;
}

int32_t PD3DGeospatialConverterDestroy(PD3DGeospatialConverter* converter) {
  if (!Check(converter != nullptr, __LINE__, "converter != NULL")) return 1;
  delete converter;
  return 0;
}

int32_t PD3DGeospatialConvert(PD3DGeospatialConverter* converter, PDDoc* doc, KSText* extension,
                              const uint32_t* parameters) {
  if (!Check(converter != nullptr, __LINE__, "converter != NULL") ||
      !Check(converter->instance != nullptr, __LINE__, "converter->runtimeInstance != NULL") ||
      !Check(extension != nullptr, __LINE__, "inputFileExt != NULL") ||
      !Check(parameters != nullptr, __LINE__, "conversionParameters != NULL")) {
    return 1;
  }
  if (parameters[0] != kGeoConversionParameterCount) return 1;
  // A missing document answers 1 without an assertion, unlike the arguments above.
  if (!doc || !*doc) return 1;
  // Root and buffer start out empty, so no label or registry entry passes from one conversion to
  // the next.
  Conversion conversion{.converter = *converter,
                        .doc = *doc,
                        .raster = *extension && IsRasterExtension(*extension),
                        .density = Clamped(parameters[1], 10, 1600),
                        .image_scale = Clamped(parameters[2], 25, 1600)};
  return conversion.Run() ? 0 : 1;
}

}  // namespace zolf::geo

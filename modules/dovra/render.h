// Cameras and the rasteriser: a scene drawn through a camera into a frame of B, G, R, A bytes,
// premultiplied, rows top down, with a float z-buffer and one pass a triangle.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scene.h"

namespace dovra {

using Vec3 = std::array<double, 3>;

// A camera as a PDF C2W gives it: rows a b c, d e f, g h i, then the position; the camera looks
// along its +z with +x right and +y down.
struct Camera {
  std::array<std::array<double, 3>, 4> c2w = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
  bool orthographic = false;
  double field_of_view = 0.5236;  // radians, across the bound dimension
  double ortho_scale = 1;         // pixels a unit are this times the bound dimension
  enum Binding : uint32_t { kMin = 0, kMax = 1, kWidth = 2, kHeight = 3, kAbsolute = 4 };
  uint32_t binding = kMax;
  double near_distance = 0;  // at or below 0: a small fraction of the scene's size
};

// The scene's bounds in world coordinates over every visible mesh; empty when there is none.
struct Bounds {
  Vec3 low{}, high{};
  bool empty = true;
  Vec3 Centre() const;
  double Radius() const;
};

enum class StandardView { kFront, kBack, kLeft, kRight, kTop, kBottom, kIsometric };
inline constexpr int kStandardViews = 7;

// The radius of the bounds' sphere, 1 for empty or flat-to-a-point bounds.
double FittedRadius(const Bounds& bounds);

// A camera looking at the bounds from the given side, far enough for the field of view to take
// in their sphere.
Camera StandardCamera(StandardView view, const Bounds& bounds, double field_of_view);

// A view node's camera: its world transform, which looks along its own -z with +y up, with y
// and z negated.
Camera ViewNodeCamera(const Matrix& world);

// The most positions and faces, over every placed copy of every mesh, that a frame draws: a
// file that places a large mesh many times draws its first copies only.
inline constexpr size_t kMaxDrawnElements = size_t{1} << 23;

// Render modes by their codes 1 to 15; 0 leaves the scene's own (Solid).
enum RenderMode : int32_t {
  kBoundingBox = 1,
  kTransparentBoundingBox = 2,
  kTransparentBoundingBoxOutline = 3,
  kVertices = 4,
  kShadedVertices = 5,
  kWireframe = 6,
  kShadedWireframe = 7,
  kSolid = 8,
  kTransparent = 9,
  kSolidWireframe = 10,
  kTransparentWireframe = 11,
  kIllustration = 12,
  kSolidOutline = 13,
  kShadedIllustration = 14,
  kHiddenWireframe = 15,
};

// Lighting: the file's own lights (a headlamp when it has none), none at all, or a headlamp
// in a colour.
inline constexpr int32_t kLightsFromFile = -2;
inline constexpr int32_t kLightsOff = -1;

// What a user changed on a node.
struct NodeOverride {
  std::optional<bool> visible;
  std::optional<float> opacity;
  std::optional<Matrix> matrix;  // replaces the node's world transform
  int32_t render_mode = 0;
};

// Pixels of R, G, B, A, not premultiplied, rows top down.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// A mesh handed in whole, hung under a node (or the root), in one material.
struct ExtraMesh {
  size_t node = SIZE_MAX;  // SIZE_MAX: the world
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<uint32_t, 3>> faces;
  // Texture coordinates u, v (v = 0 at the image's last row) and each face's corners' indices
  // into them; empty when the mesh has none.
  std::vector<std::array<float, 2>> texture_coordinates;
  std::vector<std::array<uint32_t, 3>> face_textures;
  std::string material;  // whose texture, when one was given, covers the mesh
  std::array<float, 3> colour{0.75f, 0.75f, 0.75f};
  std::array<float, 3> ambient{0.75f, 0.75f, 0.75f};
  std::array<float, 3> emissive{0, 0, 0};
  float opacity = 1;
};

// A measurement or comment drawn over the scene: its lines between world points and its label,
// the outline of its text in font units placed at a world point, 1000 font units to
// `label_size` world units, in one colour.
struct MeasurementDrawing {
  std::vector<std::array<Vec3, 2>> lines;
  Vec3 label_at{};
  double label_size = 0;
  std::vector<std::array<double, 2>> outline;
  std::vector<uint16_t> codes;  // per outline point: 0 move, 1 line, 2 curve; 0x10 closes
  std::array<double, 3> colour{0, 0, 0};
};

struct RenderSettings {
  std::array<double, 3> background{1, 1, 1};
  bool transparent = false;  // clear to alpha 0 instead
  int32_t render_mode = kSolid;
  std::array<double, 3> aux_colour{0, 0, 0};
  double mode_opacity = 0.5;
  int32_t lighting = kLightsFromFile;
  std::array<double, 3> headlamp{1, 1, 1};
  std::map<size_t, NodeOverride> overrides;
  std::vector<ExtraMesh> extra_meshes;
  // A cross section: points with plane · (p, 1) > 0 are cut away.
  std::optional<std::array<double, 4>> clip_plane;
  // Stretched over the frame behind the model, and in front of it.
  std::shared_ptr<const Image> backdrop;
  std::shared_ptr<const Image> foreground;
  // Textures by material name: images the host set or bound.
  std::map<std::string, std::shared_ptr<const Image>> textures;
  // Over everything, in order.
  std::vector<MeasurementDrawing> measurements;
};

// The outline's contours as polygons, curves flattened, in font units.
std::vector<std::vector<std::array<double, 2>>> OutlineContours(
    const std::vector<std::array<double, 2>>& points, const std::vector<uint16_t>& codes);

// Bounds of the placed meshes as the settings show them.
Bounds SceneBounds(const Scene& scene, const RenderSettings& settings);

// Draws into `pixels` (width × height × 4 bytes, rows top down).
void Render(const Scene& scene, const Camera& camera, const RenderSettings& settings, int width,
            int height, std::vector<uint8_t>& pixels);

}  // namespace dovra

// The generator's model files, written by an encoder of its own, loaded and drawn: their
// silhouettes from their views' cameras.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "render.h"
#include "scene.h"
#include "silhouette.h"

namespace dovra {
namespace {

using namespace testing;

// The checks are EXPECTs because gtest's ASSERT macros need a function that returns void. After a
// failed load the scene is still returned, so callers assert its sizes before they index it.
Scene LoadGenerated(const char* name) {
  std::ifstream in(std::string(DOVRA_GENERATED_MODELS) + "/" + name, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  Scene scene;
  EXPECT_FALSE(bytes.empty()) << name;
  EXPECT_TRUE(LoadScene(bytes, scene)) << name;
  EXPECT_EQ(scene.flags, 0u) << name;
  return scene;
}

RenderSettings Blue() {
  RenderSettings settings;
  settings.background = {0, 0, 1};
  return settings;
}

TEST(GeneratedModels, LPlateFromItsViews) {
  const Scene scene = LoadGenerated("l_plate.u3d");
  ASSERT_EQ(scene.nodes.size(), 3u);
  ASSERT_EQ(scene.meshes.at("PlateMesh").mesh.faces.size(), 6u);
  for (const char* view : {"Above", "Flat"}) {
    const size_t node = scene.FindNode(view);
    // A name that is not found must end the test here, as the index is used on both instances and
    // nodes below.
    ASSERT_LT(node, scene.nodes.size());
    Camera camera = ViewNodeCamera(scene.instances[node].world);
    const ViewSettings& settings = scene.nodes[node].view;
    // The node's world matrix alone does not say how the view projects, so an orthographic view's
    // mode and scale are copied from its settings.
    if ((settings.attributes & ViewSettings::kProjectionMask) == ViewSettings::kOrthographic) {
      camera.orthographic = true;
      camera.ortho_scale = settings.projection[0];
    }
    std::vector<uint8_t> pixels;
    Render(scene, camera, Blue(), kWidth, kHeight, pixels);
    SCOPED_TRACE(view);
    ExpectSilhouette(pixels, Silhouette(camera, 0, InLPlate), IsRed);
  }
}

TEST(GeneratedModels, NearerSquareCovers) {
  const Scene scene = LoadGenerated("squares.u3d");
  const Camera camera;
  std::vector<uint8_t> pixels;
  Render(scene, camera, Blue(), kWidth, kHeight, pixels);
  ExpectSilhouette(
      pixels,
      Silhouette(camera, 5,
                 [](double x, double y) { return x >= 0 && x <= 2 && y >= 0 && y <= 2; }),
      IsRed);
  // The red square spans 0 to 2 and this one -1 to 1, so the quarter they share belongs to red:
  // (0.5, 0.5) is left out here, while (-0.5, 0.5) must show green. The low blue limit keeps the
  // background from counting.
  ExpectSilhouette(pixels,
                   Silhouette(camera, 7,
                              [](double x, double y) {
                                return x >= -1 && x <= 1 && y >= -1 && y <= 1 &&
                                       !(x >= 0 && y >= 0);
                              }),
                   [](const uint8_t* p) { return p[1] > 100 && p[2] < 50; });
}

}  // namespace
}  // namespace dovra

#include "render.h"

#include <gtest/gtest.h>

#include "models.h"
#include "silhouette.h"

namespace dovra {
namespace {

using namespace testing;

Scene LoadPlate(const std::array<float, 16>& where) {
  Bytes file = FileStart();
  Append(file, ModelNodeChain("Plate", "", where, "PlateMesh", "Red"));
  Append(file, ShaderChain("Red", {1, 0, 0}));
  Append(file, MeshBlocks("PlateMesh", LPlate()));
  Scene scene;
  EXPECT_TRUE(LoadScene(file, scene));
  return scene;
}

RenderSettings OnBlue() {
  RenderSettings settings;
  settings.background = {0, 0, 1};
  return settings;
}

// Through a C2W of the identity the camera looks along +z with +y down: a model at +x, +y lies
// in the picture's lower right, the L's arm (at +y) below its foot.
TEST(Render, IdentityCameraPutsPositiveXYLowerRight) {
  const Scene scene = LoadPlate(Translation(0.5f, 0.5f, 8));
  Camera camera;
  std::vector<uint8_t> pixels;
  Render(scene, camera, OnBlue(), kWidth, kHeight, pixels);
  ExpectSilhouette(
      pixels, Silhouette(camera, 8, [](double x, double y) { return InLPlate(x - 0.5, y - 0.5); }),
      IsRed);
  int left_or_top = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (IsRed(&pixels[(y * kWidth + x) * 4]) && (x < kWidth / 2 || y < kHeight / 2)) {
        ++left_or_top;
      }
    }
  }
  EXPECT_EQ(left_or_top, 0);
  // Corners stay the background, B, G, R, A.
  EXPECT_TRUE(IsBlue(&pixels[0]));
}

// A view node looks along its own -z with +y up; the same plate seen from it shows the arm at
// the top, and an orthographic camera keeps sizes.
TEST(Render, ViewNodeAndOrthographicCameras) {
  const Scene scene = LoadPlate(kIdentity);
  const Camera view = ViewNodeCamera(Translation(1, 1, 6));
  std::vector<uint8_t> pixels;
  Render(scene, view, OnBlue(), kWidth, kHeight, pixels);
  ExpectSilhouette(pixels, Silhouette(view, 0, InLPlate), IsRed);
  // The arm (x < 1, y > 1) is up and left: the pixel above and left of centre is red.
  EXPECT_TRUE(IsRed(&pixels[((kHeight / 2 - 4) * kWidth + kWidth / 2 - 4) * 4]));
  EXPECT_FALSE(IsRed(&pixels[((kHeight / 2 - 4) * kWidth + kWidth / 2 + 4) * 4]));

  Camera ortho = view;
  ortho.orthographic = true;
  ortho.ortho_scale = 0.3;
  Render(scene, ortho, OnBlue(), kWidth, kHeight, pixels);
  ExpectSilhouette(pixels, Silhouette(ortho, 0, InLPlate), IsRed);
}

// Standard cameras fitted to the bounds take in the whole model from each side.
TEST(Render, StandardCamerasSeeTheWholeModel) {
  const Scene scene = LoadPlate(kIdentity);
  const Bounds bounds = SceneBounds(scene, {});
  ASSERT_FALSE(bounds.empty);
  EXPECT_EQ(bounds.high[0], 2);
  for (StandardView side : {StandardView::kTop, StandardView::kBottom, StandardView::kIsometric}) {
    const Camera camera = StandardCamera(side, bounds, 0.5236);
    std::vector<uint8_t> pixels;
    Render(scene, camera, OnBlue(), kWidth, kHeight, pixels);
    SCOPED_TRACE(static_cast<int>(side));
    ExpectSilhouette(pixels, Silhouette(camera, 0, InLPlate), IsRed);
    // Nothing touches the frame's border.
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_TRUE(IsBlue(&pixels[x * 4])) << static_cast<int>(side);
      ASSERT_TRUE(IsBlue(&pixels[((kHeight - 1) * kWidth + x) * 4])) << static_cast<int>(side);
    }
  }
  // Seen edge-on from the front, the plate is a line at most.
  const Camera front = StandardCamera(StandardView::kFront, bounds, 0.5236);
  std::vector<uint8_t> pixels;
  Render(scene, front, OnBlue(), kWidth, kHeight, pixels);
  int red = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) red += IsRed(&pixels[i]);
  EXPECT_LT(red, 2 * kWidth);
}

// Two overlapping squares at different depths: the nearer covers the farther wherever they
// overlap, in whichever order the file holds them.
TEST(Render, NearerSquareCoversTheFarther) {
  for (bool near_first : {true, false}) {
    Bytes file = FileStart();
    const auto near = [&] {
      Append(file, ModelNodeChain("Near", "", kIdentity, "NearMesh", "Red"));
    };
    const auto far = [&] {
      Append(file, ModelNodeChain("Far", "", kIdentity, "FarMesh", "Green"));
    };
    if (near_first) {
      near();
      far();
    } else {
      far();
      near();
    }
    Append(file, ShaderChain("Red", {1, 0, 0}));
    Append(file, ShaderChain("Green", {0, 1, 0}));
    Append(file, MeshBlocks("NearMesh", Square(0, 0, 2, 5)));
    Append(file, MeshBlocks("FarMesh", Square(-1, -1, 2, 7)));
    Scene scene;
    ASSERT_TRUE(LoadScene(file, scene));
    Camera camera;
    std::vector<uint8_t> pixels;
    Render(scene, camera, OnBlue(), kWidth, kHeight, pixels);
    ExpectSilhouette(
        pixels,
        Silhouette(camera, 5,
                   [](double x, double y) { return x >= 0 && x <= 2 && y >= 0 && y <= 2; }),
        IsRed);
    const auto green = [](const uint8_t* p) { return p[1] > 200 && p[2] < 50; };
    // Green shows only where the far square is and the near one is not (in the near plane's
    // terms: the far square's corner at -1 of 7 lies at -5/7 of 5).
    ExpectSilhouette(pixels,
                     Silhouette(camera, 5,
                                [](double x, double y) {
                                  const bool far = x >= -5.0 / 7 && x <= 5.0 / 7 && y >= -5.0 / 7 &&
                                                   y <= 5.0 / 7;
                                  return far && !(x >= 0 && y >= 0);
                                }),
                     green);
  }
}

// Render modes and node overrides: wireframe leaves the inside the background, a hidden node
// leaves only background, transparency on clears to alpha 0 and leaves the model its colour.
TEST(Render, ModesOverridesAndTransparency) {
  const Scene scene = LoadPlate(Translation(-1, -1, 6));
  Camera camera;
  std::vector<uint8_t> pixels;
  const size_t centre = ((kHeight / 2 + 6) * kWidth + kWidth / 2 - 6) * 4;  // inside the foot

  RenderSettings wire = OnBlue();
  wire.render_mode = kWireframe;
  Render(scene, camera, wire, kWidth, kHeight, pixels);
  EXPECT_TRUE(IsBlue(&pixels[centre]));
  int black = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) black += pixels[i] == 0 && pixels[i + 3] == 255;
  EXPECT_GT(black, 40);

  // Close up, the edges run far past the frame and still show where they cross it.
  const Scene near = LoadPlate(Translation(-1, -1, 0.05f));
  Render(near, camera, wire, kWidth, kHeight, pixels);
  int crossing = 0;
  for (int x = 0; x < kWidth; ++x) crossing += pixels[((kHeight / 2) * kWidth + x) * 4] == 0;
  EXPECT_GT(crossing, 0);

  RenderSettings hidden = OnBlue();
  hidden.overrides[scene.FindNode("Plate")].visible = false;
  Render(scene, camera, hidden, kWidth, kHeight, pixels);
  for (size_t i = 0; i < pixels.size(); i += 4) ASSERT_TRUE(IsBlue(&pixels[i]));

  RenderSettings clear = OnBlue();
  clear.transparent = true;
  Render(scene, camera, clear, kWidth, kHeight, pixels);
  EXPECT_EQ(pixels[3], 0);
  EXPECT_TRUE(IsRed(&pixels[centre]));
  EXPECT_EQ(pixels[centre + 3], 255);

  // Half opacity over blue: premultiplied bytes never exceed alpha.
  RenderSettings half = clear;
  half.overrides[scene.FindNode("Plate")].opacity = 0.5f;
  Render(scene, camera, half, kWidth, kHeight, pixels);
  EXPECT_NEAR(pixels[centre + 3], 128, 1);
  EXPECT_LE(pixels[centre + 2], pixels[centre + 3]);

  RenderSettings box = OnBlue();
  box.render_mode = kBoundingBox;
  Render(scene, camera, box, kWidth, kHeight, pixels);
  EXPECT_TRUE(IsBlue(&pixels[centre]));

  // A cross section through x = 0 of the world keeps only the part at x <= 0.
  RenderSettings cut = OnBlue();
  cut.clip_plane = std::array<double, 4>{1, 0, 0, 0};
  Render(scene, camera, cut, kWidth, kHeight, pixels);
  ExpectSilhouette(
      pixels,
      Silhouette(camera, 6, [](double x, double y) { return x <= 0 && InLPlate(x + 1, y + 1); }),
      IsRed);
}

// A mesh with colours at its corners blends them across each face, under any light.
TEST(Render, VertexColoursBlendAcrossFaces) {
  Bytes file = FileStart();
  Append(file, ModelNodeChain("Quad", "", kIdentity, "QuadMesh", "Grey"));
  Append(file, ShaderChain("Grey", {0.5f, 0.5f, 0.5f}));
  Append(file, MeshBlocks("QuadMesh", Square(-1, -1, 2, 4)));
  Scene scene;
  ASSERT_TRUE(LoadScene(file, scene));
  SceneMesh& quad = scene.meshes.at("QuadMesh");
  ASSERT_EQ(quad.mesh.faces.size(), 2u);
  // Red at the corners of x = -1, green at those of x = +1.
  quad.declaration.shadings.at(0).attributes |= MeshShading::kDiffuseColours;
  quad.mesh.diffuse_colours = {{1, 0, 0, 1}, {0, 1, 0, 1}};
  for (MeshFace& face : quad.mesh.faces) {
    for (MeshCorner& corner : face.corners) {
      corner.diffuse = quad.mesh.positions[corner.position][0] < 0 ? 0 : 1;
    }
  }
  Camera camera;
  RenderSettings flat = OnBlue();
  flat.lighting = kLightsOff;
  std::vector<uint8_t> pixels;
  Render(scene, camera, flat, kWidth, kHeight, pixels);
  const auto at = [&](double x) {  // B, G, R at x in world units across the middle row
    const int column = static_cast<int>(kWidth / 2 + x / 4 * (kWidth / 2) / std::tan(0.2618));
    return &pixels[((kHeight / 2) * kWidth + column) * 4];
  };
  EXPECT_GT(at(-0.9)[2], 230);
  EXPECT_LT(at(-0.9)[1], 25);
  EXPECT_GT(at(0.9)[1], 230);
  EXPECT_LT(at(0.9)[2], 25);
  EXPECT_NEAR(at(0)[2], 128, 12);
  EXPECT_NEAR(at(0)[1], 128, 12);
}

// An attached mesh takes its material's texture: rows top down, v = 0 at the last row, blended
// from the nearest pixels; its emissive colour keeps it as bright as the image.
TEST(Render, TexturedMeshShowsItsImage) {
  Scene scene;
  ExtraMesh quad;
  quad.positions = {{-1, -1, 4}, {1, -1, 4}, {1, 1, 4}, {-1, 1, 4}};
  quad.faces = {{0, 1, 2}, {0, 2, 3}};
  // The camera's +y is down: the mesh's top edge (y = -1) is the image's first row, v = 1.
  quad.texture_coordinates = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  quad.face_textures = quad.faces;
  quad.material = "Page";
  quad.colour = {1, 1, 1};
  quad.emissive = {1, 1, 1};
  RenderSettings settings = OnBlue();
  settings.extra_meshes.push_back(quad);
  auto image = std::make_shared<Image>();
  image->width = image->height = 2;
  image->rgba = {255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255};
  settings.textures["Page"] = image;
  Camera camera;
  camera.orthographic = true;
  camera.ortho_scale = 0.3;  // 28.8 pixels a unit
  std::vector<uint8_t> pixels;
  Render(scene, camera, settings, kWidth, kHeight, pixels);
  const auto pixel = [&](double x, double y) {
    const int column = static_cast<int>(kWidth / 2 + 28.8 * x);
    const int row = static_cast<int>(kHeight / 2 + 28.8 * y);
    return &pixels[(row * kWidth + column) * 4];
  };
  EXPECT_TRUE(IsRed(pixel(-0.85, -0.85)));  // top left
  EXPECT_GT(pixel(0.85, -0.85)[1], 230);    // top right: green
  EXPECT_LT(pixel(0.85, -0.85)[2], 25);
  EXPECT_GT(pixel(-0.85, 0.85)[0] + pixel(-0.85, 0.85)[1], 2 * 230);  // bottom left: white
  EXPECT_LT(pixel(0.85, 0.85)[0] + pixel(0.85, 0.85)[1], 50);         // bottom right: black
  EXPECT_TRUE(IsBlue(&pixels[0]));
  // Without its image the mesh is drawn in its material's colour.
  settings.textures.clear();
  Render(scene, camera, settings, kWidth, kHeight, pixels);
  EXPECT_GE(pixel(-0.85, -0.85)[0], 252);
  EXPECT_GE(pixel(-0.85, -0.85)[1], 252);
}

// Outlines become closed polygons: a cubic segment in eight steps ending on its end point, a
// contour of fewer than three points dropped, a move starting the next contour.
TEST(OutlineContours, FlattenCurvesAndSplitContours) {
  const std::vector<std::array<double, 2>> points = {
      {0, 0}, {0, 100}, {100, 100}, {100, 0}, {50, 50}, {60, 60}, {200, 0}, {300, 0}, {300, 100}};
  const std::vector<uint16_t> codes = {0x80, 2, 2, 2 | 0x10, 0, 1 | 0x10, 0x80, 1, 1};
  const auto contours = OutlineContours(points, codes);
  ASSERT_EQ(contours.size(), 2u);
  ASSERT_EQ(contours[0].size(), 9u);
  EXPECT_EQ(contours[0].back(), (std::array<double, 2>{100, 0}));
  EXPECT_DOUBLE_EQ(contours[0][4][1], 75);  // the curve's middle
  EXPECT_EQ(contours[1].size(), 3u);
  // A code list shorter than its points is read as far as both go.
  EXPECT_TRUE(OutlineContours(points, {0, 1}).empty());
}

}  // namespace
}  // namespace dovra

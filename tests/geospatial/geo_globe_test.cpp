// A page put on the globe in the 3D run time itself, through a recorder that passes each call on
// and keeps what passes, judged by independent programs; then pictured from above its patch.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "document/fixtures.h"
#include "geospatial/geo_conversion.h"
#include "support/files.h"
#include "threed_runtime/scripted_instance.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

using zolf::test::MakePdf;
using zolf::test::RunCommand;
using zolf::test::StreamObject;

// Passes on every call a conversion makes; any other call is noted by the scripted instance and
// refused, so that the test sees it.
class Recorder : public scripted::ScriptedInstance {
 public:
  explicit Recorder(XyvoInstance* to) : to_(to) {}

  int32_t CreateNode(void* parent, const XyvoString& name, const double* m, void** made) override {
    return to_->CreateNode(parent, name, m, made);
  }
  void* FindNodeByName(const XyvoString& name) override { return to_->FindNodeByName(name); }
  int32_t GetNodeAttribute(void* node, uint32_t selector, void* value) override {
    return to_->GetNodeAttribute(node, selector, value);
  }
  int32_t SetNodeAttribute(void* node, uint32_t selector, const void* value) override {
    struct Text {
      uint32_t length;
      const char* text;
    };
    if (selector == 51) info = static_cast<const Text*>(value)->text;  // up to its first zero
    return to_->SetNodeAttribute(node, selector, value);
  }
  int32_t SetProperty(uint32_t id, const void* value) override {
    return to_->SetProperty(id, value);
  }
  int32_t CreateMaterial(const XyvoMaterialRecord& material) override {
    return to_->CreateMaterial(material);
  }
  int32_t AttachMesh(void* node, const XyvoMeshRecord& mesh) override {
    vertices.insert(vertices.end(), mesh.positions, mesh.positions + 3 * mesh.vertex_count);
    return to_->AttachMesh(node, mesh);
  }
  int32_t SetImage(const XyvoString& material, int32_t kind,
                   const XyvoImageRecord& image) override {
    texture_width = image.width;
    texture_height = image.height;
    texture.assign(image.pixels, image.pixels + size_t{4} * image.width * image.height);
    return to_->SetImage(material, kind, image);
  }

  std::string info;
  std::vector<float> vertices;
  std::vector<uint8_t> texture;  // R, G, B, A
  int32_t texture_width = 0, texture_height = 0;

 private:
  XyvoInstance* to_;
};

// The pixels of a binary PPM as pdftoppm writes one.
struct Picture {
  int width = 0, height = 0;
  std::string pixels;
  explicit Picture(const std::string& ppm) {
    std::istringstream in(ppm);
    std::string magic;
    int depth = 0;
    in >> magic >> width >> height >> depth;
    in.get();
    if (magic != "P6") width = height = 0;
    pixels = ppm.substr(static_cast<size_t>(in.tellg()));
  }
  int At(int x, int y, int k) const {
    return static_cast<uint8_t>(pixels[(static_cast<size_t>(y) * width + x) * 3 + k]);
  }
};

std::string Unescaped(std::string text) {
  for (const auto& [entity, character] :
       {std::pair{"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
    for (size_t at; (at = text.find(entity)) != std::string::npos;) {
      text.replace(at, std::string_view(entity).size(), character);
    }
  }
  return text;
}

class GeoGlobe : public zolf::test::DocumentTest {
 protected:
  void SetUp() override {
    for (const char* tool : {"xmllint", "projinfo", "cs2cs", "pdftoppm"}) {
      if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0) {
        GTEST_SKIP() << tool << " is not installed";
      }
    }
    module_ = dlopen(ZOLF_DOVRA_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    create_ = reinterpret_cast<XyvoCreateInstanceProc>(dlsym(module_, kXyvoCreateInstanceEntry));
    retire_ = reinterpret_cast<XyvoRetireInstanceProc>(dlsym(module_, kXyvoRetireInstanceEntry));
    ASSERT_TRUE(create_ && retire_);
    instance_ = create_();
    ASSERT_TRUE(instance_ && instance_->Initialize(0));
  }
  void TearDown() override {
    if (instance_) retire_(instance_);
    if (module_) dlclose(module_);
  }

  void* module_ = nullptr;
  XyvoCreateInstanceProc create_ = nullptr;
  XyvoRetireInstanceProc retire_ = nullptr;
  XyvoInstance* instance_ = nullptr;
};

// A page without zones lies on the synthetic patch round latitude 0 and longitude 0, ±0.0045°
// either way, textured with itself; seen from above, along -x of the earth-centred frame with
// east to the right and north up, the module's picture shows the page over the square patch.
TEST_F(GeoGlobe, APageOnThePatchShowsFromAbove) {
  const std::string path = Write(MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
      StreamObject("",
                   "1 0 0 rg 0 0 100 100 re f 0 0 1 rg 100 50 100 50 re f "
                   "0 0.6 0 rg 100 0 100 50 re f 1 1 0 rg 20 20 30 60 re f"),
  }));
  PDDoc doc = OpenPath(path);
  Recorder recorder(instance_);
  PD3DGeospatialConverter* converter = nullptr;
  ASSERT_EQ(PD3DGeospatialConverterCreate(&converter, &recorder), 0);
  KSText extension = KSTextFromUnicode("pdf", kKSUTF8);
  const uint32_t parameters[8] = {8, 0, 0};
  ASSERT_EQ(PD3DGeospatialConvert(converter, &doc, &extension, parameters), 0);
  KSTextDestroy(extension);
  EXPECT_EQ(PD3DGeospatialConverterDestroy(converter), 0);
  EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.front();

  // The geo-information document is XML, and its WKT a coordinate system.
  const std::string xml = path + ".xml";
  zolf::test::WriteFile(xml, recorder.info);
  EXPECT_EQ(RunCommand("xmllint --noout " + xml + " 2>&1").status, 0) << recorder.info;
  const size_t start = recorder.info.find("<WKT>"), end = recorder.info.find("</WKT>");
  ASSERT_TRUE(start != std::string::npos && end != std::string::npos);
  const std::string wkt = path + ".wkt";
  zolf::test::WriteFile(wkt, Unescaped(recorder.info.substr(start + 5, end - start - 5)));
  EXPECT_EQ(RunCommand("projinfo -q -o PROJJSON \"$(cat " + wkt + ")\" >/dev/null 2>&1").status, 0);

  // Every vertex on the patch, on the ellipsoid within the floats' precision.
  ASSERT_GE(recorder.vertices.size(), 27u);
  std::string points;
  for (size_t i = 0; i < recorder.vertices.size(); i += 3) {
    char line[96];
    std::snprintf(line, sizeof line, "%.3f %.3f %.3f\n", recorder.vertices[i],
                  recorder.vertices[i + 1], recorder.vertices[i + 2]);
    points += line;
  }
  const std::string xyz = path + ".xyz";
  zolf::test::WriteFile(xyz, points);
  const auto geographic = RunCommand(
      "cs2cs -f %.9f +proj=geocent +datum=WGS84 +to +proj=longlat "
      "+datum=WGS84 " +
      xyz);
  ASSERT_EQ(geographic.status, 0);
  std::istringstream lines(geographic.output);
  size_t count = 0;
  for (double longitude, latitude, height; lines >> longitude >> latitude >> height; ++count) {
    EXPECT_LE(std::abs(longitude), 0.0045 + 1e-5);
    EXPECT_LE(std::abs(latitude), 0.0045 + 1e-5);
    EXPECT_LT(std::abs(height), 1.0);
  }
  EXPECT_EQ(count, recorder.vertices.size() / 3);

  // The texture is the page as another renderer draws it at 72 pixels an inch.
  const Picture page(RunCommand("pdftoppm -r 72 " + path).output);
  ASSERT_EQ(page.width, 200);
  ASSERT_EQ(page.height, 100);
  ASSERT_EQ(recorder.texture_width, 200);
  ASSERT_EQ(recorder.texture_height, 100);
  double texture_difference = 0;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      for (int k = 0; k < 3; ++k) {
        texture_difference += std::abs(
            recorder.texture[(static_cast<size_t>(y) * 200 + x) * 4 + k] - page.At(x, y, k));
      }
    }
  }
  EXPECT_LT(texture_difference / (200 * 100 * 3), 4);

  constexpr int kSide = 100;
  constexpr double kEquator = 6378137.0;
  constexpr double kPatch = 2 * 0.0045 / 180 * 3.14159265358979 * kEquator;  // metres across
  XyvoCameraInfo camera;
  const double rows[4][3] = {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {kEquator + 1000, 0, 0}};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) camera.matrix[row][column] = rows[row][column];
  }
  camera.projection = 1;
  camera.ortho_scale = 1 / kPatch;  // the patch fills the frame
  camera.scale_mode = 1;
  ASSERT_EQ(instance_->SetProperty(kXyvoCamera, &camera), 0);
  const double black[3] = {0, 0, 0};  // so that any of the frame left uncovered counts
  ASSERT_EQ(instance_->SetProperty(kXyvoBackground, black), 0);
  ASSERT_EQ(instance_->SetupRenderSurface(kSide, kSide, kSide, kSide, 0, 0), 0);
  ASSERT_EQ(instance_->Render(), 0);
  std::vector<uint8_t> frame(kSide * kSide * 4);
  ASSERT_EQ(instance_->ReadPixels({kSide, kSide, kSide * 4, frame.data()}), 0);
  // Against the other renderer's page, scaled to the frame: B, G, R beside R, G, B.
  double difference = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const uint8_t* seen = &frame[(y * kSide + x) * 4];
      for (int k = 0; k < 3; ++k) {
        difference +=
            std::abs(seen[2 - k] - page.At(x * page.width / kSide, y * page.height / kSide, k));
      }
    }
  }
  EXPECT_LT(difference / (kSide * kSide * 3), 10);
  PDDocRelease(doc);
}

}  // namespace
}  // namespace zolf::geo

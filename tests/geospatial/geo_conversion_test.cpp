#include "geospatial/geo_conversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include "document/fixtures.h"
#include "geospatial/test_engine.h"
#include "threed_runtime/scripted_instance.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

using zolf::test::MakePdf;

// Writes down what a conversion makes, and answers as a working run time would.
class Recorder : public scripted::ScriptedInstance {
 public:
  int32_t CreateNode(void*, const XyvoString& name, const double*, void** made) override {
    nodes.push_back(name);
    *made = &nodes.back();
    return 0;
  }
  void* FindNodeByName(const XyvoString& name) override {
    for (XyvoString& node : nodes) {
      if (node == name) return &node;
    }
    return nullptr;
  }
  int32_t GetNodeAttribute(void*, uint32_t selector, void* value) override {
    if (selector == 1) *static_cast<uint32_t*>(value) = 1;
    if (selector == 55) *static_cast<uint32_t*>(value) = 65536;
    return 0;
  }
  int32_t SetNodeAttribute(void* node, uint32_t selector, const void* value) override {
    struct Text {
      uint32_t length;
      const char* text;
    };
    texts.push_back({node, selector, static_cast<const Text*>(value)->text});
    return 0;
  }
  int32_t SetProperty(uint32_t, const void*) override { return 0; }
  int32_t CreateMaterial(const XyvoMaterialRecord& material) override {
    materials.emplace_back(material.name);
    return 0;
  }
  int32_t AttachMesh(void*, const XyvoMeshRecord& mesh) override {
    meshes.emplace_back(mesh.name);
    faces += mesh.face_count;
    for (uint32_t i = 0; i < mesh.vertex_count; ++i) {
      const float* at = mesh.positions + 3 * i;
      positions.push_back({at[0], at[1], at[2]});
    }
    return 0;
  }
  int32_t SetImage(const XyvoString& material, int32_t kind,
                   const XyvoImageRecord& image) override {
    images.push_back({material == XyvoString("Material0") && kind == 3, image.width});
    return 0;
  }

  struct Text {
    void* node;
    uint32_t selector;
    std::string text;
  };
  std::list<XyvoString> nodes;
  std::vector<Text> texts;
  std::vector<std::string> materials;
  std::vector<std::string> meshes;
  uint32_t faces = 0;
  std::vector<std::array<double, 3>> positions;  // earth-centred, in metres
  std::vector<std::pair<bool, int32_t>> images;
};

std::string OnePage() {
  return MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
  });
}

class GeoConversion : public zolf::test::DocumentTest {
 protected:
  // Converts the document as a PDF with the parameters most cases take, and answers the
  // conversion's code.
  static int ConvertWithDefaults(PDDoc& doc, Recorder& runtime) {
    PD3DGeospatialConverter* converter = nullptr;
    EXPECT_EQ(PD3DGeospatialConverterCreate(&converter, &runtime), 0);
    KSText extension = KSTextFromUnicode("pdf", kKSUTF8);
    const uint32_t parameters[8] = {8, 0, 0};
    const int code = PD3DGeospatialConvert(converter, &doc, &extension, parameters);
    KSTextDestroy(extension);
    EXPECT_EQ(PD3DGeospatialConverterDestroy(converter), 0);
    return code;
  }
};

TEST_F(GeoConversion, APageWithoutZonesGoesOnTheGlobeAsOneMesh) {
  PDDoc doc = Open(OnePage());
  Recorder runtime;
  PD3DGeospatialConverter* converter = nullptr;
  ASSERT_EQ(PD3DGeospatialConverterCreate(&converter, &runtime), 0);
  KSText extension = KSTextFromUnicode("pdf", kKSUTF8);
  uint32_t parameters[8] = {7, 0, 0};
  EXPECT_EQ(PD3DGeospatialConvert(converter, &doc, &extension, parameters), 1);
  EXPECT_TRUE(runtime.nodes.empty());
  parameters[0] = 8;
  parameters[2] = 10;  // raised to 25
  ASSERT_EQ(PD3DGeospatialConvert(converter, &doc, &extension, parameters), 0);
  ASSERT_EQ(runtime.nodes.size(), 2u);
  EXPECT_TRUE(runtime.nodes.front() == XyvoString("Earth"));
  EXPECT_TRUE(runtime.nodes.back() == XyvoString("Node0.0"));
  // Pass A makes the material, pass B once more with the page's mesh.
  EXPECT_EQ(runtime.materials, (std::vector<std::string>{"Material0", "Material0"}));
  EXPECT_EQ(runtime.meshes, (std::vector<std::string>{"Mesh0.0"}));
  EXPECT_GE(runtime.faces, 4u);
  ASSERT_EQ(runtime.texts.size(), 1u);  // the document only: no Geo element on the node
  EXPECT_EQ(runtime.texts[0].selector, 51u);
  EXPECT_TRUE(runtime.texts[0].text.starts_with("<VarnelGeoInfo Version = \"1.0\"><GCS><GeogCS>"));
  ASSERT_EQ(runtime.images.size(), 1u);
  EXPECT_TRUE(runtime.images[0].first);
  EXPECT_EQ(runtime.images[0].second, 50);  // 25 percent of 200 points
  ASSERT_EQ(converter->pages.size(), 1u);
  EXPECT_EQ(converter->pages[0].name, "Material0");
  KSTextDestroy(extension);
  EXPECT_EQ(PD3DGeospatialConverterDestroy(converter), 0);
  PDDocRelease(doc);
}

// The second of three pages carries two geographic viewports on different systems.
std::string ThreePagesWithZones() {
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] ";
  return MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      page + ">>",
      page + "/VP [6 0 R 7 0 R] >>",
      page + ">>",
      "<< /Type /Viewport /BBox [0 0 100 100] /Measure << /Type /Measure /Subtype /GEO /GCS "
      "<< /Type /GEOGCS /EPSG 4326 >> /LPTS [0 0 1 1] /GPTS [40 10 41 11] >> >>",
      "<< /Type /Viewport /BBox [100 0 200 100] /Measure << /Type /Measure /Subtype /GEO /GCS "
      "<< /Type /GEOGCS /EPSG 4267 >> /LPTS [0 0 1 1] /GPTS [40 11 41 12] >> >>",
  });
}

TEST_F(GeoConversion, ZonesOfOnePageGiveItsNodesAndNoFallback) {
  test::TestEngine engine;
  PDDoc doc = Open(ThreePagesWithZones());
  Recorder runtime;
  ASSERT_EQ(ConvertWithDefaults(doc, runtime), 0);
  std::vector<XyvoString> nodes(runtime.nodes.begin(), runtime.nodes.end());
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_TRUE(nodes[0] == XyvoString("Earth"));
  EXPECT_TRUE(nodes[1] == XyvoString("Node1.0"));
  EXPECT_TRUE(nodes[2] == XyvoString("Node1.1"));
  EXPECT_EQ(runtime.materials, (std::vector<std::string>{"Material0", "Material1", "Material2"}));
  EXPECT_EQ(runtime.meshes, (std::vector<std::string>{"Mesh1.0", "Mesh1.1"}));
  // The document names both zones' systems, then the built-in one (label 2) that every node's
  // vertices are stored in.
  ASSERT_EQ(runtime.texts.size(), 3u);
  EXPECT_EQ(runtime.texts[0].selector, 51u);
  const std::string& info = runtime.texts[0].text;
  EXPECT_NE(info.find("<Label ID=\"0\"/>"), std::string::npos) << info;
  EXPECT_NE(info.find("<EPSG>4267</EPSG>"), std::string::npos) << info;
  EXPECT_NE(info.find("<Label ID=\"2\"/><Origin x=\"0.000000\" y=\"0.000000\" z=\"0.000000\"/>"
                      "<EPSG>4326</EPSG><WKT>GEOGCS[&quot;GCS_gsat_WGS_1984"),
            std::string::npos)
      << info;
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(runtime.texts[i].selector, 54u);
    EXPECT_EQ(runtime.texts[i].text, "<Geo StoreCS=\"2\" />");
  }
  EXPECT_EQ(runtime.images.size(), 3u);
  PDDocRelease(doc);
}

// A zone whose coordinate system gives no geographic system has no geography of its own: its
// points take the synthetic patch, as those of a page without zones do, and the page is still
// meshed.
TEST_F(GeoConversion, AZoneWithoutAGeographicSystemTakesTheSyntheticPatch) {
  test::TestEngine engine;
  PDDoc doc = Open(MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /VP [4 0 R] >>",
      "<< /Type /Viewport /BBox [0 0 100 100] /Measure << /Type /Measure /Subtype /GEO /GCS "
      "<< /Type /GEOGCS /EPSG 999999 >> /LPTS [0 0 1 1] /GPTS [40 10 41 11] >> >>",
  }));
  Recorder runtime;
  EXPECT_EQ(ConvertWithDefaults(doc, runtime), 0);
  EXPECT_EQ(runtime.meshes, (std::vector<std::string>{"Mesh0.0"}));
  ASSERT_FALSE(runtime.positions.empty());
  // The zone is the page's left half: longitudes -0.0045 to 0, latitudes -0.0045 to 0.0045.
  constexpr double kDegrees = 180 / std::numbers::pi;
  for (const auto& [x, y, z] : runtime.positions) {
    const double longitude = std::atan2(y, x) * kDegrees;
    const double latitude = std::atan2(z, std::hypot(x, y)) * kDegrees;
    EXPECT_GE(longitude, -0.0046);
    EXPECT_LE(longitude, 0.0001);
    EXPECT_LE(std::fabs(latitude), 0.0046);
  }
  PDDocRelease(doc);
}

TEST_F(GeoConversion, ArgumentsAreChecked) {
  Recorder runtime;
  PD3DGeospatialConverter* converter = nullptr;
  EXPECT_EQ(PD3DGeospatialConverterCreate(nullptr, &runtime), 1);
  EXPECT_EQ(PD3DGeospatialConverterCreate(&converter, nullptr), 1);
  ASSERT_EQ(PD3DGeospatialConverterCreate(&converter, &runtime), 0);
  const uint32_t parameters[8] = {8};
  PDDoc doc = nullptr;
  EXPECT_EQ(PD3DGeospatialConvert(converter, &doc, nullptr, parameters), 1);
  EXPECT_EQ(PD3DGeospatialConvert(nullptr, &doc, nullptr, parameters), 1);
  EXPECT_EQ(PD3DGeospatialConverterDestroy(nullptr), 1);
  EXPECT_EQ(PD3DGeospatialConverterDestroy(converter), 0);
}

// A drawn page image that does not reach the run time fails the conversion, whether the run time
// refuses it or sending it raises; it is not taken for a page that could not be drawn.
TEST_F(GeoConversion, AnImageNotSentFailsTheConversion) {
  class Refusing : public Recorder {
   public:
    explicit Refusing(bool raise) : raise_(raise) {}
    int32_t SetImage(const XyvoString&, int32_t, const XyvoImageRecord&) override {
      if (raise_) Raise(kErrNoMemory);
      return 5;
    }

   private:
    bool raise_;
  };
  PDDoc doc = Open(OnePage());
  KSText extension = KSTextNew();
  const uint32_t parameters[8] = {8};
  for (const bool raise : {false, true}) {
    Refusing runtime(raise);
    PD3DGeospatialConverter* converter = nullptr;
    ASSERT_EQ(PD3DGeospatialConverterCreate(&converter, &runtime), 0);
    EXPECT_EQ(PD3DGeospatialConvert(converter, &doc, &extension, parameters), 1) << raise;
    EXPECT_EQ(PD3DGeospatialConverterDestroy(converter), 0);
  }
  KSTextDestroy(extension);
  PDDocRelease(doc);
}

}  // namespace
}  // namespace zolf::geo

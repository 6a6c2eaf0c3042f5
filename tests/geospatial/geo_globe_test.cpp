// A page put on the globe in the 3D run time itself, then pictured from straight above its patch.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/fixtures.h"
#include "geospatial/geo_conversion.h"
#include "geospatial/page_texture.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

using zolf::test::MakePdf;
using zolf::test::StreamObject;

class GeoGlobe : public zolf::test::DocumentTest {
 protected:
  void SetUp() override {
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
// either way: seen from above, along -x of the earth-centred frame with east to the right and
// north up, the module's picture shows the page stretched over the square patch.
TEST_F(GeoGlobe, APageOnThePatchShowsFromAbove) {
  PDDoc doc = Open(MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
      StreamObject("",
                   "1 0 0 rg 0 0 100 100 re f 0 0 1 rg 100 50 100 50 re f "
                   "0 0.6 0 rg 100 0 100 50 re f"),
  }));
  PD3DGeospatialConverter* converter = nullptr;
  ASSERT_EQ(PD3DGeospatialConverterCreate(&converter, instance_), 0);
  KSText extension = KSTextFromUnicode("pdf", kKSUTF8);
  const uint32_t parameters[8] = {8, 0, 0};
  ASSERT_EQ(PD3DGeospatialConvert(converter, &doc, &extension, parameters), 0);
  KSTextDestroy(extension);
  EXPECT_EQ(PD3DGeospatialConverterDestroy(converter), 0);

  // The document reached the root as text.
  void* earth = instance_->FindNodeByName(XyvoString(u"Earth"));
  ASSERT_NE(earth, nullptr);
  std::vector<char> info(256);
  struct Text {
    uint32_t length;
    char* text;
  } reader{static_cast<uint32_t>(info.size()), info.data()};
  ASSERT_EQ(instance_->GetNodeAttribute(earth, 51, &reader), 0);
  EXPECT_TRUE(std::string(info.data()).starts_with("<VarnelGeoInfo Version = \"1.0\"><GCS>"));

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
  const double black[3] = {0, 0, 0};  // so that any of it left uncovered counts
  ASSERT_EQ(instance_->SetProperty(kXyvoBackground, black), 0);
  ASSERT_EQ(instance_->SetupRenderSurface(kSide, kSide, kSide, kSide, 0, 0), 0);
  ASSERT_EQ(instance_->Render(), 0);
  std::vector<uint8_t> frame(kSide * kSide * 4);
  ASSERT_EQ(instance_->ReadPixels({kSide, kSide, kSide * 4, frame.data()}), 0);

  // Against the page itself, scaled to the frame: B, G, R beside R, G, B.
  const auto page = PD3DGeoMakePageImage(doc, 0, 100);
  ASSERT_NE(page, nullptr);
  double difference = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const uint8_t* seen = &frame[(y * kSide + x) * 4];
      const uint8_t* want =
          page->pixels + ((y * page->height / kSide) * page->width + x * page->width / kSide) * 4;
      for (int k = 0; k < 3; ++k) difference += std::abs(seen[2 - k] - want[k]);
    }
  }
  EXPECT_LT(difference / (kSide * kSide * 3), 10);
  const uint8_t* left = &frame[(kSide / 2 * kSide + kSide / 4) * 4];
  EXPECT_GT(left[2], 200);
  EXPECT_LT(left[1], 40);
  const uint8_t* upper_right = &frame[(kSide / 4 * kSide + kSide * 3 / 4) * 4];
  EXPECT_GT(upper_right[0], 200);  // blue, in the page's upper right
  EXPECT_LT(upper_right[2], 40);
  PDDocRelease(doc);
}

}  // namespace
}  // namespace zolf::geo

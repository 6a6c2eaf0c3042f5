/*
 * Draws PDF pages into RGBA images and hands them to a 3D run time as textures. Small pages with
 * flat colours are built in memory so that single pixels and whole colour counts can be predicted.
 * The tests cover size and scale, row order, pages of awkward width and the case of no pixels. The
 * last one sends an image to a scripted instance that notes what arrived and returns a result
 * chosen by the test.
 */
#include "geospatial/page_texture.h"

#include <gtest/gtest.h>

#include "document/fixtures.h"
#include "threed_runtime/scripted_instance.h"

namespace zolf::geo {
namespace {

using zolf::test::MakePdf;
using zolf::test::StreamObject;

// One page of width x height points: white, with a red square of 100 points at its top left.
std::string PagePdf(const std::string& width, const std::string& height) {
  // PDF measures y from the bottom, so the square starts at height - 100: for 792 the operator
  // reads 0 692 100 100 re. Height must be a whole number, as it goes through stoi.
  return MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height +
          "] /Contents 4 0 R >>",
      StreamObject("", "1 0 0 rg 0 " + std::to_string(std::stoi(height) - 100) + " 100 100 re f"),
  });
}

class GeoPageTexture : public zolf::test::DocumentTest {};

TEST_F(GeoPageTexture, PagesAreDrawnTopDownInRgbaAndLimitedTo4096) {
  const PDDoc doc = Open(PagePdf("612", "792"));
  PD3DGeoPageImage image;
  // The last argument is a percentage, and 100 gives one pixel per point.
  ASSERT_TRUE(PD3DGeoRenderPageImage(image, doc, 0, 100));
  EXPECT_EQ(image.width, 612);
  EXPECT_EQ(image.height, 792);
  // Four bytes a pixel and no padding between rows: 1938816 bytes.
  EXPECT_EQ(image.byte_count, 612 * 792 * 4);
  // Row 0 is the top of the page. The offset y * width + x is valid because rows are packed.
  const auto pixel = [&](int x, int y) {
    const uint8_t* p = image.pixels + (static_cast<size_t>(y) * image.width + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0, 255}));  // the first pixel is widened too
  // Inside the 100-pixel square at the top left. Were the rows bottom up, this would be white.
  EXPECT_EQ(pixel(50, 50), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(300, 400), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(611, 791), (std::vector<int>{255, 255, 255, 255}));

  // 1600 percent would be 9792 x 12672. The longer side is cut to 4096 and the other follows: 612
  // * 4096 / 792 = 3165.09, so 3165.
  const auto large = PD3DGeoMakePageImage(doc, 0, 1600);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->width, 3165);
  EXPECT_EQ(large->height, 4096);
  PDDocRelease(doc);
}

TEST_F(GeoPageTexture, NarrowPagesAreWidenedToo) {
  // 51 pixels a row: the padding of each row is more than a hundredth of its bytes.
  for (const char* box : {"[0 0 51 101]", "[0 0 30 40]", "[0 0 3 10]"}) {
    const PDDoc doc = Open(MakePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box + " /Contents 4 0 R >>",
        StreamObject("", "0 0 1 rg 0 0 2 200 re f"),
    }));
    PD3DGeoPageImage image;
    ASSERT_TRUE(PD3DGeoRenderPageImage(image, doc, 0, 100)) << box;
    int blue = 0, white = 0;
    // One running index covers the image, so leftover padding would show up as wrong colours.
    for (int i = 0; i < image.width * image.height; ++i) {
      const std::vector<int> p(image.pixels + 4 * i, image.pixels + 4 * i + 4);
      blue += p == std::vector<int>{0, 0, 255, 255};
      white += p == std::vector<int>{255, 255, 255, 255};
    }
    // The blue strip is 2 points wide and taller than each page. For 51 x 101 that makes 202 blue
    // and 49 * 101 = 4949 white pixels. Together they are the whole image, so no pixel has a third
    // colour.
    EXPECT_EQ(blue, 2 * image.height) << box;
    EXPECT_EQ(white, (image.width - 2) * image.height) << box;
    PDDocRelease(doc);
  }
}

TEST_F(GeoPageTexture, AnImageWithoutPixelsIsNotMade) {
  const PDDoc doc = Open(PagePdf("612", "792"));
  // Zero percent leaves no pixels, and the result is null instead of an empty image.
  EXPECT_EQ(PD3DGeoMakePageImage(doc, 0, 0), nullptr);
  PDDocRelease(doc);
}

// Stands in for the run time: SetImage notes the fields the test looks at and answers with result,
// where 0 means accepted.
class ImageTaker : public scripted::ScriptedInstance {
 public:
  int32_t SetImage(const XyvoString& material, int32_t kind,
                   const XyvoImageRecord& image) override {
    // True when both the material name and the kind are as expected.
    taken = material == XyvoString("Material0") && kind == 3;
    width = image.width;
    bytes_per_row = image.bytes_per_row;
    return result;
  }
  bool taken = false;
  int32_t width = 0;
  int32_t bytes_per_row = 0;
  int32_t result = 0;
};

TEST_F(GeoPageTexture, ImagesGoToTheRunTimeUnderTheMaterialName) {
  const PDDoc doc = Open(PagePdf("200", "100"));
  const auto image = PD3DGeoMakePageImage(doc, 0, 50);
  ASSERT_NE(image, nullptr);
  ImageTaker instance;
  EXPECT_TRUE(PD3DGeoSendPageImage(image.get(), &instance, "Material0"));
  EXPECT_TRUE(instance.taken);
  // 50 percent of 200 points is 100 pixels, at four bytes each 400 a row.
  EXPECT_EQ(instance.width, 100);
  EXPECT_EQ(instance.bytes_per_row, 400);
  // The image is marked busy no longer than the call takes.
  EXPECT_FALSE(image->busy);
  // Any answer but 0 would be passed on as failure; 1 stands for them. A missing instance or image
  // gives false as well.
  instance.result = 1;
  EXPECT_FALSE(PD3DGeoSendPageImage(image.get(), &instance, "Material0"));
  EXPECT_FALSE(PD3DGeoSendPageImage(image.get(), nullptr, "Material0"));
  EXPECT_FALSE(PD3DGeoSendPageImage(nullptr, &instance, "Material0"));
  PDDocRelease(doc);
}

}  // namespace
}  // namespace zolf::geo

#include "dynamic_view/html/page_rasterizer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "document/fixtures.h"
#include "document/preferences.h"
#include "io/files/file.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/page.h"

namespace zolf::test {
namespace {

class PageRasterizerTest : public DocumentTest {
 protected:
  // Rasterises the only page of a document and gives the file that it wrote.
  std::string Rasterize(const std::string& page_entries, const CPDFPageRenderOptions& options) {
    PDDoc doc =
        Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                      "<</Type/Page/Parent 2 0 R" + page_entries + ">>"}));
    EXPECT_NE(doc, nullptr);
    PDPage page = PDDocAcquirePage(doc, 0);
    const std::string path = Write("");
    {
      const File file(PathName::FromString(path.c_str()), kCreateReadWrite);
      CPDFPageRasterizer::RasterizePage(page, file.get(), options);
    }
    PDPageRelease(page);
    return ReadFile(path);
  }

  // The format, mode and size that an independent decoder reads.
  std::string Describe(const std::string& bytes) {
    const std::string path = Write(bytes);
    return RunCommand(
               "/usr/bin/python3 -c 'import sys; from PIL import Image\n"
               "im = Image.open(sys.argv[1]); im.load(); print(im.format, im.mode, *im.size)' " +
               path + " 2>&1")
        .output;
  }
};

TEST_F(PageRasterizerTest, PagesBecomePicturesOfTheirCropBox) {
  if (RunCommand("/usr/bin/python3 -c 'import PIL' 2>/dev/null").status != 0)
    GTEST_SKIP() << "python3-pil is not installed";
  struct Case {
    const char* entries;
    uint32_t resolution;
    uint32_t format;
    const char* decoded;
  };
  const Case cases[] = {
      {"/MediaBox[0 0 612 792]", 300, kRasterPNG, "PNG RGB 2550 3300\n"},
      {"/MediaBox[0 0 612 792]/Rotate 90", 300, kRasterPNG, "PNG RGB 3300 2550\n"},
      // Fractional edges grow to whole points, and rows of 303 bytes are drawn 304 apart.
      {"/MediaBox[0.2 0 100.7 50]", 72, kRasterJPEG, "JPEG RGB 101 50\n"},
      {"/MediaBox[0 0 100 30]/Rotate 180", 72, kRasterGIF, "GIF P 100 30\n"},
      {"/MediaBox[0 0 80 40]/Rotate 270", 36, kRasterPNG, "PNG RGB 20 40\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.entries);
    CPDFPageRenderOptions options(nullptr);
    options.resolution = test.resolution;
    options.format = test.format;
    EXPECT_EQ(Describe(Rasterize(test.entries, options)), test.decoded);
  }
}

TEST_F(PageRasterizerTest, OnlyTheKnownFormatsWrite) {
  const CPDFPageRenderOptions defaults(nullptr);
  EXPECT_EQ(defaults.format, kRasterPNG);
  EXPECT_EQ(defaults.resolution, 300u);
  EXPECT_EQ(defaults.jpegQuality, 70u);
  {
    // The resolution is the thread's raster resolution preference.
    const ScopedValue dpi(Prefs().raster_dpi, 150u);
    EXPECT_EQ(CPDFPageRenderOptions(nullptr).resolution, 150u);
  }
  EXPECT_EQ(Rasterize("/MediaBox[0 0 10 10]", defaults).substr(1, 3), "PNG");
  for (const uint32_t format : {uint32_t{kRasterTIFF}, 3u, 9u}) {
    CPDFPageRenderOptions options(nullptr);
    options.format = format;
    EXPECT_EQ(Rasterize("/MediaBox[0 0 10 10]", options), "") << format;
  }
  EXPECT_EQ(ImageWriter::JpegLevel(100), 12u);
  EXPECT_EQ(ImageWriter::JpegLevel(70), 8u);
  EXPECT_EQ(ImageWriter::JpegLevel(5), 0u);
}

TEST_F(PageRasterizerTest, ImagesAreDrawnAloneOnAScratchPage) {
  if (RunCommand("/usr/bin/python3 -c 'import PIL' 2>/dev/null").status != 0)
    GTEST_SKIP() << "python3-pil is not installed";
  // Images of one sample value throughout.
  const struct {
    int width, height;
    bool rgb;
    char sample;
    double matrix[6];
    const char* picture;  // size, darkest and lightest gray
  } cases[] = {
      // The page takes the image's samples as its units, scaled by the matrix.
      {3, 2, true, '\x40', {30, 0, 0, 20, 0, 0}, "90 40 64 64\n"},
      // An image under the least side that pages may have keeps its own size, with nothing of
      // the page around it.
      {2, 1, false, '\0', {1, 0, 0, 1, 0, 0}, "2 1 0 0\n"},
      {4, 2, false, '\0', {1, 0, 0, 1, 0, 0}, "4 2 0 0\n"},
      {1, 2, false, '\0', {0, 1, -1, 0, 0, 0}, "2 1 0 0\n"},
  };
  for (const auto& c : cases) {
    const std::string entries = "/Width " + std::to_string(c.width) + "/Height " +
                                std::to_string(c.height) + "/ColorSpace/Device" +
                                (c.rgb ? "RGB" : "Gray");
    const std::string samples(size_t(c.width) * c.height * (c.rgb ? 3 : 1), c.sample);
    PDDoc doc = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[4 0 R]/Count 1>>",
         StreamObject("/Type/XObject/Subtype/Image" + entries + "/BitsPerComponent 8", samples),
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>"}));
    ASSERT_NE(doc, nullptr);
    description::CPDFImageXObject xobject(CosDocGetObjByID(PDDocGetCosDoc(doc), 3));
    CPDFPageRenderOptions options(nullptr);
    options.resolution = 72;
    const std::string path = Write("");
    {
      const File file(PathName::FromString(path.c_str()), kCreateReadWrite);
      CPDFPageRasterizer::RasterizeXObject(xobject, file.get(), options, c.matrix);
    }
    EXPECT_EQ(RunCommand("/usr/bin/python3 -c 'import sys; from PIL import Image\n"
                         "im = Image.open(sys.argv[1]); assert im.format == \"PNG\"\n"
                         "im = im.convert(\"L\"); print(*im.size, *im.getextrema())' " +
                         Write(ReadFile(path)) + " 2>&1")
                  .output,
              c.picture)
        << entries;
  }
}

TEST_F(PageRasterizerTest, ImagesAreWrittenInTheFormatTheirNameAsks) {
  if (RunCommand("/usr/bin/python3 -c 'import PIL' 2>/dev/null").status != 0)
    GTEST_SKIP() << "python3-pil is not installed";
  PDDoc doc = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[6 0 R]/Count 1>>",
                            StreamObject("/Type/XObject/Subtype/Image/Width 3/Height 2"
                                         "/ColorSpace/DeviceRGB/BitsPerComponent 8",
                                         std::string(18, '\x40')),
                            StreamObject("/Type/XObject/Subtype/Image/Width 3/Height 2"
                                         "/ColorSpace/DeviceRGB/BitsPerComponent 8/SMask 5 0 R",
                                         std::string(18, '\x40')),
                            StreamObject("/Type/XObject/Subtype/Image/Width 3/Height 2"
                                         "/ColorSpace/DeviceGray/BitsPerComponent 8",
                                         std::string(6, '\x80')),
                            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>",
                            StreamObject("/Type/XObject/Subtype/Image/Width 40/Height 20"
                                         "/ColorSpace/DeviceRGB/BitsPerComponent 8",
                                         std::string(40 * 20 * 3, '\x40'))}));
  ASSERT_NE(doc, nullptr);
  const CosDoc cos = PDDocGetCosDoc(doc);
  auto written = [&](int32_t object, const char* format,
                     std::optional<KSFixedMatrix> placement = std::nullopt) {
    description::CPDFImage image(CosDocGetObjByID(cos, object));
    if (placement) {
      image.matrix = *placement;
      image.plain_rgb = false;  // as the element reader finds it for a turned placement
    }
    const std::string path = Write("");
    {
      const File file(PathName::FromString(path.c_str()), kCreateReadWrite);
      CPDFPageRasterizer::WriteImage(image, file.get(), format);
    }
    const std::string bytes = ReadFile(path);
    return bytes.empty() ? std::string() : Describe(bytes);
  };
  // Upright samples go straight to the encoder, in any case of the name.
  EXPECT_EQ(written(3, "Jpg"), "JPEG RGB 3 2\n");
  EXPECT_EQ(written(3, "GIF"), "GIF P 3 2\n");
  EXPECT_EQ(written(3, "bmp"), "");
  // A masked image is drawn at 72 pixels an inch, as PNG for a name it does not know, at its own
  // size though that is under the least page side.
  EXPECT_EQ(written(4, "bmp"), "PNG RGB 3 2\n");
  EXPECT_EQ(written(4, "jpeg"), "JPEG RGB 3 2\n");
  // Placed 100 wide and 50 high, then turned a quarter: the picture keeps the turn and loses the
  // size, so 40 x 20 samples stand 20 wide and 40 high.
  EXPECT_EQ(written(7, "png", KSFixedMatrix{0, 100 << 16, -50 << 16, 0, 200 << 16, 100 << 16}),
            "PNG RGB 20 40\n");

  description::CPDFImage plain(CosDocGetObjByID(cos, 3));
  EXPECT_TRUE(CPDFPageRasterizer::SuitsJPEG(plain));
  EXPECT_FALSE(CPDFPageRasterizer::SuitsJPEG(description::CPDFImage(CosDocGetObjByID(cos, 4))));
  EXPECT_FALSE(CPDFPageRasterizer::SuitsJPEG(description::CPDFImage(CosDocGetObjByID(cos, 5))));
  plain.matrix = {0, 0x10000, -0x10000, 0, 0, 0};  // turned a quarter
  EXPECT_FALSE(CPDFPageRasterizer::SuitsJPEG(plain));
  plain.matrix = {-0x10000, 0, 0, 0x10000, 0, 0};  // mirrored
  EXPECT_FALSE(CPDFPageRasterizer::SuitsJPEG(plain));
}

TEST(ImageWriterTest, RowsAreCompactedInPlace) {
  // Three rows of 3 bytes drawn 4 apart.
  uint8_t rows[] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
  CPDFPageRasterizer::CompactRows(rows, 3, 4, 3);
  EXPECT_EQ(std::string(rows, rows + 9), std::string({1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(ImageWriterTest, FourComponentsKeepTheirOpacity) {
  TempFolder folder;
  const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 0};
  const std::string path = folder / "two.png";
  {
    const File file(PathName::FromString(path.c_str()), kCreateReadWrite);
    ImageWriter writer(pixels, 2, 1, 4, 8);
    EXPECT_TRUE(writer.WritePNG(file.get()));
    // Without a file nothing is taken, and the writer says so.
    EXPECT_FALSE(writer.WriteGIF(nullptr));
  }
  const std::string png = ReadFile(path);
  ASSERT_GT(png.size(), 26u);
  EXPECT_EQ(png[25], 6);  // colour type: RGB with alpha
}

}  // namespace
}  // namespace zolf::test

/*
 * Has the library encode an image with DCT, then lets two other programs judge the result. Raw
 * pixels go into a stream whose dictionary asks for DCTDecode, the page draws it, and pdftoppm and
 * mutool render the saved copy for comparison.
 */
#include "document/fixtures.h"
#include "io/streams/memory_streams.h"
#include "zolf/page.h"

namespace zolf::test {
namespace {

using DctEncode = DocumentTest;

TEST_F(DctEncode, OtherReadersShowAnImageThatItWrote) {
  const PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R/Encoding 5 0 R/Image<</Subtype/Image/Width 32/Height 32"
               "/BitsPerComponent 8/ColorSpace/DeviceRGB/Filter/DCTDecode>>>>",
               "<</Type/Pages/Kids[3 0 R]/Count 1>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 32 32]/Contents 4 0 R>>",
               StreamObject("", "32 0 0 32 0 0 cm /Image Do"),
               "<</Columns 32/Rows 32/Colors 3/QFactor 0.2/HSamples[2 1 1]/VSamples[2 1 1]>>"}));
  const std::string colors[] = {"\xE0\x20\x30", "\x10\x60\xD0"};
  std::string pixels;
  // The first 32 * 16 = 512 pixels, the upper half, take the first colour and the rest the second.
  for (int i = 0; i < 32 * 32; ++i) pixels += colors[i / (32 * 16)];
  const CosObj image = CosNewStream(doc->cos, true, OpenMemoryReader(AsBytes(pixels)).get(), -1,
                                    true, CosObjCopy(doc->catalog.Get("Image"), doc->cos, false),
                                    doc->catalog.Get("Encoding"), -1);
  const PDPage page = PDDocAcquirePage(doc, 0);
  PDPageAddCosResource(page, "XObject", "Image", image);
  PDPageRelease(page);

  const std::string path = SaveCopy(doc);
  for (const std::string viewer : {"pdftoppm -r 72 ", "mutool draw -q -F ppm -o - "}) {
    const std::string shown = RunCommand(viewer + path).output;
    ASSERT_GE(shown.size(), pixels.size());
    // Counting from the end skips the PPM header. Bytes 300 to 302 are pixel 100 in row 3, and
    // 2700 to 2702 pixel 900 in row 28. The tolerance is there because DCT is lossy.
    for (const size_t i : {300, 301, 302, 2700, 2701, 2702}) {
      EXPECT_NEAR(uint8_t(shown[shown.size() - pixels.size() + i]), uint8_t(pixels[i]), 4)
          << viewer;
    }
  }
}

}  // namespace
}  // namespace zolf::test

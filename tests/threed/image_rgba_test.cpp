/*
 * Builds small image streams in a scratch document and checks the pixel image PD3DEnumImageSamples
 * makes of them: a 512-byte header, then one byte per sample, bottom row first. The flag selects
 * the layout, false for one plane per component and true for the components of each pixel
 * together. A soft mask adds alpha as a last component, and an image that can't be converted gives
 * an empty result. The last test reads the same bytes through the exported stream function.
 */
#include "threed/image_rgba.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "zolf/document.h"
#include "zolf/threed.h"

namespace zolf::threed {
namespace {

class ImageRgba : public testing::Test {
 protected:
  ImageRgba() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {}
  ~ImageRgba() override { PDDocClose(pd_doc); }

  CosValue Name(const char* text) { return CosValue::Name(CosName::FromText(doc, text)); }
  CosStream Image(int width, int height, int bits, CosValue space, std::vector<uint8_t> data) {
    const CosDict attributes = CosDict::New(doc);
    attributes.Put(atoms::Subtype, Name("Image"));
    attributes.PutInt(atoms::Width, width);
    attributes.PutInt(atoms::Height, height);
    attributes.PutInt(atoms::BitsPerComponent, bits);
    if (!space.IsNull()) attributes.Put(atoms::ColorSpace, space);
    return CosStream::New(doc, data, attributes);
  }

  // Has to stay ahead of doc: members are initialised in the order they are declared, and doc is
  // taken from pd_doc.
  PDDoc pd_doc;
  CosDoc doc;
};

// Cuts off the header. A result shorter than 512 bytes gives an empty list, so a failed conversion
// shows as a mismatch instead of reading past the end.
std::vector<uint8_t> Samples(const Vector<uint8_t>& image) {
  return image.size() < 512 ? std::vector<uint8_t>()
                            : std::vector<uint8_t>(image.begin() + 512, image.end());
}

TEST_F(ImageRgba, HeaderAndBothLayoutsBottomRowFirst) {
  // 2 x 2 RGB: top row red, green; bottom row blue, white.
  const CosStream image =
      Image(2, 2, 8, Name("DeviceRGB"), {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  const Vector<uint8_t> planar = PD3DEnumImageSamples(image, false);
  ASSERT_EQ(planar.size(), 512u + 12);
  // Bytes 4 and 5 hold 3 for RGB; the soft mask test finds 2 there for gray and alpha.
  EXPECT_EQ(std::vector<uint8_t>(planar.begin(), planar.begin() + 12),
            (std::vector<uint8_t>{0x01, 0xDA, 0, 8, 0, 3, 0, 2, 0, 2, 0, 3}));
  // The pixels in output order are blue, white, red, green. Their reds are 0 255 255 0, their
  // greens 0 255 0 255 and their blues 255 255 0 0.
  EXPECT_EQ(Samples(planar),
            (std::vector<uint8_t>{0, 255, 255, 0, 0, 255, 0, 255, 255, 255, 0, 0}));
  EXPECT_EQ(Samples(PD3DEnumImageSamples(image, true)),
            (std::vector<uint8_t>{0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}));
}

TEST_F(ImageRgba, LowDepthAndIndexedImagesWiden) {
  // 0xA5 is 1010 0101. A set bit moves to the top of its byte and gives 128, not 255.
  EXPECT_EQ(Samples(PD3DEnumImageSamples(Image(8, 1, 1, Name("DeviceGray"), {0xA5}), false)),
            (std::vector<uint8_t>{128, 0, 128, 0, 0, 128, 0, 128}));
  const CosArray indexed = CosArray::New(doc);
  indexed.Append(Name("Indexed"));
  indexed.Append(Name("DeviceRGB"));
  indexed.Append(CosValue::Int(1));
  indexed.Append(CosValue::NewString(doc, std::string("\x0A\x14\x1E\x28\x32\x3C", 6)));
  // 4 bits: 1 0 and, past hival, 7 (the last entry); the second row ends early and stays zero.
  const CosStream image = Image(2, 2, 4, indexed, {0x10});
  const Vector<uint8_t> pixels = PD3DEnumImageSamples(image, true);
  // The row missing from the data is the bottom one, so its six zero bytes come first. Then 0x10
  // gives index 1, which is 40 50 60, and index 0, which is 10 20 30.
  EXPECT_EQ(Samples(pixels), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 40, 50, 60, 10, 20, 30}));
}

TEST_F(ImageRgba, ASoftMaskOfAnotherSizeAndDepthIsScaled) {
  const CosStream image = Image(4, 1, 8, Name("DeviceGray"), {1, 2, 3, 4});
  // Each of the two mask samples covers two of the four pixels, and only its high byte counts:
  // 0xABCD gives 0xAB and 0x1234 gives 0x12.
  const CosStream mask = Image(2, 1, 16, Name("DeviceGray"), {0xAB, 0xCD, 0x12, 0x34});
  image.Put(atoms::SMask, mask);
  const Vector<uint8_t> pixels = PD3DEnumImageSamples(image, true);
  ASSERT_EQ(pixels.size(), 512u + 8);
  EXPECT_EQ(pixels[5], 2);  // gray and alpha
  EXPECT_EQ(Samples(pixels), (std::vector<uint8_t>{1, 0xAB, 2, 0xAB, 3, 0x12, 4, 0x12}));
}

// Alpha is stretched to the full range, unlike the color samples: in 2 bits, 0xD8 is 3 1 2 0 and
// each step is worth 85, which gives 255 85 170 0.
TEST_F(ImageRgba, ASoftMaskOfFewBitsSpansTheWholeAlphaRange) {
  const struct {
    int bits;
    uint8_t data;
    std::vector<uint8_t> alpha;
  } cases[] = {
      {1, 0xA0, {255, 0, 255, 0}}, {2, 0xD8, {255, 85, 170, 0}},  // 3 1 2 0
  };
  for (const auto& [bits, data, alpha] : cases) {
    SCOPED_TRACE(bits);
    const CosStream image = Image(4, 1, 8, Name("DeviceGray"), {1, 2, 3, 4});
    image.Put(atoms::SMask, Image(4, 1, bits, Name("DeviceGray"), {data}));
    const std::vector<uint8_t> samples = Samples(PD3DEnumImageSamples(image, false));
    // In planes the four gray samples come first, so the alpha starts at sample 4.
    EXPECT_EQ(std::vector<uint8_t>(samples.begin() + 4, samples.end()), alpha);
  }
}

TEST_F(ImageRgba, OtherImagesGiveNothing) {
  EXPECT_TRUE(
      PD3DEnumImageSamples(Image(1, 1, 8, Name("DeviceCMYK"), {1, 2, 3, 4}), false).empty());
  EXPECT_TRUE(PD3DEnumImageSamples(Image(0, 1, 8, Name("DeviceGray"), {}), false).empty());
  static int reports;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  // A depth of 16 bits is refused for the image itself, although a mask may have it.
  EXPECT_TRUE(PD3DEnumImageSamples(Image(1, 1, 16, Name("DeviceGray"), {1, 2}), false).empty());
  EXPECT_TRUE(PD3DEnumImageSamples(CosDict::New(doc, CosKind::kIndirect), false).empty());
  EXPECT_EQ(PD3DGetRGBAStmFromImage(CosValue::Int(3), 0), nullptr);
  current_thread->globals->assert_hook = nullptr;
  // The hook was set after the first two images, so the count covers the last three calls, one
  // report each.
  EXPECT_EQ(reports, 3);
}

TEST_F(ImageRgba, TheStreamCarriesThePixelImage) {
  const CosStream image = Image(1, 1, 8, Name("DeviceGray"), {77});
  KSStm stm = ::PD3DGetRGBAStmFromImage(image, 1);  // the export
  ASSERT_NE(stm, nullptr);
  std::vector<uint8_t> read(600);
  // More is asked for than there is: 512 header bytes and one gray sample make 513.
  EXPECT_EQ(KSStmRead(read.data(), 1, 600, stm), 513);
  EXPECT_EQ(read[512], 77);
  KSStmClose(stm);
}

}  // namespace
}  // namespace zolf::threed

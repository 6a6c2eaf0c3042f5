/*
 * Checks what a CPDFImage reads from an image's stream dictionary, what its placement on a page
 * adds, and how its samples are decoded into a buffer. Load must run first: it opens a new
 * one-page document and leaves it in doc_. From there a test either takes the bare stream through
 * Stream, which knows no placement, or goes through Placed, which reads the page's content and
 * leaves the page and content in the fixture. TearDown gives those two back, so a test that places
 * several images has to call it between them.
 */
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "description/elements.h"
#include "description/error_records.h"
#include "description/image.h"
#include "document/fixtures.h"
#include "zolf/content_elements.h"
#include "zolf/content_images.h"
#include "zolf/cos_doc.h"
#include "zolf/page.h"
#include "zolf/page_content.h"

namespace zolf::test {
namespace {

using namespace description;

constexpr KSFixed F(int n) { return n * kKSFixedOne; }

class ImageTest : public DocumentTest {
 protected:
  // A one-page document whose object 5 is an image stream with `entries`, placed by `content`.
  void Load(const std::string& entries, const std::string& content = "/X1 Do",
            const std::string& data = "") {
    // Objects are numbered in list order, so the image is 5, <</N 3>> is 6 and [/DeviceRGB] is 7.
    // The cases below refer to 6 as an ICC profile, a soft mask or a tint function, and to 7 as
    // the base of an Indexed space; a change of order here breaks those references.
    doc_ = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 600 600]/Contents 4 0 R"
                         "/Resources<</XObject<</X1 5 0 R>>>>>>",
                         StreamObject("", content),
                         StreamObject("/Type/XObject/Subtype/Image" + entries, data), "<</N 3>>",
                         "[/DeviceRGB]"}));
  }
  CosObj Stream() const { return CosDocGetObjByID(PDDocGetCosDoc(doc_), 5); }
  // The image of the page's first element.
  std::unique_ptr<CPDFImage> Placed() {
    // Overwrites page_ and content_ without releasing what they held, so a second call needs
    // TearDown first.
    page_ = PDDocAcquirePage(doc_, 0);
    content_ = PDPageAcquirePDEContent(page_, nullptr);
    EXPECT_EQ(PDEContentGetNumElems(content_), 1);
    // The cast holds only if the content's first element is an image, as with a content of one Do
    // of X1. The name is passed in by hand.
    return std::make_unique<CPDFImage>(reinterpret_cast<PDEImage>(PDEContentGetElem(content_, 0)),
                                       "X1");
  }
  // Does nothing for tests that never placed an image. The content is released before the page it
  // was acquired from.
  void TearDown() override {
    if (!page_) return;
    PDPageReleasePDEContent(page_, nullptr);
    PDPageRelease(page_);
  }

  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
  PDEContent content_ = nullptr;
};

TEST_F(ImageTest, DictionariesGiveSizeBitsAndColourSpace) {
  struct Case {
    const char* entries;
    int bits, components;
    const char* family;
    const char* base;
    int base_components;
    // Expected only for three 8-bit components in DeviceRGB or ICCBased; Lab, Indexed, JPX data or
    // a soft mask turn it off.
    bool plain_rgb;
  };
  // Some entries overrule others: an image mask has 1 bit although its dictionary says 4, and JPX
  // data reports 0 bits although it says 8. An Indexed image has 1 component, with the 3 or 4 of
  // its base kept apart. DeviceN gives 0 components in spite of its two names.
  const std::vector<Case> cases = {
      {"/Width 4/Height 2/BitsPerComponent 8/ColorSpace/DeviceRGB", 8, 3, "DeviceRGB", "", 0, true},
      {"/W 4/H 2/BPC 8/CS/DeviceRGB", 8, 3, "DeviceRGB", "", 0, true},
      {"/Width 4/Height 2/ImageMask true/BitsPerComponent 4", 1, 1, "", "", 0, false},
      {"/Width 4/Height 2/Filter/JPXDecode/ColorSpace/DeviceRGB/BitsPerComponent 8", 0, 3,
       "DeviceRGB", "", 0, false},
      {"/Width 4/Height 2/BitsPerComponent 8/ColorSpace[/Indexed 7 0 R 1<000000FFFFFF>]", 8, 1,
       "Indexed", "DeviceRGB", 3, false},
      {"/Width 4/Height 2/BitsPerComponent 8/ColorSpace[/Indexed/DeviceCMYK 1<0000000000000000>]",
       8, 1, "Indexed", "DeviceCMYK", 4, false},
      {"/Width 4/Height 2/BitsPerComponent 8/ColorSpace[/ICCBased 6 0 R]", 8, 3, "ICCBased", "", 0,
       true},
      {"/Width 4/Height 2/BitsPerComponent 8/ColorSpace[/Lab<<>>]", 8, 3, "Lab", "", 0, false},
      {"/Width 4/Height 2/BitsPerComponent 8/ColorSpace/DeviceRGB/SMask 6 0 R", 8, 3, "DeviceRGB",
       "", 0, false},
      {"/Width 4/Height 2/BitsPerComponent 8/ColorSpace/DeviceCMYK", 8, 4, "DeviceCMYK", "", 0,
       false},
      {"/Width 4/Height 2/BitsPerComponent 8/ColorSpace[/DeviceN[/A/B]/DeviceRGB 6 0 R]", 8, 0,
       "DeviceN", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    Load(c.entries);
    const CPDFImage image(Stream());
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.bits_per_component, c.bits);
    EXPECT_EQ(image.components, c.components);
    EXPECT_EQ(image.family, c.family);
    EXPECT_EQ(image.base_family, c.base);
    EXPECT_EQ(image.base_components, c.base_components);
    EXPECT_EQ(image.plain_rgb, c.plain_rgb);
    // A stream on its own has no place on a page, so the bounds and the resolution stay zero.
    EXPECT_EQ(image.bounds, (KSFixedRect{0, 0, 0, 0}));
    EXPECT_EQ(image.resolution_horizontal, 0);
  }
}

TEST_F(ImageTest, MasksAreFlaggedWithTheirObjectNumbers) {
  // Mask is an array here, so it is a colour key and has no object number, while SMask is a
  // reference and gives 6. The one byte "z" is the stream length of 1.
  Load("/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray/SMask 6 0 R/Mask[0 9]", "/X1 Do",
       "z");
  const CPDFImage image(Stream());
  EXPECT_TRUE(image.has_soft_mask);
  EXPECT_EQ(image.soft_mask_object, 6u);
  EXPECT_TRUE(image.has_mask);
  EXPECT_TRUE(image.color_key_mask);
  EXPECT_EQ(image.mask_object, 0u);
  EXPECT_EQ(image.stream_length, 1);
}

TEST_F(ImageTest, PlacementGivesBoundsAndResolution) {
  struct Case {
    const char* cm;
    KSFixedRect bounds;  // left, top, right, bottom
    // A horizontal 0 means that the value isn't compared; a vertical 0 is compared.
    int resolution_h, resolution_v;
    bool plain_rgb;
  };
  // Resolution is samples * 72 / extent of the bounds: 400 * 72 / 200 = 144 across and 200 * 72 /
  // 100 = 144 down. The quarter turn divides by its bounds too, though its 400 samples run along
  // the side of 100. A mirrored or turned image loses plain_rgb. A right edge of 150.25 is widened
  // to 151, and a width of zero empties the bounds altogether.
  const std::vector<Case> cases = {
      {"200 0 0 100 50 60", {F(50), F(160), F(250), F(60)}, 144, 144, true},
      {"-200 0 0 100 250 60", {F(50), F(160), F(250), F(60)}, 144, 144, false},
      {"100.25 0 0 100 50 60", {F(50), F(160), F(151), F(60)}, 0, 144, true},
      {"0 100 -200 0 300 60", {F(100), F(160), F(300), F(60)}, 144, 144, false},
      {"0 0 0 100 50 60", {0, 0, 0, 0}, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cm);
    Load("/Width 400/Height 200/BitsPerComponent 8/ColorSpace/DeviceRGB",
         std::string("q ") + c.cm + " cm /X1 Do Q");
    const std::unique_ptr<CPDFImage> image = Placed();
    EXPECT_EQ(image->name, "X1");
    EXPECT_EQ(image->bounds, c.bounds);
    EXPECT_EQ(image->user_width, c.bounds.right - c.bounds.left);
    EXPECT_EQ(image->user_height, c.bounds.top - c.bounds.bottom);
    if (c.resolution_h) {
      EXPECT_EQ(image->resolution_horizontal, F(c.resolution_h));
    }
    EXPECT_EQ(image->resolution_vertical, F(c.resolution_v));
    EXPECT_EQ(image->plain_rgb, c.plain_rgb);
    // The same page element, read through the element wrapper, must give the same bounds, but no
    // resource name.
    const CPDFImageElement element(reinterpret_cast<PDEImage>(PDEContentGetElem(content_, 0)),
                                   page_);
    const std::shared_ptr<CPDFImage> again = element.GetImage();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->name, "");
    EXPECT_EQ(again->bounds, c.bounds);
    // Releases this round's page before the next Load replaces the document. Clearing page_
    // afterwards keeps the framework's own TearDown from releasing it twice.
    TearDown();
    page_ = nullptr;
  }
}

TEST_F(ImageTest, SamplesAreReadDecoded) {
  Load("/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray/Filter/ASCIIHexDecode", "",
       "0A0B0C0D>");
  CPDFImage image(Stream());
  image.LoadImageData();
  ASSERT_NE(image.data, nullptr);
  ASSERT_EQ(image.data->size, 4);
  EXPECT_EQ(std::vector<uint8_t>(image.data->buffer, image.data->buffer + 4),
            (std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));

  // Samples that cannot be decoded leave the buffer zeroed, and the failure is logged.
  Load("/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray/Filter/NoSuchFilter", "",
       "0A0B0C0D");
  CPDFImage undecodable(Stream());
  CPDFErrorCollector collector;
  // The collector is a local, so it is detached again below before it goes out of scope.
  CosDocAttachErrorCollector(PDDocGetCosDoc(doc_), &collector);
  testing::internal::CaptureStderr();
  undecodable.LoadImageData();
  const std::string logged = testing::internal::GetCapturedStderr();
  CosDocAttachErrorCollector(PDDocGetCosDoc(doc_), nullptr);
  EXPECT_NE(logged.find("HANDLER image.cpp line "), std::string::npos) << logged;
  // A collector hears of it in the layer's own form: the place in the message, no detail.
  ASSERT_EQ(collector.errors.size(), 1u);
  const CPDFError& error = collector.errors[0];
  // A search from the end that may start only at 0 finds nothing but a prefix.
  EXPECT_EQ(error.Message().rfind("Error ('", 0), 0u) << error.Message();
  EXPECT_TRUE(error.Message().ends_with("') reading an image's samples")) << error.Message();
  EXPECT_EQ(error.Detail(), "");
  EXPECT_EQ(std::tuple(error.First(), error.Second(), error.Third()), std::tuple(0, 0, 1));
  ASSERT_NE(undecodable.data, nullptr);
  ASSERT_EQ(undecodable.data->size, 4);
  EXPECT_EQ(std::vector<uint8_t>(undecodable.data->buffer, undecodable.data->buffer + 4),
            std::vector<uint8_t>(4, 0));

  // A size of zero is still a successful allocation with a buffer, so a null buffer can stand for
  // "not allocated".
  CPDFImageData empty(8, 3, 0, 0);
  ASSERT_TRUE(empty.Allocate(0));
  EXPECT_NE(empty.buffer, nullptr);
  EXPECT_EQ(empty.size, 0);
  // Rows are padded to whole bytes: 9 samples of 1 bit take 2 bytes, and 3 rows make 6.
  CPDFImageData rows(1, 1, 9, 0);
  ASSERT_TRUE(rows.Allocate(3));
  EXPECT_EQ(rows.size, 6);
  rows.Clear();
  EXPECT_EQ(rows.buffer, nullptr);
  EXPECT_EQ(rows.width, 0);
}

}  // namespace
}  // namespace zolf::test

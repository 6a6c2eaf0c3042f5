// The memory device and printing straight into it: its capabilities, escapes and page life, the
// placement of a page by whole inches of paper, and the range entry's clamping and permission.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "document/fixtures.h"
#include "document/security/permissions.h"
#include "graphics/memory_device/memory_device.h"
#include "print/windows/print_to_dc.h"
#include "runtime/error.h"
#include "zolf/layer_context.h"
#include "zolf/layers.h"
#include "zolf/memory.h"
#include "zolf/permissions.h"

namespace zolf::test {
namespace {

using vexel::DeviceCap;
using vexel::DeviceDescription;
using vexel::DeviceEscape;
using vexel::MemoryDevice;

// Letter paper at 10 dpi, a pixel of unprintable margin on every side.
DeviceDescription Letter(int32_t planes = 3) {
  // The right and bottom margins are what the offsets leave over: 85 - 1 - 83 = 1 and 110 - 1 -
  // 108 = 1. A larger offset therefore pushes the printable area off the paper.
  return {.dpi_x = 10,
          .dpi_y = 10,
          .physical_width = 85,
          .physical_height = 110,
          .printable_width = 83,
          .printable_height = 108,
          .offset_x = 1,
          .offset_y = 1,
          .planes = planes};
}

int32_t Caps(const MemoryDevice& device, DeviceCap cap) {
  return device.GetDeviceCaps(static_cast<int32_t>(cap));
}

// Escape data starts with a 16-bit count in the machine's own byte order, then the bytes it
// counts. "%!PS\n" becomes 7 bytes, the first two holding 5. A text beyond 65535 bytes would wrap
// the count.
Bytes PassthroughData(std::string_view text) {
  Bytes data;
  data.ResizeForOverwrite(2 + text.size());
  const uint16_t count = static_cast<uint16_t>(text.size());
  std::memcpy(data.data(), &count, 2);
  std::memcpy(data.data() + 2, text.data(), text.size());
  return data;
}

// The escape asked about travels as the input data of the query escape, as a 32-bit integer. The
// answer is 1 when the device supports it and 0 when it does not.
int32_t Query(MemoryDevice& device, DeviceEscape escape) {
  const int32_t asked = static_cast<int32_t>(escape);
  return device.Escape(static_cast<int32_t>(DeviceEscape::kQueryEscSupport),
                       {reinterpret_cast<const uint8_t*>(&asked), sizeof asked});
}

TEST(MemoryDevice, AnswersItsDescriptionAndRefusesUnsoundOnes) {
  const Ref<MemoryDevice> device = MemoryDevice::Make(Letter());
  EXPECT_EQ(Caps(*device, DeviceCap::kLogPixelsX), 10);
  EXPECT_EQ(Caps(*device, DeviceCap::kPhysicalWidth), 85);
  EXPECT_EQ(Caps(*device, DeviceCap::kHorzRes), 83);
  EXPECT_EQ(Caps(*device, DeviceCap::kPhysicalOffsetY), 1);
  EXPECT_EQ(Caps(*device, DeviceCap::kPlanes), 3);
  // A capability the device does not know answers 0 and raises nothing.
  EXPECT_EQ(device->GetDeviceCaps(9999), 0);

  // The plus sign turns each lambda into a plain function pointer; without it the lambdas would
  // have different types and could not share one braced list.
  for (auto spoil :
       {+[](DeviceDescription& d) { d.planes = 2; }, +[](DeviceDescription& d) { d.dpi_x = 0; },
        +[](DeviceDescription& d) { d.offset_x = 3; },  // printable area leaves paper
        +[](DeviceDescription& d) { d.physical_width = 1 << 30; }}) {
    // Each round starts from a sound description, so a refusal can only come from the one field
    // that was spoiled.
    DeviceDescription d = Letter();
    spoil(d);
    EXPECT_RAISES(kErrBadParameter, MemoryDevice::Make(d));
  }
}

TEST(MemoryDevice, PassesPostScriptThroughOnlyOnAPostScriptDevice) {
  DeviceDescription d = Letter();
  const Ref<MemoryDevice> raster = MemoryDevice::Make(d);
  EXPECT_EQ(Query(*raster, DeviceEscape::kPostScriptPassthrough), 0);
  EXPECT_EQ(Query(*raster, DeviceEscape::kQueryEscSupport), 1);
  d.postscript = true;
  const Ref<MemoryDevice> device = MemoryDevice::Make(d);
  EXPECT_EQ(Query(*device, DeviceEscape::kPostScriptPassthrough), 1);
  std::string got;
  ASSERT_GT(device->StartDoc({.bytes = [&](ByteSpan b) { got.append(AsChars(b)); }}), 0);
  const Bytes data = PassthroughData("%!PS\n");
  // The answer counts the text alone, 5, not the two bytes of the count before it.
  EXPECT_EQ(device->Escape(int32_t(DeviceEscape::kPostScriptPassthrough), data), 5);
  // A count beyond the data is refused.
  EXPECT_EQ(device->Escape(int32_t(DeviceEscape::kPassthrough), ByteSpan(data).first(4)),
            vexel::kDeviceError);
  EXPECT_EQ(device->EndDoc(), 1);
  // Neither the leading count nor the refused escape has reached the sink.
  EXPECT_EQ(got, "%!PS\n");
}

TEST(MemoryDevice, EncodesPagesAsBinaryAnymaps) {
  vexel::DevicePage page{2, 1, 1, {}};
  page.pixels.ResizeForOverwrite(2);
  page.pixels[0] = 0, page.pixels[1] = 255;
  // The length is given because the first pixel is a zero byte, which would end the literal early:
  // 3 + 4 + 4 bytes of header and 2 pixels make 13.
  EXPECT_EQ(std::string(AsChars(vexel::EncodeAnymap(page))),
            std::string("P5\n2 1\n255\n\0\xff", 13));
  page.components = 4;
  page.width = page.height = 1;
  page.pixels.ResizeForOverwrite(4);
  const std::string cmyk(AsChars(vexel::EncodeAnymap(page)));
  // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
  // pixels after the header are left out, as the test has not set them all.
  EXPECT_EQ(cmyk.rfind("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n", 0),
            0u);
}

// The three pages share one content stream that fills the whole media box with black, so a white
// pixel in the output is paper that the page does not cover.
std::string ThreePages() {
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>",
       "<</Type/Pages/Count 3/Kids[3 0 R 4 0 R 5 0 R]/MediaBox[0 0 612 792]>>",
       "<</Type/Page/Parent 2 0 R/Contents 6 0 R>>", "<</Type/Page/Parent 2 0 R/Contents 6 0 R>>",
       "<</Type/Page/Parent 2 0 R/Contents 6 0 R>>", StreamObject("", "0 g 0 0 612 792 re f")});
}

// The entry takes a pointer to the pointer to a first and last page index. A null outer pointer
// asks for the whole document, so a null `pages` must not be passed on by its address.
int32_t PrintRange(PDDoc doc, MemoryDevice& device, const int32_t* pages) {
  return print::PDPrintPageRangeToDC(doc, print::HandleOf(device), pages ? &pages : nullptr);
}

TEST_F(DocumentTest, PrintsARangeOfPagesScaledByWholeInchesOfPaper) {
  const PDDoc doc = Open(ThreePages());
  const Ref<MemoryDevice> device = MemoryDevice::Make({.dpi_x = 10,
                                                       .dpi_y = 10,
                                                       .physical_width = 85,
                                                       .physical_height = 110,
                                                       .printable_width = 85,
                                                       .printable_height = 110});
  // Indices count from 0 and a last page of -1 means the document's last, so this prints pages 1
  // and 2.
  const int32_t to_the_end[] = {1, -1};
  EXPECT_EQ(PrintRange(doc, *device, to_the_end), 1);
  ASSERT_EQ(device->kept_pages().size(), 2u);
  // 85 / 10 divides to 8 whole inches: the page is 8 / 8.5 of its size, 80 by 103.5 pixels.
  const vexel::DevicePage& page = device->kept_pages()[0];
  // Pixels are stored by rows of 85 with three components each. The first component is enough to
  // tell black from white.
  const auto at = [&](int x, int y) { return page.pixels[(size_t(y) * 85 + x) * 3]; };
  EXPECT_EQ(at(2, 2), 0);
  EXPECT_EQ(at(78, 100), 0);
  EXPECT_EQ(at(82, 50), 255);
  EXPECT_EQ(at(40, 106), 255);

  // The first index lies beyond the last page, 2. The entry answers 3 and prints nothing, as it
  // does for a range given backwards.
  const int32_t past_the_end[] = {3, 5};
  EXPECT_EQ(PrintRange(doc, *device, past_the_end), 3);
  const int32_t backwards[] = {2, 1};
  EXPECT_EQ(PrintRange(doc, *device, backwards), 3);
  EXPECT_FALSE(device->in_document());
  EXPECT_EQ(PrintRange(doc, *device, nullptr), 1);
  // The device keeps the pages of its latest document only: 3 here, not 2 + 3.
  EXPECT_EQ(device->kept_pages().size(), 3u);
}

// A device of `size` by `size` pixels at `dpi`, printable to its edges.
Ref<MemoryDevice> SquareDevice(int32_t dpi, int32_t size) {
  // The plane count is left at the description's default, and the tests that use this device read
  // its pages at three bytes a pixel.
  return MemoryDevice::Make({.dpi_x = dpi,
                             .dpi_y = dpi,
                             .physical_width = size,
                             .physical_height = size,
                             .printable_width = size,
                             .printable_height = size});
}

// A page with transparency is flattened on its way to the device: where it blends, its pixels
// are those of 150 per inch, so an image of 300 columns an inch no longer prints as two values.
TEST_F(DocumentTest, APageWithTransparencyIsFlattenedForTheDevice) {
  // The page is one inch wide, so at 300 dpi each of the 300 alternating black and white columns
  // falls on a pixel of its own.
  std::string columns;
  for (int i = 0; i < 300; ++i) columns += (i % 2) ? '\xff' : '\0';
  // `entries` is spliced into the image's dictionary. Object 6 is a single white sample: as a soft
  // mask it is fully opaque, so it makes the page count as transparent without changing its
  // colours.
  const auto values = [&](const std::string& entries) {
    const PDDoc doc = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 72 72]>>",
         "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</XObject<</I 5 0 R>>>>>>",
         StreamObject("", "72 0 0 72 0 0 cm /I Do"),
         StreamObject(
             "/Subtype/Image/Width 300/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8" + entries,
             columns),
         StreamObject("/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8",
                      std::string(1, '\xff'))}));
    const Ref<MemoryDevice> device = SquareDevice(300, 300);
    EXPECT_EQ(PrintRange(doc, *device, nullptr), 1);
    // The checked access throws if no page was kept, since the expectation above does not stop the
    // test.
    const vexel::DevicePage& page = device->kept_pages().at(0);
    std::set<uint8_t> seen;
    for (int x = 50; x < 250; ++x) seen.insert(page.pixels[(150 * 300 + x) * 3]);
    return seen.size();
  };
  EXPECT_EQ(values(""), 2u);
  // At 150 pixels an inch two columns share a pixel, so values between black and white appear.
  EXPECT_GT(values("/SMask 6 0 R"), 2u);
}

// The layers print as the document opens them, whatever a viewer has switched since.
TEST_F(DocumentTest, LayersPrintFromTheirInitialStates) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[5 0 R 6 0 R]/D<</OFF[6 0 R]>>>>>>",
       "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 72 72]>>",
       "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</Properties<</A 5 0 R/B 6 0 R>>>>>>",
       StreamObject("", "/OC /A BDC 0 g 0 0 36 72 re f EMC /OC /B BDC 0 g 36 0 36 72 re f EMC"),
       "<</Type/OCG/Name(A)>>", "<</Type/OCG/Name(B)>>"}));
  PDOCG* groups = PDDocGetOCGs(doc);
  ASSERT_TRUE(groups && groups[0] && groups[1]);
  const PDOCContext viewed = PDDocGetOCContext(doc);
  // Both layers are switched to the opposite of their initial states, so a print that followed the
  // viewer's context would swap the two halves checked below.
  PDOCGSetCurrentState(groups[0], viewed, false);
  PDOCGSetCurrentState(groups[1], viewed, true);
  KSfree(groups);
  const Ref<MemoryDevice> device = SquareDevice(10, 10);
  EXPECT_EQ(PrintRange(doc, *device, nullptr), 1);
  const vexel::DevicePage& page = device->kept_pages().at(0);
  // Each layer fills 36 points, 5 of the 10 pixels: column 2 lies in A and column 7 in B.
  EXPECT_EQ(page.pixels[(5 * 10 + 2) * 3], 0) << "A, on as the document opens";
  EXPECT_EQ(page.pixels[(5 * 10 + 7) * 3], 255) << "B, off as it opens";
}

TEST_F(DocumentTest, APageStartsAtThePrintableCornerAndLeavesTheMarginWhite) {
  const PDDoc doc = Open(ThreePages());
  const Ref<MemoryDevice> device = MemoryDevice::Make(Letter());
  // A page can only start inside a document; the failed call also sets the device's last error.
  EXPECT_EQ(device->StartPage(), vexel::kDeviceError);  // no document yet
  EXPECT_EQ(device->last_error(), vexel::DeviceLastError::kInvalidParameter);
  const int32_t first[] = {0, 0};
  EXPECT_EQ(PrintRange(doc, *device, first), 1);
  ASSERT_EQ(device->kept_pages().size(), 1u);
  const vexel::DevicePage& page = device->kept_pages()[0];
  ASSERT_EQ(page.width, 85);
  ASSERT_EQ(page.height, 110);
  const auto at = [&](int x, int y) { return page.pixels[(size_t(y) * 85 + x) * 3]; };
  EXPECT_EQ(at(0, 0), 255);
  EXPECT_EQ(at(1, 1), 0);
  // The scale is 8 / 8.5 again, so the page covers columns 1 to 80 and rows 1 to about 104. Whole
  // inches of the printable height, 108 / 10 = 10, would give only 100 rows and leave row 103
  // white.
  EXPECT_EQ(at(80, 103), 0);
  EXPECT_EQ(at(83, 50), 255);
  EXPECT_EQ(at(40, 109), 255);
}

TEST_F(DocumentTest, ARangeIsNotPrintedWithoutPermission) {
  const PDDoc doc = Open(ThreePages());
  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpPrintHigh);
  const Ref<MemoryDevice> device = MemoryDevice::Make(Letter());
  EXPECT_EQ(PrintRange(doc, *device, nullptr), 1);  // printing at low quality is enough
  // Denials add up: with high quality already denied, this removes the last permission that let
  // the range print.
  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpPrintLow);
  EXPECT_RAISES(kErrNotPermitted, PrintRange(doc, *device, nullptr));
  // The refusal leaves no document open on the device.
  EXPECT_FALSE(device->in_document());
}

}  // namespace
}  // namespace zolf::test

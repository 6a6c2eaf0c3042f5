/*
 * Checks how image streams, marked-content containers and structure elements turn into image bytes
 * or embedded files, with the extension of a requested name choosing the format. The PDFs are
 * built in memory, and the strings given to MakePdf become objects 1, 2, 3 and on, which is how
 * the tests can fetch an object by number. Results arrive either as a stream, which ReadAll drains
 * and closes, or as a Cos dictionary whose attachment stream has to be opened first. A null stream
 * or null object is the answer where no picture is made.
 */
#include "dynamic_view/html/image_files.h"

#include <gtest/gtest.h>

#include <string>

#include "document/fixtures.h"
#include "dynamic_view/html/page_rasterizer.h"
#include "io/files/file.h"
#include "zolf/attachments.h"
#include "zolf/content_elements.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/page.h"
#include "zolf/page_content.h"

namespace zolf::test {
namespace {

// Takes over the stream and closes it, so a caller must not use it again. A null stream gives an
// empty string, which makes a refused image and an empty one look the same to the caller.
std::string ReadAll(KSStm stream) {
  std::string bytes;
  if (!stream) return bytes;
  char block[512];
  // With an item size of 1 the result counts bytes, so only that many of the block are appended; a
  // last block is often short. Zero or a negative result ends the loop.
  for (int32_t got; (got = KSStmRead(block, 1, sizeof block, stream)) > 0;)
    bytes.append(block, got);
  KSStmClose(stream);
  return bytes;
}

// Owns one KSText for a scope. Copying is deleted because two owners would destroy the same handle
// twice. The implicit conversion lets a temporary be passed straight to a call, where it lives
// until the whole expression ends.
class Text {
 public:
  explicit Text(const char* utf8 = "") : text_(KSTextFromUnicode(utf8, kKSUTF8)) {}
  ~Text() { KSTextDestroy(text_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator KSText() const { return text_; }
  std::string Utf8() const { return KSTextGetEncoded(text_, 0); }

 private:
  KSText text_;
};

// Compares the eight signature bytes and nothing after them, so it tells the format but not that
// the picture decodes.
constexpr bool IsPng(std::string_view bytes) { return bytes.starts_with("\x89PNG\r\n\x1a\n"); }

TEST(ImageFormatInfoTest, TakesTheTextAfterTheLastDot) {
  struct Case {
    const char* format;
    const char* extension;
    const char* mime;
  };
  // The extension keeps its case, and only the lower-case names here bring a mime type: "JPG" is
  // returned but sets none. A name without a dot, such as "png", has no extension at all, and
  // "a.b.png" is cut at its second dot.
  const Case cases[] = {
      {"photo.JPG", "JPG", "unchanged"}, {"a.b.png", "png", "image/png"},
      {"png", "", "unchanged"},          {"x.jpeg", "jpeg", "image/jpeg"},
      {"x.gif", "gif", "image/gif"},     {"x.svg", "svg", "unchanged"},
  };
  for (const Case& c : cases) {
    // A marker value, set afresh for each case, shows whether the call wrote to the string or left
    // it alone.
    std::string mime = "unchanged";
    EXPECT_EQ(dynamic_view::DVImageFormatInfo(c.format, mime), c.extension) << c.format;
    EXPECT_EQ(mime, c.mime) << c.format;
  }
}

class ImageFilesTest : public DocumentTest {
 protected:
  // A JPEG of 2 by 2 grey-blue pixels from our own encoder.
  std::string Jpeg() {
    // 2 x 2 pixels of 3 components make the 12 bytes.
    const uint8_t pixels[12] = {40, 60, 200, 40, 60, 200, 40, 60, 200, 40, 60, 200};
    const std::string path = Write("");
    {
      // The inner scope ends the File before the path is read back, so that everything written has
      // reached the disk.
      const File file(PathName::FromString(path.c_str()), kCreateReadWrite);
      ImageWriter(pixels, 2, 2, 3, 8).WriteJPEG(file.get(), 70);
    }
    return ReadFile(path);
  }

  // Two pages: a Figure of a filled square in marked content on the first, and a Figure whose
  // content lies on both.
  PDDoc TwoFigures() {
    // Both pages use MCID 0, which is allowed because the number is unique only within one content
    // stream. The structure elements must therefore name the page as well.
    const std::string square = "/Figure <</MCID 0>> BDC 0 0 1 rg 10 10 50 50 re f EMC";
    const std::string other = "/Figure <</MCID 0>> BDC 1 0 0 rg 20 20 30 30 re f EMC";
    // Object 8 is the Figure on the first page, with its page in Pg and a bare number in K. Object
    // 9 has no Pg of its own, so each of its two MCR entries names a page.
    return Open(
        MakePdf({"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 7 0 R>>",
                 "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>",
                 "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 5 0 R/StructParents 0>>",
                 "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 6 0 R/StructParents 1>>",
                 StreamObject("", square), StreamObject("", other),
                 "<</Type/StructTreeRoot/K[8 0 R 9 0 R]>>",
                 "<</Type/StructElem/S/Figure/P 7 0 R/Pg 3 0 R/K 0>>",
                 "<</Type/StructElem/S/Figure/P 7 0 R/K[<</Type/MCR/Pg 3 0 R/MCID 0>>"
                 "<</Type/MCR/Pg 4 0 R/MCID 0>>]>>"}));
  }
};

TEST_F(ImageFilesTest, JpegBytesPassThroughOnlyUnderAJpegName) {
  const std::string jpeg = Jpeg();
  // Also makes sure that the comparisons below are not between empty strings.
  ASSERT_TRUE(jpeg.starts_with("\xff\xd8\xff"));
  const std::string entries =
      "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8";
  // Objects 3 and 4 hold the same bytes and differ only in how the filter is written, as a name or
  // as an array of one. Both forms mean the same in PDF, so both must pass through.
  PDDoc doc = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[5 0 R]/Count 1>>",
                            StreamObject(entries + "/Filter/DCTDecode", jpeg),
                            StreamObject(entries + "/Filter[/DCTDecode]", jpeg),
                            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>"}));
  ASSERT_NE(doc, nullptr);
  const CosDoc cos = PDDocGetCosDoc(doc);
  const CosObj plain = CosDocGetObjByID(cos, 3), listed = CosDocGetObjByID(cos, 4);
  Text mime;
  // Equal bytes prove that nothing was encoded again, since JPEG loses detail on each pass. The
  // upper-case name still yields image/jpeg here, although DVImageFormatInfo alone sets no type
  // for it.
  EXPECT_EQ(ReadAll(dynamic_view::DVOpenImageData(Text("photo.JPG"), plain, mime)), jpeg);
  EXPECT_EQ(mime.Utf8(), "image/jpeg");
  EXPECT_EQ(ReadAll(dynamic_view::DVOpenImageData(Text("x.jpeg"), listed, mime)), jpeg);
  // Under another name the samples are encoded anew.
  const std::string png = ReadAll(dynamic_view::DVOpenImageData(Text("x.png"), plain, mime));
  EXPECT_TRUE(IsPng(png));
  EXPECT_EQ(mime.Utf8(), "image/png");
  // An unknown extension gives a null stream, and the mime argument may be null.
  EXPECT_EQ(dynamic_view::DVOpenImageData(Text("x.bmp"), plain, nullptr), nullptr);
}

TEST_F(ImageFilesTest, FlateBeforeDctIsEncodedAnew) {
  const std::string jpeg = Jpeg();
  // Filters apply in the order listed, so data stored this way is JPEG only after inflating.
  // Finding DCTDecode in the array is not enough to hand out the stored bytes.
  PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[4 0 R]/Count 1>>",
                    StreamObject("/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceRGB"
                                 "/BitsPerComponent 8/Filter[/FlateDecode /DCTDecode]",
                                 jpeg),
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>"}));
  ASSERT_NE(doc, nullptr);
  // The stored bytes are no Flate stream, so nothing decodes and the stored bytes never pass.
  const std::string got = ReadAll(dynamic_view::DVOpenImageData(
      Text("x.jpeg"), CosDocGetObjByID(PDDocGetCosDoc(doc), 3), nullptr));
  EXPECT_NE(got, jpeg);
}

TEST_F(ImageFilesTest, ContainersAndElementsBecomeEmbeddedFiles) {
  PDDoc doc = TwoFigures();
  ASSERT_NE(doc, nullptr);
  PDPage page = PDDocAcquirePage(doc, 0);
  PDEContent content = PDPageAcquirePDEContent(page, nullptr);
  ASSERT_GT(PDEContentGetNumElems(content), 0);
  const auto container = reinterpret_cast<PDEObject>(PDEContentGetElem(content, 0));
  // The handle was cast without a check, so its type is tested before it serves as a container.
  ASSERT_EQ(PDEObjectGetType(container), kPDEContainer);
  const CosObj png =
      dynamic_view::PDAlternatesContentToImageFileEx(container, page, Text("f.png"), kCosNullObj);
  ASSERT_EQ(CosObjGetType(png), kCosDict);
  EXPECT_TRUE(IsPng(ReadAll(PDFileAttachmentOpenStream(png))));
  const CosObj svg = dynamic_view::PDAlternatesContentToImageFile(container, page, Text("f.svg"));
  ASSERT_EQ(CosObjGetType(svg), kCosDict);
  EXPECT_NE(ReadAll(PDFileAttachmentOpenStream(svg)).find("<svg"), std::string::npos);
  EXPECT_EQ(
      CosObjGetType(dynamic_view::PDAlternatesContentToImageFile(container, page, Text("f.tiff"))),
      kCosNull);
  // The path inside is no container.
  const PDEContent inner = PDEContainerGetContent(reinterpret_cast<PDEContainer>(container));
  EXPECT_EQ(CosObjGetType(dynamic_view::PDAlternatesContentToImageFile(
                reinterpret_cast<PDEObject>(PDEContentGetElem(inner, 0)), page, Text("f.png"))),
            kCosNull);
  // The container and its inner path come from this content, so it is released only after their
  // last use, and before the page.
  PDPageReleasePDEContent(page, nullptr);
  PDPageRelease(page);

  const CosDoc cos = PDDocGetCosDoc(doc);
  // No page is passed here; the element's own entries lead to it.
  const CosObj drawn =
      dynamic_view::RavloStructElemToImageFile(CosDocGetObjByID(cos, 8), Text("element.png"));
  ASSERT_EQ(CosObjGetType(drawn), kCosDict);
  EXPECT_TRUE(IsPng(ReadAll(PDFileAttachmentOpenStream(drawn))));
  const CosObj vector =
      dynamic_view::RavloStructElemToImageFile(CosDocGetObjByID(cos, 8), Text("element.svg"));
  ASSERT_EQ(CosObjGetType(vector), kCosDict);
  EXPECT_NE(ReadAll(PDFileAttachmentOpenStream(vector)).find("<svg"), std::string::npos);
  // No picture is made in a format outside the raster and SVG ones, so nothing is embedded.
  EXPECT_EQ(CosObjGetType(dynamic_view::RavloStructElemToImageFile(CosDocGetObjByID(cos, 8),
                                                                   Text("element.tiff"))),
            kCosNull);
  // Content on two pages makes no picture.
  EXPECT_EQ(CosObjGetType(dynamic_view::RavloStructElemToImageFile(CosDocGetObjByID(cos, 9),
                                                                   Text("both.png"))),
            kCosNull);
}

}  // namespace
}  // namespace zolf::test

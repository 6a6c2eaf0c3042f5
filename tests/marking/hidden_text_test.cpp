/*
 * Tests the search for characters that a page holds but does not show, and their removal. The
 * first tests check the parts in isolation: scale, retries, pixel grid, colour tolerance and
 * preview markers. The middle ones build small PDFs in memory, scan them and compare the count and
 * text, often scanning again after a removal to see what is left. The last ones use the page
 * object and the content walker directly; a walker gets Begin before it is asked for characters
 * and Finish at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "marking/hidden/content_walker.h"
#include "marking/hidden/page_object.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/hft.h"
#include "zolf/atom.h"
#include "zolf/content_elements.h"
#include "zolf/content_objects.h"
#include "zolf/content_text.h"
#include "zolf/hft.h"
#include "zolf/page_content.h"

namespace zolf::test {
namespace {

TEST(HiddenTextGrid, TheScaleFollowsTheCropBoxArea) {
  // The cases include square boxes with sides of exactly 144 and 2048, where the scale is still 1.
  // The box from 10 to 154 is 144 wide as well and gets the same scale, so its position has no
  // effect.
  const std::pair<KSFloatRect, float> cases[] = {
      {{0, 0, 612, 792}, 1.0f},    {{0, 0, 100, 100}, 1.44f},   {{0, 0, 120, 150}, 1.5f},
      {{0, 0, 2100, 2100}, 0.75f}, {{0, 0, 2400, 2400}, 0.06f}, {{0, 0, 144, 144}, 1.0f},
      {{0, 0, 2048, 2048}, 1.0f},  {{10, 10, 154, 154}, 1.0f},
  };
  for (const auto& [box, scale] : cases) {
    EXPECT_NEAR(HTScanScale(box), scale, 1e-5) << box.right << " x " << box.top;
  }
  // A box without width has no area and yields infinity rather than a raise;
  // HTBitmapGeometry::Make refuses such a scale, as the grid test below checks.
  EXPECT_TRUE(std::isinf(HTScanScale({0, 0, 0, 100})));
}

// A failed pass with code 0 is tried again as it was, one out of memory at a smaller scale; others,
// and the eighth failure, end the scan with their code.
TEST(HiddenTextScan, FailedPassesAreTriedAgain) {
  // Marks a pass that succeeds. It is only compared and never raised, because code 0 already
  // stands for one kind of failure.
  constexpr KSErrorCode kDone = 0xffffffff;
  struct Case {
    std::vector<KSErrorCode> outcomes;  // of the passes in turn
    std::vector<float> scales;          // that the passes are given
    bool returns;
    KSErrorCode raised;
  };
  const std::vector<KSErrorCode> eight_zeros(8, kNoError);
  const std::vector<KSErrorCode> eight_short(8, kErrNoMemory);
  // Running out of memory multiplies the scale by 0.75: 2 becomes 1.5, then 1.125. In the third
  // case the later failure with code 0 keeps 1.5, so a scale once reduced is not restored.
  const Case cases[] = {
      {{kDone}, {2}, true, kNoError},
      {{kNoError, kDone}, {2, 2}, true, kNoError},
      {{kErrNoMemory, kNoError, kDone}, {2, 1.5f, 1.5f}, true, kNoError},
      {{kErrBadParameter, kDone}, {2}, false, kErrBadParameter},
      {eight_zeros, std::vector<float>(8, 2), false, kNoError},
      {eight_short,
       {2, 1.5f, 1.125f, 0.84375f, 0.6328125f, 0.474609375f, 0.35595703125f, 0.2669677734375f},
       false,
       kErrNoMemory},
  };
  for (const Case& c : cases) {
    std::vector<float> scales;
    bool returned = false;
    // Try gives kNoError both when nothing is raised and when code 0 is raised, so returned is
    // needed to tell a finished scan from eight failures with code 0.
    const KSErrorCode raised = Try([&] {
      HTRunScanPasses(2, [&](float scale) {
        scales.push_back(scale);
        const KSErrorCode outcome = c.outcomes.at(scales.size() - 1);
        if (outcome != kDone) Raise(outcome);
      });
      returned = true;
    });
    EXPECT_EQ(scales, c.scales) << c.outcomes.size();
    EXPECT_EQ(returned, c.returns) << c.outcomes.size();
    EXPECT_EQ(raised, c.raised) << c.outcomes.size();
  }
}

TEST(HiddenTextGrid, RotationTurnsTheGrid) {
  const KSFloatRect box = {0, 0, 100, 50};
  const HTBitmapGeometry upright = HTBitmapGeometry::Make(1, box, 0);
  EXPECT_EQ(upright.width, 100u);
  EXPECT_EQ(upright.height, 50u);
  EXPECT_EQ(upright.row_width, 300u);
  EXPECT_EQ(upright.row_bytes, 300u);
  EXPECT_EQ(upright.size, 15000u);
  // The top left corner of the page is the first pixel.
  EXPECT_FLOAT_EQ(upright.a * 0 + upright.c * 50 + upright.h, 0);
  EXPECT_FLOAT_EQ(upright.b * 0 + upright.d * 50 + upright.v, 0);

  // A quarter turn swaps the sides. The width of 101 becomes the height, and the rows of 50 pixels
  // need padding, which the upright grid does not show.
  const HTBitmapGeometry turned = HTBitmapGeometry::Make(1, {0, 0, 101, 50}, 90);
  EXPECT_EQ(turned.width, 50u);
  EXPECT_EQ(turned.height, 101u);
  EXPECT_EQ(turned.row_bytes, 152u);  // 150 rounded up to 4

  // An angle of 45 gives an empty grid instead of raising an error, unlike a scale that is
  // infinite or makes the grid too large.
  EXPECT_EQ(HTBitmapGeometry::Make(1, box, 45).width, 0u);
  EXPECT_EQ(Try([&] { HTBitmapGeometry::Make(INFINITY, {0, 0, 0, 0}, 0); }), kErrNumberOutOfRange);
  EXPECT_EQ(Try([&] { HTBitmapGeometry::Make(1e6f, box, 0); }), kErrNumberOutOfRange);
}

TEST(HiddenTextGrid, PixelsMatchWithinTheTolerance) {
  // The largest difference from white in one channel is 10 for near and 16 for far, which puts
  // them on either side of the tolerance of 15.
  const uint8_t white[] = {255, 255, 255}, near[] = {245, 250, 255}, far[] = {239, 255, 255};
  EXPECT_TRUE(HTPixelsMatch(white, near, 15));
  EXPECT_FALSE(HTPixelsMatch(white, far, 15));
  EXPECT_FALSE(HTPixelsMatch(white, near, 0));
  EXPECT_TRUE(HTPixelsMatch(white, white, 0));
}

TEST(HiddenTextPreview, MarkersShowCharactersThatCoverNoPixel) {
  const HTBitmapGeometry geometry = HTBitmapGeometry::Make(1, {0, 0, 10, 10}, 0);
  const HTPageObject::Rgb red = {255, 0, 0}, grey = {224, 224, 224};
  const auto fresh = [&] {
    HTPreviewImage image{geometry.width, geometry.height, geometry.row_bytes,
                         Bytes(geometry.size, 224)};
    return image;
  };
  const auto painted = [](const HTPreviewImage& image) {
    int count = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
      for (uint32_t x = 0; x < image.width; ++x) {
        // Looks at the green byte, which is 0 in the red marker and 224 in the grey background.
        count += image.pixels[y * image.row_bytes + x * 3 + 1] == 0;
      }
    }
    return count;
  };
  InfoForEachChar record;
  record.hidden = true;
  record.origin = {5, 5};
  HTPreviewImage image = fresh();
  HTDrawPreviewMarker(record, image, geometry, red, grey, {0, 0, 10, 10});
  // Nine pixels are a 3 by 3 block around the origin. At the corner of the image, tested below,
  // only 2 by 2 of it remain.
  EXPECT_EQ(painted(image), 9);

  // A character that covers pixels, or that shows, gets none.
  record.pixels = 1;
  image = fresh();
  HTDrawPreviewMarker(record, image, geometry, red, grey, {0, 0, 10, 10});
  EXPECT_EQ(painted(image), 0);

  // Outside the crop box only where all around is background; at a corner it is cut.
  record.pixels = 0;
  record.origin = {0, 10};
  image = fresh();
  HTDrawPreviewMarker(record, image, geometry, red, grey, {1, 1, 9, 9});
  EXPECT_EQ(painted(image), 4);
  image = fresh();
  // Two columns and one row from the corner: outside the block that would be painted, yet enough
  // to stop the marker. Only the red byte changes, so painted does not count this pixel itself.
  image.pixels[1 * image.row_bytes + 2 * 3] = 255;
  HTDrawPreviewMarker(record, image, geometry, red, grey, {1, 1, 9, 9});
  EXPECT_EQ(painted(image), 0);
}

// A page of Helvetica text, with more objects after the font, which is object 4.
std::string Page(const std::string& content, const std::string& page_entries = "",
                 const std::string& resources = "", const Strings& more = {}) {
  // The objects are numbered in order from 1: catalog, page tree, page, font, contents. Extra ones
  // therefore start at 6, the number that the tests put into their references.
  Strings objects = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Contents 5 0 R/Resources<</Font<</F 4 0 "
      "R>>" +
          resources + ">>" + page_entries + ">>",
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
      StreamObject("", content),
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return MakePdf(objects);
}

std::string Text(int x, int y, const std::string& word, const std::string& before = "",
                 double size = 14) {
  // The operators in before come after BT but outlive ET, as PDF keeps colour and rendering mode
  // in the graphics state. Text that follows on the page inherits them unless the caller wraps the
  // call in q and Q. The word is not escaped, so it must hold no backslash or unbalanced
  // parenthesis.
  return "BT " + before + " /F " + std::to_string(size) + " Tf " + std::to_string(x) + " " +
         std::to_string(y) + " Td (" + word + ") Tj ET\n";
}

class HiddenText : public DocumentTest {
 protected:
  // The count and text of page 1's hidden characters.
  std::pair<uint32_t, std::string> Scan(PDDoc doc, bool remove = false) {
    // The scan creates the text and the caller owns it; the UTF-8 copy is a separate block for
    // KSfree. Both are released after the characters are copied into the string.
    KSText text = nullptr;
    const uint32_t count = HTScanPageObject(doc, 0, remove, &text);
    char* utf8 = static_cast<char*>(KSTextGetUnicodeCopy(text, kKSUTF8));
    std::string found = utf8;
    KSfree(utf8);
    KSTextDestroy(text);
    return {count, found};
  }
  std::pair<uint32_t, std::string> ScanPage(const std::string& pdf) {
    PDDoc doc = Open(pdf);
    auto found = Scan(doc);
    PDDocClose(doc);
    return found;
  }

  const std::string visible = Text(20, 250, "Visible words");
};

TEST_F(HiddenText, EachWayOfHidingIsFound) {
  const std::string square = "/Annots[6 0 R]";
  // The flags are bits defined by PDF: 2 is Hidden, 4 is Print, 32 is NoView. An annotation with
  // the first or the last of these set is not displayed, so the text under it still shows.
  const auto annot = [](int flags) {
    return "<</Type/Annot/Subtype/Square/Rect[10 140 150 170]/F " + std::to_string(flags) +
           "/AP<</N 7 0 R>>>>";
  };
  const std::string appearance =
      StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 140 30]", "0.9 0.6 0.2 rg 0 0 140 30 re f");
  // An empty hidden means that nothing may be reported. The covered case paints from y 140 to 170
  // over text with its baseline at 150; the half covered one starts at 154.5, so the lower part of
  // the letters shows. In the twice case a letter is painted over by its equal, and neither is
  // reported.
  struct Case {
    const char* name;
    std::string pdf;
    std::string hidden;
  } cases[] = {
      {"invisible", Page(visible + Text(20, 150, "ghostly", "3 Tr")), "ghostly"},
      {"white", Page(visible + Text(20, 150, "snowy", "1 1 1 rg")), "snowy"},
      {"covered", Page(visible + Text(20, 150, "buried") + "0.3 0.3 0.8 rg 10 140 120 30 re f"),
       "buried"},
      {"half covered",
       Page(visible + Text(20, 150, "halved") + "0.5 0.5 0.5 rg 10 154.5 120 20 re f"), ""},
      {"annotation", Page(visible + Text(20, 150, "lidded"), square, "", {annot(4), appearance}),
       "lidded"},
      {"hidden annotation",
       Page(visible + Text(20, 150, "peeking"), square, "", {annot(2 | 4), appearance}), ""},
      {"no-view annotation",
       Page(visible + Text(20, 150, "glimpsed"), square, "", {annot(32 | 4), appearance}), ""},
      {"clipped", Page(visible + "q 200 10 10 10 re W n " + Text(20, 150, "sheared") + "Q"),
       "sheared"},
      {"outside",
       Page(visible + Text(320, 150, "exiled"), "/MediaBox[0 0 400 300]/CropBox[0 0 300 300]"),
       "exiled"},
      // A page is drawn upright when its Rotate is no right angle, and is scanned so.
      {"turned", Page(visible + Text(20, 150, "tilted", "3 Tr"), "/Rotate 90"), "tilted"},
      {"askew", Page(visible + Text(20, 150, "slanted", "3 Tr"), "/Rotate 45"), "slanted"},
      {"tiny", Page(visible + Text(100, 150, "minute", "", 0.05)), "minute"},
      {"twice", Page(visible + Text(20, 150, "echoed") + Text(20, 150, "echoed")), ""},
      // Text that would clip, where nothing comes to be clipped.
      {"clipping nothing", Page(visible + "q " + Text(20, 150, "A", "7 Tr", 12) + "Q"), "A"},
      // The text of a soft mask is no character of the page.
      {"soft mask",
       Page(visible + "q /G gs " + Text(20, 150, "masked") + "Q", "", "/ExtGState<</G 6 0 R>>",
            {"<</Type/ExtGState/SMask<</S/Luminosity/G 7 0 R>>>>",
             StreamObject("/Subtype/Form/BBox[0 0 300 300]/Group<</S/Transparency/CS/DeviceGray>>"
                          "/Resources<</Font<</F 4 0 R>>>>",
                          "1 g 0 0 300 300 re f " + Text(20, 150, "MASK"))}),
       ""},
      // Stems thinner than a pixel keep some of their pixels.
      {"thin", Page(Text(20, 150, "illicit lilt, i.e. il", "", 5) + Text(20, 130, "ijl", "", 3.3)),
       ""},
      // Joined runs: the hidden letters of two words apart.
      {"apart",
       Page("q " + Text(20, 150, "ab", "3 Tr") + "Q " + visible + Text(20, 100, "cd", "3 Tr")),
       "ab cd"},
  };
  for (const Case& c : cases) {
    const auto [count, text] = ScanPage(c.pdf);
    EXPECT_EQ(text, c.hidden) << c.name;
    // Runs that are joined get a space between them in the text but not in the count: "ab cd" has
    // five characters and a count of 4.
    std::string letters = c.hidden;
    std::erase(letters, ' ');
    EXPECT_EQ(count, letters.size()) << c.name;
  }
}

TEST_F(HiddenText, TextOnALayerThatIsOffIsHidden) {
  const std::string pdf = MakePdf({
      "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[6 0 R]/D<</Order[6 0 R]/OFF[6 0 R]>>>>>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Contents 5 0 R/Resources<</Font<</F 4 0 "
      "R>>/Properties<</L0 6 0 R>>>>>>",
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
      StreamObject("", visible + "/OC /L0 BDC " + Text(20, 150, "layered") + "EMC"),
      "<</Type/OCG/Name(Off)>>",
  });
  EXPECT_EQ(ScanPage(pdf), std::make_pair(7u, std::string("layered")));
}

TEST_F(HiddenText, ColouredType3GlyphsShow) {
  // With d0 the glyph procedure sets its own colour, green here, whatever colour the text has. The
  // three glyphs painted so must still count as shown, and only the last one, in rendering mode 3,
  // as hidden.
  const std::string pdf = MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Contents 5 0 R/Resources<</Font<</T 4 0 "
      "R>>>>>>",
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]"
      "/CharProcs<</a 6 0 R>>/Encoding<</Type/Encoding/Differences[97/a]>>/FirstChar 97"
      "/LastChar 97/Widths[1000]>>",
      StreamObject("",
                   "BT /T 20 Tf 20 150 Td (aaa) Tj ET q 3 Tr BT /T 20 Tf 20 100 Td (a) Tj ET Q"),
      StreamObject("", "1000 0 d0 0.2 0.7 0.3 rg 0 0 800 800 re f"),
  });
  EXPECT_EQ(ScanPage(pdf), std::make_pair(1u, std::string("a")));
}

// Clipping text that clips something stays; clipping text that nothing comes to be clipped by goes
// like any other hidden text.
TEST_F(HiddenText, RemovingLeavesWhatShowsAndKeepsClippingText) {
  // Mode 7 adds glyphs to the clip without painting them, so CLIP is reported although the blue
  // rectangle shows through its letters. It has to stay, or the rectangle would fill the page;
  // idle clips nothing before its Q and can go.
  const std::string pdf =
      Page("q " + Text(20, 200, "gone", "3 Tr") + "Q " + Text(20, 250, "Visible") +
               "q BT 7 Tr /F 60 Tf 20 100 Td (CLIP) Tj ET 0 0 1 rg 0 0 300 300 re f Q\n" +
               Text(20, 20, "Shown") + "q " + Text(20, 50, "idle", "7 Tr") + "Q\n",
           "", "");
  PDDoc doc = Open(pdf);
  const auto found = Scan(doc, true);
  EXPECT_EQ(found, std::make_pair(12u, std::string("gone CLIP idle")));
  // The clip's text is still listed, but nothing else is hidden any more.
  EXPECT_EQ(Scan(doc), std::make_pair(4u, std::string("CLIP")));
  PDDocClose(doc);
}

// Text that fills as it clips is shown once: the characters after it are found where they stand,
// and removing the hidden ones leaves the shown ones.
TEST_F(HiddenText, TextThatFillsAsItClipsIsCountedOnce) {
  for (const std::string clipped : {"0 0 1 rg 0 140 200 50 re f ", ""}) {
    PDDoc doc = Open(Page("q " + Text(20, 150, "WX", "4 Tr", 30) + clipped + "Q " + visible +
                          Text(20, 50, "hid", "3 Tr")));
    EXPECT_EQ(Scan(doc, true), std::make_pair(3u, std::string("hid"))) << clipped;
    // Reads the page's own stream, because a scan alone could not tell text that was removed from
    // text that became visible.
    const Bytes data =
        CosStream(CosDict(PDDocGetPageObjByNum(doc, 0)).Get(atoms::Contents)).ReadAll();
    const std::string content(data.begin(), data.end());
    EXPECT_NE(content.find("(Visible words)"), std::string::npos) << content;
    EXPECT_EQ(content.find("(hid)"), std::string::npos) << content;
    EXPECT_EQ(Scan(doc), std::make_pair(0u, std::string())) << clipped;
    PDDocClose(doc);
  }
}

// Removing hidden text that fills as it clips takes its copy in the clip along where that clip
// clips nothing; where it clips something, the copy stays to clip it.
TEST_F(HiddenText, RemovingTextThatFillsAsItClipsTakesItsClipAlong) {
  const struct {
    std::string clipped;
    bool copy_stays;
  } cases[] = {{"", false}, {"0 0 1 rg 0 140 10 5 re f ", true}};
  // The blue rectangle spans x from 0 to 10 while the letters begin at 20, so it touches none of
  // them. The clip still has something to clip, and dropping it would let the rectangle appear.
  for (const auto& c : cases) {
    PDDoc doc = Open(Page(visible + "q " + Text(20, 150, "QZ", "4 Tr", 30) + c.clipped +
                          "Q 1 g 10 140 100 50 re f"));
    EXPECT_EQ(Scan(doc, true), std::make_pair(2u, std::string("QZ"))) << c.clipped;
    const Bytes data =
        CosStream(CosDict(PDDocGetPageObjByNum(doc, 0)).Get(atoms::Contents)).ReadAll();
    const std::string content(data.begin(), data.end());
    EXPECT_EQ(content.find("(QZ)") != std::string::npos, c.copy_stays) << content;
    EXPECT_EQ(Scan(doc), c.copy_stays ? std::make_pair(2u, std::string("QZ"))
                                      : std::make_pair(0u, std::string()))
        << c.clipped;
    PDDocClose(doc);
  }
}

TEST_F(HiddenText, BothFormsOfTheTableScanAndRemove) {
  using ScanPage = uint32_t (*)(PDDoc, uint32_t, uint16_t, KSText*);
  const KSAtom name = KSAtomFromString("RaroRudu");
  for (const HFT table : {KSGetHFTByNameAndVersion(name, 0), KSGetHFTByNameAndVersionEx(name, 0)}) {
    ASSERT_TRUE(table);
    const auto scan = reinterpret_cast<ScanPage>(table[379]);
    PDDoc doc = Open(Page(visible + Text(20, 150, "ghostly", "3 Tr")));
    // Removal has to come first: the pass with 0 works on the changed document and finds nothing.
    for (const uint16_t remove : {1, 0}) {
      KSText text = nullptr;
      const uint32_t count = scan(doc, 0, remove, &text);
      char* utf8 = static_cast<char*>(KSTextGetUnicodeCopy(text, kKSUTF8));
      // Removed the first time, so nothing is left the second.
      EXPECT_EQ(
          std::make_pair(count, std::string(utf8)),
          remove ? std::make_pair(7u, std::string("ghostly")) : std::make_pair(0u, std::string()));
      KSfree(utf8);
      KSTextDestroy(text);
    }
    PDDocClose(doc);
  }
}

TEST_F(HiddenText, RemovingFromAFormLeavesItsOtherPagesAlone) {
  PDDoc doc = Open(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Count 2/Kids[3 0 R 6 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Contents 5 0 R/Resources<</Font<</F 4 0 "
      "R>>/XObject<</X 7 0 R>>>>>>",
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
      StreamObject("", visible + "/X Do 0 0 1 rg 0 0 300 200 re f"),
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Contents 8 0 R/Resources<</Font<</F 4 0 "
      "R>>/XObject<</X 7 0 R>>>>>>",
      StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 300 300]/Resources<</Font<</F 4 0 R>>>>",
                   Text(20, 150, "shared")),
      StreamObject("", Text(20, 250, "Second") + "/X Do"),
  }));
  // Covered on the first page only.
  EXPECT_EQ(Scan(doc, true), std::make_pair(6u, std::string("shared")));
  EXPECT_EQ(Scan(doc), std::make_pair(0u, std::string()));
  // The form is object 7 and is painted by both pages, but only the first covers it, so the second
  // page must still reach its letters there.
  const PDPage second = PDDocAcquirePage(doc, 1);
  {
    HTContentWalker walker(second);
    walker.Begin();
    InfoForEachChar record;
    // "Second" takes the indices 0 to 5 and "shared" 6 to 11, so index 11 is the last letter,
    // which is found there only if none was removed.
    EXPECT_TRUE(walker.Advance(CosDocGetObjByID(PDDocGetCosDoc(doc), 7), 11, &record));
    EXPECT_EQ(std::u16string(record.text.data(), record.text_length), u"d");
    walker.Finish();
  }
  PDPageRelease(second);
  PDDocClose(doc);
}

TEST_F(HiddenText, AFormKeepsTheBoxThatClipsIt) {
  // The form's rectangle reaches up to 300 but its box ends at 200. If the box grew when the form
  // is rewritten, the green would cover the visible words at 250.
  PDDoc doc =
      Open(Page(visible + "/X Do", "", "/XObject<</X 6 0 R>>",
                {StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 300 200]/Resources<</Font"
                              "<</F 4 0 R>>>>",
                              "0 1 0 rg 0 0 300 300 re f " + Text(20, 150, "ghost", "3 Tr"))}));
  EXPECT_EQ(Scan(doc, true), std::make_pair(5u, std::string("ghost")));
  const CosObj form = CosDocGetObjByID(PDDocGetCosDoc(doc), 6);
  const CosObj box = CosDictGet(form, KSAtomFromString("BBox"));
  ASSERT_EQ(CosArrayLength(box), 4);
  EXPECT_EQ(CosDoubleValue(CosArrayGet(box, 3)), 200);
  PDDocClose(doc);
}

TEST_F(HiddenText, APageWithoutTextHasNothingHidden) {
  EXPECT_EQ(ScanPage(Page("0 0 1 rg 10 10 100 100 re f")), std::make_pair(0u, std::string()));
  PDDoc doc = Open(Page(""));
  KSText text = nullptr;
  EXPECT_EQ(Try([&] { HTScanPageObject(doc, 1, 0, &text); }), kErrBadParameter);
  EXPECT_EQ(Try([&] { HTScanPageObject(doc, 0, 0, nullptr); }), kErrInternal);
  PDDocClose(doc);
}

TEST_F(HiddenText, APageWithMoreCharactersThanColoursIsTooComplex) {
  // Character 2097152 would share the colour of character 0, the white one.
  std::string content = "1 1 1 rg " + Text(20, 150, "a") + "0 g BT /F 0.01 Tf ";
  const std::string run = "(" + std::string(1024, 'x') + ")Tj ";
  // The loop adds 2048 times 1024, or 2097152, characters. With "a" at index 0 they take 1 to
  // 2097152, so the last of them is the first index with no colour of its own.
  for (int i = 0; i < 2048; ++i) content += run;
  content += "ET " + Text(20, 200, "b", "", 40);
  PDDoc doc = Open(Page(content));
  KSText text = nullptr;
  EXPECT_EQ(Try([&] { HTScanPageObject(doc, 0, 0, &text); }), kErrTooComplex);
  EXPECT_EQ(text, nullptr);
  PDDocClose(doc);
}

TEST_F(HiddenText, ThePageObjectScansOnce) {
  PDDoc doc = Open(Page(Text(320, 150, "far") + visible + Text(20, 150, "ab", "3 Tr"),
                        "/MediaBox[0 0 400 300]/CropBox[0 0 300 300]"));
  HTPageObjectPrivate page(doc, 0, 15, 10);
  EXPECT_FALSE(page.IsScanned());
  // This question does not start a scan and answers false until one has been made, while
  // HasHiddenText runs the scan itself, so the order of these checks matters.
  EXPECT_FALSE(page.HasHiddenTextOutsideCropBox());
  EXPECT_TRUE(page.HasHiddenText());
  EXPECT_TRUE(page.IsScanned());
  EXPECT_EQ(page.hidden_count(), 5u);
  EXPECT_EQ(page.GetHiddenText(), u"far ab");
  EXPECT_TRUE(page.HasHiddenTextOutsideCropBox());
  // The preview covers the hidden area, wider than the crop box.
  const auto [width, height] = page.GetPreviewSize(1);
  EXPECT_GT(width, 300u);
  EXPECT_EQ(height, 300u);
  const HTPreviewImage preview = page.DrawPreview(1, std::nullopt, std::nullopt);
  EXPECT_EQ(preview.width, width);
  // Grey outside the crop box, white inside, black hidden text.
  EXPECT_EQ(preview.pixels[(height / 2) * preview.row_bytes + (width - 1) * 3], 224);
  bool black = false;
  // The page is 300 high, so a baseline at y 150 falls near row 150 counted from the top. One
  // black pixel in the area is enough, since the letters do not fill it.
  for (uint32_t y = 140; y < 160; ++y) {
    for (uint32_t x = 20; x < 40; ++x) black |= preview.pixels[y * preview.row_bytes + x * 3] == 0;
  }
  EXPECT_TRUE(black);
  PDDocClose(doc);
}

class HiddenTextWalk : public DocumentTest {};

TEST_F(HiddenTextWalk, FindsCharactersInDrawingOrderAndRemovesThem) {
  PDDoc doc = Open(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Contents 5 0 R/Resources<</Font<</F 4 0 "
      "R>>/XObject<</X 6 0 R>>>>>>",
      "<</Type/Font/Subtype/Type1/BaseFont/Courier>>",
      StreamObject("", "BT /F 10 Tf 10 10 Td (abcde) Tj ET q 2 0 0 2 0 0 cm /X Do Q /X Do"),
      StreamObject("/Subtype/Form/BBox[0 0 300 300]/Matrix[1 0 0 1 100 0]/Resources<</Font<</F "
                   "4 0 R>>>>",
                   "BT /F 10 Tf 50 50 Td (fg) Tj ET"),
  }));
  const PDPage page = PDDocAcquirePage(doc, 0);
  const CosObj page_dict = PDPageGetCosObj(page);
  const CosObj form = CosDocGetObjByID(PDDocGetCosDoc(doc), 6);
  {
    // Indices run through the whole page in drawing order: a to e are 0 to 4, f and g in the form
    // are 5 and 6. A request names both the index and the object the character lies in.
    HTContentWalker walker(page);
    walker.Begin();
    InfoForEachChar record;
    // Starts at 9 so that a value left unwritten would show. It receives the position inside the
    // object, 1 for b and again 1 for g.
    uint32_t k = 9;
    EXPECT_TRUE(walker.Advance(page_dict, 1, &record, &k));
    EXPECT_EQ(k, 1u);
    EXPECT_EQ(std::u16string(record.text.data(), record.text_length), u"b");
    // A Courier glyph is 0.6 of the font size wide, here 6 units, so b stands at 10 + 6.
    EXPECT_NEAR(record.origin.x, 16, 1e-3);
    EXPECT_FALSE(walker.Advance(page_dict, 1, &record));  // indices must grow
    EXPECT_FALSE(walker.Advance(page_dict, 5, &record));  // the form's first character
    // The form is walked once, however often it is painted.
    EXPECT_TRUE(walker.Advance(form, 6, &record, &k));
    EXPECT_EQ(k, 1u);
    // Placed by the form's matrix, then by that of its first painting.
    EXPECT_NEAR(record.origin.x, 312, 1e-3);
    // The g stands at 50 + 6 = 56 in the form. The form's matrix moves it to 156 and the first
    // painting doubles that to 312; y goes from 50 to 100.
    EXPECT_NEAR(record.origin.y, 100, 1e-3);
    EXPECT_FALSE(walker.Advance(form, 7, &record));
    walker.Finish();
  }
  {
    HTContentWalker walker(page);
    walker.Begin();
    // Marks use the numbering from before the removal: d is still 3 although b is marked too. The
    // walker is finished and gone before the content is read again.
    walker.MarkForRemoval(page_dict, 1);
    walker.MarkForRemoval(page_dict, 3);
    walker.MarkForRemoval(form, 5);
    walker.Finish();
  }
  PDEContent content = PDPageAcquirePDEContent(page, nullptr);
  std::string left;
  for (int32_t i = 0; i < PDEContentGetNumElems(content); ++i) {
    const PDEElement element = PDEContentGetElem(content, i);
    if (PDEObjectGetType(reinterpret_cast<PDEObject>(element)) != kPDEText) continue;
    const auto text = reinterpret_cast<PDEText>(element);
    for (int32_t c = 0; c < PDETextGetNumChars(text); ++c) {
      uint8_t code[4] = {};
      PDETextGetText(text, kPDETextByChar, c, code);
      left += static_cast<char>(code[0]);
    }
  }
  PDPageReleasePDEContent(page, nullptr);
  EXPECT_EQ(left, "ace");
  {
    // The form lost its first character, and comes after the page's three.
    HTContentWalker walker(page);
    walker.Begin();
    InfoForEachChar record;
    EXPECT_TRUE(walker.Advance(form, 3, &record));
    EXPECT_EQ(std::u16string(record.text.data(), record.text_length), u"g");
    EXPECT_FALSE(walker.Advance(form, 4, &record));
    walker.Finish();
  }
  PDPageRelease(page);
  PDDocClose(doc);
}

}  // namespace
}  // namespace zolf::test

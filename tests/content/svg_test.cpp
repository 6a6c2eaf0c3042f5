// Page content as SVG: small content streams read into elements, converted and written as text.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "content/fixtures.h"
#include "content/model/containers.h"
#include "content/reader/parse_content.h"
#include "content/svg/svg_content.h"
#include "content/svg/svg_output.h"
#include "document/preferences.h"
#include "zolf/content_objects.h"

namespace zolf::test {
namespace {

// 16.16 fixed point; the cast cuts towards zero, so F(0.1) is 6553 and not 6554.
constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }
// The order is left, top, right, bottom, with y growing upwards as on a PDF page, so the top is
// the larger value.
constexpr KSFixedRect kLetter = {0, F(792), F(612), 0};

// Takes small PDF sources to SVG text in steps: Read builds and parses a document, Convert writes
// what Read returns, and LogOf runs Convert with a log folder in place. Each Read puts a new
// document into doc_, so tests that convert several times compare the returned strings and not the
// documents.
class SvgTest : public ContentTest {
 protected:
  // Object 4 is the content stream, object 5 the resources; `more` follow from object 6.
  Ref<_t_PDEContainer> Read(const std::string& content, const std::string& resources = "<<>>",
                            const Strings& more = {}) {
    Strings objects = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
                       "/Resources 5 0 R>>",
                       StreamObject("", content), resources};
    objects.insert(objects.end(), more.begin(), more.end());
    doc_ = Open(MakePdf(objects));
    const CosObj resources_obj = Object(doc_, 5);
    Ref<_t_PDEContent> read =
        PDEParseContent(Object(doc_, 4), &resources_obj, nullptr, kReaderDefaultTextState);
    auto container = MakeRef<_t_PDEContainer>(KSAtomFromString("Figure"), nullptr, true);
    // The local reference ends with this function, so the content lives on through the container's
    // own.
    container->SetContent(read.get());
    return container;
  }

  // The document of the container without the check, and whether everything converted.
  std::string Convert(const std::string& content, const std::string& resources = "<<>>",
                      const Strings& more = {}, const KSFixedRect& frame = kLetter,
                      bool* whole = nullptr) {
    const Ref<_t_PDEContainer> container = Read(content, resources, more);
    const Ref<_t_PDESVGContent> svg = PDEContainerToSVGContent(*container, &frame);
    std::string out;
    // The text is returned even when the answer is false; a test that cares about the answer
    // passes `whole`.
    const bool converted = svg->WriteSVG(out);
    if (whole) *whole = converted;
    return out;
  }

  // The debug log of one conversion, written into a log folder made for it.
  std::string LogOf(const std::string& content, const std::string& resources = "<<>>",
                    const Strings& more = {}) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/svg_log_XXXXXX";
    if (!mkdtemp(pattern)) return {};
    const std::filesystem::path home = pattern;
    std::filesystem::create_directories(home / "Desktop" / "SVG_Logs");
    const char* saved = std::getenv("USERPROFILE");
    // setenv may invalidate what getenv returned, so the value is copied first. After that,
    // `saved` is only tested for null, which tells a variable that was unset from one that was
    // empty.
    const std::string before = saved ? saved : "";
    // The log folder is found as Desktop/SVG_Logs below this variable. The environment belongs to
    // the whole process, so the old value goes back straight after the conversion.
    setenv("USERPROFILE", pattern, 1);
    Convert(content, resources, more);
    if (saved) {
      setenv("USERPROFILE", before.c_str(), 1);
    } else {
      unsetenv("USERPROFILE");
    }
    std::string text;
    // assign replaces the text, so this relies on one conversion leaving one log file; with
    // several, the last one visited would win.
    for (const auto& entry : std::filesystem::directory_iterator(home / "Desktop" / "SVG_Logs")) {
      std::ifstream file(entry.path());
      text.assign(std::istreambuf_iterator<char>(file), {});
    }
    std::filesystem::remove_all(home);
    return text;
  }

  // The part after the root element's start tag.
  static std::string Body(const std::string& document) {
    // The marker is 11 characters long with its newline, so the result starts at the first line
    // inside the root. The document must contain the marker.
    return document.substr(document.find("preserve\">\n") + 11);
  }

  PDDoc doc_ = nullptr;
};

TEST_F(SvgTest, AnEmptyContainerWritesTheHeaderTheRootAndAnEmptyGroup) {
  bool whole = false;
  const std::string out = Convert("", "<<>>", {}, kLetter, &whole);
  EXPECT_TRUE(whole);
  // The frame is in points and the size in pixels: 612 / 72 * 300 = 2550 and 792 / 72 * 300 =
  // 3300, so 300 dpi applies when nothing else is set. The viewBox stays in points.
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
            "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
            "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" x=\"0px\" y=\"0px\" width=\"2550px\" "
            "height=\"3300px\" viewBox=\"0 0 612 792\" xml:space=\"preserve\">\n"
            "<g>\n</g>\n</svg>\n");
}

TEST_F(SvgTest, TheRootIsSizedAtTheThreadsRasterResolution) {
  // 612 / 72 * 150 = 1275 and 792 / 72 * 150 = 1650. Only the pixel size follows the resolution.
  const ScopedValue dpi(Prefs().raster_dpi, 150u);
  EXPECT_NE(Convert("").find("width=\"1275px\" height=\"1650px\" viewBox=\"0 0 612 792\""),
            std::string::npos);
}

TEST_F(SvgTest, PathsMapIntoTheFrameWithTheirPaintAndWidth) {
  // A frame 100 high makes the flip easy to follow: y in the SVG is 100 minus y on the page.
  const KSFixedRect frame = {0, F(100), F(200), 0};
  // A line, a move alone, a rectangle and a close, an even-odd fill, a dash with and without phase.
  const std::string body =
      Body(Convert("2 w 1 0 0 RG 10 20 m 30 40 l S 5 5 m S 0 0 1 rg 1 2 3 4 re 7 8 m 9 9 l h f* "
                   "[3 2] 0 d 0 0 m 1 1 l S [3 2] 1 d 0 w 0 0 m 1 1 l S",
                   "<<>>", {}, frame));
  // The line from (10, 20) to (30, 40) becomes 10 80 to 30 60, and the rectangle from y 2 to 6
  // becomes 98 to 94. The lone move writes no element. There is no q or Q, so width 2 and the red
  // stroke carry on into the dashed line. A dash phase of 0 writes no offset, and width 0, the
  // thinnest line in PDF, is written as 0.25pt.
  EXPECT_EQ(body,
            "<g>\n"
            "<path  stroke=\"#ff0000\" fill=\"none\" stroke-width=\"2\" d=\"M 10 80 L 30 60 \"/>\n"
            "<path  stroke=\"none\" fill=\"#0000ff\" fill-rule=\"evenodd\" stroke-width=\"2\" "
            "d=\"M 1,98 L 4,98 L 4,94 L 1,94 z M 7 92 L 9 91 Z\"/>\n"
            "<path  stroke-dasharray=\"3.0 ,2.0\" stroke=\"#ff0000\" fill=\"none\" "
            "stroke-width=\"2\" d=\"M 0 100 L 1 99 \"/>\n"
            "<path  stroke-dashoffset=\"1.0\" stroke-dasharray=\"3.0 ,2.0\" stroke=\"#ff0000\" "
            "fill=\"none\" stroke-width=\"0.25pt\" d=\"M 0 100 L 1 99 \"/>\n"
            "</g>\n</svg>\n");
}

TEST_F(SvgTest, TheStrokeWidthFollowsTheMatrixScaleAndCurvesTrackTheCurrentPoint) {
  const KSFixedRect frame = {0, F(100), F(200), 0};
  // A quarter turn at twice the size: a of the matrix is 0, the scale 2.
  const std::string body =
      Body(Convert("0 2 -2 0 50 50 cm 1 w 0 0 m 1 1 2 2 v 3 3 4 4 y S", "<<>>", {}, frame));
  // Scale cannot be read from the matrix entry a, which is 0 here; width 1 has to come out as 2
  // from the other entries.
  EXPECT_NE(body.find("stroke-width=\"2\""), std::string::npos) << body;
  // The matrix sends (x, y) to (50 - 2y, 50 + 2x), so (1, 1) lands on (48, 52) and, flipped in the
  // frame, on 48 48. The v operator takes the current point as its first control point, hence the
  // repeated 50 50; y uses its end point as the second one, hence 42 42 twice.
  EXPECT_NE(body.find("M 50 50 C 50 50 48 48 46 46C 44 44 42 42 42 42\""), std::string::npos)
      << body;
}

TEST_F(SvgTest, EveryPathOfAClipIsOneDefinitionAndTheElementIsInsideEach) {
  const std::string out =
      Convert("0 0 100 100 re W n 10 10 m 90 10 l 50 90 l h W* n 0 g 0 0 200 200 re f");
  const std::string defs = out.substr(out.find("<defs>"), out.find("</defs>") - out.find("<defs>"));
  // Ids count up from 1 and are written as eight hex digits. W* shows as a clip-rule on the path
  // inside the second definition, where a fill would have a fill-rule.
  EXPECT_NE(defs.find("<clipPath id=\"0x00000001\">\n<path "), std::string::npos) << defs;
  EXPECT_NE(defs.find("<clipPath id=\"0x00000002\">\n<path  stroke=\"none\" fill=\"#000000\" "
                      "clip-rule=\"evenodd\""),
            std::string::npos)
      << defs;
  // An element names one clip path, so two clips need two levels: the first goes on a group around
  // the path and the last on the path itself. What shows is then what lies inside both.
  EXPECT_NE(Body(out).find("<g style =\"clip-path: url(#0x00000001);\">\n<path style "
                           "=\"clip-path: url(#0x00000002);\" stroke=\"none\""),
            std::string::npos)
      << out;
  // The first of these tags closes the group of the clip, the second the group around all content.
  EXPECT_NE(out.find("</g>\n</g>\n</svg>"), std::string::npos);
}

// A clip that meets nothing in the frame is not defined, and what it clips is not written either:
// that shows nothing on the page, however much of it lies in the frame.
TEST_F(SvgTest, ClipsAreNumberedInTheOrderMetAndOnesOutsideTheFrameAreLeftOut) {
  const std::string out = Convert(
      "q 0 0 10 10 re W n 0 0 5 5 re f Q q 20 20 10 10 re W n 20 20 5 5 re f Q "
      "q 400 900 10 10 re W n 1 0 0 rg 10 10 50 50 re f Q 0 0 1 rg 70 70 5 5 re f");
  EXPECT_LT(out.find("id=\"0x00000001\""), out.find("id=\"0x00000002\""));
  // The third clip starts at y 900, above the frame's top of 792. It uses up no number, and the
  // red rectangle under it is missing although it lies in the frame.
  EXPECT_EQ(out.find("0x00000003"), std::string::npos) << out;
  EXPECT_EQ(out.find("#ff0000"), std::string::npos) << out;
  // This rectangle comes after the Q, so the dropped clip does not cover it; 792 - 70 = 722.
  EXPECT_NE(out.find("fill=\"#0000ff\" stroke-width=\"1\" d=\"M 70,722"), std::string::npos) << out;
}

TEST_F(SvgTest, ColoursAreClampedAndSpacesWithoutARuleGoThroughSrgb) {
  const std::string body =
      Body(Convert("0 0 0 1 k 0 0 1 1 re f 1 0 0 0 k 0 0 1 1 re f 2 -1 0.5 rg 0 0 1 1 re f "
                   "/Spot cs 1 scn 0 0 1 1 re f",
                   "<</ColorSpace<</Spot[/Separation/Spot/DeviceRGB 6 0 R]>>>>",
                   {"<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[1 0 0]/N 1>>"}));
  // In order: full K gives black; full C leaves no red and gives cyan; 2, -1 and 0.5 are clamped
  // to 1, 0 and 0.5, written ff, 00 and 80; tint 1 of the Separation yields C1 of its function,
  // which is red.
  const char* wanted[] = {"#000000", "#00ffff", "#ff0080", "#ff0000"};
  size_t at = 0;
  for (const char* colour : wanted) {
    // Searching on from the last hit checks the order too. The four colours differ, so a hit
    // cannot be counted twice.
    at = body.find(std::string("fill=\"") + colour + "\"", at);
    EXPECT_NE(at, std::string::npos) << colour << "\n" << body;
  }
}

// A colour that the engine cannot convert, such as a Separation without its tint or an Indexed
// space without its table, is black: the rest of the document is still written and whole.
TEST_F(SvgTest, ColoursThatCannotBeConvertedAreBlackAndLogged) {
  const std::string content =
      "/NoTint cs 1 scn 0 0 1 1 re f /NoTable cs 1 scn 0 0 1 1 re f /P cs /Dots scn 0 0 1 1 re f "
      "0 0 1 rg 0 0 1 1 re f";
  // The tint function of NoTint is object 99, which is not in the document: its objects end at 6.
  const std::string resources =
      "<</ColorSpace<</NoTint[/Separation/Spot/DeviceRGB 99 0 R]/NoTable[/Indexed/DeviceRGB 1()]"
      "/P[/Pattern]>>/Pattern<</Dots 6 0 R>>>>";
  const Strings more = {
      StreamObject("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]"
                   "/XStep 1/YStep 1/Resources<<>>",
                   "0 0 1 1 re f")};
  bool whole = false;
  const std::string body = Body(Convert(content, resources, more, kLetter, &whole));
  EXPECT_TRUE(whole);
  size_t at = 0;
  for (const char* colour : {"#000000", "#000000", "#000000", "#0000ff"}) {
    at = body.find(std::string("fill=\"") + colour + "\"", at);
    ASSERT_NE(at, std::string::npos) << colour << "\n" << body;
    // Black is expected three times in a row. Without this step the same fill would be found again
    // and stand for all three.
    ++at;
  }
  const std::string log = LogOf(content, resources, more);
  // The drawing shows the same black for each, so the log is where the three cases can be told
  // apart, by the family of the colour space.
  for (const char* family : {"Separation", "Indexed", "Pattern"}) {
    EXPECT_NE(log.find(std::string("<!-- ERROR UNABLE TO CONVERT COLOR SPACE ") + family +
                       " for element of type PDEPath -->"),
              std::string::npos)
        << family << "\n"
        << log;
  }
}

TEST_F(SvgTest, TextRunsArePlacedByCharacterAndDocumentValuesAreEscaped) {
  // Each code from 32 to 126 is 500 units wide, which is 5 points at size 10, so the expected x
  // values rise in steps of 5. The name has a subset prefix, an escaped quote and a style suffix
  // for the font-family check.
  const std::string font =
      "<</Type/Font/Subtype/Type1/BaseFont/ABCDEF+Hel#22vetica-Bold/FirstChar 32/LastChar 126"
      "/Widths[" +
      [] {
        std::string widths;
        for (int i = 32; i <= 126; ++i) widths += "500 ";
        return widths;
      }() +
      "]/FontDescriptor 7 0 R>>";
  const std::string descriptor =
      "<</Type/FontDescriptor/FontName/X/Flags 32/FontBBox[0 0 1 1]/ItalicAngle 0/Ascent 1"
      "/Descent 0/CapHeight 1/StemV 1>>";
  bool whole = false;
  const std::string out = Convert("BT /F1 10 Tf 100 700 Td (Hello) Tj ( A) Tj (a<b&c\\001) Tj ET",
                                  "<</Font<</F1 6 0 R>>>>", {font, descriptor}, kLetter, &whole);
  EXPECT_TRUE(whole);
  // The prefix ABCDEF+ and the suffix -Bold are gone from the family, and #22, a double quote, is
  // written as an entity because it stands inside an attribute. Each character has its own x and
  // y; 792 - 700 = 92.
  EXPECT_NE(out.find("<text style =\"font-size:10; font-family:Hel&quot;vetica; fill: #000000\" "
                     "y = \"92 92 92 92 92 \" x = \"100 105 110 115 120 \">Hello</text>\n"),
            std::string::npos)
      << out;
  // A leading space is not written: the letter stands at its own origin.
  EXPECT_NE(out.find("y = \"92 \" x = \"130 \">A</text>"), std::string::npos) << out;
  // The run starts at 135, after five letters, a space and the A. The ampersand comes out as a
  // space and keeps its place at 150, while the control code at the end gets neither a character
  // nor a position.
  EXPECT_NE(out.find("x = \"135 140 145 150 155 \">a&lt;b c</text>"), std::string::npos) << out;
  // A run of nothing XML can carry writes no element, as a run of one space writes none.
  const std::string unseen = Convert("BT /F1 10 Tf 100 700 Td (\\001\\002) Tj ( \\003) Tj ET",
                                     "<</Font<</F1 6 0 R>>>>", {font, descriptor});
  EXPECT_EQ(unseen.find("<text"), std::string::npos) << unseen;
  // Turned or mirrored text keeps its size along the line: neither 0 nor a negative size.
  for (const char* matrix : {"0 1 -1 0 100 700", "-1 0 0 1 100 700"}) {
    const std::string turned = Convert("BT /F1 10 Tf " + std::string(matrix) + " Tm (Hi) Tj ET",
                                       "<</Font<</F1 6 0 R>>>>", {font, descriptor});
    EXPECT_NE(turned.find("<text style =\"font-size:10;"), std::string::npos) << turned;
  }
}

TEST_F(SvgTest, ImagesGetAnOutlineAndObjectsOfTheirOwnANamedReference) {
  // The image data holds zero bytes, so its string is built with an explicit length of 9; without
  // it the string would end at the first zero.
  const std::string body = Body(Convert(
      "q 20 0 0 10 100 700 cm /Im0 Do Q q 4 0 0 4 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q",
      "<</XObject<</Im0 6 0 R>>>>",
      {StreamObject("/Type/XObject/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
                    "/ColorSpace/DeviceGray/Filter[/FlateDecode]",
                    std::string("x\x9c\x6b\x00\x00\x00\x81\x00\x81", 9))}));
  // An image fills the unit square, which the matrix stretches to 20 by 10 at (100, 700). Its top
  // edge is at 710, and 792 - 710 = 82. Im0 is object 6 of generation 0, which makes the name
  // Obj_6_0.bmp. The inline image has no object number, so its outline stands alone.
  EXPECT_EQ(body,
            "<g>\n"
            "<rect x = \"100\" y = \"82\" width = \"20\" height = \"10\" style = "
            "\"fill:none;stroke: red;\"/>\n"
            "<image xlink:href=\"Obj_6_0.bmp\" x=\"100\" y=\"82\" height=\"10\" width=\"20\"/>\n"
            "<rect x = \"0\" y = \"788\" width = \"4\" height = \"4\" style = "
            "\"fill:none;stroke: red;\"/>\n"
            "</g>\n</svg>\n");
}

TEST_F(SvgTest, AShadingStillWritesTheWholeDocumentButAnswersFailure) {
  // Starts as true, so that the false below can only come from the conversion.
  bool whole = true;
  const std::string out =
      Convert("/Sh0 sh 0 0 1 1 re f", "<</Shading<</Sh0 6 0 R>>>>",
              {"<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function 7 0 R>>",
               "<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 1 1]/N 1>>"},
              kLetter, &whole);
  EXPECT_FALSE(whole);
  // The path comes after the shading in the content, so finding it shows that writing went on past
  // the failure.
  EXPECT_NE(out.find("<path "), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 12), "</g>\n</svg>\n");
}

TEST_F(SvgTest, TheCheckedConversionTakesOnlyPathsWithoutPatternsAndContainers) {
  // Two elements: a container made from BMC to EMC, and a stroked path after it.
  const Ref<_t_PDEContainer> paths = Read("/A BMC 0 0 1 1 re f EMC 0 0 1 1 re S");
  EXPECT_TRUE(PDEElementToSVGContent(*paths, nullptr));
  const Ref<_t_PDEContainer> text = Read("BT ET 0 0 1 1 re f /Sh0 sh", "<</Shading<</Sh0 6 0 R>>>>",
                                         {"<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]"
                                          "/Function<</FunctionType 2/Domain[0 1]/N 1>>>>"});
  // The path in the middle would be accepted by itself; what stands around it is enough to refuse
  // the whole container.
  EXPECT_FALSE(PDEElementToSVGContent(*text, nullptr));
  const Ref<_t_PDEContainer> pattern =
      Read("/Pattern cs /P0 scn 0 0 1 1 re f", "<</Pattern<</P0 6 0 R>>>>",
           {StreamObject("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1"
                         "/Resources<<>>",
                         "0 0 1 1 re f")});
  EXPECT_FALSE(PDEElementToSVGContent(*pattern, nullptr));
  // A Pattern colour space in either colour refuses the path, whether or not that colour paints.
  for (const char* ops : {"/Pattern CS /P0 SCN 0 0 1 1 re f", "/Pattern cs /P0 scn 0 0 1 1 re S",
                          "/Pattern cs /P0 scn 0 0 1 1 re n"}) {
    const Ref<_t_PDEContainer> unpainted =
        Read(ops, "<</Pattern<</P0 6 0 R>>>>",
             {StreamObject("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1"
                           "/YStep 1/Resources<<>>",
                           "0 0 1 1 re f")});
    EXPECT_FALSE(PDEElementToSVGContent(*unpainted, nullptr)) << ops;
  }
  // Index 1 is the stroked path. It was accepted as part of `paths` but is refused when handed
  // over on its own.
  EXPECT_FALSE(PDEElementToSVGContent(*paths->GetContent()->Get(1), nullptr));

  // A container without a content cannot be converted, alone or inside another; an empty
  // content can.
  const auto bare = MakeRef<_t_PDEContainer>(Intern("Span"), nullptr, false);
  EXPECT_FALSE(PDEElementToSVGContent(*bare, nullptr));
  const auto outer = MakeRef<_t_PDEContainer>(Intern("Span"), nullptr, false);
  const auto holding = MakeRef<_t_PDEContent>();
  holding->Insert(0, bare.get());
  outer->SetContent(holding.get());
  EXPECT_FALSE(PDEElementToSVGContent(*outer, nullptr));
  const auto empty = MakeRef<_t_PDEContent>();
  // `bare` is the same object that `holding` contains, so giving it a content here also changes
  // what `outer` reaches, and both checks turn without rebuilding anything.
  bare->SetContent(empty.get());
  EXPECT_TRUE(PDEElementToSVGContent(*bare, nullptr));
  EXPECT_TRUE(PDEElementToSVGContent(*outer, nullptr));
}

TEST_F(SvgTest, ConversionsOnTwoThreadsKeepToTheirOwnDocuments) {
  const Ref<_t_PDEContainer> container = Read("0 0 1 1 re f");
  std::string expected;
  PDEContainerToSVGContent(*container, &kLetter)->WriteSVG(expected);
  std::string outputs[2];
  // Each thread has its own converted content, but both come from one container, so what they may
  // still share is the elements behind it and any state of the writer.
  const Ref<_t_PDESVGContent> svgs[2] = {PDEContainerToSVGContent(*container, &kLetter),
                                         PDEContainerToSVGContent(*container, &kLetter)};
  std::thread threads[2];
  for (int t = 0; t < 2; ++t) {
    threads[t] = std::thread([&, t] {
      for (int round = 0; round < 50; ++round) {
        // Cleared each round, so the comparison at the end sees the last round alone. Each thread
        // writes to its own string, which needs no lock.
        outputs[t].clear();
        svgs[t]->WriteSVG(outputs[t]);
      }
    });
  }
  // Joining comes before the comparisons: until then the threads may still be writing the strings.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(outputs[0], expected);
  EXPECT_EQ(outputs[1], expected);
}

TEST_F(SvgTest, TheDebugLogIsWrittenOnlyIntoAnExistingLogFolder) {
  char pattern[] = "/tmp/svg_log_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home = pattern;
  const char* saved = std::getenv("USERPROFILE");
  const std::string before = saved ? saved : "";
  setenv("USERPROFILE", pattern, 1);
  const std::string plain = Convert("0 0 1 1 re f");  // no folder yet: no log
  EXPECT_EQ(plain.find("<!--"), std::string::npos) << plain;
  std::filesystem::create_directories(home / "Desktop" / "SVG_Logs");
  // With the log, the document names it after its type declaration and is otherwise the same.
  const std::string logged = Convert("0 0 1 1 re f");
  const size_t named = logged.find("<!-- Log_");
  // The comment begins exactly where the root begins in the plain document, so all before it is
  // unchanged.
  ASSERT_EQ(named, plain.find("<svg ")) << logged;
  // The ending is 5 characters with its newline, so `after` is the first character of the next
  // line, and cutting from `named` to `after` removes one whole line.
  const size_t after = logged.find(" -->\n", named) + 5;
  EXPECT_EQ(logged.substr(0, named) + logged.substr(after), plain);
  // Drops 5 characters in front and 5 behind. For a comment of 15 characters at 0 that reads <!--
  // Log_1 --> and a newline, this takes 5 characters from position 5: Log_1.
  const std::string log_name = logged.substr(named + 5, after - 5 - named - 5);
  if (saved) {
    setenv("USERPROFILE", before.c_str(), 1);
  } else {
    unsetenv("USERPROFILE");
  }
  size_t logs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home / "Desktop" / "SVG_Logs")) {
    ++logs;
    std::ifstream file(entry.path());
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(entry.path().filename().string(), log_name);
    EXPECT_NE(text.find("<!-- " + log_name + " -->\n"), std::string::npos) << text;
    EXPECT_NE(text.find("<!-- PDEContainer with 1 elements -->"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 12), "</g>\n</svg>\n") << text;
  }
  // Two conversions ran with the variable set, but the first found no folder, so one log is
  // expected and not two.
  EXPECT_EQ(logs, 1u);
  std::filesystem::remove_all(home);
}

TEST_F(SvgTest, TheDebugLogNotesTextRunsAndImages) {
  const std::string text = LogOf(
      "BT /F1 10 Tf 100 700 Td (A&\351) Tj ET q 2 0 0 2 0 0 cm /Im0 Do /Im1 Do Q"
      " /Cal cs 0.5 0.5 0.5 sc 0 0 1 1 re f",
      "<</Font<</F1 6 0 R>>/XObject<</Im0 7 0 R/Im1 8 0 R>>"
      "/ColorSpace<</Cal[/CalRGB<</WhitePoint[0.9505 1 1.089]>>]>>>>",
      {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
       StreamObject("/Type/XObject/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
                    "/ColorSpace/DeviceGray",
                    "\x80"),
       StreamObject("/Type/XObject/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
                    "/ColorSpace/DeviceGray/SMask 7 0 R",
                    "\x80")});
  // The last byte of the text, \351 in octal, is 0xe9. This line keeps the codes as they came,
  // with the ampersand as an entity.
  EXPECT_NE(text.find("<!-- Unescaped text 0x41 &amp; 0xe9 -->\n"), std::string::npos) << text;
  // Here the ampersand and the byte 0xe9 have each become a space, so two spaces follow the A.
  EXPECT_NE(text.find("<!-- PDETextItem Base Font = Helvetica size = 10 hScale = 100 "
                      "font-size = 10 text = (A  ) -->"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<!-- Cos Object for this image is 7 0  width = 1 height = 1 -->\n"
                      "<!-- Type = PDEImage   -->"),
            std::string::npos)
      << text;
  // This line is for Im1, the image whose SMask is object 7.
  EXPECT_NE(text.find("<!-- Type = PDEImage Has Soft Mask:  -->"), std::string::npos) << text;
  // CalRGB is converted with a warning, unlike the families that end up black with an error.
  EXPECT_NE(text.find("<!-- WARNING CONVERT COLOR SPACE CalRGB as DeviceRGB for element of type "
                      "PDEPath -->"),
            std::string::npos)
      << text;
}

// What a document holds cannot end a comment of the log early or make the log ill-formed: each
// "--" is parted by a space and bytes XML cannot carry are left out.
TEST_F(SvgTest, TheDebugLogKeepsDocumentTextInsideItsComments) {
  const std::string text =
      LogOf("BT /F1 10 Tf 100 700 Td (x--><s>\\001---) Tj ET", "<</Font<</F1 6 0 R>>>>",
            {"<</Type/Font/Subtype/Type1/BaseFont/A--B#01#E9>>"});
  // Three hyphens come out as "- - -", with a space in each gap and not just after the first pair.
  // The control code before them leaves nothing behind. In the font name, #01 and #E9 are dropped
  // as well.
  EXPECT_NE(text.find("<!-- PDETextItem Base Font = A- -B size = 10 hScale = 100 "
                      "font-size = 10 text = (x- -><s>- - -) -->\n"),
            std::string::npos)
      << text;
  for (size_t open = text.find("<!--"); open != std::string::npos;
       open = text.find("<!--", open + 4)) {
    // The first "--" after the opening has to be the one in the closing mark. The search starts 4
    // characters on, past the hyphens of the opening itself.
    EXPECT_EQ(text.find("--", open + 4), text.find("-->", open + 4)) << text.substr(open);
  }
  EXPECT_EQ(text.find_first_of(std::string("\x01\xe9", 2)), std::string::npos);
}

// The log is the document as it is written, each comment where it was made, with one line for
// each image and shading and a note before a text's runs; it closes its root once, and numbers
// clips as the document does, so that two conversions log the same.
TEST_F(SvgTest, TheDebugLogFollowsTheDocumentAndNumbersClipsAsItDoes) {
  const std::string content =
      "q 0 0 50 50 re W n BT /F1 10 Tf 100 700 Td (Hi) Tj 20 0 Td (A) Tj ET Q "
      "q 20 0 0 10 100 600 cm /Im0 Do Q /Sh0 sh";
  const std::string resources =
      "<</Font<</F1 6 0 R>>/XObject<</Im0 7 0 R>>/Shading<</Sh0 8 0 R>>>>";
  const Strings more = {
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
      StreamObject("/Type/XObject/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
                   "/ColorSpace/DeviceGray",
                   "\x80"),
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function 9 0 R>>",
      "<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 1 1]/N 1>>"};
  // Without the line that names the log's own file.
  const auto log_of = [&] {
    std::string text = LogOf(content, resources, more);
    // Two logs may carry different names in this line, which would spoil the comparison at the
    // end. The length of the cut includes the newline.
    const size_t name = text.find("<!-- Log_");
    if (name != std::string::npos) text.erase(name, text.find('\n', name) + 1 - name);
    return text;
  };
  const std::string text = log_of();
  // `at` moves forward with each hit, so the lines must appear in this order: the notes on
  // creating the clip, image and shading come before the root, then the clip paths, then the
  // content. The image's box is left, top, right, bottom: 600 + 10 = 610 is its top. In the note
  // before the text, 120 is 100 + 20 from the second Td, and 92 is 792 - 700.
  size_t at = 0;
  for (const char* line : {
           "<!-- Creating PDEClip with id = 0x00000001 -->\n",
           "<!-- Creating PDEImage BBox = 100 610 120 600 Matrix = 20 0 0 10 100 600 -->\n",
           "<!-- Creating PDEShading BBox = ",
           "<svg version=\"1.1\" ",
           "<!-- Outputting our Clip paths -->\n<defs>\n<clipPath id=\"0x00000001\">\n",
           "</defs>\n<!-- Outputting our Content -->\n<g>\n",
           "<!-- <text x = \"120\" y = \"92\"> -->\n<text ",
           ">Hi</text>\n<text ",
           ">A</text>\n<rect ",
           "<!-- ERROR Currently unable to handle shading -->\n</g>\n</svg>\n",
       }) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << text;
    at = found;
  }
  // Equal first and last positions mean a single closing tag.
  EXPECT_EQ(text.find("</svg>"), text.rfind("</svg>")) << text;
  EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
  // The second run parses a new document, so equal text also shows that clip ids start from 1
  // again and do not count on from the first run.
  EXPECT_EQ(log_of(), text);
}

TEST_F(SvgTest, TheDebugLogFollowsPathSegmentsAndClips) {
  const std::string text = LogOf(
      "q 0 0 50 50 re W n 1 0 0 RG 10 20 m 30 40 l 1 2 3 4 5 6 c 7 8 9 10 v h S "
      "0 0 5 5 re 6 6 m 7 7 l h f Q");
  // Each entry is searched from the start of the log, so presence is checked but not order, and
  // clip ids are cut off after 0x. The v operator logs four numbers, since its first control point
  // is the current point. The messages with state Unknown are expected for the segments that
  // follow a rectangle in the same path.
  for (const char* line : {
           "<!-- PDEPath FillSpec = DeviceGray 0   strokeSpec = DeviceRGB 1 0 0 LineWidth = 1 "
           "Paint Opp = 1 -->\n<!-- PDEPath RGB values : Fill Color = #000000   Stroke Color = "
           "#ff0000 -->\n",
           "<!-- PDEMoveTo 10 20 -->\n<!-- PDELineTo 30 40 -->\n<!-- PDECurveTo 1 2 3 4 5 6 -->\n"
           "<!-- PDECurveTo 7 8 9 10 -->\n<!-- PDEClosePath -->\n",
           "<!-- PDERect 0 0 5 5 -->\n<!-- PDEMoveTo 6 6 -->\n<!-- ERROR : Can't update path "
           "state Unknown with a PDEMoveTo -->\n<!-- PDELineTo 7 7 -->\n<!-- ERROR : Can't update "
           "path state Unknown with a PDELineTo -->\n<!-- PDEClosePath -->\n<!-- Can't update "
           "path state Unknown with a PDEClosePath -->\n",
           "<!-- Creating PDEClip with id = 0x",
           "<!-- vvvv Clipping Elements for id = 0x",
           "<!-- **** HIT TEST TRUE  for id = 0x",
           "<!-- Clip Rect 0 0 50 50 -->\n",
           "<!-- ^^^^ Clipping Elements for id = 0x",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

TEST(SvgOutputTest, NumbersAndEscapes) {
  // The second argument is the largest number of decimals, not a fixed one: 1.5 gets no trailing
  // zero and 2 no point.
  EXPECT_EQ(svg::FixedText(F(1.5), 2), "1.5");
  EXPECT_EQ(svg::FixedText(F(2), 2), "2");
  EXPECT_EQ(svg::FixedText(F(-0.25), 2), "-0.25");
  // Values outside the 16.16 range are held at its ends. The largest is just under 32768 and is
  // cut to two decimals, not rounded up.
  EXPECT_EQ(svg::FloatPointText(1e6f, -1e6f, 2), "32767.99 -32768");
  std::string out;
  // The control code 0x01 is dropped while the tab, which XML allows, stays. C3 A9 is a complete
  // UTF-8 sequence and passes through. FF never occurs in UTF-8, and the second C3 lacks its
  // following byte, so both go, but the z after it is kept.
  svg::AppendEscaped(out, "a\"<'>&\x01\t\xC3\xA9\xFF\xC3z");
  EXPECT_EQ(out, "a&quot;&lt;&apos;&gt;&amp;\t\xC3\xA9z");
}

}  // namespace
}  // namespace zolf::test

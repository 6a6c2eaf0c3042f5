/*
 * Checks how thin lines and thin filled shapes are widened, first on the parsed content of one
 * stream and then across a whole document. The content tests build a small document, parse object
 * 4, run the adjustment, and look at the path data, graphics state or rewritten stream that
 * results. The document tests run the pass on complete PDFs and compare before with after through
 * external renderers, the library's own drawing, or a fresh parse of the glyph streams. Objects
 * are looked up by number throughout, and a number is the object's place in the list given to the
 * builder, so adding or moving an entry breaks those lookups.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "content/edits/line_widths.h"
#include "content/fixtures.h"
#include "content/model/content.h"
#include "content/model/graphic_element.h"
#include "content/model/path.h"
#include "content/reader/parse_content.h"
#include "runtime/atoms.h"
#include "zolf/content_path.h"
#include "zolf/content_writer.h"
#include "zolf/draw.h"
#include "zolf/layer_context.h"
#include "zolf/page.h"

namespace zolf::test {
namespace {

using Items = std::vector<float>;

// Holds the document open as a member because a test may still need it after Adjusted returns, for
// instance to write the content back through doc_->cos.
class LineWidthsTest : public ContentTest {
 protected:
  // Page 3's content (object 4) read and adjusted with threshold 0.5 and new width 1.
  Ref<_t_PDEContent> Adjusted(const std::string& data, bool* changed,
                              const std::string& resources = "", const Strings& more = {}) {
    // The content stream goes first and so becomes object 4. The entries of more follow it, which
    // makes more[0] object 5.
    Strings objects = {StreamObject("", data)};
    objects.insert(objects.end(), more.begin(), more.end());
    doc_ = OpenObjects(objects);
    const CosObj contents = Object(doc_, 4);
    // The resources text is never parsed. Being non-empty only says that object 5 is the resource
    // dictionary, so a caller passing "res" must also put that dictionary first in more.
    const CosObj given = resources.empty() ? kCosNullObj : Object(doc_, 5).handle();
    Ref<_t_PDEContent> content = PDEParseContent(contents, resources.empty() ? nullptr : &given,
                                                 nullptr, kReaderDefaultTextState);
    *changed = PDEContentAdjustLineWidths(*content, 0.5f, 1.0f, PDDocGetOCContext(doc_));
    return content;
  }
  // The cast is unchecked, so the element at this index must already be known to be a path. A text
  // run or container here would be read as the wrong type.
  static _t_PDEPath& Path(_t_PDEContent& content, int32_t index = 0) {
    return static_cast<_t_PDEPath&>(*content.Get(index));
  }
  // Copies the segments into one flat list in which operator codes and coordinates are mixed, as
  // in {0, 10, 0.1, 1, 0, 0.1}: a move to (10, 0.1), then a line to (0, 0.1).
  static Items Data(const _t_PDEPath& path) {
    const auto data = path.GetSegmentData();
    return {data.begin(), data.end()};
  }
  static float Width(const _t_PDEPath& path) { return KSFixedToFloat(path.gstate().line_width); }

  // Replaced by each call of Adjusted, so a test that loops must finish with one document's
  // content before it asks for the next.
  PDDoc doc_ = nullptr;
};

TEST_F(LineWidthsTest, ThinFillsAndStrokesAreWidened) {
  // Empty data means that the segments are not compared, and width is compared only when paint is
  // a stroke. The 0 given for fills is therefore never looked at.
  struct Case {
    const char* content;
    bool changed;
    uint32_t paint;
    Items data;
    float width;  // of a stroke
  };
  // The threshold is 0.5 and the new width 1. A rectangle side is judged by its size and keeps its
  // sign, so -0.1 becomes -1, while in 0.7 by 0.2 only the 0.2 grows. A curve counts as a line
  // when its control points lie on it: (0,0), (1,3), (3,9) all fit y = 3x, but with (3,0) in the
  // middle the shape has area and stays a fill.
  const Case cases[] = {
      {"0 0 0.1 20 re f", true, kPDEFill, {kPDERect, 0, 0, 1, 20}, 0},
      {"5 0 -0.1 20 re f", true, kPDEFill, {kPDERect, 5, 0, -1, 20}, 0},
      {"0 0 0.7 0.2 re f", true, kPDEFill, {kPDERect, 0, 0, 0.7f, 1}, 0},
      {"0 0 0.7 0.6 re f", false, kPDEFill, {kPDERect, 0, 0, 0.7f, 0.6f}, 0},
      // The outline of a 10 x 0.2 bar, open and closed, becomes its long axis.
      {"0 0 m 10 0 l 10 0.2 l 0 0.2 l f", true, kPDEStroke, {0, 10, 0.1f, 1, 0, 0.1f}, 1},
      {"0 0 m 0 0.2 l 10 0.2 l 10 0 l 0 0 l f", true, kPDEStroke, {0, 0, 0.1f, 1, 10, 0.1f}, 1},
      // A parallelogram's diagonals differ.
      {"0 0 m 10 0 l 20 0.2 l 10 0.2 l f", false, kPDEFill, {}, 0},
      {"0 0 m 5 5 l f", true, kPDEStroke, {0, 0, 0, 1, 5, 5}, 1},
      {"0 0 m 1 1 4 4 5 5 c f", true, kPDEStroke, {}, 1},
      {"0 0 m 1 3 3 9 v f", true, kPDEStroke, {}, 1},
      {"0 0 m 3 0 3 9 v f", false, kPDEFill, {}, 0},
      {"0 0 m 1 2 4 4 5 5 c f", false, kPDEFill, {}, 0},
      {"0 w 0 0 m 5 5 l S", true, kPDEStroke, {}, 1},
      {"0.6 w 0 0 m 5 5 l S", false, kPDEStroke, {}, 0.6f},
      {"0 0 m 5 5 l 9 0 l 3 3 l 0 0 l 1 1 l f", false, kPDEFill, {}, 0},
  };
  for (const Case& c : cases) {
    bool changed = false;
    const Ref<_t_PDEContent> content = Adjusted(c.content, &changed);
    EXPECT_EQ(changed, c.changed) << c.content;
    _t_PDEPath& path = Path(*content);
    EXPECT_EQ(path.paint_op(), c.paint) << c.content;
    if (!c.data.empty()) {
      const Items data = Data(path);
      // Must be an ASSERT, because the loop below indexes both lists by the length of the first.
      ASSERT_EQ(data.size(), c.data.size()) << c.content;
      for (size_t i = 0; i < data.size(); ++i) EXPECT_NEAR(data[i], c.data[i], 1e-5) << c.content;
    }
    if (c.paint == kPDEStroke) {
      EXPECT_NEAR(Width(path), c.width, 1e-4) << c.content;
    }
  }
}

// The stroke colour is set to blue and the fill colour to red, so a stroke that kept the old
// stroke colour would show. Red means component 0 is one in 16.16 fixed point, 0x10000, and
// component 2 is 0.
TEST_F(LineWidthsTest, AFillBecomesAStrokeInItsOwnColour) {
  bool changed = false;
  const Ref<_t_PDEContent> content =
      Adjusted("0 0 1 RG 1 0 0 rg 0 0 m 10 0 l 10 0.2 l 0 0.2 l f", &changed);
  ASSERT_TRUE(changed);
  const PDEGraphicState& state = Path(*content).gstate();
  EXPECT_EQ(state.stroke.space, state.fill.space);
  EXPECT_EQ(state.stroke.value.color[0], KSFixed{0x10000});
  EXPECT_EQ(state.stroke.value.color[2], 0);
}

// The 0.1 comes from the LW entry of the state set by gs, not from a w operator. Both the path and
// the text run in stroking mode 1 have to pick up the new width.
TEST_F(LineWidthsTest, AWidthFromAnExtendedStateIsReplaced) {
  // A stroked path, and a stroked text run.
  for (const char* data : {"/G gs 0 0 m 5 5 l S", "/G gs BT /F 10 Tf 1 Tr (a) Tj ET"}) {
    bool changed = false;
    const Ref<_t_PDEContent> content =
        Adjusted(data, &changed, "res",
                 {"<</ExtGState<</G<</LW 0.1>>>>/Font<</F<</Type/Font/Subtype/Type1"
                  "/BaseFont/Helvetica>>>>>>"});
    ASSERT_TRUE(changed) << data;
    CosObj stream = kCosNullObj, resources = kCosNullObj;
    // Writes the adjusted content back to a stream with its resources, since the result depends on
    // how the two work together and not on the parsed state alone.
    PDEContentToCosObj(reinterpret_cast<PDEContent>(content.get()), 0, nullptr, 0, doc_->cos,
                       nullptr, &stream, &resources);
    const Bytes bytes = CosStream(stream).ReadAll();
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("1 w"), std::string::npos) << text;
    // No state dictionary that the stream uses sets another width.
    if (const CosDict states = CosDict(resources).FindDict(atoms::ExtGState)) {
      // An LW left in a state dictionary would take effect at its gs operator and could undo the 1
      // w written to the stream.
      for (const auto& [name, state] : states) EXPECT_FALSE(state.AsDict().Has(atoms::LW)) << data;
    }
  }
}

// The w operator sets 0.1, under the threshold, but the later gs sets 2. The width in force at the
// stroke is 2, so nothing changes and LW stays in its dictionary.
TEST_F(LineWidthsTest, AnExtendedStatesWidthIsTheOneThatCounts) {
  bool changed = true;
  const Ref<_t_PDEContent> content =
      Adjusted("0.1 w /G gs 0 0 m 5 5 l S", &changed, "res", {"<</ExtGState<</G<</LW 2>>>>>>"});
  EXPECT_FALSE(changed);
  auto* ext = reinterpret_cast<_t_PDEObject*>(Path(*content).gstate().ext_gstate);
  ASSERT_TRUE(ext);
  EXPECT_TRUE(CosDict(ext->GetCosObjValue()).Has(atoms::LW));
}

TEST_F(LineWidthsTest, HiddenOptionalContentIsNotEntered) {
  // Object 6 is an optional content group that the default configuration turns off. The marked
  // section names it through /L in object 5, and holds a line of width 0 that would otherwise be
  // widened.
  const std::string pdf = MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[6 0 R]/D<</OFF[6 0 R]>>>>>>",
       "<</Type/Pages/Count 1/Kids[3 0 R]>>", "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>",
       StreamObject("", "/OC /L BDC 0 w 0 0 m 1 1 l S EMC"), "<</Properties<</L 6 0 R>>>>",
       "<</Type/OCG/Name(L)>>"});
  const PDDoc doc = Open(pdf);
  const CosObj resources = Object(doc, 5);
  const Ref<_t_PDEContent> content =
      PDEParseContent(Object(doc, 4), &resources, nullptr, kReaderDefaultTextState);
  ASSERT_EQ(content->size(), 1);
  ASSERT_EQ(content->Get(0)->GetType(), kPDEContainer);
  // The order matters, as both calls work on the same content. The first, with the document's
  // context, must leave the hidden line untouched so that the second, without a context, still
  // finds it thin and reports a change.
  EXPECT_FALSE(PDEContentAdjustLineWidths(*content, 0.5f, 1.0f, PDDocGetOCContext(doc)));
  EXPECT_TRUE(PDEContentAdjustLineWidths(*content, 0.5f, 1.0f, nullptr));
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// A page with a hairline, a thin form stroke, a tiling pattern of hairlines and two Type 3
// glyphs whose state dictionaries share the font's Resources.
Strings ThinPage() {
  // The font is object 7 and its glyphs a and b are objects 8 and 9, which OpacityOfGlyph relies
  // on. The two states differ in opacity, 0.3 and 0.7, so that a mix-up between the glyphs can be
  // told.
  return {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</XObject"
      "<</Fm 5 0 R>>/Pattern<</P 6 0 R>>/Font<</T 7 0 R>>>>>>",
      StreamObject("",
                   "0 w 10 10 m 100 100 l S 0.2 0 0 rg 20 20 0.1 50 re f /Fm Do "
                   "/Pattern cs /P scn 0 120 200 50 re f "
                   "0 g BT /T 20 Tf 120 20 Td (ab) Tj ET"),
      StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 200]", "0.3 w 50 10 m 50 90 l S"),
      StreamObject("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10"
                   "/Resources<<>>",
                   "0.1 w 0 0 m 10 10 l S"),
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]"
      "/CharProcs<</a 8 0 R/b 9 0 R>>/Encoding<</Type/Encoding/Differences[97/a/b]>>"
      "/FirstChar 97/LastChar 98/Widths[1000 1000]"
      "/Resources<</ExtGState<</A<</CA 0.3>>/B<</CA 0.7>>>>>>>>",
      StreamObject("", "1000 0 0 0 1000 1000 d1 /A gs 0.2 w 0 0 m 1000 1000 l S"),
      StreamObject("", "1000 0 0 0 1000 1000 d1 /B gs 0.2 w 0 1000 m 1000 0 l S"),
  };
}

// Collects stroke widths in drawing order from the trace text. std::stod stops at the closing
// quote, so the attribute's end need not be searched for. A failed command gives no matches and an
// empty list.
std::vector<double> TracedWidths(const std::string& path) {
  const CommandResult trace = RunCommand("mutool trace " + path + " 2>/dev/null");
  std::vector<double> widths;
  const std::string key = "linewidth=\"";
  for (size_t at = trace.output.find(key); at != std::string::npos;
       at = trace.output.find(key, at + 1)) {
    widths.push_back(std::stod(trace.output.substr(at + key.size())));
  }
  return widths;
}

double OpacityOfGlyph(PDDoc doc, uint32_t glyph) {
  // The glyph streams name their states /A and /B without resources of their own, so the names are
  // resolved through the font's Resources.
  const CosObj resources = CosDict(CosDocGetObjByID(doc->cos, 7)).Get(atoms::Resources);
  const Ref<_t_PDEContent> content = PDEParseContent(CosDocGetObjByID(doc->cos, glyph), &resources,
                                                     nullptr, kReaderDefaultTextState);
  // Only the first path is examined. The result is -1 if there is no path, no extended state or no
  // CA number, which cannot pass for a real opacity in the comparisons made by the caller.
  for (int32_t i = 0; i < content->size(); ++i) {
    if (content->Get(i)->GetType() != kPDEPath) continue;
    const auto& path = static_cast<_t_PDEPath&>(*content->Get(i));
    EXPECT_GE(KSFixedToFloat(path.gstate().line_width), 1);
    auto* ext = reinterpret_cast<_t_PDEObject*>(path.gstate().ext_gstate);
    return ext ? CosDict(ext->GetCosObjValue()).Get(atoms::CA).AsNumber().value_or(-1) : -1;
  }
  return -1;
}

class DocLineWidthsTest : public ContentTest {};

TEST_F(DocLineWidthsTest, NoThinStrokeIsLeftAndNothingGetsLighter) {
  const std::string before = Write(MakePdf(ThinPage()));
  const std::vector<double> thin = TracedWidths(before);
  // Guards against an empty trace, with which the later loop over the widths would have nothing to
  // check.
  ASSERT_GE(thin.size(), 3u);
  const PDDoc doc = OpenPath(before);
  EXPECT_TRUE(PDDocAdjustLineWidths(doc, 0.5f, 1.0f, kAdjustType3Glyphs | kAdjustTilingPatterns, 0,
                                    0, nullptr, nullptr));
  const std::string after = SaveCopy(doc);
  const std::vector<double> widths = TracedWidths(after);
  EXPECT_GE(widths.size(), thin.size());
  for (const double width : widths) EXPECT_GT(width, 0.5);
  // Each glyph keeps its own state dictionary, though both were written as new resources.
  const PDDoc reopened = OpenPath(after);
  EXPECT_NEAR(OpacityOfGlyph(reopened, 8), 0.3, 1e-6);
  EXPECT_NEAR(OpacityOfGlyph(reopened, 9), 0.7, 1e-6);

  // At four device pixels a point, so that a line 1 wide covers what a hairline's one pixel did.
  const CommandResult old_image = RunCommand("pdftoppm -r 288 -gray " + before);
  const CommandResult new_image = RunCommand("pdftoppm -r 288 -gray " + after);
  ASSERT_EQ(old_image.output.size(), new_image.output.size());
  size_t lighter = 0, darker = 0;
  // The page is 200 points square, or 800 by 800 pixels at 288 dpi, so the short text header of
  // the image ends before byte 20.
  for (size_t i = 20; i < old_image.output.size(); ++i) {
    // Goes through uint8_t because char may be signed, and white, 255, would then compare as -1.
    // Higher values are lighter: a rise must exceed 16 to count, but any drop counts as darker.
    const int was = static_cast<uint8_t>(old_image.output[i]);
    const int now = static_cast<uint8_t>(new_image.output[i]);
    lighter += now > was + 16;
    darker += now < was;
  }
  // Only where the hairline ends: its last pixels are drawn whole, a line's butt end is not.
  EXPECT_LE(lighter, 2u);
  EXPECT_GT(darker, 0u);
}

// The dark pixels of page 1 drawn four times its size.
size_t DarkPixels(PDDoc doc) {
  const PDPage page = PDDocAcquirePage(doc, 0);
  // Four pixels a point over a 400 pixel square covers a 100 point page, the MediaBox size used by
  // the test that calls this.
  const KSFixedMatrix matrix = {4 * kKSFixedOne, 0, 0, 4 * kKSFixedOne, 0, 0};
  const KSFixedRect area = {0, 400 * kKSFixedOne, 400 * kKSFixedOne, 0};
  // Starts white so that places nothing is drawn on do not count as dark. The buffer holds three
  // bytes a pixel and the count below is of bytes, so a black pixel adds three. That leaves
  // comparisons between two results sound.
  Bytes pixels(400 * 400 * 3, 0xFF);
  PDPageDrawContentsToMemory(page, 0, &matrix, nullptr, 0, atoms::DeviceRGB, 8, &area,
                             pixels.data(), static_cast<int32_t>(pixels.size()), nullptr, nullptr);
  PDPageRelease(page);
  return static_cast<size_t>(
      std::count_if(pixels.begin(), pixels.end(), [](uint8_t value) { return value < 128; }));
}

TEST_F(DocLineWidthsTest, TheDocumentDrawsTheWidenedGlyphsAtOnce) {
  const PDDoc doc = Open(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 4 0 R"
      "/Resources<</Font<</T 5 0 R>>>>>>",
      StreamObject("", "0 g BT /T 20 Tf 20 20 Td (a) Tj ET"),
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]"
      "/CharProcs<</a 6 0 R>>/Encoding<</Type/Encoding/Differences[97/a]>>"
      "/FirstChar 97/LastChar 97/Widths[1000]>>",
      StreamObject("", "1000 0 0 0 1000 1000 d1 10 w 0 0 m 1000 1000 l S"),
  }));
  // Drawn before the adjustment on purpose: the same open document has then already rendered the
  // old glyph, and the second drawing must not repeat it.
  const size_t thin = DarkPixels(doc);
  // 100 units of the glyph are 2 points at 20 points a font unit of 1000.
  EXPECT_TRUE(PDDocAdjustLineWidths(doc, 50, 100, kAdjustType3Glyphs, 0, 0, nullptr, nullptr));
  const size_t wide = DarkPixels(doc);
  // The stroke goes from 10 to 100 glyph units, or 0.2 to 2 points and 0.8 to 8 pixels here. Five
  // times leaves room for edge smoothing below the nominal ten.
  EXPECT_GT(wide, thin * 5);
  EXPECT_EQ(wide, DarkPixels(OpenPath(SaveCopy(doc))));
}

// The outcome depends on the order of the entries in the font dictionary. Object 7 has no Subtype,
// and fonts listed after it are not reached, though the pass still reports success.
TEST_F(DocLineWidthsTest, AFontWithoutASubtypeEndsTheWalkOverTheFonts) {
  const auto page_with_fonts = [](const char* fonts) {
    return MakePdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Count 1/Kids[3 0 R]>>",
        std::string("<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 4 0 R"
                    "/Resources<</Font<<") +
            fonts + ">>>>>>",
        // Text as wide as this keeps the page as it is, and so its resources.
        StreamObject("", "0 g 60 w BT /T 20 Tf 20 20 Td (a) Tj ET"),
        "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]"
        "/CharProcs<</a 6 0 R>>/Encoding<</Type/Encoding/Differences[97/a]>>"
        "/FirstChar 97/LastChar 97/Widths[1000]>>",
        StreamObject("", "1000 0 0 0 1000 1000 d1 10 w 0 0 m 1000 1000 l S"),
        "<</Type/Font/BaseFont/Helvetica>>",
    });
  };
  // Parses object 6 afresh from the open document, so it sees the glyph stream as the pass left
  // it. A glyph without a path gives -1, which matches neither expected width.
  const auto glyph_width = [](PDDoc doc) {
    const Ref<_t_PDEContent> glyph =
        PDEParseContent(CosDocGetObjByID(doc->cos, 6), nullptr, nullptr, kReaderDefaultTextState);
    for (int32_t i = 0; i < glyph->size(); ++i) {
      if (glyph->Get(i)->GetType() != kPDEPath) continue;
      return KSFixedToFloat(static_cast<_t_PDEPath&>(*glyph->Get(i)).gstate().line_width);
    }
    return -1.0f;
  };
  struct Case {
    const char* fonts;
    float width;
  };
  // With /T first its glyph is widened from 10 to 100 before the walk stops at /H. With /H first
  // the walk has ended by then and the glyph keeps its 10.
  const Case cases[] = {{"/T 5 0 R/H 7 0 R", 100}, {"/H 7 0 R/T 5 0 R", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fonts);
    const PDDoc doc = Open(page_with_fonts(c.fonts));
    EXPECT_TRUE(PDDocAdjustLineWidths(doc, 50, 100, kAdjustType3Glyphs, 0, 0, nullptr, nullptr));
    EXPECT_EQ(glyph_width(doc), c.width);
  }
}

TEST_F(DocLineWidthsTest, ACancelledPassChangesNothing) {
  const PDDoc doc = Open(MakePdf(ThinPage()));
  // A non-zero return asks the pass to stop, and it then returns false.
  const auto cancel = [](int32_t, int32_t, float, void*) -> int32_t { return 1; };
  EXPECT_FALSE(PDDocAdjustLineWidths(doc, 0.5f, 1.0f, 3, 0, 0, cancel, nullptr));
  // Compares with a newly written copy of the same page, so a width altered before the
  // cancellation took effect would show up.
  EXPECT_EQ(TracedWidths(SaveCopy(doc)), TracedWidths(Write(MakePdf(ThinPage()))));
  // A range that ends before it starts does nothing.
  EXPECT_TRUE(PDDocAdjustLineWidths(doc, 0.5f, 1.0f, 3, 0, -1, cancel, nullptr));
}

}  // namespace
}  // namespace zolf::test

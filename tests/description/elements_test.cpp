/*
 * Tests the descriptions of page elements, as trees of objects and as text written straight out,
 * along with the smaller values they are made of, such as text states, path segments and colours.
 * Load replaces the fixture's document, opens its page and wraps the content in a group; Describe
 * turns a member into a tree, writes it as text and destroys the tree, and the tests search that
 * text for keys in their order. Further tests draw a group on a page of a new document and read
 * back its box and content. The tests of plain values need no page.
 */
#include <regex>
#include <string>
#include <vector>

#include "cos/objects/views.h"
#include "description/cos_text.h"
#include "description/document_wrapper.h"
#include "description/element_depth.h"
#include "description/elements.h"
#include "description/error_records.h"
#include "document/fixtures.h"
#include "runtime/host_memory.h"
#include "support/failing_allocator.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_ext_gstate.h"
#include "zolf/cos_doc.h"
#include "zolf/page.h"
#include "zolf/page_content.h"

namespace zolf::test {
namespace {

using namespace description;

std::string Text(CosObj obj) {
  std::string text;
  CosObjToText(obj, text, 6, false, false, false, false);
  return text;
}

constexpr KSFixed F(int n) { return n * kKSFixedOne; }

constexpr char kHelvetica[] =
    "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>";

// A page whose content is `content`, with a font F1, a Properties resource P0 and `resources`.
class ElementsTest : public DocumentTest {
 protected:
  // Lets go of what the last call opened, so a test may load several times. The resources go into
  // the page's Resources dictionary as they stand, so they have to be whole pairs of key and
  // value. P0 is object 6 and carries MCID 7, which the container test looks for.
  void Load(const std::string& content, const std::string& font = kHelvetica,
            const std::string& resources = "") {
    Release();
    doc_ = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</Font<</F1 "
         "5 0 R>>/Properties<</P0 6 0 R>>" +
             resources + ">>>>",
         StreamObject("", content), font, "<</MCID 7/Lang(en)>>"}));
    CosDocAttachErrorCollector(PDDocGetCosDoc(doc_), &errors_);
    page_ = PDDocAcquirePage(doc_, 0);
    content_ = PDPageAcquirePDEContent(page_, nullptr);
    group_ = std::make_unique<CPDFElementGroup>(content_, page_);
  }
  void TearDown() override { Release(); }
  // The group goes before the content and the page it was made from. This runs before the first
  // load as well as after the last, so it has to bear finding nothing to release.
  void Release() {
    group_.reset();
    if (page_) {
      PDPageReleasePDEContent(page_, nullptr);
      PDPageRelease(page_);
      page_ = nullptr;
    }
  }
  // The text of member i's description, which is destroyed.
  std::string Describe(size_t i) const {
    const CosObj d = group_->Elements().at(i).DescribeToCosObj();
    const std::string text = Text(d);
    CosObjDestroy(d);
    return text;
  }

  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
  PDEContent content_ = nullptr;
  std::unique_ptr<CPDFElementGroup> group_;
  CPDFErrorCollector errors_;
};

TEST_F(ElementsTest, TextRunsCountTheSizeOnceAndMoveTheMatrixScaleIntoIt) {
  Load(
      "BT /F1 12 Tf 10 20 Td (ab) Tj ET 0 0 1 1 re f BT /F1 10 Tf 2 0 0 2 5 5 Tm 1 0 0 rg (c) Tj "
      "ET");
  ASSERT_EQ(group_->Elements().size(), 3u);
  const std::string plain = Describe(0);
  EXPECT_NE(plain.find("/Type /PDEText "), std::string::npos) << plain;
  EXPECT_NE(plain.find("/text (ab)"), std::string::npos) << plain;
  EXPECT_NE(plain.find("/font-size (12.000pt)"), std::string::npos) << plain;
  EXPECT_NE(plain.find("/number_of_runs 1 /number_of_chars 2"), std::string::npos) << plain;
  EXPECT_NE(plain.find("/text_matrix [1 0 0 1 10 20]"), std::string::npos) << plain;
  // Tf 10 under a matrix that scales by 2 is described as 20 points, and the matrix keeps just its
  // place, 5 5. Leaving the 2 in both would count it twice.
  const std::string scaled = Describe(2);
  EXPECT_NE(scaled.find("/font-size (20.000pt) /color (rgb(255, 0, 0))"), std::string::npos)
      << scaled;
  EXPECT_NE(scaled.find("/text_matrix [1 0 0 1 5 5] /skew 0 /angle 0"), std::string::npos)
      << scaled;
}

TEST_F(ElementsTest, TextRunsFoldTheirSizeScalingAndRiseIntoTheMatrix) {
  // The spacings are scaled with the size; the rise lifts the run in the matrix.
  const std::tuple<std::string, std::string, std::string, std::string> cases[] = {
      {"BT /F1 16 Tf 1 Tc 2 Tw 1 Tr 50 Tz 3 Ts 2 0 0 2 10 20 Tm (a) Tj ET",
       "/text_state <</char_spacing 2 /word_spacing 4 /render_mode 1 ",
       "/text_matrix [1 0 0 1 10 26] /skew 0 /angle 0", "32.000pt"},
      {"BT /F1 10 Tf 5 Ts 50 Tz 1 0 0 1 100 100 Tm (a) Tj ET", "/text_state <<",
       "/text_matrix [1 0 0 1 100 105] /skew 0 /angle 0", "10.000pt"},
  };
  for (const auto& [content, state, matrix, size] : cases) {
    Load(content);
    const std::string run = Describe(0);
    const size_t at = run.find(state);
    ASSERT_NE(at, std::string::npos) << run;
    // Cut down to the text state's own dictionary, so that a key of the same name elsewhere in the
    // run cannot match.
    const std::string described_state = run.substr(at, run.find(">>", at) - at);
    for (const char* key : {"/size", "/horizontal_scale", "/text_rise"}) {
      EXPECT_EQ(described_state.find(key), std::string::npos) << described_state;
    }
    EXPECT_NE(run.find(matrix), std::string::npos) << run;
    EXPECT_NE(run.find("/font-size (" + size + ")"), std::string::npos) << run;
  }
}

// The text is read in a stand-in, and described in the font that the file names.
TEST_F(ElementsTest, TextInAFontThatCannotBeReadNamesThatFont) {
  // The font declares codes 32 to 126 but lists no widths. Its name and type still have to come
  // from this dictionary, not from the font used for reading.
  Load("BT /F1 12 Tf 10 20 Td (ab) Tj ET",
       "<</Type/Font/Subtype/TrueType/BaseFont/Georgia/FirstChar 32/LastChar 126/Widths[]"
       "/Encoding/WinAnsiEncoding>>");
  ASSERT_EQ(group_->Elements().size(), 1u);
  const std::string text = Describe(0);
  EXPECT_NE(text.find("/font <</name (Georgia) /family_name (Georgia)"), std::string::npos) << text;
  EXPECT_NE(text.find("/font_type (TrueType)"), std::string::npos) << text;
  EXPECT_NE(text.find("/font-family (Georgia)"), std::string::npos) << text;
}

// Font, graphic state, text state and CSS descriptions written through stand-ins read as the copies
// would, at every depth and for values seen again.
TEST_F(ElementsTest, StandInsWriteAsTheCopiesWould) {
  Load(
      "BT /F1 12 Tf 1 0 0 rg (ab) Tj /F1 9 Tf 0 1 0 rg 1 Tc (c) Tj 1 0 0 rg 2 Tc (f) Tj ET "
      "/Span BMC BT /F1 10 Tf (d) Tj ET /P BMC 2 w 0 0 1 RG BT /F1 8 Tf (e) Tj ET "
      "0 0 5 5 re S EMC EMC 2 w 0 0 1 RG 0 0 5 5 re S");
  ASSERT_EQ(group_->Elements().size(), 3u);
  // Describes the members and writes them one after the other, using copies when stand_ins is
  // null. The table is looked up by handle, so its entries are forgotten once the tree they were
  // made for is destroyed and before the next one is made.
  const auto all = [&](CosTextStandIns* stand_ins) {
    const DescriptionRun run(stand_ins);
    std::string texts;
    for (const CPDFElement& element : group_->Elements()) {
      const CosObj d = element.DescribeToCosObj();
      CosObjToText(d, texts, {.fraction_digits = 6, .stand_ins = stand_ins});
      CosObjDestroy(d);
      if (stand_ins) stand_ins->ForgetStandIns();
    }
    // Each description takes a new Index, so two passes differ in it even when all else agrees;
    // the number is cut out before they are compared.
    return std::regex_replace(texts, std::regex("/Index [0-9]+"), "/Index");
  };
  const std::string copied = all(nullptr);
  CosTextStandIns stand_ins;
  EXPECT_EQ(all(&stand_ins), copied);
  // The compared text has to hold a font, a graphic state and a colour, or two texts that both
  // lack them would pass as equal.
  EXPECT_NE(copied.find("/font <</name (Helvetica)"), std::string::npos) << copied;
  EXPECT_NE(copied.find("/LineWidth 2"), std::string::npos) << copied;
  EXPECT_NE(copied.find("/Values [1 0 0]"), std::string::npos) << copied;
}

// Text and path elements written straight to text read as their trees do, stand-ins or not, with
// the same failures recorded; other elements, and the clips of any, go through the tree.
TEST_F(ElementsTest, ElementsWrittenStraightToTextReadAsTheirTrees) {
  // Between them the cases bring in an escaped bracket, changes of font, colour, spacing, rise and
  // matrix, lines, a curve and a rectangle, a clip, a container with an MCID, and a font that
  // cannot be read.
  const struct {
    const char* content;
    const char* font;
  } kCases[] = {
      {"BT /F1 12 Tf 1 0 0 rg (a\\(b) Tj /F1 9 Tf 0 1 0 rg 1 Tc 3 Ts (c) Tj 2 0 0 2 5 5 Tm (f) Tj "
       "ET 2 w 0 0 1 RG 1 0 0 1 3 4 cm 0 0 m 5 5 l 1 2 3 4 5 6 c h S 0 0 5 5 re f*",
       kHelvetica},
      {"0 0 50 50 re W n BT /F1 10 Tf (clipped) Tj ET 0 0 m 9 9 l S", kHelvetica},
      {"/Span <</MCID 3>> BDC BT /F1 10 Tf (d) Tj ET EMC q 0.5 g BT /F1 8 Tf (e) Tj ET Q",
       kHelvetica},
      {"BT /F1 12 Tf 10 20 Td (ab) Tj ET",
       "<</Type/Font/Subtype/TrueType/BaseFont/Georgia/FirstChar 32/LastChar 126/Widths[]"
       "/Encoding/WinAnsiEncoding>>"},
  };
  for (const auto& c : kCases) {
    Load(c.content, c.font);
    ASSERT_FALSE(group_->Elements().empty()) << c.content;
    // With sharing off the run is given no table, though the writer is still handed one; the tree
    // and the straight text have to agree both ways.
    for (const bool sharing : {false, true}) {
      const auto all = [&](bool straight) {
        // Cleared for each pass, because the recorded messages are added to the text below: the
        // two ways must fail alike and in the same order.
        errors_.errors.clear();
        CosTextStandIns stand_ins;
        const DescriptionRun run(sharing ? &stand_ins : nullptr);
        const CosTextOptions options{.fraction_digits = 6, .stand_ins = &stand_ins};
        std::string texts;
        for (const CPDFElement& element : group_->Elements()) {
          if (straight) {
            element.DescribeToText(texts, options);
          } else {
            const CosObj d = element.DescribeToCosObj();
            CosObjToText(d, texts, options);
            CosObjDestroy(d);
          }
          texts += '\n';
          stand_ins.ForgetStandIns();
        }
        for (const CPDFError& error : errors_.errors) texts += error.Message() + '\n';
        return std::regex_replace(texts, std::regex("/Index [0-9]+"), "/Index");
      };
      const std::string tree = all(false);
      EXPECT_EQ(all(true), tree) << c.content;
    }
  }
}

// Stand-ins are found by handle through every growth of the table, the last source of one added
// twice wins, and forgotten ones are found no more.
TEST(CosTextStandInsTable, FindsEveryStandInUntilForgotten) {
  CosTextStandIns table;
  EXPECT_TRUE(table.Empty());
  EXPECT_EQ(table.SourceOf(0x80000001), kCosNullObj);
  // These handles differ in their upper half alone, so a table that looked at the lower half would
  // take them all for one.
  const auto stand_in = [](uint64_t i) { return CosObj{(i << 32) | 0x80000000u}; };
  // The second round fills the emptied table again with sources one higher, so an entry left over
  // from the first would answer with the wrong number.
  for (int round = 0; round < 2; ++round) {
    for (uint64_t i = 1; i <= 5000; ++i) table.Add(stand_in(i), i + round);
    table.Add(stand_in(7), 70000);
    EXPECT_FALSE(table.Empty());
    for (uint64_t i = 1; i <= 5000; ++i) {
      ASSERT_EQ(table.SourceOf(stand_in(i)), i == 7 ? 70000 : i + round) << i;
    }
    EXPECT_EQ(table.SourceOf(stand_in(5001)), kCosNullObj);
    EXPECT_EQ(table.SourceOf(kCosNullObj), kCosNullObj);
    table.ForgetStandIns();
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.SourceOf(stand_in(1)), kCosNullObj);
  }
}

TEST_F(ElementsTest, EachDescriptionTakesANewIndex) {
  Load("0 0 10 10 re f");
  const std::string first = Describe(0), second = Describe(0);
  EXPECT_NE(first, second);
  // Index stands before Bounds, so the texts from Bounds on have to be equal although the whole
  // texts differ.
  EXPECT_EQ(first.substr(first.find("/Bounds")), second.substr(second.find("/Bounds")));
}

TEST_F(ElementsTest, PathsNameTheirPaintAndSegments) {
  Load("1 2 3 4 re f 0 0 m 5 5 l S 0 0 m 5 0 l 5 5 l h B* 0 0 m 1 1 l n");
  // A rectangle stays one segment with its x, y, width and height, and closepath comes without
  // numbers. The path that n ends without painting is still an element, named Invisible.
  const struct {
    const char* operation;
    const char* segments;
  } cases[] = {
      {"(Fill)", "[1 2 3 4(rectpath)]"},
      {"(Stroke)", "[0 0(moveto)5 5(lineto)]"},
      {"(Stroke & EOFill)", "[0 0(moveto)5 0(lineto)5 5(lineto)(closepath)]"},
      {"(Invisible)", "[0 0(moveto)1 1(lineto)]"},
  };
  ASSERT_EQ(group_->Elements().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string text = Describe(i);
    EXPECT_NE(text.find(std::string("/Path <</Operation ") + cases[i].operation + " /segments " +
                        cases[i].segments),
              std::string::npos)
        << text;
  }
}

TEST_F(ElementsTest, ContainersListTheirSubtreeAndKeepTheirProperties) {
  Load(
      "/Span <</MCID 3/ActualText(Hi)>> BDC 0 0 1 1 re f EMC /P /P0 BDC 0 0 1 1 re S EMC "
      "/Note BMC /P <</MCID 9>> BDC EMC EMC");
  ASSERT_EQ(group_->Elements().size(), 3u);
  // The inline dictionary goes in as a copy, so that it can be described again.
  EXPECT_NE(Describe(0).find("/tags <</MCID 3"), std::string::npos);
  const std::string span = Describe(0);
  EXPECT_NE(span.find("/Container <</tag /Span /MCID 3 /tags <</MCID 3 /ActualText (Hi)"),
            std::string::npos)
      << span;
  EXPECT_NE(span.find("/replacement_text (Hi) /Elements [<</Type /PDEPath"), std::string::npos)
      << span;
  // A resource dictionary stays where it is: it goes in by reference, every time.
  for (int twice = 0; twice < 2; ++twice) {
    // Object 6 is the resource that P0 names, and the MCID 7 is read from it.
    const std::string named = Describe(1);
    EXPECT_NE(named.find("/tag /P /MCID 7 /tags  6 0 R "), std::string::npos) << named;
  }
  EXPECT_NE(Describe(2).find("/Container <</tag /Note /Elements [<</Type /PDEContainer"),
            std::string::npos);
  EXPECT_TRUE(errors_.errors.empty());
  std::vector<int32_t> mcids;
  CPDFElementGroup::CollectMCIDs(content_, page_, mcids);
  // Collected in content order and through the nesting: 9 belongs to the P inside Note, while Note
  // itself, without an MCID, adds nothing.
  EXPECT_EQ(mcids, (std::vector<int32_t>{3, 7, 9}));
  EXPECT_FALSE(group_->IsOnlyText());
}

// As deep as the reader nests marked content, and past that (a printer's writer leaves hundreds of
// sequences open), the description holds every one.
TEST_F(ElementsTest, ContainersAsDeepAsTheReaderKeepsThemAreDescribed) {
  std::string content;
  // No EMC closes any of the 300 sequences. MCIDs 0 and 299 are the outermost and the innermost
  // container, and the path lies inside the last.
  for (int i = 0; i < 300; ++i) content += "/P <</MCID " + std::to_string(i) + ">> BDC ";
  Load(content + "0 0 1 1 re f");
  ASSERT_EQ(group_->Elements().size(), 1u);
  const std::string text = Describe(0);
  EXPECT_NE(text.find("/MCID 0 "), std::string::npos);
  EXPECT_NE(text.find("/MCID 299 "), std::string::npos);
  EXPECT_NE(text.find("/Type /PDEPath"), std::string::npos);
  EXPECT_TRUE(errors_.errors.empty());
}

TEST_F(ElementsTest, ImagesGiveTheirResolutionAndZeroForNoExtent) {
  // At one byte a sample, 100 * 100 samples take 20000 hex digits, and the > ends them.
  const std::string samples = std::string(20000, '0') + ">";
  Load("q 50 0 0 200 0 0 cm BI /W 100 /H 100 /BPC 8 /CS /G /F /AHx ID " + samples + " EI Q " +
       "q 0 0 0 200 0 0 cm BI /W 100 /H 100 /BPC 8 /CS /G /F /AHx ID " + samples + " EI Q");
  ASSERT_EQ(group_->Elements().size(), 2u);
  const std::string placed = Describe(0);
  EXPECT_NE(placed.find("/Image <</width 100 /height 100 /bits_per_component 8"), std::string::npos)
      << placed;
  // 100 samples over 50 points are 100 * 72 / 50 = 144 to the inch, and over 200 points 36. The
  // second image is 0 wide, where that division has no answer and 0 is given instead.
  EXPECT_NE(placed.find("/resolution_horizontal 144 /resolution_vertical 36"), std::string::npos)
      << placed;
  const std::string flat = Describe(1);
  EXPECT_NE(flat.find("/resolution_horizontal 0 /resolution_vertical 36"), std::string::npos)
      << flat;
}

TEST_F(ElementsTest, InlineImagesNameTheirFiltersInFull) {
  // Four gray samples, run-length coded, then hex coded.
  Load(
      "q 2 0 0 2 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /G /F [/AHx /RL] ID 0300FF00FF80> EI Q "
      "q 2 0 0 2 9 9 cm BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04 EI Q");
  ASSERT_EQ(group_->Elements().size(), 2u);
  const std::string coded = Describe(0);
  // The short names AHx and RL come out in full and in the order of decoding. An image without
  // filters, as below, gives an empty list and not a missing key.
  EXPECT_NE(coded.find("/filters [(ASCIIHexDecode)(RunLengthDecode)]"), std::string::npos) << coded;
  const std::string plain = Describe(1);
  EXPECT_NE(plain.find("/filters []"), std::string::npos) << plain;
}

// The filter record and the decode values come from the library's allocator; when it refuses
// them, the rest of the image is still described.
TEST_F(ElementsTest, AnImageWhoseFiltersOrDecodeFindNoMemoryIsStillDescribed) {
  // The host is asked for each block with the library's header in front of it.
  static RefusingSizes memory(1);
  memory.Restart();
  // Twenty colorants, so 40 decode values; ten filters.
  std::string names, decode;
  for (char c = 'a'; c < 'a' + 20; ++c) names += std::string("/") + c, decode += "0 1 ";
  std::string data(20, '\x01');
  // Each round turns a byte into two digits and adds the closing >, so a length n becomes 2n + 1:
  // 20 bytes grow to 41, then 83, and after ten rounds to 21503. The ten filters take this back to
  // the 20 bytes that one sample of twenty colorants needs.
  for (int i = 0; i < 10; ++i) {
    std::string hex;
    for (const unsigned char byte : data)
      hex += "0123456789ABCDEF"[byte >> 4], hex += "0123456789ABCDEF"[byte & 15];
    data = hex + ">";
  }
  Load("q 2 0 0 2 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /N20 /D [" + decode +
           "] /F [/AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx] ID " + data + " EI Q",
       kHelvetica,
       "/ColorSpace<</N20[/DeviceN[" + names +
           "]/DeviceGray<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>]>>");
  ASSERT_EQ(group_->Elements().size(), 1u);
  // With memory at hand both keys are there, so their loss below can be put down to the refusal.
  const std::string all = Describe(0);
  EXPECT_NE(all.find("/filters [(ASCIIHexDecode)(ASCIIHexDecode)"), std::string::npos) << all;
  EXPECT_NE(all.find("/decode_array [0 1 0 1"), std::string::npos) << all;

  const size_t filter_record = offsetof(PDEFilterArray, spec) + 10 * sizeof(PDEFilterSpec);
  const size_t decode_values = 40 * sizeof(KSFixed);
  for (const size_t refused : {filter_record, decode_values}) {
    SCOPED_TRACE(refused);
    // The host sees the library's header on top of the block, so the size to refuse has to include
    // it.
    memory.refused_from = refused + HostBlockOverhead();
    std::string text;
    EXPECT_EQ(Try([&] { text = Describe(0); }), kNoError);
    memory.refused_from = SIZE_MAX;
    EXPECT_NE(text.find("/width 1 /height 1"), std::string::npos) << text;
    // Both checks work in two directions: filters comes out empty exactly when its own record was
    // refused, and decode_array is left out exactly when its values were.
    EXPECT_EQ(text.find("/filters []") != std::string::npos, refused == filter_record) << text;
    EXPECT_EQ(text.find("/decode_array") == std::string::npos, refused == decode_values) << text;
  }
}

TEST_F(ElementsTest, AFormThatDrawsItselfIsDescribedOnceInside) {
  // Object 5 is the form, and its own resources name it again as Fm0. The fixture's members are
  // set as Load would set them, so TearDown releases them too.
  doc_ = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R"
                       "/Resources<</XObject<</Fm0 5 0 R>>>>>>",
                       StreamObject("", "/Fm0 Do"),
                       StreamObject("/Subtype/Form/BBox[0 0 50 50]/Resources<</XObject<</Fm0 5 0 "
                                    "R>>>>",
                                    "0 0 10 10 re f /Fm0 Do")}));
  page_ = PDDocAcquirePage(doc_, 0);
  content_ = PDPageAcquirePDEContent(page_, nullptr);
  group_ = std::make_unique<CPDFElementGroup>(content_, page_);
  ASSERT_EQ(group_->Elements().size(), 1u);
  const std::string text = Describe(0);
  size_t forms = 0;
  for (size_t at = text.find("/Type /PDEForm"); at != std::string::npos;
       at = text.find("/Type /PDEForm", at + 1))
    ++forms;
  // One for the form on the page and one for the same form inside it, whose Elements are left
  // empty; going further down would never end.
  EXPECT_EQ(forms, 2u) << text;
  EXPECT_NE(text.find("/Form <</Elements []"), std::string::npos) << text;
  EXPECT_NE(text.find("/Type /PDEPath"), std::string::npos) << text;
}

TEST_F(ElementsTest, CommonKeysAndTheGroupsBounds) {
  Load("0 w 0 0 10 10 re f 20 20 10 10 re f");
  const std::string text = Describe(0);
  const size_t index = text.find("/Index "), bounds = text.find(" /Bounds [");
  ASSERT_NE(bounds, std::string::npos);
  EXPECT_EQ(text.substr(0, index), "<</Type /PDEPath ");
  EXPECT_NE(text.find("] /Matrix [1 0 0 1 0 0] /Page 0 /GraphicState"), std::string::npos) << text;
  KSFixedRect a, b;
  PDEElementGetBBox(group_->Elements()[0].GetPDEElement(), &a);
  PDEElementGetBBox(group_->Elements()[1].GetPDEElement(), &b);
  // The first rectangle lies low on the left and the second high on the right, so the union takes
  // left and bottom from one, top and right from the other.
  EXPECT_EQ(group_->GetBounds().left, a.left);
  EXPECT_EQ(group_->GetBounds().top, b.top);
  EXPECT_EQ(group_->GetVisibleBounds().right, b.right);
  EXPECT_EQ(group_->GetVisibleBounds().bottom, a.bottom);
}

// Kinds without a description of their own, such as shadings and marked-content points, are
// described as empty dictionaries.
TEST_F(ElementsTest, ShadingsAndPointsAreEmptyDictionaries) {
  Load("q 10 20 30 40 re W n /Sh0 sh Q /Tag MP", kHelvetica,
       "/Shading<</Sh0<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 1 0]"
       "/Function<</FunctionType 2/Domain[0 1]/N 1>>>>>>");
  ASSERT_EQ(group_->Elements().size(), 2u);
  EXPECT_EQ(Describe(0), "<<>>");
  EXPECT_EQ(Describe(1), "<<>>");
}

// Draws the group alone on a new page, and reads back that page's box and content.
void DrawGroup(CPDFElementGroup& group, bool outline, double (&box)[4], std::string& content) {
  CPDFDoc scratch;
  group.DrawToNewPage(scratch, outline);
  // A failed assertion returns from this helper alone, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well. The box is filled as left, bottom, right, top.
  ASSERT_EQ(PDDocGetNumPages(scratch.Doc()), 1);
  const PDPage drawn = PDDocAcquirePage(scratch.Doc(), 0);
  CosDict(PDPageGetCosObj(drawn)).FindArray("MediaBox").ReadNumbers(box);
  const Bytes data = CosStream(CosDict(PDPageGetCosObj(drawn)).Get("Contents")).ReadAll();
  PDPageRelease(drawn);
  content.assign(data.begin(), data.end());
}

TEST_F(ElementsTest, GroupsDrawInReadingOrderWithOutlines) {
  Load(
      "/P <</MCID 9>> BDC 0 w 10 10 1 4 re f EMC /P <</MCID 5>> BDC 0 w 10 10 1 1 re f EMC "
      "/P <</MCID 2>> BDC EMC");
  std::vector<int32_t> mcids;
  CPDFElementGroup::CollectMCIDs(content_, page_, mcids);
  const std::vector<CPDFElement>& members = group_->Elements();
  // The order is that of mcids, which is {9, 5, 2} as the content has it, and not that of the
  // numbers: 9 comes before 5. An MCID that is not in the list, as in the third check, comes after
  // one that is.
  EXPECT_TRUE(CPDFElementGroup::CompareByMCIDOrder(mcids, members[0], members[1]));
  EXPECT_FALSE(CPDFElementGroup::CompareByMCIDOrder(mcids, members[1], members[0]));
  EXPECT_TRUE(CPDFElementGroup::CompareByMCIDOrder({5}, members[1], members[0]));  // 9 is not there

  double box[4] = {};
  std::string content;
  ASSERT_NO_FATAL_FAILURE(DrawGroup(*group_, true, box, content));
  const KSFixedRect bounds = group_->GetBounds();
  EXPECT_NEAR(box[2] - box[0], 3, 1e-4);  // widened round the middle
  // Each side is halved before the two are added, so that the sum stays within the fixed-point
  // range.
  EXPECT_NEAR((box[0] + box[2]) / 2, KSFixedToFloat(bounds.left / 2 + bounds.right / 2), 1e-4);
  EXPECT_NEAR(box[3] - box[1], KSFixedToFloat(bounds.top - bounds.bottom), 1e-4);
  size_t outlines = 0;
  for (size_t at = content.find(" re\nS"); at != std::string::npos;
       at = content.find(" re\nS", at + 1)) {
    ++outlines;
  }
  EXPECT_EQ(outlines, 3u) << content;  // the empty container's too
  EXPECT_NE(content.find("1 0 0 RG"), std::string::npos) << content;
  // The outlines' state sets no rendering intent, so none is written.
  EXPECT_EQ(content.find(" ri"), std::string::npos) << content;
}

// Saved, the page's box is the group's to the precision of its 16.16 numbers, and not rounded to
// six digits (hundredths, for a box past a thousand points).
TEST_F(ElementsTest, AGroupsPageKeepsItsBoxWhenSaved) {
  Load("0 w 10.12345 20.5 1000.5 1070.3 re f");
  CPDFDoc scratch;
  group_->DrawToNewPage(scratch, false);
  const PDDoc saved = OpenPath(SaveCopy(scratch.Doc()));
  const PDPage drawn = PDDocAcquirePage(saved, 0);
  double box[4] = {};
  CosDict(PDPageGetCosObj(drawn)).FindArray("MediaBox").ReadNumbers(box);
  PDPageRelease(drawn);
  const KSFixedRect bounds = group_->GetBounds();
  // MediaBox has the bottom second, while the rectangle type has the top there. The tolerance
  // below is a little more than one 16.16 step, 1/65536 or about 0.000015.
  const KSFixed wanted[4] = {bounds.left, bounds.bottom, bounds.right, bounds.top};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i], wanted[i] / 65536.0, 2e-5) << i;
  // Each with the fewest places that give its 16.16 number: 20.25, not 20.2500000.
  const std::string saved_text = ReadFile(SaveCopy(scratch.Doc()));
  // The group's box reaches a quarter of a point past the path: a bottom of 20.5 gives 20.25, and
  // a top of 20.5 + 1070.3 gives 1091.05.
  EXPECT_NE(saved_text.find("MediaBox[9.87344 20.25 1010.87344 1091.05005]"), std::string::npos)
      << saved_text.substr(saved_text.find("MediaBox"), 60);
}

// A group without bounds still gets its page, three points on a side, holding its members.
TEST_F(ElementsTest, AGroupWithoutBoundsDrawsOnAThreePointPage) {
  Load("/P <</MCID 2>> BDC EMC");
  double box[4] = {};
  std::string content;
  ASSERT_NO_FATAL_FAILURE(DrawGroup(*group_, true, box, content));
  EXPECT_NEAR(box[2] - box[0], 3, 1e-4);
  EXPECT_NEAR(box[3] - box[1], 3, 1e-4);
  EXPECT_NE(content.find("/MCID 2"), std::string::npos) << content;
  EXPECT_NE(content.find(" re\nS"), std::string::npos) << content;
}

// A thin group at either end of the coordinate range gets a three-point page that still holds it,
// inside the range, rather than one whose widened side wrapped round to the other end.
TEST_F(ElementsTest, AThinGroupAtTheEndOfTheRangeKeepsItsPageInTheRange) {
  // The first rectangle has its middle at -32767.25, so three points round it would begin at
  // -32768.75; the page begins at -32768 instead, the lowest 16.16 number. The second has its
  // middle at 32767.25 and would end at 32768.75; its page ends at the highest number,
  // 32767.99998, and begins three points before. The first case's bottom is plain widening: 0 to 1
  // becomes -1 to 2.
  const struct {
    const char* content;
    double left, bottom;
  } kCases[] = {
      {"0 w -32767.5 0 0.5 1 re f", -32768, -1},
      {"0 w 32767 -32768 0.5 1 re f", 32764.99998, -32768},
  };
  for (const auto& c : kCases) {
    Load(c.content);
    double box[4] = {};
    std::string content;
    ASSERT_NO_FATAL_FAILURE(DrawGroup(*group_, false, box, content));
    EXPECT_NEAR(box[0], c.left, 1e-4) << c.content;
    EXPECT_NEAR(box[1], c.bottom, 1e-4) << c.content;
    EXPECT_NEAR(box[2] - box[0], 3, 1e-4) << c.content;
    EXPECT_NEAR(box[3] - box[1], 3, 1e-4) << c.content;
  }
}

TEST(ElementValues, RectanglesAndTypeNames) {
  const KSFixedRect r{F(10), F(200), F(110), F(100)};
  // The empty rectangle changes nothing in a union and the unbounded one nothing in an
  // intersection, so either can be the starting value when many rectangles are combined.
  EXPECT_EQ(CPDFFixedRect::Union(CPDFFixedRect::kEmpty, r).right, r.right);
  EXPECT_EQ(CPDFFixedRect::Intersect(CPDFFixedRect::kUnbounded, r).bottom, r.bottom);
  EXPECT_TRUE(CPDFFixedRect::IsEmpty(CPDFFixedRect::kEmpty));
  // The box of the transformed rectangle; an empty one comes back as it is.
  const KSFixedMatrix turn{0, F(2), -F(1), 0, F(5), 0};
  // The matrix sends x, y to 5 - y, 2x. So y from 100 to 200 gives -195 to -95 across, and x from
  // 10 to 110 gives 20 to 220 upwards.
  EXPECT_EQ(CPDFFixedRect::Transform(turn, r), (KSFixedRect{F(-195), F(220), F(-95), F(20)}));
  const KSFixedRect inverted{F(5), F(1), F(1), F(5)};
  EXPECT_EQ(CPDFFixedRect::Transform(turn, inverted), inverted);
  // DEFAULT answers for codes without a name, among them 14 and 20, which have named codes on both
  // sides.
  const std::pair<int32_t, const char*> names[] = {{0, "PDEContent"},
                                                   {1, "PDEText"},
                                                   {12, "PDEContainer"},
                                                   {14, "DEFAULT"},
                                                   {19, "PDEBeginContainer"},
                                                   {20, "DEFAULT"},
                                                   {23, "PDEXGroup"},
                                                   {24, "DEFAULT"},
                                                   {-1, "DEFAULT"}};
  for (const auto& [code, name] : names) EXPECT_STREQ(PDETypeCodeToName(code), name) << code;
}

TEST(ElementValues, TextStatesMoveTheScaleIntoTheSize) {
  PDETextState state{};
  state.flags = 8 | 16;
  state.font_size = F(10);
  state.h_scale = F(100);
  // The 2 moves from the matrix into the size, taking 10 to 20 and leaving 1 on the diagonal,
  // while the place stays at 7 and h_scale is not touched.
  const CPDETextStateEx scaled(state, {F(2), 0, 0, F(2), F(7), F(9)}, nullptr, false);
  EXPECT_EQ(scaled.state.font_size, F(20));
  EXPECT_EQ(scaled.state.h_scale, F(100));
  EXPECT_EQ(scaled.matrix.a, F(1));
  EXPECT_EQ(scaled.matrix.d, F(1));
  EXPECT_EQ(scaled.matrix.h, F(7));
  EXPECT_EQ(scaled.angle, 0);
  // A matrix of zeros has no scale to divide by; the size goes down to 0 with it.
  const CPDETextStateEx flat(state, {0, 0, 0, 0, F(7), F(9)}, nullptr, false);
  EXPECT_EQ(flat.state.font_size, 0);
}

TEST(ElementValues, PathDataSplitsIntoWholeSegments) {
  // Read from the left: 0 takes two numbers, the unknown 9 takes none, 1 takes two, 6 takes none,
  // and the curve, 2, would need more than the two numbers that are left.
  const int32_t data[] = {0, F(1), F(2), 9, 1, F(3), F(4), 6, 2, F(1), F(2)};
  const std::vector<CPDFPathSegment> segments =
      CPDFPathElement::ParseSegments(data, std::size(data));
  ASSERT_EQ(segments.size(), 4u);  // the cut curve is dropped
  EXPECT_EQ(segments[0].operands.size(), 2u);
  EXPECT_STREQ(CPDFPathSegment::OperatorName(segments[1].op), "Unknown!");
  EXPECT_TRUE(segments[1].operands.empty());
  EXPECT_EQ(segments[2].operands, (std::vector<KSFixed>{F(3), F(4)}));
  EXPECT_STREQ(CPDFPathSegment::OperatorName(segments[3].op), "closepath");
}

TEST(ElementValues, ReversedTextMirrorsItsBrackets) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"(ab)", u"(ba)"},
      {u"a(b", u"b)a"},
      {u"[", u"]"},
      {u"", u""},
      {u"{x}", u"{x}"},
      // A character beyond the Basic Multilingual Plane is one character, its surrogates kept in
      // their order.
      {u"a\U0001F600b", u"b\U0001F600a"},
      {u"\U00010900\U00010901", u"\U00010901\U00010900"}};
  // The input is taken as a copy, because ReverseUnits works in place. Brackets are swapped for
  // their partners as well as moved: a(b turned round is b(a, and mirrored b)a.
  for (auto [in, out] : cases) {
    CPDFTextElement::ReverseUnits(in);
    EXPECT_EQ(in, out);
  }
}

TEST(ElementValues, ColoursAsCss) {
  PDEColorSpace gray = PDEColorSpaceCreateFromName(KSAtomFromString("DeviceGray"));
  PDEColorSpace rgb = PDEColorSpaceCreateFromName(KSAtomFromString("DeviceRGB"));
  const struct {
    PDEColorSpace space;
    std::vector<KSFixed> values;
    const char* css;
  } cases[] = {
      {gray, {0}, "rgb(0,0,0)"},
      {gray, {kKSFixedOne}, "rgb(255, 255, 255)"},
      {gray, {kKSFixedOne / 2}, "rgb(128, 128, 128)"},
      {rgb, {kKSFixedOne, 0, 0}, "rgb(255, 0, 0)"},
      {nullptr, {kKSFixedOne}, "rgb(0,0,0)"},  // no conversion
  };
  for (const auto& c : cases) {
    PDEColorSpec spec{};
    spec.space = c.space;
    for (size_t i = 0; i < c.values.size(); ++i) spec.value.color[i] = c.values[i];
    // Gray 0 and a missing space give the same text, so the log is what tells them apart: the
    // handler's line has to be there exactly when there is no space.
    testing::internal::CaptureStderr();
    // One half of 255 is 127.5, which comes out as 128.
    EXPECT_EQ(CPDFElement::GetCSSColor(spec), c.css);
    // A conversion that fails is logged, and only then.
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged.find("HANDLER elements.cpp line ") != std::string::npos, !c.space) << logged;
  }
  PDERelease(reinterpret_cast<PDEObject>(gray));
  PDERelease(reinterpret_cast<PDEObject>(rgb));
}

TEST(ElementValues, StatesDescribeOnlyWhatIsSet) {
  CosDoc doc = CosDocCreate(0);
  PDEGraphicState state{};
  state.was_set = 0x20;
  state.line_width = F(5) / 2;
  CosObj d = DescribeGraphicState(state, doc);
  EXPECT_EQ(Text(d), "<</LineWidth 2.5 >>");
  CosObjDestroy(d);
  PDETextState text{};
  text.text_rise = F(3);
  d = DescribeTextState(text, doc);
  EXPECT_EQ(Text(d), "<</text_rise 3 >>");
  CosObjDestroy(d);
  // Without a document to make objects in, the answer is a null object and not an error.
  EXPECT_EQ(DescribeGraphicState(state, nullptr), kCosNullObj);
  EXPECT_EQ(DescribeTextState(text, nullptr), kCosNullObj);
  EXPECT_EQ(DescribeColorSpace(nullptr, nullptr), kCosNullObj);
  EXPECT_EQ(DescribeColor(PDEColorSpec{}, nullptr), kCosNullObj);
  CosDocClose(doc);
}

// Text knockout is on where the state does not say (its default), so it is written.
TEST(ElementValues, TransparencyIsWrittenOnlyWhereAnOpacityDiffers) {
  PDDoc pd = PDDocCreate();
  CosDoc doc = PDDocGetCosDoc(pd);
  struct Case {
    KSFixed fill;
    KSFixed stroke;
    const char* text;
  };
  // Full opacity for both fill and stroke leaves the whole Transparency dictionary out, although a
  // blend mode was set. The #20 in the first case is how a name writes a space.
  const Case cases[] = {
      {kKSFixedOne / 2, kKSFixedOne,
       "<</Transparency <</Fill 0.5 /Stroke 1 /Blend#20Mode /Normal /Text#20Knockout true \t>> >>"},
      {kKSFixedOne, kKSFixedOne, "<<>>"},
  };
  for (const Case& c : cases) {
    PDEExtGState ext = PDEExtGStateCreateNew(doc);
    PDEExtGStateSetOpacityFill(ext, c.fill);
    PDEExtGStateSetOpacityStroke(ext, c.stroke);
    PDEExtGStateSetBlendMode(ext, KSAtomFromString("Normal"));
    PDEGraphicState state{};
    state.was_set = 2048;
    state.ext_gstate = ext;
    const CosObj d = DescribeGraphicState(state, doc);
    EXPECT_EQ(Text(d), c.text);
    CosObjDestroy(d);
    PDERelease(reinterpret_cast<PDEObject>(ext));
  }
  PDDocClose(pd);
}

TEST(ElementValues, ColoursNameTheirSpaceAndValuesByFamily) {
  PDDoc pd = PDDocCreate();
  CosDoc doc = PDDocGetCosDoc(pd);
  struct Case {
    const char* space;
    const char* text;
  };
  const char* tint = "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0 1 0]/N 1>>";
  // The colorant is a name in the first case; given as a string in the second, it is not taken and
  // comes out empty. DeviceN and Pattern give just their family, without values.
  const Case cases[] = {
      {"[/Separation /Gold /DeviceCMYK FN]",
       "<</Name (Separation) /Separation#20Name (Gold) /Values [0.5] >>"},
      {"[/Separation (Gold) /DeviceCMYK FN]",
       "<</Name (Separation) /Separation#20Name () /Values [0.5] >>"},
      {"[/DeviceN [/Gold /Silver] /DeviceCMYK FN]", "<</Name (DeviceN) >>"},
      {"[/Pattern]", "<</Name (Pattern) >>"},
  };
  for (const Case& c : cases) {
    // FN stands for the tint transform, which array text cannot hold by reference.
    std::string text = c.space;
    const size_t fn = text.find("FN");
    if (fn != std::string::npos) text.erase(fn, 2);
    CosObj array = CosObjFromText(doc, text, kCosArray);
    if (fn != std::string::npos) {
      // Put at the index just past the end, the tint transform becomes the array's last entry, so
      // FN has to come last in a case's text.
      CosArrayPut(array, CosArrayLength(array), CosObjFromText(doc, tint, kCosDict));
    }
    PDEColorSpace space = PDEColorSpaceCreateFromCosObj(&array);
    ASSERT_NE(space, nullptr) << c.space;
    PDEColorSpec spec{};
    spec.space = space;
    spec.value.color[0] = kKSFixedOne / 2;
    const CosObj d = DescribeColor(spec, doc);
    EXPECT_EQ(Text(d), c.text) << c.space;
    CosObjDestroy(d);
    PDERelease(reinterpret_cast<PDEObject>(space));
  }
  PDDocClose(pd);
}

}  // namespace
}  // namespace zolf::test

// What paths, colours, patterns, forms and images put on the page.

#include "graphics/ports/recording_port.h"
#include "render/interpreter/content_fixture.h"
#include "runtime/limits.h"
#include "zolf/layer_context.h"

namespace zolf::test {
namespace {

using Painting = ContentTest;

const std::string kEverywhere = " 0 0 100 100 re f ";
const std::string kRedToBlue =
    "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Extend[true true]"
    "/Function<</FunctionType 2/Domain[0 1]/N 1/C0[1 0 0]/C1[0 0 1]>>>>";

TEST_F(Painting, ClipsLastUntilTheStateIsRestored) {
  Draw("q 0 0 50 50 re 10 10 10 10 re W* n 1 0 0 rg" + kEverywhere +
       "q 200 200 1 1 re W n 0 1 0 rg" + kEverywhere + "Q Q 60 60 9 9 re f");
  EXPECT_EQ(ColorsAt({{5, 5}, {15, 15}, {55, 55}, {65, 65}}), "400 444 444 000");
}

TEST_F(Painting, OnlyAClipNearThePageBoxIsIgnored) {
  // A rectangle with a move after it is a path of two subpaths, and clips as any other.
  for (const auto& [clip, ignored] : {std::pair{"30 30 40 40 re", true},
                                      {"0 0 100 100 re", true},
                                      {"40 40 20 20 re", false},
                                      {"30 30 40 40 re 0 0 m", false}}) {
    MakePage(clip + (" W n" + kEverywhere));
    params.ignored_page_clip = {0, 0, 100, 100};
    Draw();
    EXPECT_EQ(ColorsAt({{5, 5}}), ignored ? "000" : "444") << clip;
  }
}

TEST_F(Painting, ATransparentFillDoesNotShowThroughItsStroke) {
  Draw("/G gs 1 0 0 rg 0 0 1 RG 10 w 20 20 50 50 re B", "/ExtGState<</G<</ca .5/CA .5>>>>");
  EXPECT_EQ(ColorsAt({{17, 40}, {23, 40}, {40, 40}}), "224 224 422");
  EXPECT_TRUE(summary.uses_transparency);
}

TEST_F(Painting, AnOverprintedFillAndStrokeKeepTheSoftMaskEach) {
  // The group takes the alpha; each of the two is masked, so the fill shows under the stroke.
  Draw("/G gs 1 0 0 rg 0 0 1 RG 10 w 20 20 50 50 re B",
       "/ExtGState<</G<</OP true/op true/SMask<</S/Luminosity/G 1 0 R>>>>>>",
       {Form("/Group<</S/Transparency/CS/DeviceGray>>", ".5 g 0 0 100 100 re f")});
  EXPECT_EQ(ColorsAt({{17, 40}, {23, 40}, {40, 40}}), "224 213 422");
}

TEST_F(Painting, DeviceSpacesStartBlack) {
  for (const std::string space : {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK"}) {
    Draw("1 g " + space + " cs" + kEverywhere);
    EXPECT_LE(ColorsAt({{5, 5}}), "111") << space;
  }
}

TEST_F(Painting, ShadingsFillTheWholeClipAndPatternsIgnoreTheMatrix) {
  const std::string resources =
      "/Shading<</S" + kRedToBlue + ">>/Pattern<</P<</PatternType 2/Shading" + kRedToBlue + ">>>>";
  Draw("0 0 100 50 re W n 1 0 0 1 500 500 cm /S sh", resources);
  EXPECT_EQ(ColorsAt({{1, 1}, {98, 1}, {1, 60}}), "400 400 444");
  Draw("10 0 0 10 0 0 cm /Pattern cs /P scn 0 0 10 10 re f", resources);
  EXPECT_EQ(ColorsAt({{1, 1}, {50, 1}, {98, 1}}), "400 202 004");
}

TEST_F(Painting, TilesKeepOrTakeTheirColor) {
  const auto cell = [](const std::string& paint_type, const std::string& content) {
    return Stream(
        "/PatternType 1/TilingType 1/BBox[0 0 10 10]/XStep 20/YStep 20"
        "/Resources<</Pattern<</A 1 0 R/B 2 0 R/C 3 0 R>>>>/PaintType " +
            paint_type,
        content + " 0 0 10 10 re f");
  };
  const std::string resources =
      "/Pattern<</A 1 0 R/B 2 0 R/C 3 0 R>>/ColorSpace<</U[/Pattern/DeviceRGB]>>";
  const std::vector cells = {cell("1", "1 0 0 rg"), cell("2", "1 0 0 rg"),
                             cell("1", "/Pattern cs /C scn")};
  EXPECT_EQ(Draw("/Pattern cs /A scn 0 0 100 50 re f /U cs 0 1 0 /B scn 0 50 100 50 re f",
                 resources, cells),
            0);
  EXPECT_EQ(ColorsAt({{25, 25}, {35, 25}, {25, 65}}), "400 444 040");
  EXPECT_EQ(Draw("/Pattern cs /C scn" + kEverywhere, resources, cells), 0);
  EXPECT_EQ(reports, Codes{kErrBadNestedContent});
}

// A cell starts from the state in which the page or form that names its pattern began.
TEST_F(Painting, ACellStartsFromTheStateWhereItsContentBegan) {
  const std::string cell =
      Stream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10",
             "0 5 m 10 5 l S");
  // The form begins with a wide red pen, and so does the cell of the pattern that it names.
  EXPECT_EQ(Draw("6 w 1 0 0 RG /X Do", "/XObject<</X 1 0 R>>",
                 {Form("/Resources<</Pattern<</P 2 0 R>>>>", "/Pattern cs /P scn 0 0 100 100 re f"),
                  cell}),
            0);
  EXPECT_EQ(ColorsAt({{5, 3}, {45, 13}}), "400 400");
  // The page began with a thin black pen, whatever it set before it painted.
  EXPECT_EQ(
      Draw("6 w 1 0 0 RG /Pattern cs /P scn 0 0 100 100 re f", "/Pattern<</P 1 0 R>>", {cell}), 0);
  EXPECT_EQ(ColorsAt({{5, 3}, {45, 13}}), "444 444");
}

// A form that the page enters with a pattern as its colour may paint with that pattern too: the
// cell, which inherits it, paints with it as the page made it, or black where it was not made.
TEST_F(Painting, ACellThatInheritsItsOwnPatternIsDrawn) {
  const std::string cell = Stream(
      "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10", "0 0 5 5 re f");
  const std::string form =
      Form("/Resources<</Pattern<</P 2 0 R>>>>", "/Pattern cs /P scn 50 0 50 100 re f");
  for (const std::string page :
       {"/Pattern cs /P scn 0 0 50 100 re f /X Do", "/Pattern cs /P scn /X Do"}) {
    SCOPED_TRACE(page);
    EXPECT_EQ(Draw(page, "/XObject<</X 1 0 R>>/Pattern<</P 2 0 R>>", {form, cell}), 0);
    EXPECT_EQ(reports, Codes{});
    EXPECT_EQ(CountPixels("000", {50, 0, 100, 100}), 5 * 10 * 25);
  }
}

TEST_F(Painting, APatternTakesAColorOnlyWhenItIsUncoloured) {
  const std::string cell = "/PatternType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10";
  const std::string resources =
      "/ColorSpace<</U[/Pattern/DeviceRGB]>>/Pattern<</C 1 0 R/R 2 0 R/S<</PatternType 2/Shading" +
      kRedToBlue + ">>>>";
  const std::vector cells = {Stream(cell + "/PaintType 1", "0 0 1 rg 0 0 10 10 re f"),
                             Stream(cell + "/PaintType 2", "0 0 10 10 re f")};
  const struct {
    const char* content;
    KSErrorCode error;
    const char* color;
  } cases[] = {
      {"/Pattern cs /C scn", kNoError, "004"},
      {"/U cs 0 0 1 /R scn", kNoError, "004"},
      // Under a name the numbers are taken as far as they go, and ignored where they mean nothing.
      {"/Pattern cs 0.5 /C scn", kNoError, "004"},
      {"/Pattern cs 1 /S scn", kNoError, "400"},
      {"/U cs 0 1 /R scn", kNoError, "040"},
      {"/U cs 0 0 1 1 /R scn", kNoError, "004"},
      // A pattern space takes its colour only with a pattern's name: sc is refused there, and the
      // pattern stays with the colour it had.
      {"/Pattern cs /C scn sc", kErrBadColorArgumentCount, "004"},
      {"/Pattern cs /C scn 0.5 sc", kErrBadColorArgumentCount, "004"},
      {"/U cs 0 0 1 /R scn 0 1 0 sc", kErrBadColorArgumentCount, "004"},
      {"/U cs 0 0 1 /R scn 0 1 0 scn", kErrBadColorArgumentCount, "004"},
      {"/U cs 0 0 1 /R scn 0 1 sc", kErrBadColorArgumentCount, "004"},
      // A pattern space without a pattern paints white.
      {"/Pattern cs 0 sc", kErrBadColorArgumentCount, "444"},
      {"/U cs 0 0 1 sc", kErrBadColorArgumentCount, "444"},
      // An uncoloured pattern with no space for its colour paints nothing.
      {"0 1 0 rg 0 0 9 9 re f /Pattern cs /R scn", kErrBadColorSpace, "040"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(Draw(test.content + kEverywhere, resources, cells), test.error) << test.content;
    EXPECT_EQ(ColorsAt({{5, 5}}), test.color) << test.content;
  }
}

// A device colour of the wrong count is refused before its space is taken: the colour in force
// stays as it was.
TEST_F(Painting, ARefusedDeviceColorLeavesTheColorAsItWas) {
  for (const char* content : {"0 0 1 rg 0.5 0.5 k", "0 0 1 rg 0.5 0.5 g", "0 g 0 0 1 rg 1 0 g"}) {
    EXPECT_EQ(Draw(content + kEverywhere, "", {}), kErrBadColorArgumentCount) << content;
    EXPECT_EQ(ColorsAt({{5, 5}}), "004") << content;
  }
}

TEST_F(Painting, ASoftMaskStaysWhereItWasSet) {
  Draw("/G gs 1 0 0 1 -50 0 cm 0 0 200 100 re f",
       "/ExtGState<</G<</SMask<</S/Luminosity/G 1 0 R>>>>>>",
       {Form("/Group<</S/Transparency/CS/DeviceGray>>",
             "1 g 0 0 30 100 re f .5 g 30 0 30 100 re f")});
  EXPECT_EQ(ColorsAt({{10, 10}, {40, 10}, {70, 10}}), "000 222 444");
}

TEST_F(Painting, ASoftMaskGroupStartsFromTheStateWhereTheMaskIsSet) {
  // The group fills with whatever colour is in force, so the same mask differs where set anew.
  Draw("q 1 g /G gs 1 0 0 rg 0 0 50 100 re f Q 0 g /G gs 1 0 0 rg 50 0 50 100 re f",
       "/ExtGState<</G<</SMask<</S/Luminosity/G 1 0 R>>>>>>",
       {Form("/Group<</S/Transparency/CS/DeviceGray>>", "0 0 100 50 re f")});
  EXPECT_EQ(ColorsAt({{25, 25}, {75, 25}, {25, 75}}), "400 444 444");
}

TEST_F(Painting, OutsideItsGroupAMaskIsTheBackdropThroughTheTransfer) {
  // The mask's group covers the left half. An alpha mask ignores the backdrop colour, so nothing
  // paints beyond its group; a luminosity mask takes the backdrop's, mapped by its transfer.
  const std::string half = "/Subtype/Form/BBox[0 0 50 100]/Group<</S/Transparency/CS/DeviceGray>>";
  const std::string transfer = "/TR<</FunctionType 2/Domain[0 1]/N 1/C0[.25]/C1[.75]>>";
  const struct {
    std::string mask, group, colors;
  } cases[] = {
      {"/S/Alpha/BC[1]", "1 g 0 0 50 100 re f", "004 444"},
      {"/S/Luminosity/BC[1]" + transfer, "0 g 0 0 50 100 re f", "334 114"},
  };
  for (const auto& test : cases) {
    Draw("/G gs 0 0 1 rg" + kEverywhere, "/ExtGState<</G<</SMask<<" + test.mask + "/G 1 0 R>>>>>>",
         {Stream(half, test.group)});
    EXPECT_EQ(ColorsAt({{25, 50}, {75, 50}}), test.colors) << test.mask;
  }
}

TEST_F(Painting, InAKnockoutGroupAMaskedObjectReplacesWhatItCovers) {
  // A soft mask sets opacity, not shape: the half-strong blue knocks the red out where they meet.
  Draw("/K Do", "/XObject<</K 1 0 R>>",
       {Form("/Group<</S/Transparency/I true/K true>>/Resources<</ExtGState<</M<</SMask"
             "<</S/Luminosity/G 2 0 R>>>>>>>>",
             "1 0 0 rg 0 0 60 100 re f /M gs 0 0 1 rg 40 0 60 100 re f"),
        Form("/Group<</S/Transparency/CS/DeviceGray>>", ".5 g" + kEverywhere)});
  EXPECT_EQ(ColorsAt({{20, 50}, {50, 50}, {80, 50}}), "400 224 224");
}

TEST_F(Painting, FormsAndCellsWithoutResourcesTakeThoseOfWhatInvokesThem) {
  const std::string red = Stream(
      "/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB"
      "/Filter/ASCIIHexDecode",
      "FF0000>");
  Draw("/X Do /Pattern cs /P scn 50 0 50 100 re f",
       "/XObject<</X 1 0 R/I 3 0 R>>/Pattern<</P 2 0 R>>",
       {Form("", "q 50 0 0 100 0 0 cm /I Do Q"),
        Stream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10",
               "q 10 0 0 10 0 0 cm /I Do Q"),
        red});
  EXPECT_EQ(ColorsAt({{25, 25}, {75, 25}}), "400 400");
  EXPECT_EQ(reports, Codes{});
}

// Its own names win; one that its resources lack is found where the form is drawn.
TEST_F(Painting, AFormFindsWhatItsOwnResourcesLackWhereItIsDrawn) {
  const auto image = [](const std::string& rgb) {
    return Stream(
        "/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB"
        "/Filter/ASCIIHexDecode",
        rgb + ">");
  };
  Draw("/X Do", "/XObject<</X 1 0 R/I 2 0 R/J 2 0 R>>",
       {Form("/Resources<</XObject<</I 3 0 R>>>>",
             "q 50 0 0 100 0 0 cm /I Do Q q 50 0 0 100 50 0 cm /J Do Q"),
        image("FF0000"), image("0000FF")});
  EXPECT_EQ(ColorsAt({{25, 25}, {75, 25}}), "004 400");
  EXPECT_EQ(reports, Codes{});
}

TEST_F(Painting, ARotatedFormIsClippedToItsBox) {
  Draw("1 0 0 rg /X Do 0 0 5 5 re f", "/XObject<</X 1 0 R>>",
       {Stream("/Subtype/Form/BBox[0 0 30 30]/Matrix[1 1 -1 1 50 0]",
               "-99 -99 200 200 re f 0 g q 0 0 1 1 re W n")});
  EXPECT_EQ(ColorsAt({{50, 30}, {25, 5}, {2, 2}}), "400 444 400");
}

// The widest clip of any group that the content makes.
vexel::Rect WidestClip(const Ref<const vexel::Group>& root) {
  vexel::Rect widest = vexel::Rect::Nothing();
  vexel::GraphicIterator walk(root);
  for (auto step = walk.Next(); step != vexel::GraphicIterator::Step::kDone; step = walk.Next()) {
    const vexel::GroupAttributes* group =
        step == vexel::GraphicIterator::Step::kBeginGroup ? &walk.group().attributes() : nullptr;
    if (group && group->clip) {
      widest = widest.Union(group->clip_matrix.MapRect(group->clip->Bounds()));
    }
  }
  return widest;
}

TEST_F(Painting, AFormWithAHugeBoxIsClippedToWhatItDraws) {
  const std::string huge_box = "/Subtype/Form/BBox[-10000000 -10000000 10000000 10000000]";
  Draw("/G gs /X Do /E Do 0 0 1 rg 1 0 0 1 50 0 cm /X Do",
       "/ExtGState<</G<</ca .5>>>>/XObject<</X 1 0 R/E 2 0 R>>",
       {Stream(huge_box + "/Group<</S/Transparency>>", "10 10 20 20 re f"),
        Stream(huge_box, "0 0 m")});
  EXPECT_EQ(ColorsAt({{15, 15}, {65, 15}, {45, 45}}), "222 224 444");

  vexel::RecordingPort list;
  DrawContent(params, list);
  const vexel::Rect widest = WidestClip(list.Finish());
  EXPECT_GE(widest.x0, 0);
  EXPECT_LE(widest.x1, 100);
  EXPECT_EQ(reports, Codes{});
}

TEST_F(Painting, MeasuringAHugeFormTellsAndCountsNothing) {
  const std::string huge_box = "/Subtype/Form/BBox[-10000000 -10000000 10000000 10000000]";
  Draw("/X Do", "/XObject<</X 1 0 R>>", {Stream(huge_box, "1 2 3 4 5 re f zz 10 10 20 20 re f")});
  EXPECT_EQ(ColorsAt({{15, 15}, {45, 45}}), "000 444");
  // The operand that re leaves is one too many for f as well.
  EXPECT_EQ(reports, (Codes{kErrTooManyArguments, kErrTooManyArguments, kErrUnknownToken}));
  EXPECT_EQ(summary.unknown_operators, 1);
  EXPECT_EQ(summary.xobjects, 1);
}

TEST_F(Painting, OnlyAGroupTakesTheAlphaAsAWhole) {
  const std::string overlapping = "0 0 20 20 re f 10 10 20 20 re f";
  Draw("/G gs /A Do 1 0 0 1 50 0 cm /B Do",
       "/ExtGState<</G<</ca .5>>>>/XObject<</A 1 0 R/B 2 0 R>>",
       {Form("", overlapping), Form("/Group<</S/Transparency>>", overlapping)});
  EXPECT_EQ(ColorsAt({{15, 15}, {65, 15}}), "111 222");
}

TEST_F(Painting, ABadFormCostsOnlyItself) {
  for (const std::string fault : {"/X Do", "Q"}) {
    EXPECT_EQ(
        Draw("/X Do 50 50 9 9 re f", "/XObject<</X 1 0 R>>", {Form("", "0 0 9 9 re W f " + fault)}),
        0);
    EXPECT_EQ(reports, Codes{kErrXObjectNotFound});
    EXPECT_EQ(ColorsAt({{5, 5}, {55, 55}}), "000 000");
  }
}

TEST_F(Painting, FormsNest51Deep) {
  for (const int depth : {51, 52}) {
    std::vector<std::string> forms;
    for (int i = 1; i < depth; ++i) {
      forms.push_back(
          Form("/Resources<</XObject<</X " + std::to_string(i + 1) + " 0 R>>>>", "/X Do"));
    }
    forms.push_back(Form("", kEverywhere));
    Draw("/X Do", "/XObject<</X 1 0 R>>", forms);
    EXPECT_EQ(ColorsAt({{5, 5}}), depth == 51 ? "000" : "444");
  }
}

TEST_F(Painting, AStencilUnderASoftMaskIsMaskedOnce) {
  Draw("/G gs 1 0 0 rg 100 0 0 100 0 0 cm BI /W 2/H 1/IM true/F/AHx ID 40> EI",
       "/ExtGState<</G<</SMask<</S/Luminosity/G 1 0 R>>>>>>",
       {Form("/Group<</S/Transparency/CS/DeviceGray>>", ".5 g" + kEverywhere)});
  EXPECT_EQ(ColorsAt({{10, 50}, {90, 50}}), "422 444");
}

TEST_F(Painting, AStencilCanBeReducedWithoutAveraging) {
  MakePage("BI /W 8/H 1/IM true/F/AHx ID 30> EI");
  for (const bool picks : {false, true}) {
    params.images.no_resampling = picks;
    Draw();
    EXPECT_EQ(ColorsAt({{0, 0}}), picks ? "000" : "111");
  }
}

TEST_F(Painting, ABadInlineImageCostsOnlyItself) {
  EXPECT_EQ(Draw("BI /W 1/H 1/BPC 16/CS/G ID (( EI 0 0 9 9 re f"), 0);
  EXPECT_EQ(reports, Codes{kErrBadImage});
  EXPECT_EQ(ColorsAt({{5, 5}}), "000");
  // Data shorter than the dictionary says end at an EI before where they should.
  EXPECT_EQ(Draw("BI /W 3/H 1/BPC 8/CS/G ID \x10\x20"
                 "EI\n0 0 9 9 re f"),
            0);
  EXPECT_EQ(ColorsAt({{5, 5}}), "000");
}

TEST_F(Painting, HiddenLayersPaintNothingButStillChangeTheState) {
  const auto image = [](const std::string& entries, const std::string& hex) {
    return Stream(
        "/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB"
        "/Filter/ASCIIHexDecode" +
            entries,
        hex + ">");
  };
  MakePage(
      "/OC /Off BDC 1 0 0 rg /OC /On BDC 0 0 9 9 re f EMC EMC /OC /On BDC 10 0 9 9 re f EMC"
      " /X Do 9 0 0 9 30 0 cm /I Do",
      "/Properties<</On 1 0 R/Off 2 0 R>>/XObject<</X 3 0 R/I 4 0 R>>",
      {"<</Type/OCG/Name(on)>>", "<</Type/OCG/Name(off)>>", Form("/OC 2 0 R", "20 0 9 9 re f"),
       image("/OC 2 0 R/Alternates[<</Image 5 0 R/OC 1 0 R>>]", "00FF00"), image("", "0000FF")},
      "/OCProperties<</OCGs[1 0 R 2 0 R]/D<</OFF[2 0 R]>>>>");
  Draw();
  EXPECT_EQ(ColorsAt({{5, 5}, {15, 5}, {25, 5}, {35, 5}}), "400 400 400 040");
  params.layers = PDDocGetOCContext(doc);
  Draw();
  EXPECT_EQ(ColorsAt({{5, 5}, {15, 5}, {25, 5}, {35, 5}}), "444 400 444 004");
}

// An inline image that a hidden layer holds is passed at its true length: an "EI" in its samples
// ends nothing, and what follows the samples is not drawn as content.
TEST_F(Painting, AHiddenInlineImageIsPassedWhole) {
  // Past the first third, where a guess that takes the space for gray would look for the end.
  const std::string samples = std::string(20, 'x') + " EI EMC 0 0 1 rg 0 0 9 9 re f q Q" + " ";
  MakePage("/OC /Off BDC BI /W " + std::to_string(samples.size() / 3) +
               " /H 1 /BPC 8 /CS /CS0 ID " + samples + "\nEI EMC",
           "/Properties<</Off 1 0 R>>/ColorSpace<</CS0/DeviceRGB>>", {"<</Type/OCG>>"},
           "/OCProperties<</OCGs[1 0 R]/D<</OFF[1 0 R]>>>>");
  ASSERT_EQ(samples.size() % 3, 0u);
  params.layers = PDDocGetOCContext(doc);
  Draw();
  EXPECT_EQ(ColorsAt({{5, 5}}), "444");
}

// An inline image that cannot be drawn is passed at its true length where it has one, as a hidden
// one is: an "EI" in its samples ends nothing.
TEST_F(Painting, AnInlineImageThatFailsIsPassedWhole) {
  const std::string samples = std::string(21, 'x') + " EI 0 0 1 rg 0 0 9 9 re f q Q" + " ";
  ASSERT_EQ(samples.size() % 3, 0u);
  MakePage("BI /W " + std::to_string(samples.size() / 3) + " /H 1 /BPC 8 /CS /CS0 /L 5000 ID " +
               samples + "\nEI",
           "/ColorSpace<</CS0/DeviceRGB>>");
  params.images.inline_length_key_flags = 2;  // a stated length past 4096 is refused
  Draw();
  EXPECT_EQ(ColorsAt({{5, 5}}), "444");
}

// A page whose resources name too many memberships is drawn as if it had no optional content,
// and the document logs that once. Every entry counts, also entries that name one membership.
TEST_F(Painting, TooManyMembershipsShowEverything) {
  for (const bool shared : {false, true}) {
    for (const int count : {limits::kPageLayerMemberships - 1, limits::kPageLayerMemberships}) {
      std::string properties = "/Properties<<";
      for (int i = 0; i < count; ++i) {
        properties += "/P" + std::to_string(i) + (shared ? " 2 0 R" : "<</Type/OCMD/OCGs 1 0 R>>");
      }
      MakePage("/OC /P0 BDC 1 0 0 rg 0 0 9 9 re f EMC", properties + ">>",
               {"<</Type/OCG>>", "<</Type/OCMD/OCGs 1 0 R>>"},
               "/OCProperties<</OCGs[1 0 R]/D<</OFF[1 0 R]>>>>");
      params.layers = PDDocGetOCContext(doc);
      for (int pass = 0; pass < 2; ++pass) {
        Draw();
        const bool past = count >= limits::kPageLayerMemberships;
        EXPECT_EQ(ColorsAt({{5, 5}}), past ? "400" : "444") << count << " " << shared;
        EXPECT_EQ(Logged(), past ? Codes{kErrBadLayerClass2} : Codes{}) << count << " " << shared;
      }
    }
  }
}

// Past the number of groups that a drawing can tell apart, the document's list of groups is
// reported, unless the page's own resources name the optional content that it uses.
TEST_F(Painting, ADrawingReportsMoreGroupsThanItCanNumber) {
  for (const int extra : {0, 1}) {
    std::string groups;
    for (int i = 0; i < limits::kLayerGroups + extra; ++i) groups += "1 0 R ";
    for (const std::string properties : {"", "/Properties<</P 1 0 R>>"}) {
      MakePage("0 0 9 9 re f", properties, {"<</Type/OCG/Name(a)>>"},
               "/OCProperties<</OCGs[" + groups + "]>>");
      Draw();
      const bool reported = extra && properties.empty();
      EXPECT_EQ(reports, reported ? Codes{kErrBadArrayLength} : Codes{}) << extra << properties;
      EXPECT_EQ(ColorsAt({{5, 5}}), "000");
    }
  }
}

// The gray square that stands for a large image keeps the soft mask for an image XObject, while
// an inline image's has only the alpha, overprint and blend mode of the state.
TEST_F(Painting, LargeImagesCanBeLeftGray) {
  const std::string samples(400 * 400, '\0');
  const std::string hidden = "/ExtGState<</Hide<</SMask<</S/Luminosity/G 2 0 R>>>>>>";
  const std::vector<std::string> objects = {
      Stream("/Subtype/Image/Width 400/Height 400/BitsPerComponent 8/ColorSpace/DeviceGray",
             samples),
      Form("/Group<</S/Transparency/CS/DeviceGray>>", "0 g 0 0 100 100 re f")};
  const struct {
    std::string content;
    const char* shown;
    const char* gray;
    const char* gray_under_mask;
  } kCases[] = {
      {"/I Do", "000", "222", "444"},
      {"BI /W 400 /H 400 /BPC 8 /CS /G ID " + samples + "\nEI", "000", "222", "222"},
  };
  for (const auto& image : kCases) {
    for (const bool masked : {false, true}) {
      MakePage((masked ? "/Hide gs " : "") + ("100 0 0 100 0 0 cm " + image.content),
               "/XObject<</I 1 0 R>>" + hidden, objects);
      for (const bool show : {true, false}) {
        params.show_large_images = show;
        Draw();
        const char* expected =
            show ? (masked ? "444" : image.shown) : (masked ? image.gray_under_mask : image.gray);
        EXPECT_EQ(ColorsAt({{50, 50}}), expected) << image.content.substr(0, 6) << masked << show;
      }
    }
  }
}

// What a display tree holds: a leaf as the number of subpaths it fills or strokes, a group in
// brackets.
std::string RecordedPaths(const ContentParams& params) {
  vexel::RecordingPort list;
  DrawContent(params, list);
  std::string trace;
  vexel::GraphicIterator walk(list.Finish());
  using Step = vexel::GraphicIterator::Step;
  for (Step step; (step = walk.Next()) != Step::kDone;) {
    if (step == Step::kBeginGroup) trace += "[";
    if (step == Step::kEndGroup) trace += "]";
    if (step != Step::kLeaf) continue;
    int subpaths = 0;
    for (const vexel::Path::Node& node : walk.leaf().shape->path().nodes()) {
      subpaths += node.kind == vexel::PointKind::kMove;
    }
    trace += std::to_string(subpaths) + (walk.leaf().shape->stroke() ? "s" : "") + " ";
  }
  return trace;
}

// In a display tree, fills that follow a fill under the same paint and rule join it as one leaf,
// until an operator that neither builds nor paints a path, nor sets its colour or lines, comes
// between. A path that would overlap the ones before stays a leaf of its own.
TEST_F(Painting, ConsecutiveFillsOfOnePaintAreOneLeafInADisplayTree) {
  const std::string first = "0 0 10 10 re f ", second = " 20 20 10 10 re ";
  const std::string gs = "/ExtGState<</Both<</ca .5/CA .5>>/Fill<</ca .5>>>>";
  const struct {
    std::string content;
    std::string recorded;
  } cases[] = {
      {first + second + "f", "[2 ]"},
      {first + second + "f 40 40 10 10 re 60 60 5 5 re f", "[4 ]"},
      {first + "10 0 10 10 re f", "[2 ]"},  // a shared edge is painted once either way
      {first + "0 g 5 w 2 J 1 j 3 M 0 G" + second + "f", "[2 ]"},
      {first + "0 0 1 rg" + second + "f", "[1 1 ]"},
      {first + second + "f*", "[1 1 ]"},
      {first + "5 5 10 10 re f", "[1 1 ]"},
      {first + "q Q" + second + "f", "[1 1 ]"},
      {first + "1 0 0 1 0 0 cm" + second + "f", "[1 1 ]"},
      {first + "/X BMC" + second + "f EMC", "[1 1 ]"},
      {first + "zz" + second + "f", "[1 1 ]"},
      {first + second + "S", "[1 1s ]"},
      {first + second + "B", "[1 [1 1s ]]"},  // a fill and its stroke are held together
      {"0 0 10 10 re S" + second + "S", "[1s 1s ]"},
      {"/Both gs " + first + second + "f", "[2 ]"},
      {"/Fill gs " + first + second + "f", "[1 1 ]"},
      {first + second + "W n 40 40 10 10 re f", "[1 [1 ]]"},
  };
  for (const auto& [content, recorded] : cases) {
    MakePage(content, gs);
    EXPECT_EQ(RecordedPaths(params), recorded) << content;
    EXPECT_EQ(reports, content.find("zz") == std::string::npos ? Codes{} : Codes{kErrUnknownToken})
        << content;
  }
}

// A transparent fill and its stroke are grouped in the page's blending space; an opaque pair's
// plain group has none.
TEST_F(Painting, ATransparentFillAndStrokeAreGroupedInTheBlendingSpace) {
  const struct {
    std::string page_group, gs;
    int components;  // of the group's space; 0 for none
  } cases[] = {
      {"/Group<</S/Transparency/CS/DeviceCMYK>>", "/G<</ca .5>>", 4},
      {"/Group<</S/Transparency/CS/DeviceGray>>", "/G<</CA .5/ca .5/op true/OP true>>", 1},
      {"/Group<</S/Transparency/CS/DeviceCMYK>>", "/G<<>>", 0},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.gs);
    Open({Stream("", "/G gs 0 0 1 rg 10 10 50 50 re B")},
         {"/Contents 1 0 R/Resources<</ExtGState<<" + expected.gs + ">>>>" + expected.page_group});
    params = {.doc = doc, .content = SmartPDPage(doc, 0)->dict};
    vexel::RecordingPort list;
    DrawContent(params, list);
    vexel::GraphicIterator walk(list.Finish());
    int groups = 0, components = -1;
    using Step = vexel::GraphicIterator::Step;
    for (Step step; (step = walk.Next()) != Step::kDone;) {
      if (step != Step::kBeginGroup || ++groups != 2) continue;
      const auto& transparency = walk.group().attributes().transparency;
      components =
          transparency && transparency->color_space ? transparency->color_space->components() : 0;
    }
    EXPECT_EQ(components, expected.components);
  }
}

// Joined or not, the fills paint the same pixels, drawn from the tree or straight onto the page.
TEST_F(Painting, JoinedFillsPaintWhatTheyPaintOneByOne) {
  // Edges between pixels, a shared edge, a rule thinner than a pixel, and an even-odd fill that
  // another would overlap.
  const std::string content =
      "0 0 1 rg 10.5 10.3 20 20 re f 30.5 10.3 20 20 re f 10 35.2 60 .2 re f 5 0 m 9.3 5.5 l 5 9 "
      "l f 10.2 50 20 20 re 50 70 m 70 50 l 70 70 l h f* 60.5 50 20 20 re f* .5 w 1 0 0 RG 0 90 m "
      "100 90 l S";
  Draw(content);
  const std::vector<uint8_t> direct = Pixels();
  vexel::RecordingPort list;
  DrawContent(params, list);
  const Ref<const vexel::Group> tree = list.Finish();
  NewPort()->Draw(tree);
  EXPECT_EQ(Pixels(), direct);
  EXPECT_EQ(RecordedPaths(params), "[4 2 1 1s ]");
}

}  // namespace
}  // namespace zolf::test

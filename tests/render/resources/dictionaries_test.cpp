// Functions, shadings, patterns, forms, graphics states, soft masks and halftones.

#include <fstream>

#include "graphics/ports/recording_port.h"
#include "render/resources/eps_metadata.h"
#include "render/resources/functions.h"
#include "render/resources/resource_fixture.h"
#include "zolf/draw.h"
#include "zolf/file.h"
#include "zolf/hft.h"
#include "zolf/memory.h"

namespace zolf::test {
namespace {

using Functions = ResourceTest;
using Shadings = ResourceTest;
using GraphicsStates = ResourceTest;
using PatternsAndForms = ResourceTest;

// These are bare entries, to be spliced into a stream's dictionary, while kSquare is a whole
// object. Range also cuts results to 0..1, which the tests of undefined results rely on.
const std::string kUnit = "/Domain[0 1]/Range[0 1]";
// With no C0 or C1 the defaults 0 and 1 apply, so this gives x * x: 0.25 becomes 0.0625.
const std::string kSquare = "<</FunctionType 2/Domain[0 1]/N 2>>";
// The key is part of the string, so it can follow other entries directly. The refused shadings cut
// off its first 9 characters, "/Function", to get the bare dictionary.
const std::string kRedToBlue = "/Function<</FunctionType 2/Domain[0 1]/N 1/C0[1 0 0]/C1[0 0 1]>>";

// Adapts AcquireFunction, which wants the document, to the scope and object that ExpectErrors
// passes to its reader.
void ReadFunction(const ResourceScope& scope, CosValue object) {
  AcquireFunction(scope.doc, object);
}

TEST_F(Functions, EachTypeIsEvaluated) {
  // At 0.25 the three samples F, 0, 0 are read at position 0.5, halfway between 1 and 0. The
  // stitching function maps 0.25 in [0, .5] to 0.5 before squaring it. The program takes its
  // branch below .5 and triples the input; its stream also ends in a line break, which must not
  // count as program text.
  const std::pair<std::string, float> values_at_quarter[] = {
      {HexStream("/FunctionType 0/Size[3]/BitsPerSample 4" + kUnit, "F000"), 0.5f},
      {kSquare, 0.0625f},
      {"<</FunctionType 3/Domain[0 1]/Bounds[.5]/Encode[0 1 0 1]/Functions[" + kSquare + kSquare +
           "]>>",
       0.25f},
      {Stream("/FunctionType 4" + kUnit, "{dup .5 lt{3 mul}if}\r\n"), 0.75f}};
  for (const auto& [function, expected] : values_at_quarter) {
    const float input = 0.25f;
    float output = -1;
    PDApplyFunction(Load(function), &input, &output);
    EXPECT_NEAR(output, expected, 1e-5) << function;
  }

  using Apply = void(CosObj, const float*, uint32_t, float*, uint32_t);
  // This entry of the table takes the numbers of inputs and outputs as well, so it can refuse a
  // wrong count. The cast has to match the real signature, as the compiler cannot check it.
  auto* const apply = reinterpret_cast<Apply*>(KSGetHFTByNameAndVersion(atoms::PDModel, 0)[647]);
  const float inputs[2] = {0.25f, 0.5f};
  float outputs[2] = {-1, -1};
  apply(Load(kSquare), inputs, 1, outputs, 1);
  EXPECT_NEAR(outputs[0], 0.0625f, 1e-5);
  // The function has one input and one output, so a 2 in either place is a bad parameter. The
  // arrays hold two floats, so even a wrong count stays inside them.
  EXPECT_RAISES(kErrBadParameter, apply(Load(kSquare), inputs, 2, outputs, 1));
  EXPECT_RAISES(kErrBadParameter, apply(Load(kSquare), inputs, 1, outputs, 2));
  EXPECT_RAISES(kErrBadFunction, apply(Load("/Unheard"), inputs, 1, outputs, 1));
}

// A program that cannot finish has two outcomes: both host calls raise, while Evaluate, the way
// used in drawing, gives 0 and raises nothing.
TEST_F(Functions, AHostIsToldOfAProgramThatFailsWhileDrawingTakesZeros) {
  const float input = 0.25f;
  // The program starts with its one input on the stack, so the second pop finds nothing.
  const std::string underflow = Stream("/FunctionType 4" + kUnit, "{pop pop}");
  // Integer division by zero stops a program, unlike the real division in the next test. In the
  // stitching case 0.25 lies below the bound .5, so object 2, the underflowing program, is chosen
  // and its failure must come out through the outer function.
  const std::pair<std::string, std::vector<std::string>> failing[] = {
      {Stream("/FunctionType 4" + kUnit, "{pop 1 0 idiv}"), {}},
      {underflow, {}},
      {"<</FunctionType 3/Domain[0 1]/Bounds[.5]/Encode[0 1 0 1]/Functions[2 0 R " + kSquare +
           "]>>",
       {underflow}}};
  using Apply = void(CosObj, const float*, uint32_t, float*, uint32_t);
  auto* const apply = reinterpret_cast<Apply*>(KSGetHFTByNameAndVersion(atoms::PDModel, 0)[647]);
  for (const auto& entry : failing) {
    const std::string& function = entry.first;
    const std::vector<std::string>& others = entry.second;
    float output = -1;
    EXPECT_RAISES(kErrBadFunction, PDApplyFunction(Load(function, others), &input, &output))
        << function;
    EXPECT_RAISES(kErrBadFunction, apply(Load(function, others), &input, 1, &output, 1))
        << function;
    EXPECT_EQ(AcquireFunction(doc, Load(function, others))->Evaluate(input), 0.f) << function;
  }
}

// An operation with no defined result, such as 1 0 div, does not stop the program as a failure
// does. Hosts get an error for it, but Evaluate still gives a number within Range.
TEST_F(Functions, AHostIsToldOfAnUndefinedResultWhileDrawingGoesOnWithIt) {
  const float input = 0.25f;
  const std::string divide = Stream("/FunctionType 4" + kUnit, "{pop 1 0 div}");
  struct Case {
    std::string function;
    std::vector<std::string> others;
    // What Evaluate gives at 0.25 after the cut to Range: 1 for a division by zero, 0 for the
    // logarithm of 0. Where the result is defined, the host gets the same number.
    float drawn;
    bool undefined = true;
  };
  // The two defined cases come close to undefined ones. The first computes 1 / 0.25 + 0 = 4, which
  // Range cuts to 1, so being cut is not enough to raise. The second guards its division and gives
  // 0 / 0.25 = 0.
  const Case cases[] = {
      {divide, {}, 1},
      {Stream("/FunctionType 4" + kUnit, "{0 div}"), {}, 1},
      {Stream("/FunctionType 4" + kUnit, "{pop 0 ln}"), {}, 0},
      {Stream("/FunctionType 4" + kUnit, "{pop -1 log}"), {}, 0},
      {Stream("/FunctionType 4" + kUnit, "{pop -1 sqrt}"), {}, 0},
      {Stream("/FunctionType 4" + kUnit, "{pop 0 -1 exp}"), {}, 1},
      {"<</FunctionType 3/Domain[0 1]/Bounds[.5]/Encode[0 1 0 1]/Functions[2 0 R " + kSquare +
           "]>>",
       {divide},
       1},
      // Defined on the way: a root of 0 and a quotient that only the range cuts.
      {Stream("/FunctionType 4" + kUnit, "{1 exch div 0 sqrt add}"), {}, 1, false},
      {Stream("/FunctionType 4" + kUnit, "{dup 0 eq {pop 1} {0 exch div} ifelse}"), {}, 0, false},
  };
  using Apply = void(CosObj, const float*, uint32_t, float*, uint32_t);
  auto* const apply = reinterpret_cast<Apply*>(KSGetHFTByNameAndVersion(atoms::PDModel, 0)[647]);
  for (const Case& entry : cases) {
    // Loaded once for each case, so the host calls and the drawing calls below read the same
    // object of the same document.
    const CosValue function = Load(entry.function, entry.others);
    float output = -1;
    if (entry.undefined) {
      EXPECT_RAISES(kErrBadFunction, PDApplyFunction(function, &input, &output)) << entry.function;
      EXPECT_RAISES(kErrBadFunction, apply(function, &input, 1, &output, 1)) << entry.function;
    } else {
      PDApplyFunction(function, &input, &output);
      EXPECT_EQ(output, entry.drawn) << entry.function;
    }
    const auto acquired = AcquireFunction(doc, function);
    EXPECT_EQ(acquired->Evaluate(input), entry.drawn) << entry.function;
    // Success is expected for the undefined cases too, so a true result here does not mean that
    // the value was well defined.
    EXPECT_TRUE(acquired->TryEvaluate(&input, &output)) << entry.function;
  }
}

// Many refused objects stand beside an accepted one that differs in a single point. A square over
// [-1 1] is fine but a root is not, since negative inputs have none; two 8-bit samples fit the two
// bytes "ab" but three do not. The sizes 65536 to the fourth power make 2^64 samples, a count that
// would wrap to 0 in 64 bits and so must not be taken as needing no data.
TEST_F(Functions, FaultsAreRefused) {
  // Left open on purpose: each case adds its entries and the closing brackets. Object 2 is the
  // square function and object 1 the function under test, so Functions[1 0 R] makes it contain
  // itself, which must end in an error and not in endless recursion.
  const std::string stitching = "<</FunctionType 3/Domain[0 1]";
  ExpectErrors(
      ReadFunction,
      {{"/Round"},
       {"/Unheard", kErrBadFunction},
       {"<</FunctionType 2/Domain[-1 1]/N 2>>"},
       {"<</FunctionType 2/Domain[-1 1]/N .5>>", kErrBadFunction},
       {"<</FunctionType 2/Domain[1 0]/N 1>>", kErrBadFunction},
       {"<</FunctionType 2/Domain[0 1]/N 1/C0[0 0]>>", kErrBadFunction},
       {Stream("/FunctionType 0/Size 2/BitsPerSample 8" + kUnit, "ab")},
       {Stream("/FunctionType 0/Size 3/BitsPerSample 8" + kUnit, "ab"), kErrBadFunction},
       {Stream("/FunctionType 0/Size 2/BitsPerSample 3" + kUnit, "ab"), kErrBadFunction},
       {Stream("/FunctionType 0/Size 2/BitsPerSample 8/Order 3" + kUnit, "ab")},
       {Stream("/FunctionType 0/Size 2/BitsPerSample 8/Order/Cubic" + kUnit, "ab"),
        kErrBadFunction},
       {"<</FunctionType 0/Size 2/BitsPerSample 8" + kUnit + "/Length -1>>stream\nab\nendstream",
        kErrWrongOperandType},
       {"<</FunctionType 4" + kUnit + "/Length -1>>stream\n{}\nendstream", kErrWrongOperandType},
       {Stream("/FunctionType 0/Size[65536 65536 65536 65536]/BitsPerSample 8/Range[0 1]"
               "/Domain[0 1 0 1 0 1 0 1]",
               "ab"),
        kErrBadFunction},
       {Stream("/FunctionType 4/Domain[0 1]", "{}"), kErrBadFunction},
       {Stream("/FunctionType 4" + kUnit, "{1 loop}"), kErrBadFunction},
       {Stream("/FunctionType 4" + kUnit, "{} x"), kErrBadFunction},
       {stitching + "/Bounds[-1]/Encode[0 1 0 1]/Functions[2 0 R 2 0 R]>>", kErrBadFunction},
       {stitching + "/Bounds[]/Functions[2 0 R]>>", kErrBadFunction},
       {stitching + "/Bounds[]/Encode[0 1]/Functions[1 0 R]>>", kErrInternal}},
      {kSquare});
}

TEST_F(Shadings, EachTypePaintsByOperatorAndByPattern) {
  // Decode maps coordinate bytes 00..FF to 0..100, the sampled square. There is one colour
  // component for each vertex, which the function turns into red, green and blue: 00 is red and FF
  // is blue.
  const std::string mesh =
      "/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8/Decode[0 100 0 100 0 1]" + kRedToBlue;
  // The 12 boundary points of a patch, from the lower left corner up, across the top, down the
  // right side and back. 55 and AA are a third and two thirds of FF, so the sides are straight and
  // the colour runs evenly.
  const std::string edge = "0000 0055 00AA 00FF 55FF AAFF FFFF FFAA FF55 FF00 AA00 5500";
  // Ends in an open ShadingType key, so each use must begin with the number.
  const std::string rgb = "/ColorSpace/DeviceRGB/ShadingType ";
  // Each runs from red on the left to blue on the right.
  const std::string shadings[] = {
      "<<" + rgb + "1/Matrix[100 0 0 100 0 0]/Function 2 0 R>>",
      "<<" + rgb + "2/Coords[0 0 100 0]" + kRedToBlue + ">>",
      "<<" + rgb + "3/Coords[0 50 0 0 50 100]" + kRedToBlue + ">>",
      HexStream(rgb + "4" + mesh, "00000000 00FF00FF 0000FF00 01FFFFFF"),
      HexStream(rgb + "5/VerticesPerRow 2" + mesh, "000000 FF00FF 00FF00 FFFFFF"),
      HexStream(rgb + "6" + mesh, "00" + edge + "0000FFFF"),
      HexStream(rgb + "7" + mesh, "00" + edge + "5555 55AA AAAA AA55 0000FFFF")};
  // From x and y this leaves 1 - x, 0 and x, so the colour depends on x alone. The Matrix of the
  // first shading stretches the unit domain to the 100 units that are sampled.
  const std::string by_x = Stream("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1]",
                                  "{pop dup 1 exch sub exch 0 exch}");
  for (const std::string& shading : shadings) {
    for (const char* content : {"/S sh", "/Pattern cs /P scn 0 0 100 100 re f"}) {
      EXPECT_EQ(Draw(content, "/Shading<</S 1 0 R>>/Pattern<</P<</PatternType 2/Shading 1 0 R>>>>",
                     {shading, by_x}),
                kNoError);
      // Each group is one point, with a digit from 0 to 4 for red, green and blue, so 202 is half
      // red and half blue. The points lie at height 50 because the radial shading is centred there
      // and equals the others only along that line.
      EXPECT_EQ(ColorsAt({{2, 50}, {50, 50}, {97, 50}}), "400 202 004") << shading << content;
    }
  }
}

TEST_F(Shadings, OnlyAPatternPaintsTheBackground) {
  // The axis covers only x from 40 to 60 and is not extended, so x = 5 shows whether the
  // background was painted. The point at height 70 lies outside the BBox.
  const std::string shading =
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[40 0 60 0]/Background[0 1 0]/BBox[0 0 100 50]" +
      kRedToBlue + ">>";
  Draw("/S sh", "/Shading<</S" + shading + ">>");
  EXPECT_EQ(ColorsAt({{5, 5}, {50, 5}, {50, 70}}), "444 202 444");
  Draw("/Pattern cs /P scn 0 0 100 100 re f",
       "/Pattern<</P<</PatternType 2/Shading" + shading + ">>>>");
  // Only the first point differs from the run with sh: it is now green. Above the BBox even the
  // pattern's background leaves the page white.
  EXPECT_EQ(ColorsAt({{5, 5}, {50, 5}, {50, 70}}), "040 202 444");
}

TEST_F(Shadings, APatternsGraphicsStateHoldsOnlyWhileItPaints) {
  const std::string axis =
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]" + kRedToBlue + ">>";
  // The green fill follows the pattern in the same content, so an alpha or blend mode that
  // outlived the pattern's painting could reach it.
  const std::string painted = "/Pattern cs /P scn 0 0 100 50 re f 0 1 0 rg 0 50 100 50 re f";
  EXPECT_EQ(
      Draw(painted, "/Pattern<</P<</PatternType 2/Shading 1 0 R/ExtGState<</ca .5>>>>>>", {axis}),
      kNoError);
  // Half of red over white is 1, .5, .5, hence 422. The later fill is full green, so the alpha of
  // .5 ended with the pattern.
  EXPECT_EQ(ColorsAt({{2, 25}, {97, 25}, {50, 75}}), "422 224 040");
  // Multiplied with the green below it, red and blue give black.
  EXPECT_EQ(
      Draw("0 1 0 rg 0 0 100 100 re f " + painted,
           "/Pattern<</P<</PatternType 2/Shading 1 0 R/ExtGState<</BM/Multiply>>>>>>", {axis}),
      kNoError);
  EXPECT_EQ(ColorsAt({{2, 25}, {97, 25}, {50, 75}}), "000 000 040");
}

TEST_F(Shadings, FaultsAreRefused) {
  const std::string rgb = "/ColorSpace/DeviceRGB/ShadingType ";
  const std::string bits = "/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8";
  // RGB needs either one function with three outputs or an array of three functions with one
  // output each. So a single square fails, an array holding one three-output function fails, and
  // three squares pass. The type 4 mesh has no function, so its Decode would need pairs for x, y
  // and three components, but it has only three pairs.
  ExpectErrors(
      AcquireShading,
      {{"<<" + rgb + "10>>", kErrWrongOperandType},
       {"<<" + rgb + "2/Coords[0 0 1 1]>>", kErrBadShading},
       {"<<" + rgb + "2/Coords[0 0 1 1]/Function" + kSquare + ">>", kErrBadShading},
       {"<<" + rgb + "2/Coords[0 0 1 1]/Function[" + kRedToBlue.substr(9) + "]>>", kErrBadShading},
       {"<<" + rgb + "2/Coords[0 0 1 1]/Function[" + kSquare + kSquare + kSquare + "]>>"},
       {"<<" + rgb + "2" + kRedToBlue + ">>", kErrArrayBounds},
       {"<<" + rgb + "3/Coords[0 0 -1 0 0 1]" + kRedToBlue + ">>", kErrBadShading},
       {Stream(rgb + "9/Decode[0 1 0 1 0 1 0 1 0 1]" + bits, "")},
       {Stream(rgb + "4/Decode[0 1 0 1 0 1]" + bits, ""), kErrWrongOperandType},
       {Stream(rgb + "5/Decode[0 1 0 1 0 1]" + bits + kRedToBlue, ""), kErrValueOutOfRange}});
}

TEST_F(PatternsAndForms, FaultsAreRefused) {
  // Lacks XStep and Resources, while the next string lacks BBox, so each case can supply the entry
  // it tests without having it twice.
  const std::string tiling = "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/YStep 1";
  const std::string cell = "/PatternType 1/PaintType 1/TilingType 1/XStep 1/YStep 1/Resources<<>>";
  // The first case names itself, object 1, among its own resources, and reading it must still
  // succeed. The refused Matrix [1 1 1 1 0 0] has the determinant 1 * 1 - 1 * 1 = 0, so it cannot
  // be inverted.
  ExpectErrors(AcquirePattern,
               {{Stream(tiling + "/XStep 1/Resources<</Pattern<</P 1 0 R>>>>", "")},
                {Stream(cell + "/BBox[0 0 10(a)]", ""), kErrBadPattern},
                {Stream(cell + "/BBox[0 0 10 null]", ""), kErrBadPattern},
                {Stream(tiling + "/XStep 0/Resources<<>>", ""), kErrBadPattern},
                {Stream(tiling + "/XStep 1/Resources<<>>/Matrix[1 1 1 1 0 0]", ""), kErrBadPattern},
                {"<</Type/Other/PatternType 2>>", kErrWrongOperandType},
                {"<</PatternType 3>>", kErrBadPattern}});
  // The lambda drops the scope down to its document, as AcquireForm takes no more. A matrix of
  // zeros is refused, and so is a stream with none of a form's entries.
  ExpectErrors([](const ResourceScope& scope, CosValue form) { AcquireForm(scope.doc, form); },
               {{Form("/FormType 2", ""), kErrUnsupportedFormType},
                {Form("/Matrix[0 0 0 0 0 0]", ""), kErrValueOutOfRange},
                {Stream("", ""), kErrArrayBounds}});
}

// Calls `found` with the information of each form that the drawing retained, and the iterator at
// the form's group.
template <typename Found>
void ForEachRetainedForm(vexel::RecordingPort& port, Found found) {
  vexel::GraphicIterator iterator(port.Finish());
  for (auto step = iterator.Next(); step != vexel::GraphicIterator::Step::kDone;
       step = iterator.Next()) {
    if (step != vexel::GraphicIterator::Step::kBeginGroup) continue;
    // Metadata may be absent, and such a group is passed over just like one without the key.
    const auto& metadata = iterator.group().attributes().metadata;
    const vexel::Value* eps = metadata ? metadata->Find(kEpsMetadataKey) : nullptr;
    // The iterator goes by reference: `found` may step into the group, and the loop then carries
    // on from wherever it stopped. Groups it has stepped over are not looked at for metadata.
    if (eps) found(*std::get<Ref<const vexel::ValueDict>>(*eps), iterator);
  }
}

TEST_F(PatternsAndForms, AFormIsRecordedOnceForEachPlaceAndState) {
  // The form is painted in black twice, then in red at the same place, then in red 10 units to the
  // right.
  MakePage("/Fm Do /Fm Do 1 0 0 rg /Fm Do 1 0 0 1 10 0 cm /Fm Do", "/XObject<</Fm 1 0 R>>",
           {Form("", "0 0 10 10 re f")});
  params.retains_forms = true;
  EXPECT_EQ(Draw(), kNoError);
  // The red copies hide the black ones and fill x from 0 to 20; 25 stays white. Retaining forms
  // must not change how the page looks.
  EXPECT_EQ(ColorsAt({{5, 5}, {15, 5}, {25, 5}}), "400 400 444");

  vexel::RecordingPort port;
  DrawContent(params, port);
  // The addresses serve as identities: equal pointers mean that one recorded group is used twice.
  // They are only compared after the walk, never followed.
  std::vector<const vexel::Group*> drawings;
  ForEachRetainedForm(port, [&](const vexel::ValueDict& info, vexel::GraphicIterator& iterator) {
    EXPECT_EQ(std::get<double>(*info.Find("CosNum")), 1);
    const vexel::Value* state_info = info.Find("GStateInfo");
    const vexel::Value* state_info_size = info.Find("GStateInfoSize");
    // A failed ASSERT leaves only this lambda, not the test. The walk then goes on, and the count
    // of drawings below comes out short.
    ASSERT_TRUE(state_info && state_info_size);
    EXPECT_EQ(std::get<String>(*state_info).size(), 868u);
    EXPECT_EQ(std::get<double>(*state_info_size), 868);
    EXPECT_EQ(std::get<double>(*info.Find("HasResDependency")), 1);
    EXPECT_EQ(std::get<double>(*info.Find("HasTransparency")), 0);
    // The form's content is a group directly inside the one that carries the information. Stepping
    // into it here moves the loop's iterator as well.
    ASSERT_EQ(iterator.Next(), vexel::GraphicIterator::Step::kBeginGroup);
    drawings.push_back(&iterator.group());
  });
  // Black twice at one place, then red there, then red elsewhere.
  ASSERT_EQ(drawings.size(), 4u);
  // Same place and same colour share one recording; a change of colour or of place makes a new
  // one.
  EXPECT_EQ(drawings[0], drawings[1]);
  EXPECT_NE(drawings[1], drawings[2]);
  EXPECT_NE(drawings[2], drawings[3]);
}

// A reference XObject's target file is told of as a URL of its file system, found beside the
// document, where a file specification names it; a plain string, or a file that is not there, is
// passed on as written.
TEST_F(PatternsAndForms, AReferencedFileIsToldOfAsAUrl) {
  MakePage("/R Do /M Do /S Do", "/XObject<</R 1 0 R/M 2 0 R/S 3 0 R>>",
           {Form("/Ref<</F<</Type/Filespec/F(target.pdf)>>/Page 2>>", "0 0 1 1 re f"),
            Form("/Ref<</F<</Type/Filespec/F(missing.pdf)>>/Page 0>>", "0 0 1 1 re f"),
            Form("/Ref<</F(plain.pdf)/Page(iii)>>", "0 0 1 1 re f")});
  char* const own = KSFileGetURL(PDDocGetFile(doc));
  // Keeps everything up to and including the last slash. It copies the text, so the buffer from
  // KSFileGetURL can be freed on the next line.
  const std::string folder(own, std::string_view(own).rfind('/') + 1);
  KSfree(own);
  constexpr std::string_view kScheme = "file://";
  ASSERT_EQ(folder.substr(0, kScheme.size()), kScheme);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // page is drawn. The missing file is deliberately not created.
  std::ofstream(folder.substr(kScheme.size()) + "target.pdf") << "%PDF-1.4\n";

  params.retains_forms = true;
  vexel::RecordingPort port;
  DrawContent(params, port);
  std::vector<std::string> urls;
  ForEachRetainedForm(port, [&](const vexel::ValueDict& info, vexel::GraphicIterator&) {
    const vexel::Value* target = info.Find("Target");
    ASSERT_TRUE(target);
    urls.emplace_back(
        std::get<String>(*std::get<Ref<const vexel::ValueDict>>(*target)->Find("URL")));
  });
  // The order is that of the Do operators in the content.
  EXPECT_EQ(urls, (std::vector<std::string>{folder + "target.pdf", "missing.pdf", "plain.pdf"}));
}

TEST_F(GraphicsStates, NewerAndKnownEntriesHold) {
  // BG comes after BG2 here, yet must not replace it. The unknown blend mode /Foo is skipped for
  // the next one in the array.
  const CosValue dict =
      Load("<</BM[/Foo/Multiply]/ca 1.5/BG2/Default/BG 2 0 R/TR 2 0 R>>", {kSquare});
  const Ref<const EGState> state = AcquireExtGState(Scope(), dict);
  EXPECT_EQ(state->blend_mode, vexel::BlendMode::kMultiply);
  // An alpha of 1.5 is cut to 1 and not refused.
  EXPECT_EQ(state->fill_alpha, 1);
  EXPECT_FALSE(state->stroke_alpha);
  // Default is held as a set value with no function in it. value() would throw if the entry had
  // not been taken at all, so this tells "use the default" from "not mentioned".
  EXPECT_FALSE(state->black_generation.value());
  EXPECT_TRUE(state->transfer.value());
}

TEST_F(GraphicsStates, LineStylesAreIntegers) {
  // Numbers are rounded first: 1.6 counts as 2 and 0.4 as 0. A join above 2 is then taken as 2, so
  // 7 gives a bevel.
  const struct {
    std::string entries;
    vexel::LineCap cap;
    vexel::LineJoin join;
  } cases[] = {
      {"/LC 1/LJ 0", vexel::LineCap::kRound, vexel::LineJoin::kMiter},
      {"/LC 1.6/LJ 1.6", vexel::LineCap::kProjecting, vexel::LineJoin::kBevel},
      {"/LC 0.4/LJ 7", vexel::LineCap::kButt, vexel::LineJoin::kBevel},
  };
  for (const auto& [entries, cap, join] : cases) {
    const CosValue dict = Load("<<" + entries + ">>");  // before Scope(), which needs its colours
    const Ref<const EGState> state = AcquireExtGState(Scope(), dict);
    EXPECT_EQ(state->line_cap, cap) << entries;
    EXPECT_EQ(state->line_join, join) << entries;
    EXPECT_EQ(state->fault, kNoError) << entries;
  }
  // Rounding comes before the range check: 2.6 becomes 3 and -0.6 becomes -1. A cap that is too
  // large is refused, unlike a join.
  for (const std::string entries : {"/LC 2.6", "/LC -1", "/LJ -0.6", "/LC(1)"}) {
    const CosValue dict = Load("<<" + entries + ">>");
    const Ref<const EGState> state = AcquireExtGState(Scope(), dict);
    EXPECT_EQ(state->fault, kErrValueOutOfRange) << entries;
    // Tests whether the fields are set, not their values; a butt cap would still count as set.
    EXPECT_FALSE(state->line_cap || state->line_join) << entries;
  }
}

TEST_F(GraphicsStates, AFaultCostsOnlyItsEntry) {
  const std::string screen = "<</HalftoneType 1/Frequency 60/Angle 45/SpotFunction/Round>>";
  // Object 3 is the type 6 halftone stream loaded below, whose 2 by 1 cells match its two bytes.
  // Used as the Default of another type 5 halftone, this dictionary must be refused.
  const std::string by_colorant = "<</HalftoneType 5/Default" + screen + "/Cyan 3 0 R>>";
  const struct {
    std::string entries;
    // Left out, it is initialised to 0, for a state that must read without a fault.
    KSErrorCode fault;
  } cases[] = {
      {"/LJ 5/HT/Default/TR/Identity/SMask/None"},
      {"/LC 5", kErrValueOutOfRange},
      {"/ML .5", kErrValueOutOfRange},
      {"/D[[0 0]0]", kErrBadDash},
      {"/TR[/Identity]", kErrBadArrayLength},
      {"/TR<</FunctionType 2/Domain[0 2]/N 1>>", kErrBadFunction},
      {"/SMask<</S/Alpha/G 2 0 R>>"},
      {"/SMask<</S/Other/G 2 0 R>>", kErrBadSoftMask},
      {"/SMask<</S/Alpha/G 3 0 R>>", kErrArrayBounds},
      {"/HT" + by_colorant},
      {"/HT<</HalftoneType 5/Default" + by_colorant + ">>", kErrWrongOperandType},
      {"/HT<<>>", kErrBadHalftone},
      {"/Font[1 0]", kErrValueOutOfRange},
      {"/Font[<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>0]", kErrValueOutOfRange},
      {"/Font[<</Type/Font/Subtype/Type0/BaseFont/Nothing>>12]", kErrBadFont},
      {"/HTP[1 2]"},
      {"/HTP[1(a)]", kErrBadArrayLength},
      // Entries of the wrong type.
      {"/BM 5", kErrValueOutOfRange},
      {"/BM[/Foo 5/Multiply]", kErrValueOutOfRange},
      {"/ca/x", kErrValueOutOfRange},
      {"/SA 1", kErrValueOutOfRange},
      {"/TK 1", kErrValueOutOfRange},
      {"/AIS/x", kErrValueOutOfRange},
      {"/OP 2", kErrValueOutOfRange},
      {"/op 2", kErrValueOutOfRange},
      {"/RI 3", kErrValueOutOfRange},
      {"/OPM/x", kErrValueOutOfRange},
  };
  for (const auto& [entries, fault] : cases) {
    SCOPED_TRACE(entries);
    // The line width and stroke alpha follow the tested entries, so they are read only if reading
    // goes on after a fault. Object 2 is a transparency group fit for a soft mask; object 3 is
    // not, so a mask that names it fails.
    const CosValue dict = Load(
        "<<" + entries + "/LW 3/CA .5>>",
        {Form("/Group<</S/Transparency>>", ""), Stream("/HalftoneType 6/Width 2/Height 1", "ab")});
    const Ref<const EGState> state = AcquireExtGState(Scope(), dict);
    EXPECT_EQ(state->fault, fault);
    EXPECT_EQ(state->line_width, 3);
    EXPECT_EQ(state->stroke_alpha, .5f);
  }
  const CosValue other_type = Load("<</Type/Other/LW 3>>");
  // A wrong Type condemns the whole dictionary: it raises and does not leave a fault in a returned
  // state.
  EXPECT_RAISES(kErrWrongOperandType, AcquireExtGState(Scope(), other_type));
}

TEST_F(GraphicsStates, AnOlderKeyHoldsUntilItsNewerOneIsMet) {
  // The order of the keys matters. A faulty TR2 after a good TR leaves TR in force, but a faulty
  // TR2 that comes first already shuts out the TR after it.
  const struct {
    std::string entries;
    bool is_set;
  } cases[] = {
      {"/TR 2 0 R/TR2/Foo", true}, {"/TR2/Foo/TR 2 0 R", false},  {"/TR/Foo/TR2 2 0 R", true},
      {"/BG 2 0 R/BG2/Foo", true}, {"/UCR 2 0 R/UCR2/Foo", true},
  };
  for (const auto& [entries, is_set] : cases) {
    SCOPED_TRACE(entries);
    const CosValue dict = Load("<<" + entries + ">>", {kSquare});
    const Ref<const EGState> state = AcquireExtGState(Scope(), dict);
    // The fault is kept even where the other key of the pair gave a usable function.
    EXPECT_EQ(state->fault, kErrBadFunction);
    const bool set = state->transfer.has_value() || state->black_generation.has_value() ||
                     state->undercolor_removal.has_value();
    EXPECT_EQ(set, is_set);
  }
}

TEST_F(GraphicsStates, TheRestOfAStateWithAFaultIsAppliedAndTheFaultReported) {
  // A font that cannot be built is found while the state is read, like any other fault; the
  // content tells its number in its own range.
  const struct {
    std::string entry;
    KSErrorCode reported;
  } cases[] = {
      {"/ML .5", kErrValueOutOfRange},
      {"/Font[<</Type/Font/Subtype/Type0/BaseFont/Nothing>>12]",
       kErrContentNone | (kErrBadFont & 0xFFFF)},
  };
  for (const auto& [entry, reported] : cases) {
    SCOPED_TRACE(entry);
    // The alpha stands after the faulty entry, so grey 222, half black on white, shows that the
    // rest of the state was applied.
    Draw("/G gs 0 0 50 50 re f", "/ExtGState<</G<<" + entry + "/ca .5>>>>");
    EXPECT_EQ(ColorsAt({{25, 25}}), "222");
    EXPECT_EQ(reports, Codes{reported});
    EXPECT_EQ(details, std::vector<std::string>{"EGState"});
  }
}

TEST_F(GraphicsStates, ASoftMaskHasItsKindBackdropAndTransfer) {
  // Black is painted through the mask, so 000 means fully let through and 444 not at all. The
  // group's grey of .5 gives 222 by luminosity, and 333 once the transfer squares it to .25. BC
  // sets the luminosity outside the group, so 1 lets all the black through there. The last
  // transfer turns the alpha round.
  const std::pair<std::string, std::string> inside_and_outside[] = {
      {"/S/Alpha", "000 444"},
      {"/S/Luminosity", "222 444"},
      {"/S/Luminosity/BC[1]", "222 000"},
      {"/S/Luminosity/TR" + kSquare, "333 444"},
      {"/S/Alpha/TR<</FunctionType 2/Domain[0 1]/N 1/C0[1]/C1[0]>>", "444 000"}};
  // It fills only the lower left 50 by 50, so the point at 75 sees the mask outside the group. Its
  // colour space is grey, so BC has one number.
  const std::string group =
      Stream("/Subtype/Form/BBox[0 0 50 50]/Group<</S/Transparency/CS/DeviceGray>>",
             ".5 g 0 0 50 50 re f");
  for (const auto& [entries, expected] : inside_and_outside) {
    Draw("/G gs 0 0 100 100 re f", "/ExtGState<</G<</SMask<</G 1 0 R" + entries + ">>>>>>",
         {group});
    EXPECT_EQ(ColorsAt({{25, 25}, {75, 75}}), expected) << entries;
  }
}

}  // namespace
}  // namespace zolf::test

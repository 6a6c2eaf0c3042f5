/*
 * Works functions and colour conversions through to numbers computed by hand. The first three
 * tests build sampled, exponential, stitching and calculator functions with Function::Make,
 * evaluate them and compare; calculator programs are parsed from text first. The last test uses
 * such functions as tint transforms of spot and DeviceN spaces, and sends a pixel through
 * ColorConverter as a row of bytes and as single components, which must agree.
 */
#include "canvas.h"
#include "graphics/model/color_converter.h"

namespace zolf::vexel::test {
namespace {

TEST(Functions, SampledInterpolatesAlongEveryAxis) {
  // The six bytes hold four 12-bit samples, 0, 16, 256 and 512, the first axis varying fastest.
  // The second axis has the domain 0 to 2 and a reversed encoding, so 0.5 lands at 0.75: the rows'
  // 8 and 384 weigh 0.25 and 0.75, which gives 290.
  const SampledDefinition table = {
      {2, 2}, 12, 1, {{0, 1}, {1, 0}}, {{0, 4095}}, {0x00, 0x00, 0x10, 0x10, 0x02, 0x00}};
  const auto function = Function::Make({{}, {0, 2}}, {{0, 4095}}, table);
  const float in[] = {0.5, 0.5};
  float out;
  function->Evaluate(in, &out);
  EXPECT_NEAR(out, 0.25 * 8 + 0.75 * 384, 0.01);
  // The bit count of such a table does not fit in 64 bits, so Make must refuse it rather than use
  // a wrapped product.
  EXPECT_FALSE(Function::Make({{}, {}}, {{}, {}},
                              SampledDefinition{{0xFFFFFFFF, 0xFFFFFFFF}, 8, 1, {}, {}, {0}}));
}

TEST(Functions, StitchingChoosesAndEncodes) {
  const auto square = Function::Make({Interval{}}, {}, ExponentialDefinition{{0}, {8}, 2});
  const auto function = Function::Make(
      {{0, 4}}, {}, StitchingDefinition{{square, Ramp({10}, {20})}, {2}, {{0, 1}, {1, 0}}});
  // 1 encodes to 0.5 and gives 8 * 0.25 = 2. The bound 2 belongs to the second piece, whose
  // reversed encoding turns 3.5 into 0.25 and so 12.5; 9 is clamped to 4 first.
  for (const auto& [in, out] : {std::pair{-1.f, 0.f}, {1, 2}, {2, 20}, {3.5, 12.5}, {9, 10}}) {
    EXPECT_FLOAT_EQ(function->Evaluate(in), out);
  }
}

TEST(Functions, CalculatorPrograms) {
  // Programs start with 3 on the stack, and the result is the top value. Underflow, division by
  // zero or a stray procedure parses, but must evaluate to 0.
  const std::pair<const char*, float> cases[] = {{"{dup mul 1 add}", 10},
                                                 {"{2 gt{7}{8}ifelse}", 7},
                                                 {"{dup 2 lt {pop 9} if % comment\n}\n", 3},
                                                 {"{10 20 3 -1 roll exch sub add}", -7},
                                                 {"{5 2 copy 3 index add add add add}", 19},
                                                 {"{-7 2 idiv -7 2 mod add 1 4 bitshift add}", 12},
                                                 {"{-1 -1 atan 30 sin add}", 225.5},
                                                 {"{5 not 6 xor true not {pop 0} if}", -4},
                                                 {"{-2.5 round +.5 cvi add}", -2},
                                                 {"{pop pop 1}", 0},
                                                 {"{1 0 idiv}", 0},
                                                 {"{2147483647 index}", 0},
                                                 {"{{1}}", 0},
                                                 // Numbers read as the lexer reads them.
                                                 {"{pop 1-2}", 1},
                                                 {"{pop --5}", 0},
                                                 {"{pop 5-}", 5},
                                                 {"{pop 1.5-2}", 1.5}};
  for (const auto& [text, wanted] : cases) {
    const auto program = CalculatorProgram::Parse(text);
    ASSERT_TRUE(program) << text;
    EXPECT_NEAR(Function::Make({{0, 5}}, {{-999, 999}}, *program)->Evaluate(3), wanted, 1e-4)
        << text;
  }
  for (const char* text : {"", "1}", "{1", "{loop}", "{1} x", "{4294967296}", "{(a)}", "{nan}",
                           "{1e3}", "{2E-1}", "{1.2.3}"}) {
    EXPECT_FALSE(CalculatorProgram::Parse(text)) << text;
  }
  EXPECT_TRUE(CalculatorProgram::Parse(std::string(256, '{') + std::string(256, '}')));
  EXPECT_FALSE(CalculatorProgram::Parse(std::string(257, '{') + std::string(257, '}')));
}

TEST(ColorConverter, RowsAndSingleColoursAgree) {
  const auto rgb = ColorSpace::DeviceRgb(), cmyk = ColorSpace::DeviceCmyk();
  const auto calibrated = [](kce::ProfileSpace space) {
    return ColorSpace::Calibrated(kce::Profile::FromCalibration(space, {}));
  };
  const auto spot = ColorSpace::Separation("Gold", cmyk, Ramp({0, 0, 0, 0}, {0, 0, 1, 0}));
  // The program pushes 1 above its two inputs, so (a, b) becomes (a, b, 1) in RGB.
  const auto duotone = ColorSpace::DeviceN(
      {"A", "B"}, rgb, Function::Make({{}, {}}, {{}, {}, {}}, *CalculatorProgram::Parse("{1}")));
  const struct {
    Ref<const ColorSpace> from, to;
    Bytes pixel;
    Levels wanted;
  } cases[] = {{ColorSpace::DeviceGray(), cmyk, {55}, {0, 0, 0, 200}},
               {rgb, cmyk, {55, 155, 205}, {150, 50, 0, 50}},
               {rgb, ColorSpace::DeviceGray(), {0, 255, 0}, {150}},
               {cmyk, rgb, {0, 0, 0, 255}, {35, 31, 32}},
               {calibrated(kce::ProfileSpace::kGray), rgb, {128}, {188, 188, 188}},
               {calibrated(kce::ProfileSpace::kLab), rgb, {128, 166, 166}, {173, 96, 70}},
               {ColorSpace::Indexed(spot, Bytes{0, 255}), rgb, {9}, {255, 242, 0}},
               {duotone, rgb, {10, 20}, {10, 20, 255}}};
  for (const auto& test : cases) {
    ColorConverter converter(test.from, test.to);
    Bytes row(test.wanted.size());
    converter.ConvertRow(test.pixel.data(), row.data(), 1);
    EXPECT_TRUE(Near({row.begin(), row.end()}, test.wanted, 3));
    Components in, out;
    for (size_t c = 0; c < test.pixel.size(); ++c) {
      // An indexed space takes the entry number itself as its component. Index 9 lies past the two
      // entries and must act as the last, full Gold.
      in[c] =
          test.from->table().empty() ? test.from->Range(c).FromByte(test.pixel[c]) : test.pixel[c];
    }
    converter.Convert(in.data(), out.data());
    for (size_t c = 0; c < row.size(); ++c) EXPECT_NEAR(out[c] * 255, row[c], 2);
  }
}

}  // namespace
}  // namespace zolf::vexel::test

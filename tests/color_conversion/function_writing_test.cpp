/*
 * Checks the text written for calculator programs and the resampling of tint transforms into
 * sample tables for another colour space. The text tests parse a program or build an item list and
 * compare the result, down to blanks and number forms. The resampling tests put small calculator
 * programs into Separation and DeviceN spaces, resample them, and check grid sizes, sample counts
 * and the errors raised.
 */
#include <charconv>
#include <string>

#include "color_conversion/calculator_text.h"
#include "color_conversion/tint_resampling.h"
#include "graphics/model/calculator.h"
#include "support/library.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorSpace;
using vexel::Function;

// The text comes without its outer braces; the writer adds them.
gro::PDFPCItemList Parsed(std::string_view text) {
  ByteCursor input{AsBytes(text)};
  return gro::ParseProgram(input);
}

TEST(CalculatorText, ItemsEachFollowedByABlank) {
  EXPECT_EQ(CalculatorProgramText(Parsed("1 2 add")), "{ 1 2 add } ");
  EXPECT_EQ(CalculatorProgramText(Parsed("dup 0.5 gt { pop true } { false } ifelse")),
            "{ dup 0.5 gt { pop true } { false } ifelse } ");
}

// Every real reads back as the same float, without an exponent, which PDF numbers lack.
TEST(CalculatorText, RealsReadBackAsTheSameFloat) {
  for (const float value : {1e30f, 1e-7f, -3.4028235e38f, 0.1f, 2.0f, -0.0f, 1.17549435e-38f}) {
    gro::PDFPCItemList items;
    items.Append(gro::PDFPCItem(value));
    const String text = CalculatorProgramText(items);
    SCOPED_TRACE(text);
    ASSERT_TRUE(text.starts_with("{ ") && text.ends_with(" } "));
    // Drops two characters in front and three behind, so a text of 8 leaves a number of 3.
    const std::string_view number(text.data() + 2, text.size() - 5);
    EXPECT_EQ(number.find_first_of("eE"), std::string_view::npos);
    // The point keeps a whole value such as 2.0 from reading back as an integer.
    EXPECT_NE(number.find('.'), std::string_view::npos);
    float back = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), back);
    EXPECT_EQ(error, std::errc());
    // from_chars stops at the first character it cannot use, so reaching the end proves that the
    // whole text is the number.
    EXPECT_EQ(end, number.data() + number.size());
    EXPECT_EQ(back, value);
  }
  // Infinity has no decimal form to write.
  gro::PDFPCItemList infinite;
  infinite.Append(gro::PDFPCItem(std::numeric_limits<float>::infinity()));
  EXPECT_RAISES(kErrBadFunction, CalculatorProgramText(infinite));
}

Ref<const Function> Program(int inputs, int outputs, std::string text) {
  Vector<vexel::Interval> domain(static_cast<size_t>(inputs));
  Vector<vexel::Interval> range(static_cast<size_t>(outputs));
  return Function::Make(std::move(domain), std::move(range),
                        *vexel::CalculatorProgram::Parse("{" + text + "}"));
}

TEST(TintResampling, SamplesPerInputAndTheirValues) {
  // A tint of red: 1 - t for green and blue.
  const auto red = ColorSpace::Separation("Red", ColorSpace::DeviceRgb(),
                                          Program(1, 3, "1 exch sub 1 exch dup"));
  // The program turns t into 1, 1 - t, 1 - t: 0 gives white, 1 gives pure red.
  ASSERT_TRUE(red);
  const auto to_gray = ResampleTintTransform(*red, ColorSpace::DeviceGray(), {});
  const auto& samples = std::get<vexel::SampledDefinition>(to_gray->definition());
  EXPECT_EQ(samples.sizes, Vector<uint32_t>{255});
  ASSERT_EQ(samples.samples.size(), 255u);
  EXPECT_EQ(samples.samples[0], 255);  // no ink is white
  EXPECT_LT(samples.samples[254], 128);

  const auto to_cmyk = ResampleTintTransform(*red, ColorSpace::DeviceCmyk(), {});
  EXPECT_EQ(std::get<vexel::SampledDefinition>(to_cmyk->definition()).samples.size(), 255u * 4);

  const auto three = ColorSpace::DeviceN({"A", "B", "C"}, ColorSpace::DeviceGray(),
                                         Program(3, 1, "add add 3 div"));
  ASSERT_TRUE(three);
  const auto sampled = ResampleTintTransform(*three, ColorSpace::DeviceCmyk(), {});
  const auto& definition = std::get<vexel::SampledDefinition>(sampled->definition());
  // The samples per input drop as inputs are added, which bounds the table: 45 squared is 2025
  // points, 13 cubed 2197, 7 to the fourth 2401. Two is the least that still allows interpolation.
  EXPECT_EQ(definition.sizes, (Vector<uint32_t>{13, 13, 13}));
  EXPECT_EQ(definition.samples.size(), 13u * 13 * 13 * 4);
  EXPECT_EQ(TintSamplesPerInput(2), 45);
  EXPECT_EQ(TintSamplesPerInput(4), 7);
  EXPECT_EQ(TintSamplesPerInput(32), 2);
}

TEST(TintResampling, RefusesWhatCannotBeSampled) {
  // 2 samples for each of 32 colourants would be 2^32 entries.
  Vector<String> names;
  std::string pops;
  for (int i = 0; i < 32; ++i) names.push_back(String("Ink ") + std::to_string(i).c_str());
  // Dropping 31 of the 32 inputs leaves the one value that the gray alternate needs.
  for (int i = 0; i < 31; ++i) pops += "pop ";
  const auto many = ColorSpace::DeviceN(names, ColorSpace::DeviceGray(), Program(32, 1, pops));
  ASSERT_TRUE(many);
  EXPECT_RAISES(kErrNoMemory, ResampleTintTransform(*many, ColorSpace::DeviceCmyk(), {}));

  // A program that fails at a sample.
  const auto failing =
      ColorSpace::Separation("X", ColorSpace::DeviceGray(), Program(1, 1, "pop pop"));
  // The second pop finds an empty stack, but the space is still made, since the program first runs
  // when it is sampled.
  ASSERT_TRUE(failing);
  EXPECT_RAISES(kErrBadFunction, ResampleTintTransform(*failing, ColorSpace::DeviceCmyk(), {}));
}

}  // namespace
}  // namespace zolf::color_conversion

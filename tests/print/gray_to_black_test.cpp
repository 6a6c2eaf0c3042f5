// Gray RGB colours print on the black ink alone; every other paint goes on as it is.
#include <gtest/gtest.h>

#include "print/gray_to_black.h"

namespace zolf::test {
namespace {

using namespace vexel;

TEST(GrayToBlack, OnlyGrayRgbColoursBecomeBlack) {
  const print::RGBGrayToKSegment segment;
  const Ref<const Paint> mid_gray = segment.Map(*Paint::Rgb(0.25f, 0.25f, 0.25f));
  ASSERT_TRUE(mid_gray);
  const auto* black = mid_gray->As<ConstantPaint>();
  ASSERT_TRUE(black);
  EXPECT_EQ(black->color_space->family(), ColorFamily::kCmyk);
  EXPECT_FLOAT_EQ(black->color[0] + black->color[1] + black->color[2], 0);
  EXPECT_FLOAT_EQ(black->color[3], 0.75f);
  EXPECT_FLOAT_EQ(segment.Map(*Paint::Rgb(1, 1, 1))->As<ConstantPaint>()->color[3], 0);

  const float cmyk[] = {0, 0, 0, 0.5f};
  const Ref<const Paint> others[] = {Paint::Rgb(0.25f, 0.25f, 0.3f), Paint::Gray(0.5f),
                                     Paint::Constant(ColorSpace::DeviceCmyk(), cmyk)};
  for (const Ref<const Paint>& paint : others) EXPECT_FALSE(segment.Map(*paint));
}

}  // namespace
}  // namespace zolf::test

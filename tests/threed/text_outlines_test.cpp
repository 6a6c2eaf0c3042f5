#include "threed/text_outlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/library.h"
#include "threed/scene_records.h"

namespace zolf::threed {
namespace {

size_t CharacterStarts(const uint16_t* codes, uint32_t count) {
  return static_cast<size_t>(std::count_if(
      codes, codes + count, [](uint16_t code) { return (code & kXyvoPathCharStart) != 0; }));
}

TEST(TextOutlines, GlyphsOfTheFirstTypefaceThatHasThem) {
  _t_PD3DSceneGraph scene;
  double* points = nullptr;
  uint16_t* codes = nullptr;
  EXPECT_EQ(PD3DRuntimeTextOutlineProc(u"A", nullptr, &points, &codes, &scene), 0u);  // no fonts
  EXPECT_EQ(PD3DRuntimeTextOutlineProc(u"A", nullptr, &points, &codes, nullptr), 0u);
  char folder[] = "/nonexistent-fonts";
  const uint32_t one = PD3DRuntimeTextOutlineProc(u"A", folder, &points, &codes, &scene);
  if (one == 0) GTEST_SKIP() << "none of the typefaces is installed";
  EXPECT_EQ(CharacterStarts(codes, one), 1u);
  EXPECT_TRUE(codes[0] & kXyvoPathCharStart);
  EXPECT_TRUE(codes[one - 1] & kXyvoPathClose);

  // A line feed is laid out as a space: the second A comes after both advances.
  const double first_x = points[0];
  const uint32_t two = PD3DRuntimeTextOutlineProc(u"A\nA", nullptr, &points, &codes, &scene);
  ASSERT_EQ(two, 2 * one);
  EXPECT_EQ(CharacterStarts(codes, two), 2u);
  const uint32_t spaced = PD3DRuntimeTextOutlineProc(u"A A", nullptr, &points, &codes, &scene);
  ASSERT_EQ(spaced, two);
  const double after_space = points[2 * one];
  PD3DRuntimeTextOutlineProc(u"A\nA", nullptr, &points, &codes, &scene);
  EXPECT_EQ(points[2 * one], after_space);
  EXPECT_GT(after_space, first_x);

  // A Japanese character comes from a typeface further down the list.
  const uint32_t mixed = PD3DRuntimeTextOutlineProc(u"A\u65e5", nullptr, &points, &codes, &scene);
  EXPECT_EQ(CharacterStarts(codes, mixed), 2u);
  EXPECT_GT(mixed, one);

  // A long text is drawn from its first 512 units.
  const std::u16string long_text(600, u'A');
  const uint32_t many =
      PD3DRuntimeTextOutlineProc(long_text.c_str(), nullptr, &points, &codes, &scene);
  EXPECT_EQ(CharacterStarts(codes, many), kOutlineTextUnits);
  // An empty text leaves the arrays of the last call.
  EXPECT_EQ(PD3DRuntimeTextOutlineProc(u"   ", nullptr, &points, &codes, &scene), 0u);
  EXPECT_EQ(codes, scene.mOutlineCodes.data());
}

// Hebrew and Arabic labels are drawn where any face of the list has their letters.
TEST(TextOutlines, HebrewAndArabicLettersFindAFaceThatHasThem) {
  _t_PD3DSceneGraph scene;
  double* points = nullptr;
  uint16_t* codes = nullptr;
  char folder[] = "/nonexistent-fonts";
  if (PD3DRuntimeTextOutlineProc(u"A", folder, &points, &codes, &scene) == 0) {
    GTEST_SKIP() << "none of the typefaces is installed";
  }
  GXFontSet& fonts = *scene.mFontSet;
  const bool covered = std::ranges::any_of(
      std::initializer_list<std::string_view>{"NotoSansArabic-Regular", "NotoSansHebrew-Regular",
                                              "DejaVuSans"},
      [&](std::string_view name) { return fonts.FindFontSimple(name) != nullptr; });
  if (!covered) GTEST_SKIP() << "no face for Arabic and Hebrew is installed";
  for (const char16_t* text : {u"\u05d0\u05d1", u"\u0628\u062a"}) {
    const uint32_t count = PD3DRuntimeTextOutlineProc(text, nullptr, &points, &codes, &scene);
    EXPECT_GT(count, 0u);
    EXPECT_EQ(CharacterStarts(codes, count), 2u);
  }
}

// The text is laid out with each typeface as its script wants: Arabic letters joined, a
// right-to-left text in visual order, a letter and its accent composed.
TEST(TextOutlines, TextsAreLaidOutAsTheirScriptsWant) {
  _t_PD3DSceneGraph scene;
  double* points = nullptr;
  uint16_t* codes = nullptr;
  char folder[] = "/nonexistent-fonts";
  if (PD3DRuntimeTextOutlineProc(u"A", folder, &points, &codes, &scene) == 0 ||
      !scene.mFontSet->FindFontSimple("DejaVuSans")) {
    GTEST_SKIP() << "the typefaces are not installed";
  }
  const auto outline = [&](const char16_t* text) {
    const uint32_t count = PD3DRuntimeTextOutlineProc(text, nullptr, &points, &codes, &scene);
    return std::pair{std::vector<double>(points, points + 2 * count),
                     CharacterStarts(codes, count)};
  };
  EXPECT_EQ(outline(u"\u0644\u0627").second, 1u) << "lam and alef make one glyph";
  EXPECT_EQ(outline(u"e\u0301").second, 1u);
  EXPECT_EQ(outline(u"e\u0301").first, outline(u"\u00e9").first);
  // Bet, read second, is drawn first, at the pen's start.
  const auto [bet, bet_starts] = outline(u"\u05d1");
  const auto [both, both_starts] = outline(u"\u05d0\u05d1");
  ASSERT_EQ(both_starts, 2u);
  ASSERT_GT(both.size(), bet.size());
  EXPECT_EQ(std::vector<double>(both.begin(), both.begin() + std::ssize(bet)), bet);
}

}  // namespace
}  // namespace zolf::threed

#include "color_conversion/ink_manager.h"

#include <cmath>

#include "color_conversion/ink_list.h"
#include "runtime/atoms.h"
#include "support/library.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorFamily;
using vexel::ColorSpace;

// A spot colour over CMYK: tint t is (0, a t, b t, 0).
Ref<const ColorSpace> Spot(std::string_view colorant, float a, float b) {
  return ColorSpace::Separation(
      colorant, ColorSpace::DeviceCmyk(),
      vexel::Function::Make({{0, 1}}, {},
                            vexel::ExponentialDefinition{.c0 = {0, 0, 0, 0}, .c1 = {0, a, b, 0}}));
}

// A DeviceN space of two colourants whose alternate adds their inks' looks.
Ref<const ColorSpace> Pair(std::string_view first, std::string_view second) {
  vexel::SampledDefinition sampled;
  sampled.sizes = {2, 2};
  sampled.bits_per_sample = 8;
  // (t1, t2) -> (0, t1, t2, 0), the first input varying fastest.
  sampled.samples = {0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 255, 0};
  return ColorSpace::DeviceN(
      {String(first), String(second)}, ColorSpace::DeviceCmyk(),
      vexel::Function::Make({{0, 1}, {0, 1}}, {{0, 1}, {0, 1}, {0, 1}, {0, 1}},
                            std::move(sampled)));
}

PDPageInkRec Ink(std::string_view name, std::string_view alias = {}, bool converted = false) {
  PDPageInkRec ink{.size = sizeof(PDPageInkRec), .colorantName = Intern(name)};
  ink.neutralDensity = 1;
  ink.alias = alias.empty() ? KSAtomNull : Intern(alias);
  ink.emitState = converted ? kPDInkConvertToProcess : 0;
  return ink;
}

class InkManager : public testing::Test {
 protected:
  InkManager() {
    auto shared = MakeRef<SharedSpotColors>();
    shared->colors.AddUnique(Spot("Gold", 0.2f, 0.8f));
    shared->colors.AddUnique(Spot("Silver", 0.1f, 0.1f));
    shared->colors.AddUnique(Spot("Copper", 0.6f, 0.4f));
    spots = shared;
  }

  void Use(std::initializer_list<PDPageInkRec> records) {
    list = std::make_unique<PDInkListWrapper>(std::span(records.begin(), records.size()), spots,
                                              ColorSpace::DeviceCmyk());
    manager.emplace(*list, ColorSpace::DeviceCmyk());
  }

  Ref<const SharedSpotColors> spots;
  std::unique_ptr<PDInkListWrapper> list;
  std::optional<InkMgrUtils> manager;
};

TEST_F(InkManager, ColourantsPrintOnTheirAliasesPlates) {
  Use({Ink("Gold", "Silver"), Ink("Silver"), Ink("Copper")});
  float out[vexel::kMaxComponents] = {};

  // A spot with an alias: the same tint of the alias ink.
  const float half[] = {0.5f};
  const auto gold = manager->MapColorSpaceAndValue(Spot("Gold", 0.2f, 0.8f), half, out);
  ASSERT_TRUE(gold);
  EXPECT_EQ(gold->family(), ColorFamily::kSeparation);
  EXPECT_EQ(gold->colorants()[0], "Silver");
  EXPECT_FLOAT_EQ(out[0], 0.5f);

  // Two colourants on one plate give it the larger tint.
  const float tints[] = {0.25f, 0.75f};
  const auto one = manager->MapColorSpaceAndValue(Pair("Gold", "Silver"), tints, out);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->colorants(), Vector<String>{"Silver"});
  EXPECT_FLOAT_EQ(out[0], 0.75f);

  // Plates of their own keep the look of the old tint transform.
  const auto two = manager->MapColorSpaceAndValue(Pair("Gold", "Copper"), tints, out);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->family(), ColorFamily::kDeviceN);
  EXPECT_EQ(two->colorants(), (Vector<String>{"Silver", "Copper"}));
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[1], 0.75f);
  float look[4] = {};
  two->ToBase(out, look);
  EXPECT_NEAR(look[1], 0.25f, 0.01f);
  EXPECT_NEAR(look[2], 0.75f, 0.01f);

  // Nothing to map: inks without aliases, "All" and "None", spaces of no inks.
  EXPECT_FALSE(manager->Map(Pair("Silver", "Copper")));
  EXPECT_FALSE(manager->Map(Spot("All", 1, 1)));
  EXPECT_FALSE(manager->Map(Spot("None", 1, 1)));
  EXPECT_FALSE(manager->Map(ColorSpace::DeviceRgb()));
}

// A spot on a process colourant's plate prints in that colourant's own Separation, over the
// device space the colourant belongs to, the tint on its own component.
TEST_F(InkManager, ASpotOnAProcessPlatePrintsInThatColourantsFamily) {
  PDPageInkRec red = Ink("Red");
  red.isProcess = true;
  const struct {
    const char* plate;
    ColorFamily family;
    std::vector<float> look;  // of tint 0.25
  } cases[] = {
      {"Magenta", ColorFamily::kCmyk, {0, 0.25f, 0, 0}},
      {"Black", ColorFamily::kGray, {0.75f}},
      {"Red", ColorFamily::kRgb, {0.25f, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plate);
    Use({Ink("Gold", c.plate), red});
    float out[vexel::kMaxComponents] = {};
    const float quarter[] = {0.25f};
    const auto space = manager->MapColorSpaceAndValue(Spot("Gold", 0.2f, 0.8f), quarter, out);
    ASSERT_TRUE(space);
    ASSERT_EQ(space->family(), ColorFamily::kSeparation);
    EXPECT_EQ(space->colorants()[0], c.plate);
    EXPECT_EQ(space->base()->family(), c.family);
    float look[vexel::kMaxComponents] = {};
    space->ToBase(out, look);
    for (size_t i = 0; i < c.look.size(); ++i) EXPECT_NEAR(look[i], c.look[i], 1e-4) << i;
  }
}

TEST_F(InkManager, AConvertedSpotGoesThroughItsAlternateIntoTheProcessSpace) {
  Use({Ink("Gold", {}, true), Ink("Copper")});
  float out[vexel::kMaxComponents] = {};
  const float full[] = {1};
  const auto process = manager->MapColorSpaceAndValue(Spot("Gold", 0.2f, 0.8f), full, out);
  ASSERT_TRUE(process);
  EXPECT_EQ(process->family(), ColorFamily::kCmyk);
  EXPECT_NEAR(out[1], 0.2f, 1e-3);
  EXPECT_NEAR(out[2], 0.8f, 1e-3);
  // The whole colour goes, kept spots with it, so that the look stays.
  const float tints[] = {1, 1};
  ASSERT_TRUE(manager->MapColorSpaceAndValue(Pair("Copper", "Gold"), tints, out));
  EXPECT_NEAR(out[1], 1.0f, 1e-3);
  EXPECT_NEAR(out[2], 1.0f, 1e-3);
  // An alias chain that ends at a converted ink converts too.
  Use({Ink("Silver", "Gold"), Ink("Gold", {}, true)});
  const auto chained = manager->Map(Spot("Silver", 0.1f, 0.1f));
  ASSERT_TRUE(chained);
  EXPECT_TRUE(chained->to_process());
}

TEST_F(InkManager, ALoopOfAliasesMapsNothing) {
  Use({Ink("Gold", "Silver"), Ink("Silver", "Gold")});
  EXPECT_FALSE(manager->Map(Spot("Gold", 0.2f, 0.8f)));
}

TEST_F(InkManager, TablesRowsAndPaintsAreMappedAlike) {
  Use({Ink("Gold", "Silver"), Ink("Silver"), Ink("Copper")});
  // An Indexed space keeps its indices; its table goes onto the plates.
  const uint8_t entries[] = {0x40, 0x80, 0xFF, 0x10};
  const auto indexed = ColorSpace::Indexed(Pair("Gold", "Silver"), entries);
  float out[vexel::kMaxComponents] = {};
  const float index[] = {1};
  const auto mapped = manager->MapColorSpaceAndValue(indexed, index, out);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->family(), ColorFamily::kIndexed);
  EXPECT_EQ(mapped->base()->colorants(), Vector<String>{"Silver"});
  EXPECT_EQ(Bytes(mapped->table().begin(), mapped->table().end()), (Bytes{0x80, 0xFF}));
  EXPECT_FLOAT_EQ(out[0], 1);

  // Rows of pixels.
  const auto mapping = manager->Map(Pair("Gold", "Copper"));
  ASSERT_TRUE(mapping);
  const uint8_t row[] = {0x10, 0x20, 0x30, 0x40};
  uint8_t plates[4] = {};
  mapping->MapRow(row, plates, 2);
  EXPECT_EQ(Bytes(plates, plates + 4), (Bytes{0x10, 0x20, 0x30, 0x40}));

  // A shading's function into the space, followed by the mapping.
  const auto gradient =
      vexel::Function::Make({{0, 1}}, {}, vexel::ExponentialDefinition{.c0 = {0, 1}, .c1 = {1, 0}});
  const auto paint = manager->MapPaint(*mapping, gradient);
  ASSERT_TRUE(paint);
  EXPECT_EQ(paint->outputs(), 2);
  float at[2] = {};
  const float quarter = 0.25f;
  ASSERT_TRUE(paint->TryEvaluate(&quarter, at));
  EXPECT_NEAR(at[0], 0.25f, 0.01f);
  EXPECT_NEAR(at[1], 0.75f, 0.01f);
  // A function of another number of outputs does not fit.
  EXPECT_FALSE(manager->MapPaint(
      *mapping, vexel::Function::Make({{0, 1}}, {}, vexel::ExponentialDefinition{})));
}

}  // namespace
}  // namespace zolf::color_conversion

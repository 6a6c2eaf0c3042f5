/*
 * Checks the dictionary of colour conversion options and what the converters make of it. Values
 * are set by key, checked for kind and range, and then passed with each call to ConvertOneColor
 * for floats or ConvertColors for rows of bytes. SourceFor tells which space stands in for a
 * device space on the way to a given destination, and the tests compare its answer with the
 * converted numbers. The last test covers separations for single process inks.
 */
#include "graphics/model/conversion_options.h"
#include "color/profile.h"
#include "support/library.h"

namespace zolf::vexel {
namespace {

TEST(ConversionOptions, KeysAndTheirKinds) {
  // The cast relies on the keys being numbered from 0 without gaps. Going from key to name and
  // back also shows that no two keys share a name.
  for (int i = 0; i < kConversionKeys; ++i) {
    const auto key = static_cast<ConversionKey>(i);
    EXPECT_TRUE(ConversionKeyName(key).starts_with("VexelCCO"));
    EXPECT_EQ(ConversionKeyFromName(ConversionKeyName(key)), key);
  }
  EXPECT_FALSE(ConversionKeyFromName("VexelCCONothing"));

  ConversionOptionsDict options;
  options.Set(ConversionKey::kMapGrayToK, uint32_t{2});
  EXPECT_EQ(options.GetNumber(ConversionKey::kMapGrayToK), 2u);
  // Reading a number as a bool gives false instead of raising, even when the number is 2.
  EXPECT_FALSE(options.GetBool(ConversionKey::kMapGrayToK));
  // Set is strict where Get is lenient: it refuses a number for a boolean key, and an intent
  // beyond the four ICC intents, 0 to 3.
  EXPECT_RAISES(kErrBadParameter, options.Set(ConversionKey::kPreserveBlack, uint32_t{1}));
  EXPECT_RAISES(kErrBadParameter, options.Set(ConversionKey::kIntent, uint32_t{4}));
  // A default must be a space of its family with a profile.
  EXPECT_RAISES(kErrBadParameter,
                options.Set(ConversionKey::kDefaultRgbProfile, ColorSpace::DeviceRgb()));
  EXPECT_RAISES(kErrBadParameter, options.Set(ConversionKey::kDefaultCmykProfile,
                                              ColorSpace::Calibrated(kce::Profile::Srgb())));
  // The copy has to be independent: removing a key from the original must leave it in the copy.
  const ConversionOptionsDict copy = options;
  options.Remove(ConversionKey::kMapGrayToK);
  EXPECT_FALSE(options.Has(ConversionKey::kMapGrayToK));
  EXPECT_TRUE(copy.Has(ConversionKey::kMapGrayToK));
}

// Intent, compensation and the spaces that device colours are taken to be in come from the
// options of each call.
TEST(ConversionOptions, EachCallTakesItsOwn) {
  ConversionOptionsDict options;
  // An empty dictionary stands for relative colorimetric with black point compensation, so both
  // settings below move away from the defaults.
  EXPECT_EQ(options.ToConversionOptions().intent, Intent::kRelativeColorimetric);
  EXPECT_TRUE(options.ToConversionOptions().black_point_compensation);
  options.Set(ConversionKey::kIntent, uint32_t{0});
  options.Set(ConversionKey::kBlackPointCompensation, false);
  EXPECT_EQ(options.ToConversionOptions().intent, Intent::kPerceptual);
  EXPECT_FALSE(options.ToConversionOptions().black_point_compensation);

  kce::Calibration linear;
  const auto linear_rgb =
      ColorSpace::Calibrated(kce::Profile::FromCalibration(kce::ProfileSpace::kRgb, linear));
  ASSERT_TRUE(linear_rgb);
  const float mid[] = {0.5f, 0.5f, 0.5f};
  float plain = 0, assumed = 0, direct = 0;
  // This has to run before the default RGB profile is set, as the same dictionary serves all three
  // conversions. Intent and compensation stay the same from here on, so a difference between the
  // results comes from the profile.
  ConvertOneColor(ColorSpace::DeviceRgb(), mid, ColorSpace::DeviceGray(), &plain, options);
  options.Set(ConversionKey::kDefaultRgbProfile, linear_rgb);
  const auto device_gray = ColorSpace::DeviceGray();
  EXPECT_EQ(options.SourceFor(ColorSpace::DeviceRgb(), device_gray), linear_rgb);
  const auto cmyk = ColorSpace::DeviceCmyk();
  // A default for RGB must not affect CMYK, which comes back unchanged.
  EXPECT_EQ(options.SourceFor(cmyk, device_gray), cmyk);
  ConvertOneColor(ColorSpace::DeviceRgb(), mid, ColorSpace::DeviceGray(), &assumed, options);
  ConvertOneColor(linear_rgb, mid, ColorSpace::DeviceGray(), &direct, options);
  // Device RGB with the default set must convert like the calibrated space itself. The next check
  // shows that the default made a difference, which equality alone would not.
  EXPECT_NEAR(assumed, direct, 0.01f);
  EXPECT_GT(std::abs(assumed - plain), 0.05f);

  const uint8_t pixels[] = {128, 128, 128};
  uint8_t gray = 0;
  ConvertColors(ColorSpace::DeviceRgb(), ColorSpace::DeviceGray(), 1, pixels, &gray, options);
  // The byte path must take the default too. 128 is 0.502 rather than 0.5, hence the tolerance of
  // 2 levels.
  EXPECT_NEAR(gray, direct * 255, 2);
}

// DeviceGray taken to be a calibrated gray is still a gray: into CMYK it is black ink alone,
// while elsewhere it takes the calibration. A gray profile of ICC data says more, and is followed.
TEST(ConversionOptions, DeviceGrayInACalibratedGrayKeepsToBlackInk) {
  kce::Calibration calibration;
  calibration.gamma = {2.2f, 2.2f, 2.2f};
  const auto calibrated =
      ColorSpace::Calibrated(kce::Profile::FromCalibration(kce::ProfileSpace::kGray, calibration));
  const auto icc_gray = ColorSpace::Calibrated(kce::Profile::SrgbGray());
  ASSERT_TRUE(calibrated && icc_gray);
  const auto gray = ColorSpace::DeviceGray();
  const auto cmyk = ColorSpace::Calibrated(kce::Profile::Press());
  const auto rgb = ColorSpace::DeviceRgb();
  const struct {
    Ref<const ColorSpace> assumed;
    Ref<const ColorSpace> destination;
    Ref<const ColorSpace> source;  // that SourceFor gives for DeviceGray
  } cases[] = {
      {calibrated, cmyk, gray},      {calibrated, ColorSpace::DeviceCmyk(), gray},
      {calibrated, rgb, calibrated}, {calibrated, nullptr, calibrated},
      {icc_gray, cmyk, icc_gray},
  };
  for (const auto& c : cases) {
    // The trace prints -1 for a null destination, which has no family to ask for.
    SCOPED_TRACE(testing::Message() << (c.assumed == calibrated) << " "
                                    << (c.destination ? int(c.destination->family()) : -1));
    ConversionOptionsDict options;
    options.Set(ConversionKey::kDefaultGrayProfile, c.assumed);
    EXPECT_EQ(options.SourceFor(gray, c.destination), c.source);
    // The other destinations have no inks to look at, and a null one could not be converted to.
    if (!c.destination || c.destination->family() != ColorFamily::kCmyk) continue;
    const float quarter = 0.25f;
    float inks[4] = {};
    ConvertOneColor(gray, &quarter, c.destination, inks, options);
    const uint8_t pixel = 64;
    uint8_t row[4] = {};
    ConvertColors(gray, c.destination, 1, &pixel, row, options);
    if (c.source == gray) {
      // Black is the plain complement of the gray, 1 - 0.25 = 0.75 and 255 - 64 = 191, with no
      // profile involved, so the comparison can be exact.
      EXPECT_EQ(std::vector<float>(inks, inks + 4), (std::vector<float>{0, 0, 0, 0.75f}));
      EXPECT_EQ(std::vector<int>(row, row + 4), (std::vector<int>{0, 0, 0, 191}));
    } else {
      // Following the ICC profile into the press space mixes the gray from coloured inks as well.
      // The exact amounts depend on the profiles, so the test asks for some colour and no
      // particular value.
      EXPECT_GT(inks[0] + inks[1] + inks[2], 0.1f);
    }
  }
}

TEST(ConversionOptions, ProcessSeparations) {
  // The index counts the inks in the order cyan, magenta, yellow, black, so 1 is magenta.
  const auto magenta = ColorSpace::ProcessSeparation(ColorSpace::DeviceCmyk(), 1);
  ASSERT_TRUE(magenta);
  EXPECT_EQ(magenta->colorants(), Vector<String>{"Magenta"});
  const float tint = 0.25f;
  Components inks{};
  // The tint goes unchanged to the separation's own ink and the others get 0: 0.25 becomes (0,
  // 0.25, 0, 0).
  magenta->ToBase(&tint, inks.data());
  EXPECT_FLOAT_EQ(inks[0], 0);
  EXPECT_FLOAT_EQ(inks[1], 0.25f);
  EXPECT_FLOAT_EQ(inks[3], 0);
  // Black is the last ink, at index 3, so 4 gives null. RGB has no process inks to separate, so it
  // gives null at any index, here 0.
  EXPECT_FALSE(ColorSpace::ProcessSeparation(ColorSpace::DeviceCmyk(), 4));
  EXPECT_FALSE(ColorSpace::ProcessSeparation(ColorSpace::DeviceRgb(), 0));
}

}  // namespace
}  // namespace zolf::vexel

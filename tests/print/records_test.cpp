/*
 * Checks how the print records are defaulted and copied when the caller's size field differs from
 * the full size. The copies report the full size whatever size came in, and what lies beyond the
 * given size is filled with defaults for settings but with zeros for params.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "print/records.h"

namespace zolf::test {
namespace {

using namespace zolf::print;

TEST(PrintRecords, SettingsDefaults) {
  PDPrintSettings s;
  // Junk bytes keep the zero and null expectations below from passing on memory SetDefaults never
  // wrote.
  std::memset(&s, 0xAB, sizeof s);
  SetDefaults(s);
  EXPECT_EQ(s.size, 816u);
  EXPECT_EQ(s.psLevel, 2);
  EXPECT_EQ(s.annotFlags, 1);
  EXPECT_EQ(s.standardFontMode, 2);
  EXPECT_EQ(s.binaryOutput, 1);
  EXPECT_EQ(s.scale, 100.0f);
  EXPECT_EQ(s.lineArtDPI, 300u);
  EXPECT_EQ(s.gradientDPI, 150u);
  EXPECT_EQ(s.rasterVectorBalance, 80u);
  EXPECT_EQ(s.trappingMode, 1u);
  EXPECT_EQ(s.outputMode, 0);
  EXPECT_EQ(s.printInterface, nullptr);
  EXPECT_EQ(s.colorManagementName[0], '\0');
}

// An older, shorter record is read up to its size; the rest keeps the defaults.
TEST(PrintRecords, ShortSettingsKeepDefaultsBeyondTheirSize) {
  PDPrintSettings given;
  std::memset(&given, 0, sizeof given);
  given.size = offsetof(PDPrintSettings, outputMode);
  given.psLevel = 3;
  given.binaryOutput = 0;  // beyond the size: not read
  const PDPrintSettings copy = CopySettings(given);
  EXPECT_EQ(copy.size, 816u);
  EXPECT_EQ(copy.psLevel, 3);
  EXPECT_EQ(copy.binaryOutput, 1);
  // The given record holds 0 here, so 150 can only come from the defaults.
  EXPECT_EQ(copy.gradientDPI, 150u);
}

TEST(PrintRecords, ParamsCopyZeroesBeyondSizeAndBoundsLongRecords) {
  PDPrintParams given{};
  given.size = offsetof(PDPrintParams, textOutput);
  given.clientData = &given;  // beyond the size
  EXPECT_EQ(CopyParams(given).clientData, nullptr);
  EXPECT_EQ(CopyParams(given).size, 360u);
  given.size = 65536;  // larger than known: only 360 bytes are read
  // The pointer set above now lies within the size, so it is copied.
  EXPECT_EQ(CopyParams(given).clientData, &given);
  EXPECT_TRUE(AcceptedSize(65536));
  // The limit is inclusive: 65536 passes, one more fails.
  EXPECT_FALSE(AcceptedSize(65537));
  EXPECT_FALSE(AcceptedSize(0));
}

TEST(PrintRecords, SeparationAndFlattenerDefaults) {
  PDSeparationSpec given{};
  given.size = 8;
  const PDSeparationSpec spec = CopySeparationSpec(given);
  EXPECT_EQ(spec.size, 352u);
  // The given record is zeroed, so this 2 is a default.
  EXPECT_EQ(spec.psLevel, 2u);
  const FlattenerParams flat = DefaultFlattenerParams();
  EXPECT_EQ(flat.tileSize, 250u);
  EXPECT_EQ(flat.maxImageSize, 5243000u);
  EXPECT_EQ(flat.preserveOverprint, 1);
}

}  // namespace
}  // namespace zolf::test

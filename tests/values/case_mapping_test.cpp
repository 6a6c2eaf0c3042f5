// Upper- and lower-casing single units by the built-in tables.

#include <gtest/gtest.h>

#include <map>

#include "values/encoding/char_maps.h"

namespace zolf {
namespace {

TEST(CaseMapping, UpperCasesTheLettersOfTheTable) {
  const std::pair<char16_t, char16_t> kUpper[] = {
      {u'a', u'A'},
      {0x00FE, 0x00DE},
      {0x00FF, 0x0178},
      {0x0131, 0x0049},
      {0x017F, 0x0053},
      {0x01C5, 0x01C4},
      {0x01C6, 0x01C4},
      {0x0258, 0x018E},
      {0x03D0, 0x0392},
      {0x0561, 0x0531},
      {0x1F80, 0x1F88},
      {0x1FB3, 0x1FBC},
      {0x1FF3, 0x1FFC},
      {0x2170, 0x2160},
      {0x24D0, 0x24B6},
      {0x24E9, 0x24CF},
      {0xFF5A, 0xFF3A},
      // Unchanged: no letters, no row, or letters that came to Unicode later.
      {0x00F7, 0x00F7},
      {0x00B5, 0x00B5},
      {0x03C2, 0x03C2},
      {0x01C4, 0x01C4},
      {0x0180, 0x0180},
      {0x0501, 0x0501},
      {0x2D00, 0x2D00},
      {0xFF5B, 0xFF5B},
  };
  for (const auto& [unit, upper] : kUpper) EXPECT_EQ(ToUpperCase(unit), upper) << int(unit);
}

TEST(CaseMapping, LowerCasesTheCapitalsOfTheTable) {
  const std::pair<char16_t, char16_t> kLower[] = {
      {u'A', u'a'},
      {0x0178, 0x00FF},
      {0x10A0, 0x10D0},
      {0x10C5, 0x10F5},
      {0x1F08, 0x1F00},
      {0x2160, 0x2170},
      {0x24B6, 0x24D0},
      {0xFF21, 0xFF41},
      {0xFF3A, 0xFF5A},
      // Unchanged.
      {0x00D7, 0x00D7},
      {0x0130, 0x0130},
      {0x01C5, 0x01C5},
      {0x1E9E, 0x1E9E},
      {0x1FBC, 0x1FBC},
      {0x2126, 0x2126},
      {0x212A, 0x212A},
      {0x212B, 0x212B},
      {0x0243, 0x0243},
      {0x0500, 0x0500},
      {0xFF3B, 0xFF3B},
      {0xFFFF, 0xFFFF},
  };
  for (const auto& [unit, lower] : kLower) EXPECT_EQ(ToLowerCase(unit), lower) << int(unit);
}

// How many units of each block of 256 a table changes: the tables hold these letters and no others.
std::map<int, int> ChangedPerBlock(char16_t first, char16_t last, char16_t (*map)(char16_t)) {
  std::map<int, int> blocks;
  for (int unit = first; unit <= last; ++unit) {
    if (map(char16_t(unit)) != unit) ++blocks[unit >> 8];
  }
  return blocks;
}

TEST(CaseMapping, TablesHoldTheirLettersBlockByBlock) {
  const std::map<int, int> kUpper = {{0x00, 1},  {0x01, 108}, {0x02, 30}, {0x03, 46}, {0x04, 110},
                                     {0x05, 38}, {0x1E, 120}, {0x1F, 96}, {0x21, 16}, {0x24, 26}};
  const std::map<int, int> kLower = {{0x00, 56},  {0x01, 122}, {0x02, 12}, {0x03, 40},
                                     {0x04, 110}, {0x05, 38},  {0x10, 38}, {0x1E, 120},
                                     {0x1F, 69},  {0x21, 16},  {0x24, 26}, {0xFF, 26}};
  EXPECT_EQ(ChangedPerBlock(0x00FF, 0x24E9, ToUpperCase), kUpper);
  EXPECT_EQ(ChangedPerBlock(0x0000, 0xFFFF, ToLowerCase), kLower);
  // The turned e keeps its case: its capital belongs to the reversed e.
  EXPECT_EQ(ToUpperCase(0x01DD), 0x01DD);
  EXPECT_EQ(ToUpperCase(0x0258), 0x018E);
  EXPECT_EQ(ToUpperCase(0x0345), 0x0345);
}

}  // namespace
}  // namespace zolf

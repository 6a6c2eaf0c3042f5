// TrueType programs cut into the strings of a Type 42 font.
#include <gtest/gtest.h>

#include "graphics/print/ps_type42.h"

namespace zolf::vexel::test {
namespace {

void Put32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}
void Put16(Bytes& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<uint8_t>(value);
}

// head, loca and a glyf of `glyphs` glyphs of `glyph_bytes` each.
Bytes Program(int glyphs, size_t glyph_bytes) {
  const bool long_offsets = glyphs * glyph_bytes > 0x1FFFE;
  const size_t entry = long_offsets ? 4 : 2;
  const size_t head = 12 + 3 * 16, loca = head + 56, glyf = loca + entry * (glyphs + 1) + 2;
  Bytes bytes(glyf + glyphs * glyph_bytes + 1);  // an odd length, as a table may end
  Put32(bytes, 0, 0x00010000);
  Put16(bytes, 4, 3);
  const uint32_t tags[] = {0x68656164, 0x6c6f6361, 0x676c7966};
  const size_t offsets[] = {head, loca, glyf};
  const size_t lengths[] = {54, entry * (glyphs + 1), glyphs * glyph_bytes + 1};
  for (int i = 0; i < 3; ++i) {
    Put32(bytes, 12 + 16 * i, tags[i]);
    Put32(bytes, 12 + 16 * i + 8, static_cast<uint32_t>(offsets[i]));
    Put32(bytes, 12 + 16 * i + 12, static_cast<uint32_t>(lengths[i]));
  }
  Put16(bytes, head + 18, 1000);  // units per em
  Put16(bytes, head + 40, 500);   // xMax
  Put16(bytes, head + 50, long_offsets);
  for (int g = 0; g <= glyphs; ++g) {
    if (long_offsets)
      Put32(bytes, loca + 4 * g, static_cast<uint32_t>(g * glyph_bytes));
    else
      Put16(bytes, loca + 2 * g, static_cast<uint16_t>(g * glyph_bytes / 2));
  }
  return bytes;
}

// The byte counts of the strings of an sfnts array of ASCII85 strings.
std::vector<size_t> StringSizes(std::string_view sfnts) {
  std::vector<size_t> sizes;
  for (size_t at = sfnts.find("<~"); at != std::string_view::npos; at = sfnts.find("<~", at)) {
    const size_t end = sfnts.find("~>", at);
    size_t digits = 0, zeros = 0;
    for (size_t i = at + 2; i < end; ++i) {
      if (sfnts[i] == 'z')
        ++zeros;
      else if (sfnts[i] > ' ')
        ++digits;
    }
    sizes.push_back(zeros * 4 + digits / 5 * 4 + (digits % 5 ? digits % 5 - 1 : 0));
    at = end;
  }
  return sizes;
}

TEST(Type42, CutsAtGlyphsIntoStringsOfEvenLength) {
  const Bytes small = Program(4, 100);
  const auto one = MakeType42Program(small);
  ASSERT_TRUE(one);
  EXPECT_EQ(StringSizes(one->sfnts), std::vector<size_t>{small.size() + 1});
  EXPECT_DOUBLE_EQ(one->bbox.x1, 0.5);

  const Bytes large = Program(300, 1000);  // a glyf of 300 000 bytes
  const auto cut = MakeType42Program(large);
  ASSERT_TRUE(cut);
  const std::vector<size_t> sizes = StringSizes(cut->sfnts);
  ASSERT_GE(sizes.size(), 5u);
  size_t total = 0;
  for (const size_t size : sizes) {
    EXPECT_LE(size, 65535u);
    EXPECT_EQ(size % 2, 0u);
    total += size;
  }
  EXPECT_EQ(total, large.size() + 1);  // the last string's pad
}

TEST(Type42, TakesOnlyTrueTypePrograms) {
  Bytes cff = Program(2, 10);
  Put32(cff, 0, 0x4f54544f);  // 'OTTO'
  EXPECT_FALSE(MakeType42Program(cff));
  EXPECT_FALSE(MakeType42Program(Bytes(8)));
  // A glyph longer than a string can hold cannot be cut.
  EXPECT_FALSE(MakeType42Program(Program(2, 70000)));
}

}  // namespace
}  // namespace zolf::vexel::test

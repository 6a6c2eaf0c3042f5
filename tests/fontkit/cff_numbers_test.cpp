#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fontkit/cff_writer_context.h"

namespace zolf {
namespace {

// DICT data and charstrings share the forms up to 16 bits; past them a charstring has no integer
// form (byte 29 is an operator there), so its size must be the 16.16 form's five bytes.
TEST(FkCffNumbers, ShortIntegerForms) {
  struct Case {
    int32_t value;
    std::vector<uint8_t> bytes;
  } const cases[] = {
      {0, {139}},
      {-107, {32}},
      {107, {246}},
      {108, {247, 0}},
      {1131, {250, 255}},
      {-108, {251, 0}},
      {-1131, {254, 255}},
      {1132, {28, 4, 108}},
      {-32768, {28, 128, 0}},
      {32767, {28, 127, 255}},
      {32768, {}},
      {-40000, {}},
  };
  for (const auto& c : cases) {
    uint8_t out[3] = {};
    const int size = FkEncodeShortInteger(c.value, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + size), c.bytes) << c.value;
    EXPECT_EQ(FkDictIntegerSize(c.value), c.bytes.empty() ? 5 : size) << c.value;
  }
}

TEST(FkCffNumbers, CharstringSizesMatchTheirForms) {
  struct Case {
    float value;
    std::vector<uint8_t> bytes;
  } const cases[] = {
      {107.0f, {246}},
      {-1131.0f, {254, 255}},
      {32767.0f, {28, 127, 255}},
      {-32768.0f, {28, 128, 0}},
      {0.5f, {255, 0, 0, 128, 0}},
      {-250.5f, {255, 255, 5, 128, 0}},
      // Past 16 bits only the 16.16 form remains, at its largest.
      {40000.0f, {255, 127, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    uint8_t out[5] = {};
    const int size = FkEncodeCharstringNumber(c.value, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + size), c.bytes) << c.value;
    EXPECT_EQ(FkCharstringNumberSize(c.value), size) << c.value;
  }
}

}  // namespace
}  // namespace zolf

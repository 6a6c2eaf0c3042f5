/*
 * Checks that one occurrence, given by its position in the buffer, is replaced in place by a
 * shorter, equal or longer text.
 */
#include "values/replace_in_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zolf {
namespace {

TEST(ReplaceInBufferTest, ReplacesOneOccurrenceInPlaceWithinTheCapacity) {
  const struct {
    const char* text;
    const char* found;
    const char* replacement;
    size_t capacity;
    const char* result;
  } cases[] = {
      {"Arial-BoldMT", "MT", "", 32, "Arial-Bold"},
      {"Times,Bold", ",", "-", 32, "Times-Bold"},
      {"MS-Gothic", "MS-", "MS ", 32, "MS Gothic"},
      {"ab", "a", "xyz", 32, "xyzb"},
      {"ab", "a", "xyzw", 4, "xyz"},  // cut to the capacity
  };
  for (const auto& c : cases) {
    char buffer[32] = {};
    std::strcpy(buffer, c.text);
    // strstr supplies the position inside the buffer, so each text must contain what it looks for.
    // A capacity of 4 leaves three characters and the terminator: "xyzwb" is cut to "xyz".
    KSReplaceInBuffer(buffer, c.capacity, std::strstr(buffer, c.found), c.found, c.replacement);
    EXPECT_STREQ(buffer, c.result) << c.text;
  }
}

}  // namespace
}  // namespace zolf

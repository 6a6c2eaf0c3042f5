// Named locks between processes, over lock files.
#include <gtest/gtest.h>

#include "zip/sys_mutex.h"

namespace zolf::pkg {
namespace {

// Both objects name one lock, as a backslash counts as a slash. Holds nest per object: after two
// acquires and one release a hold is left, so second is still refused until the next release.
TEST(CKSSysMutex, OneHolderAtATimeWithNestedHolds) {
  CKSSysMutex first("zolf\\test\\lock");
  CKSSysMutex second("zolf/test/lock");  // the same lock
  ASSERT_TRUE(first.TryAcquire());
  EXPECT_FALSE(second.TryAcquire());
  EXPECT_TRUE(first.TryAcquire());
  EXPECT_EQ(first.GetHoldCount(), 2);
  EXPECT_TRUE(first.Release());
  EXPECT_FALSE(second.TryAcquire());
  EXPECT_TRUE(first.Release());
  EXPECT_FALSE(first.IsHeld());
  EXPECT_TRUE(second.TryAcquire());
  EXPECT_FALSE(first.TryAcquire());
  EXPECT_FALSE(first.Release());
}

TEST(CKSSysMutex, NamesCannotPickThePath) {
  // In ../x the dots stay, since escaping the slash already leaves one plain file name. A bare ..
  // would name the parent folder, so there the dots are escaped.
  const struct {
    const char* name;
    const char* file;
  } cases[] = {{"a.b_c-D9", "a.b_c-D9"},
               {"../x", "..%2Fx"},
               {"a\\b", "a%2Fb"},
               {"..", "%2E%2E"},
               {"\xc3\xa9 ", "%C3%A9%20"}};
  for (const auto& c : cases) EXPECT_EQ(CKSSysMutex::FileName(c.name), c.file) << c.name;
}

}  // namespace
}  // namespace zolf::pkg

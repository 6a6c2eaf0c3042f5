/*
 * Checks how platform paths are made and read, and what is reported when that cannot be done. A
 * HeardAsserts listener is set up before the calls under test and gathers the failed expressions
 * in a list that the tests compare and clear. One test swaps the shared default file system and
 * must put it back before its local record goes away.
 */
#include <string>
#include <vector>

#include "file_tools.h"
#include "runtime/atoms.h"
#include "runtime/thread.h"
#include "support/heard_asserts.h"
#include "zolf/file_sys.h"
#include "zolf/file_sys_record.h"

namespace zolf::test {
namespace {

TEST(PlatformPaths, AWideFormIsTheSameBufferOnEveryCall) {
  const TempFolder folder;
  const PathName path = PathName::FromString((folder / "a.pdf").c_str());
  KSPlatformPath platform = nullptr;
  ASSERT_EQ(
      KSFileSysAcquirePlatformPath(nullptr, path.GetKSPathName(), atoms::WinUnicodePath, &platform),
      kNoError);
  const char* first = KSPlatformPathGetCstringPtr(platform);
  EXPECT_NE(first, nullptr);
  // For char pointers EXPECT_EQ compares addresses, not text, so a buffer made afresh for each
  // call would fail here even with equal contents.
  EXPECT_EQ(KSPlatformPathGetCstringPtr(platform), first);
  KSFileSysReleasePlatformPath(nullptr, platform);
}

// Bad arguments and what this system has not give null, and say so to the assertion listener.
TEST(PlatformPaths, NullAnswersAreReportedAsFailedAssertions) {
  const HeardAsserts listener;
  EXPECT_EQ(KSPlatformPathGetCstringPtr(nullptr), nullptr);
  EXPECT_EQ(KSPlatformPathGetCFURLRefRecPtr(nullptr), nullptr);
  EXPECT_EQ(KSPlatformPathGetFSRefPtr(nullptr), nullptr);
  EXPECT_EQ(KSPlatformPathGetFSRefWithCFStringRefRecPtr(nullptr), nullptr);
  EXPECT_EQ(KSPlatformPathGetFSSpecPtr(nullptr), nullptr);
  EXPECT_EQ(KSPlatformPathGetPOSIXPathPtr(nullptr), nullptr);
  // The entries stand in the order of the calls: the first getter names the argument it checks,
  // while the other five report a plain "false".
  EXPECT_EQ(HeardAsserts::heard(), (std::vector<std::string>{"winPath != NULL", "false", "false",
                                                             "false", "false", "false"}));
}

// A default file system whose record ends before the path maker makes no path.
TEST(PlatformPaths, AShortDefaultRecordMakesNoPath) {
  const KSFileSys usual = KSGetDefaultFileSys();
  KSFileSysRec short_record = *usual;
  short_record.size = 232;
  const HeardAsserts listener;
  KSSetDefaultFileSys(&short_record);
  const KSPathName made = KSPathFromPlatformPath("/tmp/x.pdf");
  // Restored before anything is checked, so the default never outlives short_record.
  KSSetDefaultFileSys(usual);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(HeardAsserts::heard(), std::vector<std::string>{"false"});

  // Drops the entry from the failed call, so that the last check covers only the call with the
  // usual record.
  HeardAsserts::heard().clear();
  const KSPathName path = KSPathFromPlatformPath("/tmp/x.pdf");
  EXPECT_NE(path, nullptr);
  KSFileSysReleasePathName(nullptr, path);
  EXPECT_TRUE(HeardAsserts::heard().empty());
}

}  // namespace
}  // namespace zolf::test

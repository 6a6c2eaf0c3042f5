#include <unistd.h>

#include <filesystem>
#include <string>

#include "io/files/path_name.h"
#include "support/library.h"
#include "values/encoding/icu.h"
#include "values/encoding/password.h"
#include "zolf/file_sys.h"

namespace zolf {
namespace {

namespace fs = std::filesystem;

std::string ProfileFolder() {
  const PathName parent = PathName::Temporary(nullptr).GetParent();
  const char* text = reinterpret_cast<const char*>(parent.GetKSPathName());
  return std::string(text) + "saslPrep_" + std::to_string(getpid());
}

// The first preparation of the process writes the profile beside the temporary files, ICU reads
// it from there, and the last shut-down takes it away.
TEST(SaslPrepProfile, IsWrittenOnFirstUseAndGoesWithTheLastShutDown) {
  const std::string folder = ProfileFolder();
  const std::string file = folder + "/SaslPrepProfile_norm_bidi.spp";
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(PreparePassword(u"plain", kPasswordUTF8), "plain");
  ASSERT_TRUE(fs::is_regular_file(file));
  const auto size = fs::file_size(file);

  // A no-break space becomes a space and a soft hyphen goes, which NFKC alone would keep.
  EXPECT_EQ(PreparePassword(u"a\u00A0b\u00AD", kPasswordUTF8), "a b");
  EXPECT_EQ(icu_calls::SaslPrep(u"x\u00ADy", (folder + '/').c_str(), "SaslPrepProfile_norm_bidi"),
            u"xy");
  EXPECT_EQ(icu_calls::SaslPrep(u"xy", "/no/such/folder/", "SaslPrepProfile_norm_bidi"),
            std::nullopt);
  EXPECT_EQ(fs::file_size(file), size);  // written once

  test::RestartLibrary(test::InitData());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(PreparePassword(u"\u2168", kPasswordUTF8), "IX");
  EXPECT_TRUE(fs::exists(ProfileFolder() + "/SaslPrepProfile_norm_bidi.spp"));
}

}  // namespace
}  // namespace zolf

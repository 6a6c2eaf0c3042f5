/*
 * Copies a system library under the names of the companion modules into two folders, then checks
 * which copy SafeLoadModuleFrom opens for different spellings of a name. The fixture builds both
 * folders for each test and removes them afterwards.
 */
#include "document/trust/safe_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>

#include "threed/runtime_loader.h"

namespace zolf::test {
namespace {

namespace fs = std::filesystem;

class SafeLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    Dl_info info{};
    // A library that allocates nothing as it loads, so that a copy leaves nothing behind.
    const auto cosine = static_cast<double (*)(double)>(&::cos);
    // The cast picks the double overload of cos, whose address leads dladdr to the file of the
    // library that holds it.
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(cosine), &info));
    library_ = info.dli_fname;
    fs::create_directories(beside_);
    fs::create_directories(planted_);
    // Any shared library stands in for the module that belongs beside ours.
    fs::copy_file(library_, beside_ / threed::kRuntimeFile);
    fs::copy_file(library_, planted_ / threed::kRuntimeFile);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void Unload(void* module) {
    if (module) dlclose(module);
  }

  fs::path library_;
  // The process number keeps simultaneous runs apart. The two folders below are built from this
  // member, so it has to be declared before them.
  const fs::path root_ = fs::temp_directory_path() / ("safe_loader_" + std::to_string(getpid()));
  const fs::path beside_ = root_ / "library";
  const fs::path planted_ = root_ / "planted";
};

TEST_F(SafeLoader, ACompanionComesOnlyFromBesideTheLibrary) {
  for (const std::string companion : {threed::kRuntimeFile, "libPlexan.so", "libOstrel.so"}) {
    EXPECT_TRUE(IsCompanionModule(companion)) << companion;
    std::string shouted = companion;
    for (char& letter : shouted) letter = static_cast<char>(std::toupper(letter));
    fs::copy_file(library_, beside_ / companion, fs::copy_options::overwrite_existing);
    fs::copy_file(library_, planted_ / shouted, fs::copy_options::overwrite_existing);
    const std::string planted = (planted_ / shouted).string();
    // A path without its leading slash, a climb through the parent folder and a bare name in
    // capitals must all lead to the copy in beside_.
    for (const std::string& name : {planted.substr(1), "../planted/" + companion, shouted}) {
      void* module = SafeLoadModuleFrom(name.c_str(), beside_.string());
      EXPECT_NE(module, nullptr) << name;
      Unload(module);
      fs::remove(beside_ / companion);
      // The copy in planted_ is still there, yet it does not take the place of the missing one.
      EXPECT_EQ(SafeLoadModuleFrom(name.c_str(), beside_.string()), nullptr) << name;
      EXPECT_EQ(SafeLoadModuleFrom(name.c_str(), "library"), nullptr) << name;
      fs::copy_file(library_, beside_ / companion);
    }
  }
}

TEST_F(SafeLoader, OtherNamesAreSoughtByTheirFileNameOrTakenWhole) {
  const std::string file = library_.filename().string();
  // The directory part may be right, wrong or absent: the file name alone is enough to find the
  // library.
  for (const std::string& name : {library_.string(), "nowhere/" + file, file}) {
    void* module = SafeLoadModuleFrom(name.c_str(), beside_.string());
    EXPECT_NE(module, nullptr) << name;
    Unload(module);
  }
  const std::string planted = (planted_ / threed::kRuntimeFile).string();
  // An absolute path is taken whole even for a companion's name, and the folder argument does not
  // matter. The test above drops the slash, which makes the path relative.
  void* whole = SafeLoadModuleFrom(planted.c_str(), "/nowhere");
  EXPECT_NE(whole, nullptr);
  Unload(whole);
  EXPECT_EQ(SafeLoadModuleFrom(nullptr, beside_.string()), nullptr);
  EXPECT_EQ(SafeLoadModuleFrom("nowhere/", beside_.string()), nullptr);
  // The part before the file name is 1021 characters long. The name is refused for its length,
  // although its last part loads when given alone.
  EXPECT_EQ(SafeLoadModuleFrom((std::string(1020, 'x') + "/" + file).c_str(), beside_.string()),
            nullptr);
}

}  // namespace
}  // namespace zolf::test

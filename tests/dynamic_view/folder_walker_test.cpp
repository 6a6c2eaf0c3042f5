/*
 * Builds small folder trees on disk and checks which files a walk reports and in what order. Walk
 * opens the main file first, then steps through the rest and collects their relative names.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dynamic_view/folder_walker.h"
#include "io/files/path_name.h"
#include "support/files.h"
#include "support/library.h"
#include "values/text/text_ptr.h"

namespace zolf::test {
namespace {

std::vector<std::string> Walk(const std::string& main) {
  dynamic_view::FolderWalker walker(PathName::FromString(main.c_str()).GetKSPathName(), nullptr);
  std::vector<std::string> names;
  // The marker entry tells a missing main file from a walk that finds nothing.
  if (!walker.OpenMainFile()) return {"(no main file)"};
  EXPECT_NE(walker.CurrentFile(), nullptr);
  while (walker.Next()) {
    EXPECT_NE(walker.CurrentFile(), nullptr);
    names.emplace_back(Utf8Of(walker.RelativeName().get()));
  }
  return names;
}

TEST(FolderWalker, FilesComeBeforeTheFoldersBelowThem) {
  const TempFolder folder;
  for (const char* sub : {"/site", "/site/b", "/site/b/c", "/site/.d"}) {
    ASSERT_EQ(mkdir((folder.path() + sub).c_str(), 0700), 0);
  }
  for (const char* file : {"/site/index.html", "/site/b/c/deep.txt", "/site/b/mid.txt",
                           "/site/top.txt", "/site/.d/hidden.txt", "/site/.h"}) {
    WriteFile(folder.path() + file, file);
  }
  // The target is relative to the link's own folder, so following it would add linked/mid.txt.
  ASSERT_EQ(symlink("b", (folder / "site/linked").c_str()), 0);
  ASSERT_EQ(symlink("top.txt", (folder / "site/top-link.txt").c_str()), 0);
  // The main file, dot names and links are absent. Each folder adds one name, so sibling order
  // plays no part.
  EXPECT_EQ(Walk(folder / "site/index.html"),
            (std::vector<std::string>{"top.txt", "b/mid.txt", "b/c/deep.txt"}));
}

TEST(FolderWalker, AMainFileAloneYieldsNothingElse) {
  const TempFolder folder;
  WriteFile(folder / "index.html", "alone");
  EXPECT_EQ(Walk(folder / "index.html"), std::vector<std::string>{});
  EXPECT_EQ(Walk(folder / "missing.html"), std::vector<std::string>{"(no main file)"});
}

}  // namespace
}  // namespace zolf::test

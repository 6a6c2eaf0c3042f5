#include <string>

#include "description/document_wrapper.h"
#include "description/files/file_holder.h"
#include "document/fixtures.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/file_sys_record.h"

namespace zolf::test {
namespace {

using description::CKSFile;
using description::CKSPathName;

class FileHolderTest : public DocumentTest {
 protected:
  static CKSPathName RamPath(const char* name) {
    const KSFileSys ram = KSGetRamFileSys();
    CKSPathName path;
    path.Set(KSFileSysCreatePathName(ram, KSAtomFromString("Cstring"), name, nullptr), ram, false);
    return path;
  }
};

TEST_F(FileHolderTest, OpensClosesAndNamesRamFiles) {
  const CKSPathName path = RamPath("holder-a.txt");
  CKSFile file;
  file.Close();  // an empty holder stays empty
  EXPECT_EQ(file.File(), nullptr);
  ASSERT_TRUE(file.Open(path, kKSFileWrite | kKSFileCreate));
  EXPECT_EQ(KSFileWrite(file.File(), "abc", 3), 3);
  const CKSPathName named(file.File());
  EXPECT_EQ(named.GetFileName(), "holder-a.txt");
  // A failed open closes what was held first.
  EXPECT_FALSE(file.Open(RamPath("holder-missing.txt"), kKSFileRead));
  EXPECT_EQ(file.File(), nullptr);
  ASSERT_TRUE(file.Open(named, kKSFileRead));
  char read[4] = {};
  EXPECT_EQ(KSFileRead(file.File(), read, 3), 3);
  EXPECT_EQ(std::string(read), "abc");
  file.CloseAndRemove();
  EXPECT_EQ(file.File(), nullptr);
  EXPECT_FALSE(file.Open(path, kKSFileRead));
}

}  // namespace
}  // namespace zolf::test

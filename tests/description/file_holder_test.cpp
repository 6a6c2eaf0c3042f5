#include <string>

#include "description/document_wrapper.h"
#include "description/files/file_holder.h"
#include "document/fixtures.h"
#include "support/failing_allocator.h"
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

// Without memory neither a document nor a path name can be made. With no document to take it,
// each failure leaves a line of its own; the document's failure is passed on.
TEST(DocumentWrapperTest, FailuresWithoutADocumentAreLogged) {
  static RefusingSizes memory;
  memory.Restart();
  testing::internal::CaptureStderr();
  memory.refused_from = 0;
  const KSErrorCode created = Try([] { description::CPDFDoc made; });
  KSPathName path = nullptr;
  const KSErrorCode named = Try([&] { path = CKSPathName(std::string("/tmp/a")).Path(); });
  memory.refused_from = SIZE_MAX;
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(created, kErrNoMemory);
  EXPECT_EQ(named, kNoError);
  EXPECT_EQ(path, nullptr);
  const std::string line = "(err 0x40000002)\n";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_NE(log.find(line, log.find(line) + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("HANDLER document_wrapper.cpp line "), 0u) << log;
}

}  // namespace
}  // namespace zolf::test

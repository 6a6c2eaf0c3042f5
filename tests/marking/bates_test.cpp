/*
 * Tests the resave of a portfolio's PDF members, called both directly and through the function
 * table. The main test builds a portfolio with two embedded PDFs and one image, counts the saves
 * through a notification and reads the members back through the name tree. A document that is no
 * portfolio, and a null one, are expected to report success.
 */
#include <string>

#include "document/fixtures.h"
#include "marking/bates.h"
#include "runtime/atoms.h"
#include "zolf/attachments.h"
#include "zolf/cos.h"
#include "zolf/hft.h"
#include "zolf/notifications.h"
#include "zolf/save.h"
#include "zolf/stream.h"
#include "zolf/trees.h"

namespace zolf::test {
namespace {

std::string Member(const std::string& name, int stream) {
  return "<</Type/Filespec/F(" + name + ")/UF(" + name + ")/EF<</F " + std::to_string(stream) +
         " 0 R>>>>";
}

class BatesTest : public DocumentTest {
 protected:
  std::string DataOf(const char* key) {
    CosObj found = CosNewNull();
    PDNameTree tree = PDDocGetNameTree(doc_, KSAtomFromString("EmbeddedFiles"));
    EXPECT_TRUE(PDNameTreeGet(tree, key, static_cast<int32_t>(strlen(key)), &found));
    KSStm stm = PDFileAttachmentOpenStream(found);
    std::string bytes;
    char buffer[256];
    // A return of zero or less ends the loop, so a member longer than the 256 byte buffer is
    // gathered in several reads.
    for (int32_t got; (got = KSStmRead(buffer, 1, sizeof buffer, stm)) > 0;)
      bytes.append(buffer, got);
    KSStmClose(stm);
    return bytes;
  }

  PDDoc doc_ = nullptr;
};

TEST_F(BatesTest, TheResaveRewritesThePdfMembersOnly) {
  const std::string pdf = FlatPdf(1, "member");
  const std::string image = "\x89PNG\r\n\x1a\n not really";
  // Each member takes two objects, the file specification and then its stream: 4 and 5, 6 and 7, 8
  // and 9.
  doc_ = Open(FlatPdf(1, "portfolio",
                      "/Collection<<>>/Names<</EmbeddedFiles<</Names[(a.pdf) 4 0 R (b.pdf) 6 0 R "
                      "(c.png) 8 0 R]>>>>",
                      {Member("a.pdf", 5), StreamObject("/Type/EmbeddedFile", pdf),
                       Member("b.pdf", 7), StreamObject("/Type/EmbeddedFile", pdf),
                       Member("c.png", 9), StreamObject("/Type/EmbeddedFile", image)}));
  const HFT table = KSGetHFTByNameAndVersion(atoms::PDBates, 0x90000);
  ASSERT_TRUE(table);
  EXPECT_TRUE(reinterpret_cast<KSBool (*)()>(table[1])());
  // Each member is saved to its own path, leaving the file system to the member's file.
  static int saves, with_file_system;
  saves = with_file_system = 0;
  using WillSave = void (*)(PDDoc, const PDDocSaveParams*, void*);
  const WillSave will_save = [](PDDoc, const PDDocSaveParams* params, void*) {
    ++saves;
    if (params->targetFileSys) ++with_file_system;
  };
  const auto proc = reinterpret_cast<KVNotificationProc>(will_save);
  KVExtensionMgrRegisterNotification(kPDDocWillSaveEx, nullptr, proc, nullptr);
  EXPECT_TRUE(reinterpret_cast<KSBool (*)(PDDoc)>(table[2])(doc_));
  // Unregistering passes the same procedure and null client data as registering did; a listener
  // left behind would go on being called in later tests.
  KVExtensionMgrUnregisterNotification(kPDDocWillSaveEx, nullptr, proc, nullptr);
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(with_file_system, 0);
  // The bytes must differ from the embedded original and still begin as a PDF does, so a member
  // emptied or left as it was fails.
  for (const char* key : {"a.pdf", "b.pdf"}) {
    const std::string saved = DataOf(key);
    EXPECT_NE(saved, pdf) << key;
    EXPECT_TRUE(saved.starts_with("%PDF-")) << key;
  }
  EXPECT_EQ(DataOf("c.png"), image);
  EXPECT_FALSE(KSGetHFTByNameAndVersion(atoms::PDBates, 0xA0000));
}

TEST_F(BatesTest, ADocumentThatIsNoPortfolioIsLeftAlone) {
  doc_ = Open(FlatPdf(1));
  EXPECT_TRUE(PDBatesResavePortfolioMembers(doc_));
  EXPECT_TRUE(PDBatesResavePortfolioMembers(nullptr));
}

}  // namespace
}  // namespace zolf::test

#include <cstring>
#include <string>

#include "document/fixtures.h"
#include "io/files/path_name.h"
#include "runtime/atoms.h"
#include "support/files.h"
#include "zolf/attachments.h"
#include "zolf/cos_doc.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/file_sys_record.h"
#include "zolf/permissions.h"
#include "zolf/save.h"
#include "zolf/security.h"
#include "zolf/stream.h"
#include "zolf/trees.h"

namespace zolf::test {
namespace {

class CryptAccessTest : public DocumentTest {
 protected:
  static CosObj Object(PDDoc doc, int number) {
    return CosDocGetObjByID(PDDocGetCosDoc(doc), number);
  }

  // The next save encrypts only the attachments, under the passwords "user" and "owner".
  static void SecureAttachmentsOnly(PDDoc doc, int revision) {
    PDDocSetNewCryptHandler(doc, atoms::Standard);
    auto* data = static_cast<StdSecurityData*>(PDDocNewSecurityData(doc));
    data->revision = revision;
    data->permissions = UINT32_MAX;
    data->newUserPW = data->hasUserPW = data->newOwnerPW = data->hasOwnerPW = true;
    data->attachmentsOnly = true;
    std::strcpy(data->userPW, "user");
    std::strcpy(data->ownerPW, "owner");
    PDDocSetNewSecurityData(doc, data);
  }

  // The text of the document's first attachment, as far as 63 bytes.
  static std::string FirstAttachment(PDDoc doc) {
    const CosObj names =
        CosDictGet(PDNameTreeGetCosObj(PDDocGetNameTree(doc, KSAtomFromString("EmbeddedFiles"))),
                   KSAtomFromString("Names"));
    const KSStm stream = PDFileAttachmentOpenStream(CosArrayGet(names, 1));
    char bytes[64] = {};
    KSStmRead(bytes, 1, sizeof bytes - 1, stream);
    KSStmClose(stream);
    return std::string(bytes);
  }
};

TEST_F(CryptAccessTest, RefusalsAreRememberedPerFilter) {
  const PDDoc doc = Open(
      FlatPdf(1, "p", "",
              {"<</Type/Filespec/F(a)/EF<</F 6 0 R>>>>", "<</Type/Filespec/F(b)/EF<</F 7 0 R>>>>",
               "<</Filter/Crypt/DecodeParms<</Name/Secret>>/Length 0>>stream\n\nendstream",
               "<</Filter[/Crypt/FlateDecode]/Length 0>>stream\n\nendstream"}));
  const CosObj secret = Object(doc, 4);
  const CosObj identity = Object(doc, 5);
  // Identity, the default, is no filter of the file's own.
  EXPECT_TRUE(PDFileAttachmentAuthorizeCryptFilter(identity, 0));
  EXPECT_TRUE(PDFileAttachmentMarkCryptFilterFailure(identity, 0));
  EXPECT_FALSE(PDFileAttachmentAuthorizeCryptFilter(secret, 0));

  EXPECT_TRUE(PDFileAttachmentMarkCryptFilterFailure(secret, 0));
  EXPECT_FALSE(PDFileAttachmentMarkCryptFilterFailure(secret, 0));
  // A remembered refusal answers without asking anyone.
  EXPECT_FALSE(PDFileAttachmentAuthorizeCryptFilter(secret, 1));
  EXPECT_FALSE(PDFileAttachmentMarkCryptFilterFailure(secret, 1));
  EXPECT_TRUE(PDFileAttachmentMarkCryptFilterFailure(secret, 1));
  EXPECT_RAISES(kErrBadFileSpec, PDFileAttachmentAuthorizeCryptFilter(Object(doc, 6), 1));
}

// A refusal stands for reading the data too, by stream or into a file, until a success is marked.
TEST_F(CryptAccessTest, RefusedDataAreNotRead) {
  const PDDoc doc = Open(
      FlatPdf(1, "p", "",
              {"<</Type/Filespec/F(a)/EF<</F 5 0 R>>>>",
               "<</Filter/Crypt/DecodeParms<</Name/Secret>>/Length 5>>stream\nhello\nendstream"}));
  const CosObj secret = Object(doc, 4);
  EXPECT_TRUE(PDFileAttachmentMarkCryptFilterFailure(secret, 0));
  EXPECT_RAISES(kErrDecryptionDenied, PDFileAttachmentOpenStream(secret));
  const KSPathName path = KSFileSysGetTempPathName(nullptr, nullptr);
  KSFile file = nullptr;
  ASSERT_EQ(KSFileSysOpenFile(nullptr, path, kKSFileWrite | kKSFileCreate, &file), kNoError);
  EXPECT_RAISES(kErrDecryptionDenied, PDFileAttachmentSaveToFile(secret, file));
  EXPECT_EQ(KSFileGetEOF(file), 0);
  KSFileClose(file);
  KSFileSysRemove(nullptr, path);
  KSFileSysReleasePathName(nullptr, path);

  // Then the data reach their filter, which this document in the clear does not define.
  PDFileAttachmentMarkCryptFilterFailure(secret, 1);
  EXPECT_RAISES(kErrNotPermitted, PDFileAttachmentOpenStream(secret));
}

// The data of 10,000 bytes come out whole; a file of a host's file system is flushed to its disk.
TEST_F(CryptAccessTest, SavedDataReachTheHostsDisk) {
  const std::string data(10000, 'x');
  const PDDoc doc = Open(FlatPdf(1, "p", "",
                                 {"<</Type/Filespec/F(a)/EF<</F 5 0 R>>>>",
                                  "<</Length 10000>>stream\n" + data + "\nendstream"}));
  static KSFileSysRec host;
  static int hard_flushes;
  host = *KSGetDefaultFileSys();
  hard_flushes = 0;
  host.hardFlush = [](KSMDFile) {
    ++hard_flushes;
    return kNoError;
  };
  const KSPathName path = KSFileSysGetTempPathName(nullptr, nullptr);
  KSFile file = nullptr;
  ASSERT_EQ(KSFileSysOpenFile(&host, path, kKSFileWrite | kKSFileCreate, &file), kNoError);
  PDFileAttachmentSaveToFile(Object(doc, 4), file);
  EXPECT_EQ(hard_flushes, 1);
  EXPECT_EQ(KSFileGetEOF(file), data.size());
  KSFileClose(file);
  KSFileSysRemove(nullptr, path);
  KSFileSysReleasePathName(nullptr, path);
}

// A file that encrypts only its attachments opens without their password, but its key is then
// unknown: new data would be written under a wrong key and could never be read back.
TEST_F(CryptAccessTest, NewDataNeedTheKeyOfTheEmbeddedFileFilter) {
  const std::string attached = folder_ / "extra.txt";
  WriteFile(attached, "twenty-two bytes long.");
  const PDDoc plain = Open(FlatPdf(1));
  SecureAttachmentsOnly(plain, 6);
  const auto save = [&](PDDoc doc) {
    const std::string path = Write("");
    PDDocSave(doc, kPDSaveFull, PathName::FromString(path.c_str()).GetKSPathName(), nullptr,
              nullptr, nullptr);
    return path;
  };
  const std::string encrypted = save(plain);
  PDDocClose(plain);

  const auto attach = [&](PDDoc doc) {
    return PDDocAttachFile(doc, nullptr, PathName::FromString(attached.c_str()).GetKSPathName(),
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  };
  const auto read_back = [&](const std::string& path, const char* password) {
    const PDDoc doc = OpenPath(path);
    PDDocPermRequest(doc, kPDPermObjEmbeddedFile, kPDPermOpAll, const_cast<char*>(password));
    return FirstAttachment(doc);
  };

  const PDDoc locked = OpenPath(encrypted);
  EXPECT_EQ(attach(locked), kErrDecryptionDenied);
  EXPECT_FALSE(PDNameTreeIsValid(PDDocGetNameTree(locked, KSAtomFromString("EmbeddedFiles"))));
  PDDocClose(locked);

  for (const char* password : {"owner", "user"}) {
    SCOPED_TRACE(password);
    const PDDoc doc = OpenPath(encrypted);
    PDDocPermRequest(doc, kPDPermObjEmbeddedFile, kPDPermOpAll, const_cast<char*>(password));
    ASSERT_EQ(attach(doc), kNoError);
    const std::string saved = save(doc);
    PDDocClose(doc);
    EXPECT_EQ(read_back(saved, password), "twenty-two bytes long.");
  }
}

// Once the password to the attachments is given, the key that the file knows is theirs: a copy
// of a file with object streams, which is an update, finds no change of security to refuse.
TEST_F(CryptAccessTest, ACopyAfterThePasswordKeepsTheSecurity) {
  const std::string attached = folder_ / "extra.txt";
  WriteFile(attached, "kept secret");
  const PDDoc plain = Open(FlatPdf(1));
  ASSERT_EQ(PDDocAttachFile(plain, nullptr, PathName::FromString(attached.c_str()).GetKSPathName(),
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            kNoError);
  SecureAttachmentsOnly(plain, 4);
  const std::string encrypted = Write("");
  const PathName target = PathName::FromString(encrypted.c_str());
  PDDocSaveParams params = {.size = sizeof params, .flags = kPDSaveFull};
  params.targetPath = target.GetKSPathName();
  params.flags2 = kPDSaveCompressed;
  PDDocSaveWithParams(plain, &params);
  PDDocClose(plain);

  for (const char* password : {"owner", "user"}) {
    SCOPED_TRACE(password);
    const PDDoc doc = OpenPath(encrypted);
    PDDocPermRequest(doc, kPDPermObjEmbeddedFile, kPDPermOpAll, const_cast<char*>(password));
    const std::string copy = Write("");
    EXPECT_RAISES(kNoError, PDDocSave(doc, kPDSaveFull | kPDSaveCopy,
                                      PathName::FromString(copy.c_str()).GetKSPathName(), nullptr,
                                      nullptr, nullptr));
    PDDocClose(doc);
    const PDDoc reopened = OpenPath(copy);
    EXPECT_NE(PDDocGetSecurityData(reopened), nullptr);
    PDDocPermRequest(reopened, kPDPermObjEmbeddedFile, kPDPermOpAll, const_cast<char*>(password));
    EXPECT_EQ(FirstAttachment(reopened), "kept secret");
  }
}

}  // namespace
}  // namespace zolf::test

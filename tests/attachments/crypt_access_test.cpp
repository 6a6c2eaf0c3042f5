#include "document/fixtures.h"
#include "zolf/attachments.h"
#include "zolf/cos_doc.h"

namespace zolf::test {
namespace {

class CryptAccessTest : public DocumentTest {
 protected:
  static CosObj Object(PDDoc doc, int number) {
    return CosDocGetObjByID(PDDocGetCosDoc(doc), number);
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

}  // namespace
}  // namespace zolf::test

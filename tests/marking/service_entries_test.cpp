/*
 * Calls entries through numbered slots of two forms of one function table and compares what they
 * answer. The XFA tests build a one-page document for each catalog, ask the exported function and
 * then both tables, and want the same answer from the three. The find test creates sessions
 * through both tables and then denies a permission, after which the client's table must refuse
 * while the plain one still answers. A small test between them asks for the type of objects made
 * without a document.
 */
#include <string>

#include "document/fixtures.h"
#include "document/security/permissions.h"
#include "marking/hidden/xfa_forms.h"
#include "runtime/atoms.h"
#include "runtime/format_names.h"
#include "runtime/hft.h"
#include "words/find/items.h"
#include "words/find/session.h"
#include "zolf/cos.h"
#include "zolf/hft.h"
#include "zolf/permissions.h"

namespace zolf::test {
namespace {

using HasXFAForms = KSBool (*)(PDDoc);

class XFAFormsTest : public DocumentTest {
 protected:
  // Both forms of the table hold the same entry.
  void ExpectAnswer(const std::string& catalog, bool wanted) {
    // The stream has to be object 4, because the catalogs in the cases refer to it as 4 0 R.
    PDDoc doc = Open(FlatPdf(1, "p", catalog, {StreamObject("", "<xdp:xdp/>")}));
    EXPECT_EQ(PDDocHasXFAForms(doc), wanted) << catalog;
    const KSAtom name = KSAtomFromString("RaroRudu");
    for (const HFT table :
         {KSGetHFTByNameAndVersion(name, 0), KSGetHFTByNameAndVersionEx(name, 0)}) {
      ASSERT_TRUE(table);
      // The slot holds an untyped entry, so the cast has to match the signature of the entry at
      // 414; the compiler cannot check it.
      EXPECT_EQ(reinterpret_cast<HasXFAForms>(table[414])(doc), wanted) << catalog;
    }
    PDDocClose(doc);
  }
};

// The type of the XFA value decides, not its contents: an empty array counts, while a string, a
// name, a number and a reference to nothing do not. The form entry itself must be a dictionary.
TEST_F(XFAFormsTest, OnlyAStreamOrAnArrayIsAnXFAForm) {
  const struct {
    std::string catalog;
    bool wanted;
  } cases[] = {
      {"/" + std::string(format_names::kFormKey) + "<</Fields[]/XFA 4 0 R>>", true},
      {"/" + std::string(format_names::kFormKey) +
           "<</Fields[]/XFA[(preamble) 4 0 R (postamble) 4 0 R]>>",
       true},
      {"/" + std::string(format_names::kFormKey) + "<</Fields[]/XFA[]>>", true},
      {"/" + std::string(format_names::kFormKey) + "<</Fields[]/XFA(template)>>", false},
      {"/" + std::string(format_names::kFormKey) + "<</Fields[]/XFA/None>>", false},
      {"/" + std::string(format_names::kFormKey) + "<</Fields[]/XFA 6>>", false},
      {"/" + std::string(format_names::kFormKey) + "<</Fields[]/XFA 9 0 R>>",
       false},  // an object that is not there
      {"/" + std::string(format_names::kFormKey) + "<</Fields[]>>", false},
      {"/" + std::string(format_names::kFormKey) + "[4 0 R]", false},
      {"/" + std::string(format_names::kFormKey) + " 4 0 R", false},  // a stream is no dictionary
      {"", false},
  };
  for (const auto& c : cases) ExpectAnswer(c.catalog, c.wanted);
}

TEST_F(XFAFormsTest, ANullDocumentHasNone) { EXPECT_FALSE(PDDocHasXFAForms(nullptr)); }

// A null object answers false even when asked for kCosNull, so this query cannot serve as a test
// for null.
TEST(CosObjIsOfType, ANullObjectHasNoType) {
  EXPECT_FALSE(CosObjIsOfType(CosNewNull(), kCosNull));
  EXPECT_TRUE(CosObjIsOfType(CosNewInteger(nullptr, false, 3), kCosInteger));
  EXPECT_FALSE(CosObjIsOfType(CosNewInteger(nullptr, false, 3), kCosDict));
}

using CreateSession = PDFindSession (*)(PDDoc, PDWordFinder, uint32_t, const PDFindItemSpec*,
                                        uint16_t);
using GetHits = PDFindItems* (*)(PDFindSession, int32_t, uint16_t, uint16_t);

class GuardedFindTest : public DocumentTest {};

TEST_F(GuardedFindTest, TheClientsFormFindsNothingWhereTextMayNotBeCopied) {
  PDDoc doc = Open(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</Font<</F"
      "<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>>>>>",
      StreamObject("", "BT /F 10 Tf 20 100 Td (hidden words) Tj ET"),
  }));
  const KSAtom name = KSAtomFromString("RaroRudu");
  const HFT client = KSGetHFTByNameAndVersion(name, 0);
  const HFT plain = KSGetHFTByNameAndVersionEx(name, 0);
  ASSERT_TRUE(client && plain);
  const auto create = [&](HFT table) {
    return reinterpret_cast<CreateSession>(table[160])(doc, nullptr, 0, nullptr, 0);
  };
  const auto hits = [](HFT table, PDFindSession session) {
    return reinterpret_cast<GetHits>(table[164])(session, 0, 0xFFFF, 0xFFFF);
  };

  // This session is made before the denial and stays open across it, so that asking it for hits
  // again shows that the permission is checked on that call too and not just on creation.
  PDFindSession allowed = create(client);
  ASSERT_TRUE(allowed);
  PDFindItems* found = hits(client, allowed);
  EXPECT_TRUE(found);
  if (found) PDFindItemsRelease(found);

  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpExport);
  EXPECT_FALSE(create(client));
  EXPECT_FALSE(hits(client, allowed));
  PDFindSession plain_session = create(plain);
  ASSERT_TRUE(plain_session);
  found = hits(plain, plain_session);
  EXPECT_TRUE(found);
  if (found) PDFindItemsRelease(found);

  // Both sessions were made from the document, so they are released before it is closed.
  PDFindSupportReleaseSession(plain_session);
  PDFindSupportReleaseSession(allowed);
  PDDocClose(doc);
}

}  // namespace
}  // namespace zolf::test

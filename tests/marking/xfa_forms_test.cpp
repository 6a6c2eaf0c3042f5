/*
 * Checks that the question whether a document has XFA forms gets the same answer from the exported
 * function and from slot 414 of the function table. Catalog fragments are built into one-page
 * files whose object 4 is a small stream, then opened, asked and closed. Separate tests cover a
 * null document and the type check on Cos objects.
 */
#include <string>

#include "document/fixtures.h"
#include "marking/hidden/xfa_forms.h"
#include "runtime/atoms.h"
#include "zolf/cos.h"
#include "zolf/hft.h"

namespace zolf::test {
namespace {

using HasXFAForms = KSBool (*)(PDDoc);

class XFAFormsTest : public DocumentTest {
 protected:
  // Both forms of the table hold the same entry.
  void ExpectAnswer(const std::string& catalog, bool wanted) {
    PDDoc doc = Open(FlatPdf(1, "p", catalog, {StreamObject("", "<xdp:xdp/>")}));
    EXPECT_EQ(PDDocHasXFAForms(doc), wanted) << catalog;
    for (uint32_t version : {0u, 0x800C0000u}) {
      const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), version);
      ASSERT_TRUE(table);
      EXPECT_EQ(reinterpret_cast<HasXFAForms>(table[414])(doc), wanted) << catalog;
    }
    PDDocClose(doc);
  }
};

// The kind of the XFA value decides, not its content: an empty array counts, while a string, a
// name or an integer does not.
TEST_F(XFAFormsTest, OnlyAStreamOrAnArrayIsAnXFAForm) {
  const struct {
    const char* catalog;
    bool wanted;
  } cases[] = {
      {"/AcroForm<</Fields[]/XFA 4 0 R>>", true},
      {"/AcroForm<</Fields[]/XFA[(preamble) 4 0 R (postamble) 4 0 R]>>", true},
      {"/AcroForm<</Fields[]/XFA[]>>", true},
      {"/AcroForm<</Fields[]/XFA(template)>>", false},
      {"/AcroForm<</Fields[]/XFA/None>>", false},
      {"/AcroForm<</Fields[]/XFA 6>>", false},
      {"/AcroForm<</Fields[]/XFA 9 0 R>>", false},  // an object that is not there
      {"/AcroForm<</Fields[]>>", false},
      {"/AcroForm[4 0 R]", false},
      {"/AcroForm 4 0 R", false},  // a stream is no dictionary
      {"", false},
  };
  for (const auto& c : cases) ExpectAnswer(c.catalog, c.wanted);
}

TEST_F(XFAFormsTest, ANullDocumentHasNone) { EXPECT_FALSE(PDDocHasXFAForms(nullptr)); }

TEST(CosObjIsOfType, ANullObjectHasNoType) {
  // A null object fails even against kCosNull, so this check cannot be used to recognise null.
  EXPECT_FALSE(CosObjIsOfType(CosNewNull(), kCosNull));
  EXPECT_TRUE(CosObjIsOfType(CosNewInteger(nullptr, false, 3), kCosInteger));
  EXPECT_FALSE(CosObjIsOfType(CosNewInteger(nullptr, false, 3), kCosDict));
}

}  // namespace
}  // namespace zolf::test

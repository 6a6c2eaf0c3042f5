/*
 * Checks that a document's version, packed as major, minor and extension level so that 0x10708 is
 * 1.7 at level 8, agrees with the catalog's /Extensions and /Version entries and with what a
 * header would declare. The fixture tests change one document through the version calls, then
 * compare the packed value with the text of the dictionary. The at-open tests build a PDF around a
 * chosen extension entry, open it and read back the version together with stderr or the asserts
 * heard.
 */
#include <string>
#include <vector>

#include "cos/new_document.h"
#include "cos/objects/document.h"
#include "cos/reading/pdf_text.h"
#include "runtime/format_names.h"
#include "runtime/thread.h"
#include "support/heard_asserts.h"

namespace zolf::test {
namespace {

using CosVersion = NewDocument;

TEST_F(CosVersion, LaterMinorVersionsBecomeExtensionLevels) {
  // The request for minor 3 leaves the version at 1.6, while the one for minor 9 below becomes
  // base 1.7 with level 8.
  CosDocSetVersion(doc, 3);
  EXPECT_EQ(CosDocGetVersionPacked(doc), 0x10600u);
  CosDocSetVersion(doc, 9);
  EXPECT_EQ(CosDocGetVersionPacked(doc), 0x10708u);
  EXPECT_EQ(doc->version.EffectiveMinor(), 9);
  const CosDict extensions = CosDict(doc->root).Get(atoms::Extensions);
  EXPECT_EQ(Describe(extensions.Get(format_names::kExtensionPrefix)),
            "<</BaseVersion /1.7/ExtensionLevel 8>>");
}

TEST_F(CosVersion, DroppingTheLevelKeepsOtherDevelopersExtensions) {
  CosDocSetExtensionLevel(doc, kCosNullObj, 3);
  // Level 0 after level 3 removes our entry, and /Extensions goes too because nothing else is in
  // it.
  CosDocSetExtensionLevel(doc, kCosNullObj, 0);
  EXPECT_FALSE(CosDocHasExtensions(doc));

  CosDocSetExtensionLevel(doc, kCosNullObj, 3);
  const CosDict extensions = CosDict(doc->root).Get(atoms::Extensions);
  extensions.Put("XYZW", Dict());
  // Going to 2.0 drops our level, but the dictionary stays because XYZW is still in it.
  CosDocRaiseVersion(doc, 0x20000);
  EXPECT_EQ(Describe(extensions), "<</XYZW <<>>>>");
  EXPECT_EQ(CosDocCompareVersion20(doc), kCosVersionIs20);
}

// Where the catalog declares no level of ours, a change to level 0 declares that level.
TEST_F(CosVersion, LevelZeroIsDeclaredWhereTheCatalogDeclaresNone) {
  const auto ours = [this] {
    return Describe(
        CosDict(doc->root).FindDict(atoms::Extensions).Get(format_names::kExtensionPrefix));
  };
  CosDocSetExtensionLevel(doc, kCosNullObj, 0);
  EXPECT_EQ(ours(), "<</BaseVersion /1.7/ExtensionLevel 0>>");

  CosDocSetExtensionLevel(doc, kCosNullObj, 3);
  // Removing the dictionary directly bypasses the version calls, so the change to exactly 1.7
  // finds no entry to drop and writes level 0.
  CosDict(doc->root).Remove(atoms::Extensions);
  CosDocSetExactVersion(doc, 1, 7);
  EXPECT_EQ(CosDocGetVersionPacked(doc), 0x10700u);
  EXPECT_EQ(ours(), "<</BaseVersion /1.7/ExtensionLevel 0>>");
}

TEST_F(CosVersion, OnlyAWellFormedCatalogVersionCounts) {
  // 1.32768 is one past the largest signed 16-bit minor; the final 1.4 proves that a sound name is
  // still read.
  for (const std::string_view text : {"1.7a", "17", ".7", "1.", "-1.7", "1.32768", "1.4"}) {
    CosDict(doc->root).PutName(atoms::Version, CosName::FromText(doc, text));
    EXPECT_EQ(CosDocGetCatalogVersion(doc).has_value(), text == "1.4") << text;
  }
}

TEST_F(CosVersion, AHeaderDeclaresAVersionWithinBounds) {
  // The header has a floor and a ceiling: 1.1 is declared as 1.3, or as 1.6 once the document is
  // dirty, and 2.1 as 2.0.
  CosDocSetExactVersion(doc, 1, 1);
  EXPECT_EQ(CosDocVersionForHeader(doc).Pack(), 0x10300u);
  CosDocSetDirty(doc, true);
  EXPECT_EQ(CosDocVersionForHeader(doc).Pack(), 0x10600u);
  CosDocSetExactVersion(doc, 2, 1);
  EXPECT_EQ(CosDocVersionForHeader(doc).Pack(), 0x20000u);
}

// A damaged /Extensions costs a file its level, not its opening, and the log tells why.
TEST(CosVersionAtOpen, ADamagedExtensionLevelIsLoggedAndCountsAsNone) {
  const auto opened = [](const std::string& level) {
    PdfText text = PdfText::OnePage();
    text.Object(1, "<</Type/Catalog/Pages 2 0 R/Extensions<</" +
                       std::string(format_names::kExtensionPrefix) +
                       "<</BaseVersion/1.7/ExtensionLevel " + level + ">>>>>>");
    std::string bytes = text.Table().text();
    // The first "1.6" is the header's, and the replacement has the same length, so the table's
    // offsets still hold.
    bytes.replace(bytes.find("1.6"), 3, "1.7");
    testing::internal::CaptureStderr();
    const OpenPdf pdf(bytes);
    const uint32_t version = CosDocGetVersionPacked(pdf.doc);
    return std::make_pair(version, testing::internal::GetCapturedStderr());
  };
  const auto [sound, quiet] = opened("8");
  EXPECT_EQ(sound, 0x10708u);
  EXPECT_EQ(quiet, "");
  // In parentheses the 8 is a string, not an integer, so the level is dropped and plain 1.7
  // remains.
  const auto [damaged, logged] = opened("(8)");
  EXPECT_EQ(damaged, 0x10700u);
  EXPECT_EQ(logged.rfind("HANDLER version.cpp line ", 0), 0u) << logged;
  EXPECT_NE(logged.find("(err 0x20010010)"), std::string::npos) << logged;
}

// Each contradiction in a version reaches the thread's assert hook, and the operation goes on.
TEST_F(CosVersion, ALevelGivenWithALaterMinorIsAssertedAndReplaced) {
  const HeardAsserts asserts;
  // Minor 9 already implies level 8, so the 5 given with it is contradictory and gives way to 8.
  CosDocRaiseVersion(doc, 0x10905);
  EXPECT_EQ(CosDocGetVersionPacked(doc), 0x10708u);
  EXPECT_EQ(HeardAsserts::heard(), std::vector<std::string>{"level == 0"});
  CosDocRaiseVersion(doc, 0x10a00);
  EXPECT_EQ(CosDocGetVersionPacked(doc), 0x1070bu);
  // The list accumulates, so a size still at 1 shows that 0x10a00, which carries no level,
  // asserted nothing.
  EXPECT_EQ(HeardAsserts::heard().size(), 1u);
}

TEST(CosVersionAtOpen, ALevelOfAnotherBaseVersionIsAssertedAndCountsAsNone) {
  const auto opened = [](std::string_view base) {
    PdfText text = PdfText::OnePage();
    text.Object(1, "<</Type/Catalog/Pages 2 0 R/Extensions<</" +
                       std::string(format_names::kExtensionPrefix) + "<</BaseVersion/" +
                       std::string(base) + "/ExtensionLevel 5>>>>>>");
    std::string bytes = text.Table().text();
    // The base under test may also be "1.6", but the header comes first in the file and is the one
    // replaced.
    bytes.replace(bytes.find("1.6"), 3, "1.7");
    const OpenPdf pdf(bytes);
    return CosDocGetVersionPacked(pdf.doc);
  };
  const HeardAsserts asserts;
  EXPECT_EQ(opened("1.7"), 0x10705u);
  EXPECT_TRUE(HeardAsserts::heard().empty());
  EXPECT_EQ(opened("1.6"), 0x10700u);
  EXPECT_EQ(HeardAsserts::heard(), std::vector<std::string>{"BaseVersion == 1.7"});
}

}  // namespace
}  // namespace zolf::test

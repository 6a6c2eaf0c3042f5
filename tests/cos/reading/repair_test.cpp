#include "cos/objects/document_access.h"
#include "cos/reading/pdf_text.h"
#include "syntax/parsed_object.h"

namespace zolf::test {
namespace {

std::string WithoutEnd(const PdfText& text) { return Replaced(text.text(), "%%EOF", "junk ("); }

TEST(Repair, LaterDefinitionsWinUnlessTheirGenerationIsLower) {
  PdfText text = PdfText::OnePage();
  text.Object(5, "(old)").Object(6, "(old)", 2).Object(7, "(old)").Object(8, "(old)").Table();
  text.Object(9, "<</Broken (").Object(5, "(new)").Object(6, "(new)", 1).Free(7, 1).Free(8, 1);
  text.Table().Object(8, "(new)", 1).Table("/Info 2 0 R");

  const OpenPdf pdf(WithoutEnd(text), kCosDocOpenDoRepair);
  EXPECT_TRUE(CosDocWasRebuilt(pdf.doc));
  EXPECT_FALSE(CosDocIsRepaired(pdf.doc));
  EXPECT_EQ(pdf[5].AsString(), "new");
  EXPECT_EQ(pdf[6].AsString(), "old");
  EXPECT_TRUE(pdf[7].IsNull());
  EXPECT_EQ(pdf[8].AsString(), "new");
  EXPECT_EQ(CosDocGetInfoDict(pdf.doc), pdf[2].handle());
}

// What a repaired file refers to but does not hold still names an object, which reads as null and
// keeps its number from new objects, though no generation.
TEST(Repair, AReferenceToAnObjectThatWasNotFoundTakesItsNumber) {
  PdfText text;
  text.Object(1, "<</Type/Catalog/Above 40 0 R/Between 5 0 R/Listed 6 0 R>>").Object(6, "(six)");
  const OpenPdf pdf(WithoutEnd(text.Table()), kCosDocOpenDoRepair);
  ASSERT_TRUE(CosDocWasRebuilt(pdf.doc));
  for (const auto& [key, number] : {std::pair{"Above", 40u}, {"Between", 5u}}) {
    SCOPED_TRACE(key);
    const CosObj missing = CosDictGetKeyString(CosDocGetRoot(pdf.doc), key);
    EXPECT_TRUE(CosObjIsIndirect(missing));
    EXPECT_EQ(CosObjGetID(missing), number);
    EXPECT_EQ(CosObjGetGeneration(missing), kMaxGeneration);
    EXPECT_EQ(CosObjGetType(missing), kCosNull);
    EXPECT_EQ(CosObjGetID(missing), number);
    EXPECT_FALSE(CosObjIsIndirect(CosDocGetObjByID(pdf.doc, number)));
    EXPECT_FALSE(CosObjIsIndirect(CosDocGetObjByIDInTable(pdf.doc, number))) << "its table entry";
  }
  EXPECT_TRUE(CosObjIsIndirect(CosDocGetObjByID(pdf.doc, 6)));
  EXPECT_EQ(pdf.Root().FindString("Listed"), "six");
  EXPECT_EQ(CosObjGetGeneration(CosDictGetKeyString(CosDocGetRoot(pdf.doc), "Listed")), 0);
  EXPECT_EQ(CosObjGetID(CosNewDict(pdf.doc, true, 0)), 41u);
}

// A definition that is a lone reference is no definition: the object keeps an earlier one, or
// else reads as null.
TEST(Repair, PassesOverALoneReference) {
  PdfText text = PdfText::OnePage();
  text.Object(5, "(five)").Object(5, "4 0 R").Object(6, "4 0 R");
  const OpenPdf pdf(WithoutEnd(text.Table()), kCosDocOpenDoRepair);
  ASSERT_TRUE(CosDocWasRebuilt(pdf.doc));
  EXPECT_EQ(pdf[5].AsString(), "five");
  EXPECT_TRUE(pdf[6].IsNull());
  EXPECT_TRUE(pdf[4].IsStream());
}

// The file's own table gives no positions: a later definition wins even over one that the table
// points at.
TEST(Repair, TrustsNoPositionOfTheFilesOwnTable) {
  PdfText text = PdfText::OnePage();
  const std::string written = text.Object(5, "(listed)").Object(6, "(listed)").Table().text();
  auto entry = [](size_t offset) {
    char digits[11];
    std::snprintf(digits, sizeof digits, "%010zu", offset);
    return std::string(digits) + " 00000 n";
  };
  // Later definitions that the table leaves out, and a catalog whose entry is wrong, which makes
  // the repair.
  const size_t table = written.find("xref");
  std::string damaged = written.substr(0, table) + "5 0 obj (unlisted) endobj\n" +
                        "6 0 obj (unlisted) endobj\n" + written.substr(table);
  damaged = Replaced(damaged, "startxref\n" + std::to_string(table),
                     "startxref\n" + std::to_string(damaged.find("xref")));
  const size_t catalog = written.find("1 0 obj");
  damaged = Replaced(damaged, entry(catalog), entry(catalog + 1));
  EXPECT_RAISES(kErrNeedsRepair, OpenPdf{damaged});

  const OpenPdf pdf(damaged, kCosDocOpenDoRepair);
  EXPECT_TRUE(CosDocWasRebuilt(pdf.doc));
  EXPECT_TRUE(pdf.Root().HasName(atoms::Type, atoms::Catalog));
  EXPECT_EQ(pdf[5].AsString(), "unlisted");
  EXPECT_EQ(pdf[6].AsString(), "unlisted");
  EXPECT_TRUE(pdf[4].IsStream());
}

TEST(Repair, FindsTheMembersOfObjectStreams) {
  PdfText text;
  text.Object(2, "(plain)").Object(3, "(plain)");
  text.ObjectStream(4, {{1, "<</Type/Catalog>>"}, {2, "(packed)"}, {3, "(packed)"}}).XrefStream(5);
  text.Object(3, "(later)").XrefStream(6);

  const OpenPdf pdf(WithoutEnd(text), kCosDocOpenDoRepair);
  EXPECT_TRUE(pdf.Root().HasName(atoms::Type, atoms::Catalog));
  EXPECT_EQ(pdf[2].AsString(), "packed");
  EXPECT_EQ(pdf[3].AsString(), "later");
}

TEST(Repair, MendsTheLengthOfAStreamAndIgnoresObjectsInsideIt) {
  const std::string data = "4 0 obj (decoy) endobj\n";
  PdfText text = PdfText::OnePage();
  text.Object(5, "<</Length 3>>stream\n" + data + "endstream").Table();

  const OpenPdf pdf(WithoutEnd(text), kCosDocOpenDoRepair);
  EXPECT_TRUE(pdf[4].IsStream());
  EXPECT_EQ(DataOf(pdf[5]), data);
  EXPECT_EQ(CosStreamLength(pdf[5]), std::ssize(data));
  EXPECT_TRUE(CosDocIsDirty(pdf.doc));

  // A length that was not stated at all is put in the dictionary: a change to the document too.
  PdfText unstated = PdfText::OnePage();
  unstated.Object(5, "<<>>stream\n" + data + "endstream").Table();
  const OpenPdf mended(WithoutEnd(unstated), kCosDocOpenDoRepair);
  EXPECT_FALSE(CosDocIsDirty(mended.doc));
  EXPECT_EQ(CosStreamLength(mended[5]), std::ssize(data));
  EXPECT_EQ(CosDict(mended[5]).FindInt64(atoms::Length), std::ssize(data));
  EXPECT_TRUE(CosDocIsDirty(mended.doc));
}

// A line that begins with "endobj" ends a stream whose "endstream" is lost, so that the objects
// after it are still found.
TEST(Repair, EndsAStreamWithoutItsKeywordAtTheEndOfItsObject) {
  for (const char* keys : {"/Length 5000", "/Length 3", ""}) {
    SCOPED_TRACE(keys);
    PdfText text = PdfText::OnePage();
    text.Object(5, std::string("<<") + keys + ">>stream\n0 0 m S\nnot endobj\n 1 0 obj");
    text.Object(6, "(after)").Object(7, StreamText("", "seven")).Object(8, "(eight)").Table();

    const OpenPdf pdf(WithoutEnd(text), kCosDocOpenDoRepair);
    EXPECT_EQ(pdf[6].AsString(), "after");
    ASSERT_TRUE(pdf[7].IsStream());
    EXPECT_EQ(DataOf(pdf[7]), "seven");
    EXPECT_EQ(pdf[8].AsString(), "eight");
    ASSERT_TRUE(pdf[5].IsStream());
    EXPECT_EQ(DataOf(pdf[5]), "0 0 m S\nnot endobj\n 1 0 obj\n");
    EXPECT_TRUE(pdf.Root().HasName(atoms::Type, atoms::Catalog));
  }
}

// A stream whose data holds lines that begin with "endobj", as an embedded file does, keeps its
// data up to its "endstream", and the objects in that data are not the file's.
TEST(Repair, KeepsAStreamThatHoldsAnEmbeddedFileWhole) {
  const std::string data = "%PDF-1.4\n1 0 obj\n(inner)\nendobj\ntrailer\n<</Root 1 0 R>>\n";
  PdfText text = PdfText::OnePage();
  text.Object(5, "<</Length 3>>stream\n" + data + "endstream").Object(6, "(after)").Table();

  const OpenPdf pdf(WithoutEnd(text), kCosDocOpenDoRepair);
  EXPECT_TRUE(pdf.Root().HasName(atoms::Type, atoms::Catalog));
  ASSERT_TRUE(pdf[5].IsStream());
  EXPECT_EQ(DataOf(pdf[5]), data);
  EXPECT_EQ(pdf[6].AsString(), "after");
}

TEST(Repair, SearchesForTheCatalogOnlyOnRequest) {
  const std::string text = PdfText::OnePage().text();
  EXPECT_RAISES(kErrRepairFailed, OpenPdf(text, kCosDocOpenDoRepair));

  const File file = ScratchFile(text);
  CosDoc doc = CosDocNewInThreadTable();
  CosDocSetFile(doc, file.get());
  EXPECT_RAISES(kErrNeedsRepair, CosDocOpenFile(doc, nullptr, false, RepairOption::kFindCatalog));
  CosDocOpenFile(doc, nullptr, true, RepairOption::kFindCatalog);
  EXPECT_TRUE(CosDocIsRepaired(doc));
  EXPECT_EQ(CosDocGetRoot(doc), CosDocGetObjByID(doc, 1));
  CosDocClose(doc);
}

// A trailer entry whose value begins no object, such as a number with an exponent, needs a repair,
// which drops that entry and keeps the rest, in a table's trailer or a cross-reference stream.
TEST(Repair, DropsATrailerEntryWhoseValueIsNoObject) {
  for (const bool in_stream : {false, true}) {
    for (const std::string damaged : {"/Foo 1e3", "/Prev 1e3", "/Foo 12abc"}) {
      SCOPED_TRACE(damaged + (in_stream ? " in a stream" : ""));
      const std::string keys = damaged + " /Info 2 0 R";
      PdfText pdf = PdfText::OnePage();
      const std::string text = (in_stream ? pdf.XrefStream(5, keys) : pdf.Table(keys)).text();
      EXPECT_RAISES(kErrNeedsRepair, OpenPdf{text});
      const OpenPdf repaired(text, kCosDocOpenDoRepair);
      EXPECT_FALSE(CosDocIsRepaired(repaired.doc)) << "the root is the trailer's";
      EXPECT_TRUE(repaired.Root().HasName(atoms::Type, atoms::Catalog));
      EXPECT_EQ(CosDocGetInfoDict(repaired.doc), repaired[2].handle());
    }
  }
}

// A table with no subsection lists no object. When the catalog is among those it leaves out, the
// file is damaged and the repair finds them; an update that lists nothing changes nothing.
TEST(Repair, FindsWhatATableWithNoSubsectionLeftOut) {
  std::string bare = PdfText::OnePage().Table().text();
  const size_t entries = bare.find("xref\n") + 5;
  bare.erase(entries, bare.find("trailer") - entries);
  EXPECT_RAISES(kErrNeedsRepair, OpenPdf{bare});
  const OpenPdf repaired(bare, kCosDocOpenDoRepair);
  EXPECT_TRUE(CosDocWasRebuilt(repaired.doc));
  EXPECT_TRUE(repaired.Root().HasName(atoms::Type, atoms::Catalog));
  EXPECT_TRUE(repaired[4].IsStream());

  const OpenPdf updated(PdfText::OnePage().Table().Table().text());
  EXPECT_FALSE(CosDocWasRebuilt(updated.doc));
  EXPECT_TRUE(updated.Root().HasName(atoms::Type, atoms::Catalog));
}

TEST(Repair, ScansAnyFileThatIsNotPdf) {
  const OpenPdf pdf("%FDF-1.2\n1 0 obj<</FDF<<>>>>endobj trailer<</Root 1 0 R>>", 0, "%FDF-");
  EXPECT_TRUE(pdf.Root().Has("FDF"));
}

TEST(Repair, GivesUpOnEndlessUnclosedStrings) {
  std::string text = PdfText::OnePage().Table().text();
  for (int i = 0; i < 200000; ++i) text += "9 0 obj (";
  EXPECT_TRUE(OpenPdf(text, kCosDocOpenDoRepair)[4].IsStream());
}

}  // namespace
}  // namespace zolf::test

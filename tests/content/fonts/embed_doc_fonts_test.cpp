/*
 * Runs EmbedDocFonts over small generated PDFs and checks what becomes of their Type 3 fonts.
 * Objects supplies the PDF objects, MakePdf and Open turn them into a document, and Reports
 * gathers the codes and texts that the operation hands to its callback. Most cases then read the
 * result back from the page's resources and go by the Subtype of each font: TrueType, Type0 or
 * Type1 marks a replacement, and Type3 marks a font left as it was. Outcomes hang on which faces
 * are installed, so the font names passed to Objects matter as much as the PDF syntax.
 */
#include <string>
#include <vector>

#include "content/fixtures.h"
#include "content/fonts/embed_doc_fonts.h"
#include "content/fonts/sys_font.h"
#include "cos/objects/views.h"
#include "glyphs/font_set.h"
#include "glyphs/font_writer.h"
#include "runtime/atoms.h"
#include "support/files.h"
#include "support/font_folder.h"
#include "values/text/text_ptr.h"
#include "zolf/page.h"

// These need the fonts of fonts-dejavu-core.
namespace zolf::test {
namespace {

// Builds the body of a stream object. Length counts the data alone, so the newline put before
// endstream is not part of it: three bytes of data give /Length 3. The entries in dict come first
// and must not hold a Length of their own.
std::string Stream(const std::string& dict, const std::string& data) {
  return "<<" + dict + "/Length " + std::to_string(data.size()) + ">>stream\n" + data +
         "\nendstream";
}

// Maps the three codes of the shown text: 48 to H, 69 to i, and 66 to the single character U+FB01,
// the fi ligature. The counts before beginbfchar must match the pairs that follow, so change both
// together.
const std::string kToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
    "1 begincodespacerange <00> <FF> endcodespacerange "
    "3 beginbfchar <48> <0048> <69> <0069> <66> <FB01> endbfchar endcmap end end";

// A page that shows "Hi" and a ligature in a Type 3 font whose descriptor names `name`, directly
// and through a form that also draws itself.
std::vector<std::string> Objects(const std::string& name, bool to_unicode,
                                 const std::string& to_unicode_map = kToUnicode,
                                 const std::string& metrics = "/Ascent 800/Descent -200") {
  // The place in the list fixes the object number: the entry at index n is object n + 1, which is
  // what references such as 5 0 R count on. Tests that edit the list use the same rule, with the
  // page at index 2, its contents at 3, the font at 4 and the descriptor at 7. Widths holds 34
  // numbers for codes 72 to 105, and only 72, 102 and 105, the codes of "H", "f" and "i", have a
  // width of 500. Without to_unicode the font loses its reference, but object 7 stays in the list.
  return {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R"
      "/Resources<</Font<</F1 5 0 R>>/XObject<</X1 9 0 R>>>>>>",
      Stream("", "BT /F1 12 Tf 10 10 Td (Hif) Tj ET /X1 Do"),
      std::string("<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]"
                  "/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<</g 6 0 R>>"
                  "/Encoding<</Type/Encoding/Differences[72/g 102/g 105/g]>>"
                  "/FirstChar 72/LastChar 105/Widths[500 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
                  " 0 0 0 0 0 0 0 0 0 500 0 0 500]/Resources<<>>/FontDescriptor 8 0 R") +
          (to_unicode ? "/ToUnicode 7 0 R" : "") + ">>",
      Stream("", "500 0 d0 0 0 m 400 0 l 400 700 l f"),
      Stream("", to_unicode_map),
      "<</Type/FontDescriptor/FontName/" + name +
          "/Flags 32/FontBBox[0 0 1000 1000]/ItalicAngle 0" + metrics + "/CapHeight 700/StemV 80>>",
      Stream("/Type/XObject/Subtype/Form/BBox[0 0 200 200]"
             "/Resources<</Font<</F1 5 0 R>>/XObject<</X1 9 0 R>>>>",
             "BT /F1 12 Tf 10 50 Td (Hi) Tj ET /X1 Do"),
  };
}

// Records the calls made to the report callback in order, so a test can check both how many came
// and what they said.
struct Reports {
  std::vector<std::pair<KSErrorCode, std::string>> seen;
  // A plain function pointer cannot hold state, so the Reports object travels through data, and
  // the caller must pass its address as the last argument. Text is kept for kind 1 alone; another
  // kind, or a null text, still adds an entry, with an empty string. The text is copied into the
  // entry, so it can be read after the operation ends.
  static void Take(int32_t kind, KSErrorCode code, int32_t, KSText text, int32_t, void* data) {
    auto& self = *static_cast<Reports*>(data);
    self.seen.emplace_back(code, kind == 1 && text ? std::string(Utf8Of(text)) : "");
  }
};

// Gives an empty string for an object that is not a name, so a missing or mistyped entry shows up
// as a failed comparison.
std::string NameOf(CosObj obj) {
  return CosObjGetType(obj) == kCosName ? std::string(AtomName(CosNameValue(obj))) : "";
}

class EmbedDocFontsTest : public ContentTest {};

TEST_F(EmbedDocFontsTest, Type3FontsGiveWayToInstalledFacesOfTheirName) {
  const PDDoc doc = Open(MakePdf(Objects("ABCDEF+DejaVuSans", true)));
  Reports reports;
  // Mode 0 with no flags already replaces text, as the checks below show.
  EmbedDocFonts(doc, 0, 0, nullptr, nullptr, nullptr, nullptr, Reports::Take, &reports);
  // The message after << is evaluated only when the check fails, so seen[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(reports.seen.empty()) << reports.seen[0].second;

  const PDPage page = PDDocAcquirePage(doc, 0);
  const CosObj fonts =
      CosDictGet(CosDictGet(PDPageGetCosObj(page), Intern("Resources")), Intern("Font"));
  // The page's text now shows an embedded subset of the installed face.
  bool found = false;
  // The replacement's resource name is not fixed here, so the loop picks it out by Subtype. The
  // found flag matters: without it, a page with no TrueType font would skip the checks in the body
  // and pass.
  for (const CosEntry& entry : CosDict(fonts).Entries()) {
    const CosObj font = entry.value.handle();
    if (NameOf(CosDictGet(font, Intern("Subtype"))) != "TrueType") continue;
    found = true;
    const std::string base = NameOf(CosDictGet(font, Intern("BaseFont")));
    // Skips the six letters of the subset tag, whose value is left open, and compares from the
    // plus sign on. The old tag ABCDEF in the descriptor's name did not keep the face from being
    // found.
    EXPECT_EQ(base.substr(6), "+DejaVuSans");
    const CosObj descriptor = CosDictGet(font, Intern("FontDescriptor"));
    EXPECT_TRUE(CosDictKnown(descriptor, Intern("FontFile2")));
    // Each code is named after the installed glyph of its character.
    const CosObj differences =
        CosDictGet(CosDictGet(font, Intern("Encoding")), Intern("Differences"));
    std::string names;
    // Joins the array into one string, numbers as digits and names with a slash, so codes and
    // glyph names are compared together. The text's codes 72, 105 and 102 come out in rising
    // order, each with its own number because no two are adjacent.
    for (int32_t k = 0; k < CosArrayLength(differences); ++k) {
      const CosObj item = CosArrayGet(differences, k);
      names += CosObjGetType(item) == kCosName ? "/" + NameOf(item)
                                               : std::to_string(CosIntegerValue(item));
    }
    EXPECT_EQ(names, "72/H102/fi105/i");
  }
  EXPECT_TRUE(found);
  // The form's own text moved too, and neither the page nor the form, where it draws itself,
  // names the Type 3 font again as the font in force before the form.
  for (const CosEntry& entry : CosDict(fonts).Entries()) {
    EXPECT_NE(NameOf(CosDictGet(entry.value.handle(), Intern("Subtype"))), "Type3");
  }
  const CosDict xobjects =
      CosDict(PDPageGetCosObj(page)).FindDict(Intern("Resources")).FindDict(Intern("XObject"));
  int forms = 0;
  for (const CosEntry& xobject : xobjects.Entries()) {
    ++forms;
    const CosDict form_fonts =
        CosDict(xobject.value).FindDict(Intern("Resources")).FindDict(Intern("Font"));
    bool moved = false;
    for (const CosEntry& entry : form_fonts.Entries()) {
      const std::string subtype = NameOf(CosDictGet(entry.value.handle(), Intern("Subtype")));
      moved |= subtype == "TrueType";
      EXPECT_NE(subtype, "Type3");
    }
    EXPECT_TRUE(moved);
  }
  // The form draws itself, yet it must remain a single entry in the page's resources. The count
  // also proves that the loop above ran its checks.
  EXPECT_EQ(forms, 1);
  PDPageRelease(page);
}

// A face of CJK glyphs becomes a Type 0 font, measured for the codes its text shows: a TrueType
// face, and a CID-keyed one of its own glyph order.
TEST_F(EmbedDocFontsTest, Type3FontsGiveWayToType0Faces) {
  // The key under which the descriptor holds the font program tells the two kinds apart: FontFile2
  // for TrueType outlines, FontFile3 for the CID-keyed face.
  const struct {
    const char* name;
    const char* program;
  } kFaces[] = {{"IPAGothic", "FontFile2"}, {"NotoSansCJKjp-Regular", "FontFile3"}};
  for (const auto& [name, program] : kFaces) {
    SCOPED_TRACE(name);
    const PDDoc doc = Open(MakePdf(Objects(name, true)));
    Reports reports;
    EmbedDocFonts(doc, 0, 0, nullptr, nullptr, nullptr, nullptr, Reports::Take, &reports);
    EXPECT_TRUE(reports.seen.empty()) << reports.seen[0].second;
    const PDPage page = PDDocAcquirePage(doc, 0);
    const CosDict fonts =
        CosDict(PDPageGetCosObj(page)).FindDict(Intern("Resources")).FindDict(Intern("Font"));
    bool found = false;
    for (const CosEntry& entry : fonts.Entries()) {
      const CosObj font = entry.value.handle();
      if (NameOf(CosDictGet(font, Intern("Subtype"))) != "Type0") continue;
      found = true;
      // In a Type 0 font, the descriptor and the W widths belong to the descendant, so they are
      // looked up there and not on the font itself.
      const CosObj descendant = CosArrayGet(CosDictGet(font, Intern("DescendantFonts")), 0);
      EXPECT_TRUE(CosDictKnown(CosDictGet(descendant, Intern("FontDescriptor")), Intern(program)));
      EXPECT_EQ(CosObjGetType(CosDictGet(descendant, Intern("W"))), kCosArray);
    }
    EXPECT_TRUE(found);
    PDPageRelease(page);
  }
}

// A run with a code that the Unicode map leaves out cannot be converted whole: it keeps its
// Type 3 font, and is reported, rather than lose that glyph. The form's run converts.
TEST_F(EmbedDocFontsTest, RunsThatConvertShortKeepTheirType3Font) {
  const std::string no_ligature =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
      "1 begincodespacerange <00> <FF> endcodespacerange "
      "2 beginbfchar <48> <0048> <69> <0069> endbfchar endcmap end end";
  const PDDoc doc = Open(MakePdf(Objects("IPAGothic", true, no_ligature)));
  Reports reports;
  EmbedDocFonts(doc, 0, 0, nullptr, nullptr, nullptr, nullptr, Reports::Take, &reports);
  // The assertion stops the test before seen[0] could be read from an empty list. One entry also
  // shows that the form's run raised no complaint of its own.
  ASSERT_EQ(reports.seen.size(), 1u);
  EXPECT_EQ(reports.seen[0].first, 0x2003003au);
  // 486966 is the run in hex, the bytes of "Hif". Only 66 lacks a mapping, but the whole run is
  // named because the whole run is left alone.
  EXPECT_EQ(reports.seen[0].second, "IPAGothic textString 486966 conversion failed");
  const PDPage page = PDDocAcquirePage(doc, 0);
  const CosDict resources = CosDict(PDPageGetCosObj(page)).FindDict(Intern("Resources"));
  const auto subtypes = [](CosDict fonts) {
    std::string found;
    for (const CosEntry& entry : fonts.Entries()) {
      found += " " + NameOf(CosDictGet(entry.value.handle(), Intern("Subtype")));
    }
    return found;
  };
  EXPECT_NE(subtypes(resources.FindDict(Intern("Font"))).find("Type3"), std::string::npos);
  const Bytes content = CosStream(CosDict(PDPageGetCosObj(page)).Get(Intern("Contents"))).ReadAll();
  // The source wrote a space before Tj and this search has none, so a match means the content was
  // written out again with the run's codes unchanged.
  EXPECT_NE(std::string(content.begin(), content.end()).find("(Hif)Tj"), std::string::npos);
  for (const CosEntry& xobject : resources.FindDict(Intern("XObject")).Entries()) {
    const CosDict fonts =
        CosDict(xobject.value).FindDict(Intern("Resources")).FindDict(Intern("Font"));
    // The form shows only "Hi", and both codes are mapped, so its run can move to the new font
    // while the page's cannot.
    EXPECT_NE(subtypes(fonts).find("Type0"), std::string::npos) << subtypes(fonts);
  }
  PDPageRelease(page);
}

TEST_F(EmbedDocFontsTest, FontsThatCannotBeReplacedAreReported) {
  const struct {
    const char* name;
    bool to_unicode;
    const char* detail;
  } cases[] = {
      // The descriptor's name is not read yet: the font's own name.
      {"DejaVuSans", false, ", font does not have ToUnicode entry"},
      {"NoSuchFace", true, "NoSuchFace, substitute font not available"},
  };
  for (const auto& c : cases) {
    const PDDoc doc = Open(MakePdf(Objects(c.name, c.to_unicode)));
    Reports reports;
    EmbedDocFonts(doc, 1, 0, nullptr, nullptr, nullptr, nullptr, Reports::Take, &reports);
    ASSERT_EQ(reports.seen.size(), 1u) << c.name;
    EXPECT_EQ(reports.seen[0].first, 0x20030062u);
    // Only the end is compared, because in the first case the text starts with the font's own
    // name, which is not pinned here.
    EXPECT_TRUE(reports.seen[0].second.ends_with(c.detail)) << reports.seen[0].second;
  }
}

// An installed face that cannot make a font in place of a Type 3 font (a bare CID-keyed program
// whose CIDs are of no CJK collection and that has no Unicode cmap) is reported as no
// substitute, and the document's other Type 3 fonts are still replaced.
TEST_F(EmbedDocFontsTest, AFaceThatCannotMakeAFontLeavesOnlyItsType3Font) {
  const std::optional<Bytes> cff =
      ReadCFFTable(FontSource{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0});
  ASSERT_TRUE(cff.has_value());
  // Under a name of its own, so that the installed face does not stand in for it.
  std::string bare(cff->begin(), cff->end());
  // Both names have the same length, so the offsets inside the font program stay valid; a longer
  // or shorter one would break it. The search resumes at the same position, which no longer
  // matches, so the loop moves on and ends.
  for (size_t at = 0; (at = bare.find("NotoSansCJKjp", at)) != std::string::npos;) {
    bare.replace(at, 4, "Zolf");
  }
  const TempFolder folder;
  WriteFile(folder / "bare.cff", bare);
  // Declared after the folder, so it is destroyed first, while the folder still exists. Both must
  // live until the test ends.
  const FontFolderInForce fonts(folder.path());

  std::vector<std::string> objects = Objects("ZolfSansCJKjp-Regular", true);
  // Drops the form from the page's resources and adds a second font, F2, as object 10. The face
  // that fails is used first in the content, so a replaced F2 shows that the operation carried on
  // past it.
  objects[2] =
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R"
      "/Resources<</Font<</F1 5 0 R/F2 10 0 R>>>>>>";
  objects[3] = Stream("", "BT /F1 12 Tf 10 10 Td (Hif) Tj ET BT /F2 12 Tf 10 30 Td (Hif) Tj ET");
  std::string latin = objects[4];
  // The 21 is the length of the text being replaced. The copied font shares its glyphs and Unicode
  // map with the first and differs only in its descriptor, which becomes object 11 because it is
  // pushed second.
  latin.replace(latin.find("/FontDescriptor 8 0 R"), 21, "/FontDescriptor 11 0 R");
  objects.push_back(latin);
  std::string descriptor = objects[7];
  // The old name is also 21 characters long. The new one is shorter, which does no harm in a plain
  // dictionary object.
  descriptor.replace(descriptor.find("ZolfSansCJKjp-Regular"), 21, "DejaVuSans");
  objects.push_back(descriptor);
  const PDDoc doc = Open(MakePdf(objects));
  Reports reports;
  EmbedDocFonts(doc, 1, 0, nullptr, nullptr, nullptr, nullptr, Reports::Take, &reports);
  ASSERT_EQ(reports.seen.size(), 1u);
  EXPECT_EQ(reports.seen[0].first, 0x20030062u);
  EXPECT_EQ(reports.seen[0].second, "ZolfSansCJKjp-Regular, substitute font not available");

  const PDPage page = PDDocAcquirePage(doc, 0);
  std::string subtypes;
  for (const CosEntry& entry : CosDict(PDPageGetCosObj(page))
                                   .FindDict(Intern("Resources"))
                                   .FindDict(Intern("Font"))
                                   .Entries()) {
    subtypes += " " + NameOf(CosDictGet(entry.value.handle(), Intern("Subtype")));
  }
  EXPECT_NE(subtypes.find("Type3"), std::string::npos) << subtypes;
  EXPECT_NE(subtypes.find("TrueType"), std::string::npos) << subtypes;
  PDPageRelease(page);
}

// With the substitute flag, a Latin font that no installed face is named after gets a stand-in:
// an unembedded Type 1 font drawn with a standard face fitted to its widths.
TEST_F(EmbedDocFontsTest, SubstitutesStandInForMissingLatinFonts) {
  // Here 66 maps to two characters, f and i, instead of U+FB01, which would lie above the limit of
  // 255 that the reports below speak of. The Cyrillic maps cross it with U+0416, which is 1046.
  const std::string latin =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
      "1 begincodespacerange <00> <FF> endcodespacerange "
      "3 beginbfchar <48> <0048> <69> <0069> <66> <00660069> endbfchar endcmap end end";
  const std::string cyrillic =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
      "1 begincodespacerange <00> <FF> endcodespacerange "
      "2 beginbfchar <48> <0048> <69> <0416> endbfchar endcmap end end";
  // Codes of two bytes are checked too.
  const std::string wide_cyrillic =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
      "1 begincodespacerange <0000> <FFFF> endcodespacerange "
      "1 beginbfrange <0041> <0043> <0041> endbfrange "
      "1 beginbfchar <0069> <0416> endbfchar endcmap end end";
  const struct {
    std::string map;
    std::string metrics;
    std::vector<std::string> details;
    bool stand_in;
  } cases[] = {
      {latin, "/XHeight 500", {"NoSuchFace, system font not found, trying font fauxing"}, true},
      {cyrillic,
       "/XHeight 500",
       {"NoSuchFace, unicode not in latin charset range 0-255",
        "NoSuchFace, substitute font not available"},
       false},
      {wide_cyrillic,
       "/XHeight 500",
       {"NoSuchFace, unicode not in latin charset range 0-255",
        "NoSuchFace, substitute font not available"},
       false},
      {latin,
       "/Ascent 800",
       {"NoSuchFace, mandatory params missing font fauxing not possible",
        "NoSuchFace, substitute font not available"},
       false},
  };
  for (const auto& c : cases) {
    const PDDoc doc = Open(MakePdf(Objects("NoSuchFace", true, c.map, c.metrics)));
    Reports reports;
    EmbedDocFonts(doc, 1, 1, nullptr, nullptr, nullptr, nullptr, Reports::Take, &reports);
    std::vector<std::string> details;
    for (const auto& [code, text] : reports.seen) details.push_back(text);
    EXPECT_EQ(details, c.details);

    const PDPage page = PDDocAcquirePage(doc, 0);
    const CosDict fonts =
        CosDict(PDPageGetCosObj(page)).FindDict(Intern("Resources")).FindDict(Intern("Font"));
    int stand_ins = 0;
    for (const CosEntry& entry : fonts.Entries()) {
      const CosObj font = entry.value.handle();
      if (NameOf(CosDictGet(font, Intern("Subtype"))) != "Type1") continue;
      ++stand_ins;
      EXPECT_EQ(NameOf(CosDictGet(font, Intern("Encoding"))), "WinAnsiEncoding");
      const CosObj descriptor = CosDictGet(font, Intern("FontDescriptor"));
      EXPECT_FALSE(CosDictKnown(descriptor, Intern("FontFile")));
      EXPECT_FALSE(CosDictKnown(descriptor, Intern("FontFile3")));
      // Its widths are those of the font it stands in for.
      const CosObj widths = CosDictGet(font, Intern("Widths"));
      const int32_t first = CosIntegerValue(CosDictGet(font, Intern("FirstChar")));
      ASSERT_EQ(CosObjGetType(widths), kCosArray);
      // Guards the index below: Widths starts at FirstChar, so the entry for H is at 'H' - first,
      // which must not be negative. The 500 is the width that the Type 3 font gave to code 72.
      ASSERT_LE(first, 'H');
      EXPECT_EQ(CosIntegerValue(CosArrayGet(widths, 'H' - first)), 500);
    }
    EXPECT_EQ(stand_ins, c.stand_in ? 1 : 0);
    PDPageRelease(page);
  }
}

// A mode without its first two bits finds the face and embeds it, but leaves the text alone.
TEST_F(EmbedDocFontsTest, AModeThatDoesNotEmbedLeavesType3TextInPlace) {
  const PDDoc doc = Open(MakePdf(Objects("ABCDEF+DejaVuSans", true)));
  Reports reports;
  EmbedDocFonts(doc, 4, 0, nullptr, nullptr, nullptr, nullptr, Reports::Take, &reports);
  ASSERT_EQ(reports.seen.size(), 1u);
  EXPECT_EQ(reports.seen[0].first, 0x20030062u);
  // The face is installed, yet the report is the one for a missing substitute, because no text was
  // moved to it.
  EXPECT_EQ(reports.seen[0].second, "ABCDEF+DejaVuSans, substitute font not available");
  const PDPage page = PDDocAcquirePage(doc, 0);
  const CosDict fonts =
      CosDict(PDPageGetCosObj(page)).FindDict(Intern("Resources")).FindDict(Intern("Font"));
  std::vector<std::string> subtypes;
  for (const CosEntry& entry : fonts.Entries()) {
    subtypes.push_back(NameOf(CosDictGet(entry.value.handle(), Intern("Subtype"))));
  }
  // Comparing the whole list shows that no second font was added beside the Type 3 one.
  EXPECT_EQ(subtypes, std::vector<std::string>{"Type3"});
  PDPageRelease(page);
}

// The Latin check reads a ToUnicode stream; any other value ends the operation.
TEST_F(EmbedDocFontsTest, AToUnicodeThatIsNotAStreamStopsTheSubstitution) {
  std::vector<std::string> objects = Objects("NoSuchFace", true, kToUnicode, "/XHeight 500");
  const size_t at = objects[4].find("/ToUnicode 7 0 R");
  ASSERT_NE(at, std::string::npos);
  // Replaces the 16 characters of the reference with a name object. The substitute flag has to be
  // set in the call below, since the Latin check belongs to the substitution.
  objects[4].replace(at, 16, "/ToUnicode/Identity-H");
  const PDDoc doc = Open(MakePdf(objects));
  Reports reports;
  // Keeps what the failing call writes to stderr out of the test's output; the captured text is
  // dropped.
  testing::internal::CaptureStderr();
  EXPECT_RAISES(kErrBadParameter, EmbedDocFonts(doc, 1, 1, nullptr, nullptr, nullptr, nullptr,
                                                Reports::Take, &reports));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(reports.seen.empty());
}

TEST_F(EmbedDocFontsTest, CancellingReportsIt) {
  const PDDoc doc = Open(MakePdf(Objects("DejaVuSans", true)));
  Reports reports;
  EmbedDocFonts(
      doc, 1, 0, nullptr, nullptr, [](void*) -> KSBool { return true; }, nullptr, Reports::Take,
      &reports);
  ASSERT_EQ(reports.seen.size(), 1u);
  EXPECT_EQ(reports.seen[0].first, 0x20030065u);
}

TEST_F(EmbedDocFontsTest, AFailureIsTracedAndRaised) {
  // A descriptor name longer than a font name may be.
  const PDDoc doc = Open(MakePdf(Objects(std::string(135, 'A'), true)));
  testing::internal::CaptureStderr();
  EXPECT_RAISES(kErrBadFont,
                EmbedDocFonts(doc, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  const std::string trace = testing::internal::GetCapturedStderr();
  // The line number between the two checked ends is left open, so edits to the source do not break
  // this, but the file name and the error code are fixed.
  EXPECT_TRUE(trace.starts_with("HANDLER embed_doc_fonts.cpp line ")) << trace;
  EXPECT_TRUE(trace.ends_with("(err 0x20030001)\n")) << trace;
}

}  // namespace
}  // namespace zolf::test

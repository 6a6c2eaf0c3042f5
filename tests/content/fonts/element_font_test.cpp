/*
 * Builds small PDF documents from font dictionaries written as text, makes font objects from them
 * and checks the names, attributes, widths, CMap lookups and copies that come back. Most tests go
 * through one helper that opens a document, keeps it in the fixture and returns the font of its
 * first object; later objects are then fetched from that same document by number. The built-in
 * metrics are also checked directly, without a font object. The last tests cover what a document
 * records about its fonts and what is left of a font once its document is closed.
 */
#include <cstring>
#include <string>

#include "content/fixtures.h"
#include "content/fonts/element_font.h"
#include "content/fonts/standard14.h"
#include "runtime/atoms.h"
#include "runtime/format_names.h"

namespace zolf::test {
namespace {

// The null atom gets a text of its own, so that a failed comparison prints something readable and
// AtomName is not called for it.
std::string Name(KSAtom atom) {
  return atom == KSAtomNull ? "(null)" : std::string(AtomName(atom));
}

// The length is counted up to the first zero byte, so this serves one-byte text only. Two-byte
// codes such as 00 41 hold zeros and are written as uint8_t arrays in the tests below.
ByteSpan Bytes(const char* text) { return AsBytes(std::string_view(text)); }

class ElementFontTest : public ContentTest {
 protected:
  // The font dictionary is object 4.
  Ref<_t_PDEFont> FontOf(const Strings& objects) {
    // The strings become objects 4, 5, 6 and so on, in the order given. doc_ has to be set here
    // before a test calls Object(doc_, 5), and a second call makes doc_ name the newer document.
    doc_ = OpenObjects(objects);
    // A refused dictionary raises, and nothing here catches it. A test that expects a refusal
    // wraps FindOrCreate itself.
    return _t_PDEFont::FindOrCreate(Object(doc_, 4));
  }

  // Null until FontOf has run, and afterwards the document that it opened last.
  PDDoc doc_ = nullptr;
};

TEST_F(ElementFontTest, OneObjectForEachDictionaryAndItsNames) {
  // The descriptor is needed: the name left after stripping is not a standard one, and a simple
  // font with such a name and no descriptor is refused, as Verdana is in the next test.
  const Ref<_t_PDEFont> font =
      FontOf({"<</Type/Font/Subtype/TrueType/BaseFont/@@Arial,Bold/FontDescriptor<<>>>>"});
  // The pointers are compared, not the contents: a second lookup of the same dictionary must give
  // back the living object and not an equal one.
  EXPECT_EQ(_t_PDEFont::FindOrCreate(Object(doc_, 4)).get(), font.get());
  EXPECT_EQ(PDEObjectGetType(font.get()), kPDEFont);
  // One '@' goes; the second stays, and the name is then no standard name.
  EXPECT_EQ(Name(font->base_font()), "@Arial,Bold");
}

// A simple font needs either a standard name, aliases included, or a FontDescriptor. A Type 0 font
// needs a descendant, which in turn needs a known CIDFont subtype and a descriptor; each of the
// last three cases breaks one of these conditions.
TEST_F(ElementFontTest, StandardNamesAndDescriptors) {
  const struct {
    const char* font;
    bool accepted;
    bool base14;
  } cases[] = {
      {"<</Type/Font/Subtype/TrueType/BaseFont/TimesNewRomanPS-BoldMT>>", true, true},
      {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>", true, true},
      {"<</Type/Font/Subtype/TrueType/BaseFont/Verdana>>", false, false},
      {"<</Type/Font/Subtype/TrueType/BaseFont/Verdana/FontDescriptor<</Flags 32>>>>", true, false},
      // A Type 3 font is never standard, and has no base name without /Name.
      {"<</Type/Font/Subtype/Type3/BaseFont/Helvetica/FontMatrix[1 0 0 1 0 0]>>", true, false},
      {"<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H>>", false, false},
      {"<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts["
       "<</Subtype/CIDFontType1/FontDescriptor<<>>>>]>>",
       false, false},
      {"<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts["
       "<</Subtype/CIDFontType2>>]>>",
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    const PDDoc doc = OpenObjects({c.font});
    Ref<_t_PDEFont> font;
    // On a raise the assignment does not happen, so font stays null and the checks on it are
    // skipped for the refused cases.
    const KSErrorCode code = Try([&] { font = _t_PDEFont::FindOrCreate(Object(doc, 4)); });
    EXPECT_EQ(code, c.accepted ? kNoError : kErrBadParameter);
    if (font) {
      EXPECT_EQ(font->IsBase14(), c.base14);
      if (font->IsType3()) {
        EXPECT_EQ(font->base_font(), KSAtomNull);
      }
    }
    PDDocClose(doc);
  }
}

TEST_F(ElementFontTest, CopiesIntoAnotherDocumentOnce) {
  const Ref<_t_PDEFont> simple =
      FontOf({"<</Type/Font/Subtype/Type1/BaseFont/Courier/Name/F1>>",
              "<</Type/Font/Subtype/Type3/Name/T3/FontMatrix[1 0 0 1 0 0]/CharProcs<<>>>>"});
  const Ref<_t_PDEFont> type3 = _t_PDEFont::FindOrCreate(Object(doc_, 5));
  const PDDoc target = OpenObjects({});
  // The second request for the same target must return the first copy, or each use of the font
  // would add another dictionary to that document.
  const CosObj copy = simple->GetCosObjForDoc(target->cos);
  EXPECT_EQ(simple->GetCosObjForDoc(target->cos), copy);
  EXPECT_FALSE(CosDict(copy).Has(atoms::Name));
  EXPECT_TRUE(CosDict(Object(doc_, 4)).Has(atoms::Name));  // the source keeps its own
  // Type 3 is the exception to dropping /Name: with no BaseFont in use, /Name is where such a font
  // gets its base name, so the copy has to keep it.
  EXPECT_TRUE(CosDict(type3->GetCosObjForDoc(target->cos)).Has(atoms::Name));
}

TEST_F(ElementFontTest, AttributesOfDescriptorsAndBuiltInMetrics) {
  const Ref<_t_PDEFont> helvetica = FontOf(
      {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
       "<</Type/Font/Subtype/TrueType/BaseFont/X/FontDescriptor 6 0 R/FirstChar 32/LastChar 32"
       "/Widths[500]>>",
       "<</Type/FontDescriptor/Flags 32/FontBBox[0 0 0 0]/Ascent 700/Descent -200/StemH 40>>",
       "<</Type/Font/Subtype/Type0/BaseFont/V/Encoding/Identity-V/DescendantFonts[8 0 R]>>",
       "<</Type/Font/Subtype/CIDFontType0/DW2[880 -1000]/FontDescriptor<</FontBBox[-100 -200 "
       "1100 900]/Flags 4>>/CIDSystemInfo<</Registry(" +
           std::string(format_names::kRegistry) +
           ")/Ordering(Japan1)/Supplement "
           "6>>>>"});
  // This dictionary has no descriptor, so the numbers come from the built-in Helvetica metrics.
  // The two fonts that follow take theirs from descriptors.
  PDEFontAttrs attrs = helvetica->Attrs();
  EXPECT_EQ(attrs.flags, 48u);
  EXPECT_EQ(attrs.ascent, 718);
  EXPECT_EQ(attrs.descent, -207);
  EXPECT_EQ(attrs.fontBBox.left, -166);
  EXPECT_EQ(attrs.fontBBox.top, 931);
  EXPECT_EQ(attrs.fontBBox.right, 1000);
  EXPECT_EQ(attrs.fontBBox.bottom, -225);
  EXPECT_EQ(attrs.fontType, 1u);
  EXPECT_EQ(Name(attrs.charSet), "Roman");

  const Ref<_t_PDEFont> simple = _t_PDEFont::FindOrCreate(Object(doc_, 5));
  attrs = simple->Attrs();
  // The descriptor's box is all zeros and so says nothing about the glyphs. A stock box, 0 to 1000
  // across and -500 to 1000 up, is reported in its place.
  EXPECT_EQ(attrs.fontBBox.left, 0);
  EXPECT_EQ(attrs.fontBBox.top, 1000);
  EXPECT_EQ(attrs.fontBBox.right, 1000);
  EXPECT_EQ(attrs.fontBBox.bottom, -500);
  EXPECT_EQ(attrs.stemH, 40);
  EXPECT_EQ(attrs.fontType, 2u);
  // Computed once for the document: a change to the descriptor is not seen.
  CosDict(Object(doc_, 6)).PutInt(atoms::Ascent, 1);
  EXPECT_EQ(simple->Attrs().ascent, 700);
  // A short buffer gets what fits.
  PDEFontAttrs short_copy{};
  short_copy.flags = 7;
  // The size ends just before flags, so the 7 must survive while name, which lies earlier in the
  // structure, is filled in. This lets a caller pass a shorter structure without being written
  // past its end.
  simple->GetAttrs(&short_copy, offsetof(PDEFontAttrs, flags));
  EXPECT_EQ(short_copy.flags, 7u);
  EXPECT_EQ(short_copy.name, attrs.name);

  const Ref<_t_PDEFont> vertical = _t_PDEFont::FindOrCreate(Object(doc_, 7));
  attrs = vertical->Attrs();
  EXPECT_EQ(attrs.wMode, 1);
  // For vertical writing the box is not the descriptor's own. Its width of 1200 comes out centred
  // on zero, -600 to 600, and its upper and lower edges come out 1000 lower: 900 gives -100 and
  // -200 gives -1200.
  EXPECT_EQ(attrs.fontBBox.left, -600);
  EXPECT_EQ(attrs.fontBBox.top, -100);
  EXPECT_EQ(attrs.fontBBox.right, 600);
  EXPECT_EQ(attrs.fontBBox.bottom, -1200);
  EXPECT_EQ(Name(attrs.ordering), "Japan1");
  EXPECT_EQ(attrs.supplement, 6);
  EXPECT_EQ(attrs.fontType, 3u);
  EXPECT_EQ(Name(attrs.encoding), "Identity-V");
}

// A Type 3 font's box is its FontBBox through its FontMatrix, in thousandths, truncated: a
// matrix written in decimals still maps whole units onto whole thousandths.
TEST_F(ElementFontTest, Type3BoxesGoThroughTheFontMatrix) {
  struct Case {
    const char* box;
    const char* matrix;
    // In the order of the reported box, which differs from the PDF array's left, bottom, right,
    // top: the box "-10 -20 10 30" is expected as -10, 30, 10, -20.
    int32_t left, top, right, bottom;
  };
  // 0.001 has no exact binary form, so a product that lands just under 10 would truncate to 9. The
  // fourth case scales each axis by its own factor: 7 * 0.5 * 1000 = 3500 and 9 * 0.25 * 1000 =
  // 2250.
  const Case cases[] = {
      {"0 0 1000 1000", "0.001 0 0 0.001 0 0", 0, 1000, 1000, 0},
      {"-10 -20 10 30", "0.001 0 0 0.001 0 0", -10, 30, 10, -20},
      {"0 0 10 10", "0.01 0 0 0.01 0 0", 0, 100, 100, 0},
      {"0 0 7 9", "0.5 0 0 0.25 0 0", 0, 2250, 3500, 0},
      {"0 0 100 100", "0.0015 0 0 0.0015 0 0", 0, 150, 150, 0},
  };
  for (const Case& c : cases) {
    const Ref<_t_PDEFont> font =
        FontOf({std::string("<</Type/Font/Subtype/Type3/FontBBox[") + c.box + "]/FontMatrix[" +
                c.matrix + "]/CharProcs<<>>/Encoding<</Differences[]>>>>"});
    const PDEFontAttrs attrs = font->Attrs();
    EXPECT_EQ(attrs.fontBBox.left, c.left) << c.box << " " << c.matrix;
    EXPECT_EQ(attrs.fontBBox.top, c.top) << c.box << " " << c.matrix;
    EXPECT_EQ(attrs.fontBBox.right, c.right) << c.box << " " << c.matrix;
    EXPECT_EQ(attrs.fontBBox.bottom, c.bottom) << c.box << " " << c.matrix;
  }
}

TEST_F(ElementFontTest, SimpleWidths) {
  const Ref<_t_PDEFont> missing = FontOf(
      {"<</Type/Font/Subtype/TrueType/BaseFont/X/FirstChar 32/LastChar 34/Widths[250 300 350]"
       "/FontDescriptor<</MissingWidth 500>>>>",
       "<</Type/Font/Subtype/TrueType/BaseFont/X/FirstChar 32/LastChar 34/Widths[250 300 350]"
       "/FontDescriptor<<>>>>",
       "<</Type/Font/Subtype/TrueType/BaseFont/X/FirstChar 40/LastChar 34/Widths[1]"
       "/FontDescriptor<<>>>>",
       "<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]/FirstChar 65/LastChar 66"
       "/Widths[200 300]/CharProcs<<>>>>"});
  uint16_t widths[256];
  missing->GetWidths(widths);
  EXPECT_EQ(widths[33], 300);
  // Codes 10 and 200 lie on either side of FirstChar 32 and LastChar 34, so both take
  // MissingWidth. The next font has no MissingWidth and gives 0 for them.
  EXPECT_EQ(widths[10], 500);
  EXPECT_EQ(widths[200], 500);
  _t_PDEFont::FindOrCreate(Object(doc_, 5))->GetWidths(widths);
  EXPECT_EQ(widths[10], 0);
  EXPECT_EQ(widths[200], 0);
  // FirstChar 40 is above LastChar 34. The empty range is refused when the widths are asked for,
  // not when the font is created.
  EXPECT_RAISES(kErrBadParameter, _t_PDEFont::FindOrCreate(Object(doc_, 6))->GetWidths(widths));
  EXPECT_EQ(_t_PDEFont::FindOrCreate(Object(doc_, 7))->SumWidths(Bytes("AAB")), 700);

  // Spacing: the middle byte is a space.
  PDETextState state{};
  state.word_spacing = FloatToKSFixed(2);
  double advance[2];
  // A count of -1 takes the whole string, and the result is in units of the font size: (250 + 250
  // + 300) / 1000 = 0.8.
  missing->GetAdvance(Bytes("  !"), -1, {}, advance);
  const double plain = advance[0];
  EXPECT_DOUBLE_EQ(plain, 0.8);
  missing->GetAdvance(Bytes("! !"), -1, {&state}, advance);
  // Word spacing is added once, for the single space, and is not divided by 1000 as the widths
  // are.
  EXPECT_DOUBLE_EQ(advance[0], 0.6 + 0.25 + 2);
  state = {};
  state.char_spacing = FloatToKSFixed(1);
  missing->GetAdvance(Bytes("! !"), -1, {&state}, advance);
  // Character spacing is added after each of the three characters, the last one included; with a
  // count of 1 below, it is added once.
  EXPECT_DOUBLE_EQ(advance[0], 0.85 + 3);
  missing->GetAdvance(Bytes("! !"), 1, {&state}, advance);
  EXPECT_DOUBLE_EQ(advance[0], 0.3 + 1);
}

TEST_F(ElementFontTest, CIDWidths) {
  // In /W, "1[500 600]" gives CIDs 1 and 2 their own widths and "10 12 700" gives one width to a
  // range. Later entries win, so CID 65535 goes from 800 to 5. /W2 lists three numbers for each
  // CID, the vertical advance first and then the position vector.
  const Ref<_t_PDEFont> font =
      FontOf({"<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[5 0 R]>>",
              "<</Subtype/CIDFontType2/FontDescriptor<<>>/DW 999"
              "/W[1[500 600] 10 12 700 65535[800 801] 70000 70001 1 65534 65537 5]"
              "/W2[5[-900 400 880 -800 450 880]]>>"});
  EXPECT_EQ(font->CIDWidth(2), 600);
  EXPECT_EQ(font->CIDWidth(11), 700);
  EXPECT_EQ(font->CIDWidth(13), 999);
  EXPECT_EQ(font->CIDWidth(65535), 5);  // the range stops at the last CID
  // What lies above 65535 wraps onto nothing.
  EXPECT_EQ(font->CIDWidth(0), 999);
  EXPECT_EQ(font->CIDWidth(1), 500);
  EXPECT_EQ(font->CIDVertWidth(5)->w1y, -900);
  EXPECT_EQ(font->CIDVertWidth(6)->vx, 450);
  EXPECT_FALSE(font->CIDVertWidth(7));
  const uint8_t text[] = {0, 1, 0, 2, 0, 13};
  EXPECT_EQ(font->SumWidths(text), 500 + 600 + 999);
  EXPECT_EQ(font->CountChars(text), 3);
  int32_t length = 0;
  // The index counts characters and the result counts bytes: character 2 starts at byte 4 and is 2
  // bytes long. Index 7 is refused because the text has only three characters.
  EXPECT_EQ(font->CharByteOffset(text, 2, &length), 4);
  EXPECT_EQ(length, 2);
  EXPECT_RAISES(kErrBadParameter, font->CharByteOffset(text, 7, &length));
  uint16_t widths[256];
  // A table of 256 entries cannot describe a composite font, so the call is refused instead of
  // being filled in part.
  EXPECT_RAISES(kErrBadParameter, font->GetWidths(widths));
}

std::string Stream(const std::string& dict, const std::string& data) {
  // /Length counts the data alone; the line break before endstream is not part of it.
  return "<<" + dict + "/Length " + std::to_string(data.size()) + ">>stream\n" + data +
         "\nendstream";
}

// An embedded CMap takes the codes that it does not map itself from its parent, whether the
// stream's dictionary names the parent or its text does.
TEST_F(ElementFontTest, EmbeddedCMapsTakeTheirParentsCodes) {
  const auto cmap = [](const std::string& text) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap " + text +
           "1 begincodespacerange <0000> <FFFF> endcodespacerange "
           "1 begincidrange <0041> <0041> 500 endcidrange endcmap "
           "CMapName currentdict /CMap defineresource pop end end";
  };
  // The child maps <0041> to CID 500; the parent, when there is one, <0042> to CID 66.
  const std::string info =
      "/Type/CMap/CMapName/T-H/CIDSystemInfo<</Registry(A)/Ordering(Identity)/Supplement 0>>";
  const std::string parent = Stream(info + "/UseCMap/Identity-H", cmap(""));
  const struct {
    const char* what;
    std::string encoding;
    int32_t sum;
  } cases[] = {
      {"a predefined parent in the dictionary", Stream(info + "/UseCMap/Identity-H", cmap("")),
       555 + 777},
      {"a parent by usecmap", Stream(info, cmap("/Identity-H usecmap ")), 555 + 777},
      {"a parent stream with a parent of its own", Stream(info + "/UseCMap 7 0 R", cmap("")),
       555 + 777},
      {"no parent", Stream(info, cmap("")), 555 + 1000},
      {"a parent that is not installed", Stream(info + "/UseCMap/No-Such-H", cmap("")), 555 + 1000},
      {"a parent of another type", Stream(info + "/UseCMap 12", cmap("")), 555 + 1000},
      // A chain that comes back to itself ends at the bound, with the codes of its own.
      {"a parent that loops", Stream(info + "/UseCMap 6 0 R", cmap("")), 555 + 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Object 6 is the CMap under test and object 7 the parent stream. Code 0041 maps to CID 500,
    // width 555; Identity-H alone would give CID 65 and the default 1000, so 555 also shows that
    // the child wins over its parent. Code 0042 reaches CID 66, width 777, only through a parent
    // and otherwise falls to 1000.
    const Ref<_t_PDEFont> font =
        FontOf({"<</Type/Font/Subtype/Type0/BaseFont/X/Encoding 6 0 R/DescendantFonts[5 0 R]>>",
                "<</Subtype/CIDFontType2/FontDescriptor<<>>/DW 1000/W[66[777] 500[555]]>>",
                c.encoding, parent});
    const uint8_t text[] = {0, 0x41, 0, 0x42};
    EXPECT_EQ(font->SumWidths(text), c.sum);
    const uint8_t lone[] = {0, 0x42};
    // The inherited code is also measured by itself, so that its result cannot depend on a code
    // the child maps having been looked up just before it.
    EXPECT_EQ(font->SumWidths(lone), c.sum - 555);
  }
}

TEST_F(ElementFontTest, CIDRangesHaveABudget) {
  // Each range covers every CID; past the budget the rest of /W is not read.
  std::string ranges;
  for (int i = 0; i < 20; ++i) ranges += " 0 65535 " + std::to_string(i);
  const Ref<_t_PDEFont> font =
      FontOf({"<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[5 0 R]>>",
              "<</Subtype/CIDFontType2/FontDescriptor<<>>/W[" + ranges + " 1[777]]>>"});
  // Later ranges overwrite earlier ones, so the value 15 shows that the ranges numbered 0 to 15
  // were taken: 16 * 65536 = 1048576 CIDs. CID 1 is also 15 and not 777, since the closing entry
  // lies past the budget.
  EXPECT_EQ(font->CIDWidth(0), 15);
  EXPECT_EQ(font->CIDWidth(1), 15);
}

TEST_F(ElementFontTest, BuiltInWidths) {
  uint16_t alias[256], canonical[256], encoded[256];
  Standard14Widths(Intern("Arial,Bold"), kCosNullObj, alias);
  Standard14Widths(Intern("Helvetica-Bold"), kCosNullObj, canonical);
  EXPECT_EQ(std::memcmp(alias, canonical, sizeof alias), 0);
  EXPECT_EQ(canonical[32], 278);
  EXPECT_EQ(canonical[65], 722);
  EXPECT_EQ(canonical[10], 278);  // below the table: the space's width
  Standard14Widths(Intern("Helvetica"), CosValue::Name(atoms::WinAnsiEncoding), encoded);
  EXPECT_EQ(encoded[65], 667);
  EXPECT_EQ(encoded[0xE9], 556);  // eacute, which StandardEncoding lacks
  Standard14Widths(Intern("Courier"), kCosNullObj, encoded);
  EXPECT_EQ(encoded[0], 600);
  EXPECT_EQ(encoded[255], 600);
  Standard14Widths(Intern("ZapfDingbats"), kCosNullObj, encoded);
  // Unlike Helvetica-Bold above, this font does not give the space's width to a code below its
  // table.
  EXPECT_EQ(encoded[0], 0);
  EXPECT_EQ(encoded[32], 278);
  EXPECT_RAISES(kErrBadParameter, Standard14Widths(Intern("Verdana"), kCosNullObj, encoded));
  EXPECT_EQ(Standard14Hash("space"), 13610);
  EXPECT_EQ(Name(Standard14CanonicalName(Intern("Arial"))), "Helvetica");
  // With false as the second argument aliases are not resolved, so only a name that is itself
  // canonical could be found.
  EXPECT_EQ(Standard14CanonicalName(Intern("Arial"), false), KSAtomNull);
}

// The choice of metrics holds in a reduced start-up too, whose flags no longer show it.
TEST_F(ElementFontTest, TheAlternateMetricsFollowTheHostsFlag) {
  const auto metrics = [](uint32_t flags) {
    RestartLibrary(InitData(flags));
    return FindStandard14Metrics(Intern("Helvetica"));
  };
  // The pointers are only compared as addresses across the restarts; nothing is read through them.
  const Standard14Metrics* const plain = metrics(0);
  const Standard14Metrics* const alternate = metrics(kZolfInitAlternateMetrics);
  EXPECT_NE(plain, alternate);
  EXPECT_EQ(metrics(kZolfInitReduced | kZolfInitAlternateMetrics), alternate);
  EXPECT_EQ(metrics(kZolfInitReduced), plain);
  // Puts the default start-up back, so that the tests run after this one do not inherit the
  // reduced library.
  RestartLibrary(InitData());
}

TEST_F(ElementFontTest, CodePoints) {
  const Ref<_t_PDEFont> font =
      FontOf({"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
              "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts["
              "<</Subtype/CIDFontType2/FontDescriptor<<>>>>]>>"});
  const CosDoc cos = doc_->cos;
  // Codes can be added only after PDEDocResEnsureCodePoints has made the font's record. Empty text
  // returns before that is checked, so the next call does not raise.
  EXPECT_RAISES(kErrBadParameter, PDEDocResAddCodePoints(cos, *font, Bytes("A")));
  PDEDocResAddCodePoints(cos, *font, {});  // nothing to record
  font->SetCreateNeedFlags(kPDEFontCreateNeedWidths);
  PDEDocResEnsureCodePoints(Object(doc_, 4), *font);
  PDEDocResAddCodePoints(cos, *font, Bytes("AB"));
  // Clearing the flag by hand plays the part of finished work; only from that state can the checks
  // tell whether adding a code sets it again.
  font->ClearCreateNeedFlags(kPDEFontCreateNeedWidths);
  PDEDocResAddCodePoints(cos, *font, Bytes("A"));  // known: the flags stay clear
  EXPECT_FALSE(font->NeedsWidths());
  const Ref<CodePointsRec> record = PDEDocFromCosDoc(cos).resources().FindCodePoints(font.get());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->codes.size(), 2u);
  PDEDocResAddCodePoints(cos, *font, Bytes("C"));  // new: the work is owed again
  EXPECT_TRUE(font->NeedsWidths());

  const Ref<_t_PDEFont> wide = _t_PDEFont::FindOrCreate(Object(doc_, 5));
  PDEDocResEnsureCodePoints(Object(doc_, 5), *wide);
  const uint8_t code[] = {0x12, 0x34};
  PDEDocResAddCodePoints(cos, *wide, code);
  const Ref<CodePointsRec> wide_record =
      PDEDocFromCosDoc(cos).resources().FindCodePoints(wide.get());
  ASSERT_EQ(wide_record->codes.size(), 1u);
  // The key holds the code's bytes in memory order, aligned to the end: 12 34 sits in bytes 2 and
  // 3. It is read through memcpy because the integer's value would depend on the machine's byte
  // order. The mapped value, 2, matches the code's length in bytes.
  const uint32_t key = wide_record->codes.begin()->first;
  uint8_t bytes[4];
  std::memcpy(bytes, &key, 4);
  EXPECT_EQ(bytes[2], 0x12);
  EXPECT_EQ(bytes[3], 0x34);
  EXPECT_EQ(wide_record->codes.begin()->second, 2u);
  CosObj found = kCosNullObj;
  EXPECT_TRUE(PDEDocResFindFontCosObj(cos, *wide, &found));
  EXPECT_EQ(found, Object(doc_, 5).handle());
}

TEST_F(ElementFontTest, DocumentRecordKeepsFirstAttributesAndNoDirectObjects) {
  const PDDoc doc = OpenObjects({"<</A 1>>"});
  PDEDocResRec& resources = PDEDocFromCosDoc(doc->cos).resources();
  const Ref<_t_PDECosObj> direct = Wrap(CosDict::New(doc->cos));
  EXPECT_EQ(resources.Lookup(direct->cos_obj()), nullptr);
  _t_PDEObject* found = nullptr;
  EXPECT_FALSE(PDEDocLookupCosObj(direct->cos_obj(), &found));
  PDEFontAttrs first{}, second{};
  first.flags = 1;
  second.flags = 2;
  // Attributes can be cached for a direct object although the lookups above do not find it. The
  // second call must leave the first entry alone, so flags stays 1.
  resources.CacheFontAttrs(direct.get(), first);
  resources.CacheFontAttrs(direct.get(), second);
  EXPECT_EQ(resources.FindFontAttrs(direct.get())->flags, 1u);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

TEST_F(ContentTest, AFontOutlivesItsDocument) {
  const PDDoc doc = OpenObjects(
      {"<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[5 0 R]>>",
       "<</Subtype/CIDFontType2/FontDescriptor<</Flags 4>>/W[1[500]]>>"});
  const Ref<_t_PDEFont> font = _t_PDEFont::FindOrCreate(Object(doc, 4));
  // Nothing has read the widths or attributes yet, so the checks below ask for them for the first
  // time after the close. Both the font dictionary and its descendant must have moved to the
  // scratch document by then, or the font would refer to objects of a closed document.
  PDDocClose(doc);
  const CosDoc scratch = PDEGetGlobals().FindScratchDoc()->cos;
  EXPECT_EQ(PDECosObjGetDocNoRaise(font->cos_obj()), scratch);
  EXPECT_EQ(PDECosObjGetDocNoRaise(font->cid_font()), scratch);
  EXPECT_EQ(font->CIDWidth(1), 500);
  EXPECT_EQ(font->Attrs().flags, 4u);
}

}  // namespace
}  // namespace zolf::test
